import { mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, expect, test } from 'vitest';
import type { ModrinthProject } from '../support/doubles/platforms';
import { fabricInstance, jar, metadata, namesIn, platformBench, type PlatformBench } from '../support/platforms';

let current: PlatformBench | undefined;
afterEach(async () => {
  await current?.dispose();
  current = undefined;
});

function project(id: string, versions: ModrinthProject['versions']): ModrinthProject {
  return { id, title: `Title ${id}`, versions };
}

function version(id: string, filename: string, dependencies: ModrinthProject['versions'][number]['dependencies'] = []) {
  return { id, versionNumber: `${id}-number`, filename, bytes: jar(filename), dependencies };
}

test('a mod with nested, cyclic and optional dependencies installs exactly the required ones', async () => {
  current = await platformBench({
    modrinth: [
      // app needs lib (by project) and maybe extra; lib needs core (by version) and app again; core needs lib.
      project('app', [
        version('app-1', 'app.jar', [
          { project_id: 'lib', dependency_type: 'required' },
          { project_id: 'extra', dependency_type: 'optional' },
          { project_id: 'enemy', dependency_type: 'incompatible' },
          { project_id: 'kept', dependency_type: 'required' },
          { project_id: 'gone', dependency_type: 'required' },
        ]),
      ]),
      project('lib', [
        version('lib-2', 'lib-2.jar'),
        version('lib-1', 'lib-1.jar', [
          { version_id: 'core-1', dependency_type: 'required' },
          { project_id: 'app', dependency_type: 'required' },
        ]),
      ]),
      project('core', [version('core-1', 'core.jar', [{ version_id: 'lib-1', dependency_type: 'required' }])]),
      project('extra', [version('extra-1', 'extra.jar')]),
      project('enemy', [version('enemy-1', 'enemy.jar')]),
      project('kept', [version('kept-1', 'kept.jar')]),
      // An empty title is the project's title still.
      { ...project('gone', [version('gone-1', 'gone.jar')]), title: '' },
    ],
  });
  // Versions for 1.20.1 and fabric, newest first: the project-only dependency on lib takes lib-1.
  current.world.catalogue.modrinth![1]!.versions[0]!.gameVersions = ['1.19.2'];
  const launcher = current.start();
  const instance = await fabricInstance(launcher);
  const mods = path.join(instance.folder, 'mods');
  // One dependency is in place already; another has a record whose file the player deleted.
  mkdirSync(mods, { recursive: true });
  mkdirSync(path.join(instance.folder, '.data'), { recursive: true });
  writeFileSync(path.join(mods, 'kept.jar'), 'the player keeps this one');
  // A dependency's file is in the folder without a record: it is recorded, not fetched again.
  writeFileSync(path.join(mods, 'core.jar'), 'already here');
  const record = (project_id: string, version_id: string) => ({
    project_id,
    version_id,
    title: project_id,
    icon_url: '',
    version_name: '',
  });
  writeFileSync(
    path.join(instance.folder, '.data', 'mods_meta.json'),
    JSON.stringify({ 'kept.jar': record('kept', 'kept-1'), 'gone.jar': record('gone', 'gone-1') }),
  );

  const from = launcher.events.items.length;
  expect(
    await launcher.invoke('install_mod_with_dependencies', {
      instanceId: instance.id,
      versionId: 'app-1',
      gameVersion: '1.20.1',
      loader: 'fabric',
    }),
  ).toBe('Мод и зависимости установлены!');
  // Each download counts the versions taken so far of all those found by then.
  const steps = launcher.events.items.slice(from).map((event) => event.payload as Record<string, unknown>);
  expect(steps.map((step) => [step.task_name, step.downloaded, step.total])).toEqual([
    ['Скачивание: app.jar', 1, 1],
    ['Скачивание: lib-1.jar', 2, 3],
    ['Скачивание: gone.jar', 3, 4],
    ['Готово', 1, 1],
  ]);
  expect(steps.at(-1)).toMatchObject({ task_name: 'Готово', downloaded: 1, total: 1 });

  expect(namesIn(mods)).toEqual(['app.jar', 'core.jar', 'gone.jar', 'kept.jar', 'lib-1.jar']);
  expect(readFileSync(path.join(mods, 'kept.jar'), 'utf8')).toBe('the player keeps this one');
  expect(readFileSync(path.join(mods, 'core.jar'), 'utf8')).toBe('already here');
  const meta = metadata(instance.folder);
  expect(Object.keys(meta).sort()).toEqual(['app.jar', 'core.jar', 'gone.jar', 'kept.jar', 'lib-1.jar']);
  expect(meta['app.jar']).toEqual({
    project_id: 'app',
    version_id: 'app-1',
    title: 'Title app',
    icon_url: 'https://icons.invalid/app.png',
    version_name: 'app-1-number',
  });
  expect(meta['gone.jar']?.title).toBe('');
  const downloads = current.world.requests.filter((request) => request.startsWith('GET /files/'));
  expect(downloads.sort()).toEqual(
    ['app-1/app.jar', 'gone-1/gone.jar', 'lib-1/lib-1.jar'].map((file) => `GET /files/${file}`),
  );
  expect(launcher.events.items.at(-1)?.payload).toMatchObject({ task_name: 'Готово', downloaded: 1, total: 1 });
});

test('an install fails when the requested version or a required dependency cannot be had', async () => {
  current = await platformBench({
    modrinth: [
      project('app', [version('app-1', 'app.jar', [{ project_id: 'missing', dependency_type: 'required' }])]),
      project('solo', [version('solo-1', 'solo.jar')]),
    ],
  });
  const launcher = current.start();
  const instance = await fabricInstance(launcher);
  const install = (versionId: string) =>
    launcher.error('install_mod_with_dependencies', {
      instanceId: instance.id,
      versionId,
      gameVersion: '1.20.1',
      loader: 'fabric',
    });

  const from = launcher.events.items.length;
  expect(await install('app-1')).toContain('404');
  expect(await install('no-such-version')).toContain('404');
  expect(namesIn(path.join(instance.folder, 'mods'))).toEqual([]);
  expect(metadata(instance.folder)).toEqual({});
  // Nothing was downloaded, so no progress was shown to clear.
  expect(launcher.events.items.slice(from)).toEqual([]);
});

test('an update that meets a 404, then wrong bytes, keeps the old jar until the right file is in', async () => {
  current = await platformBench({
    modrinth: [project('lithium', [version('lithium-6', 'lithium-0.6.jar'), version('lithium-5', 'lithium-0.5.jar')])],
  });
  const launcher = current.start();
  const instance = await fabricInstance(launcher);
  const mods = path.join(instance.folder, 'mods');
  const install = (versionId: string) =>
    launcher.call('install_mod_with_dependencies', {
      instanceId: instance.id,
      versionId,
      gameVersion: '1.20.1',
      loader: 'fabric',
    });

  expect(await install('lithium-5')).toEqual({ ok: true, value: 'Мод и зависимости установлены!' });
  current.world.failFile('lithium-0.6.jar', ['missing', 'wrong']);

  for (const expected of ['File not found', 'Неверный хэш']) {
    const answer = await install('lithium-6');
    expect(answer).toEqual({ ok: false, error: expect.stringContaining(expected) });
    expect(namesIn(mods)).toEqual(['lithium-0.5.jar']);
    expect(metadata(instance.folder)['lithium-0.5.jar']?.version_id).toBe('lithium-5');
    expect(launcher.events.items.at(-1)?.payload).toMatchObject({ downloaded: 0, total: 0, silent: true });
  }

  // The player had switched the old version off meanwhile: the disabled copy goes as well.
  renameSync(path.join(mods, 'lithium-0.5.jar'), path.join(mods, 'lithium-0.5.jar.disabled'));
  expect(await install('lithium-6')).toEqual({ ok: true, value: 'Мод и зависимости установлены!' });
  expect(namesIn(mods)).toEqual(['lithium-0.6.jar']);
  expect(readFileSync(path.join(mods, 'lithium-0.6.jar')).equals(jar('lithium-0.6.jar'))).toBe(true);
  expect(Object.keys(metadata(instance.folder))).toEqual(['lithium-0.6.jar']);
});

test('a single file or data pack that answers with an error page is never saved', async () => {
  current = await platformBench({ modrinth: [project('pack', [version('pack-1', 'pack.zip')])] });
  const launcher = current.start();
  const instance = await fabricInstance(launcher);
  const good = `${current.world.base}/files/pack-1/pack.zip`;
  const missing = `${current.world.base}/files/pack-1/nothing.zip`;

  const from = launcher.events.items.length;
  expect(
    await launcher.invoke('install_modrinth_file', {
      instanceId: instance.id,
      url: good,
      filename: 'pack.zip',
      projectType: 'shader',
    }),
  ).toBe('Успешно установлено в папку shaderpacks');
  expect(launcher.events.items.slice(from).map((event) => event.payload)).toEqual(
    [0, 1].map((downloaded) =>
      expect.objectContaining({ task_name: 'Скачивание: pack.zip', downloaded, total: 1, instance_id: instance.id }),
    ),
  );
  expect(
    await launcher.error('install_modrinth_file', {
      instanceId: instance.id,
      url: missing,
      filename: 'x.zip',
      projectType: 'resourcepack',
    }),
  ).toMatch(/^Request error: HTTP status client error \(404 Not Found\)/);
  expect(
    await launcher.invoke('install_datapack', {
      instanceId: instance.id,
      worldName: 'Мир',
      url: good,
      filename: 'pack.zip',
    }),
  ).toBe('Датапак установлен в мир Мир');
  expect(
    await launcher.error('install_datapack', {
      instanceId: instance.id,
      worldName: 'Мир',
      url: missing,
      filename: 'bad.zip',
    }),
  ).toMatch(/^HTTP status client error \(404 Not Found\)/);
  // A data pack's failures reach the page without a prefix.
  expect(
    await launcher.error('install_datapack', { instanceId: instance.id, worldName: '../x', url: good, filename: 'a' }),
  ).toBe('Недопустимое имя: ../x');

  expect(namesIn(path.join(instance.folder, 'shaderpacks'))).toEqual(['pack.zip']);
  expect(namesIn(path.join(instance.folder, 'resourcepacks'))).toEqual([]);
  expect(namesIn(path.join(instance.folder, 'saves', 'Мир', 'datapacks'))).toEqual(['pack.zip']);
});

test('a CurseForge file comes from its download address, is checked against its hash and recorded', async () => {
  const bytes = jar('jei.jar');
  current = await platformBench({
    curseforge: [
      {
        id: 238222,
        name: 'Just Enough Items',
        files: [
          { id: 5101, fileName: 'jei.jar', displayName: 'JEI 15.2', bytes },
          // The record holds no address for this one; /download-url still hands it out.
          { id: 5100, fileName: 'jei-old.jar', displayName: '', bytes: jar('old'), downloadable: false },
          {
            id: 5099,
            fileName: 'jei-hidden.jar',
            displayName: 'JEI 15.0',
            bytes: jar('hidden'),
            addressWithheld: true,
          },
        ],
      },
    ],
  });
  const launcher = current.start();
  const instance = await fabricInstance(launcher);
  const install = (fileId: string, projectId = '238222', filename?: string, on = launcher) =>
    on.call('install_curseforge_mod_file', {
      instanceId: instance.id,
      curseforgeProjectId: projectId,
      curseforgeFileId: fileId,
      filename,
      projectType: 'mod',
    });

  const from = launcher.events.items.length;
  expect(await install('5100')).toEqual({ ok: true, value: 'Установлено в mods' });
  expect(launcher.events.items.slice(from).map((event) => event.payload)).toEqual(
    [0, 1].map((downloaded) =>
      expect.objectContaining({ task_name: 'Скачивание: jei-old.jar', downloaded, total: 1, instance_id: instance.id }),
    ),
  );
  // An empty display name gives the file's name as its version.
  expect(metadata(instance.folder)['jei-old.jar']?.version_name).toBe('jei-old.jar');
  expect(current.world.requests).toContain('GET /curseforge/v1/mods/238222/files/5100/download-url');

  current.world.failFile('jei.jar', ['wrong']);
  expect(await install('5101')).toEqual({ ok: false, error: expect.stringContaining('Неверный хэш') });
  expect(namesIn(path.join(instance.folder, 'mods'))).toEqual(['jei-old.jar']);
  expect(await install('5101')).toEqual({ ok: true, value: 'Установлено в mods' });
  expect(metadata(instance.folder)).toEqual({
    'jei.jar': {
      project_id: '238222',
      version_id: '5101',
      title: 'Just Enough Items',
      icon_url: 'https://icons.invalid/cf-238222.png',
      version_name: 'JEI 15.2',
    },
  });

  const before = current.world.requests.length;
  for (const [projectId, fileId, error] of [
    ['-238222', '5101', 'Custom: Некорректный CurseForge project id'],
    [' 238222', '5101', 'Custom: Некорректный CurseForge project id'],
    ['+', '5101', 'Custom: Некорректный CurseForge project id'],
    ['238222', '1'.repeat(21), 'Custom: Некорректный CurseForge file id'],
  ] as const)
    expect(await install(fileId, projectId)).toEqual({ ok: false, error });
  expect(current.world.requests.length).toBe(before);

  // Without a file record the page's name must do; the address must come all the same. The program
  // without a key works on the same data root, where the instance is.
  const keyless = current.start({ curseforgeKey: false, home: launcher.home });
  for (const [fileId, filename, error, on] of [
    ['404', undefined, 'Custom: Не удалось определить имя файла CurseForge', launcher],
    ['404', 'a.jar', 'Custom: CurseForge download-url 238222:404 — HTTP 404 Not Found', launcher],
    ['5099', undefined, 'Custom: CurseForge: сервер не вернул ссылку скачивания', launcher],
    ['5101', 'a.jar', 'Custom: Нет ключа CurseForge API', keyless],
  ] as const)
    expect(await install(fileId, '238222', filename, on), fileId).toEqual({ ok: false, error });

  // A failed update names the status, and the installed file stays.
  current.world.failFile('jei.jar', ['missing']);
  expect(await install('5101', '+238222', '  jei.jar  ')).toEqual({
    ok: false,
    error: 'Custom: Скачивание файла: HTTP 404 Not Found',
  });
  expect(readFileSync(path.join(instance.folder, 'mods', 'jei.jar')).equals(bytes)).toBe(true);
});

test("CurseForge is asked again with the launcher's own key when it refuses the player's", async () => {
  current = await platformBench({
    curseforge: [{ id: 7, name: 'Seven', files: [{ id: 70, fileName: 's.jar', displayName: 'S', bytes: jar('s') }] }],
  });
  const launcher = current.start();
  const settings = await launcher.invoke<Record<string, unknown>>('load_settings');
  await launcher.invoke('save_settings', { settings: { ...settings, curseforge_api_key: ' expired ' } });
  const instance = await fabricInstance(launcher);
  for (const status of [401, 403]) {
    current.world.wrongKeyStatus = status;
    current.world.keysSent.length = 0;
    expect(
      await launcher.invoke('install_curseforge_mod_file', {
        instanceId: instance.id,
        curseforgeProjectId: '7',
        curseforgeFileId: '70',
        filename: null,
        projectType: 'mod',
      }),
    ).toBe('Установлено в mods');
    // Each request: the player's key first, then the launcher's.
    expect(current.world.keysSent.slice(0, 4)).toEqual(['expired', current.world.key, 'expired', current.world.key]);
  }
  expect(metadata(instance.folder)['s.jar']).toMatchObject({ title: 'Seven', version_name: 'S' });
});
