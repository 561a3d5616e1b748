import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, expect, test } from 'vitest';
import { backendPath, backendSystem } from '../support/headless';
import { fabricInstance, jar, metadata, namesIn, platformBench, type PlatformBench } from '../support/platforms';

let current: PlatformBench | undefined;
afterEach(async () => {
  await current?.dispose();
  current = undefined;
});

const sha1 = (bytes: Buffer | string): string => createHash('sha1').update(bytes).digest('hex');

/** Every entry below `folder`, with each file's digest, so that any change anywhere shows. */
function snapshot(folder: string): Record<string, string> {
  const out: Record<string, string> = {};
  for (const entry of readdirSync(folder, { recursive: true, encoding: 'utf8' })) {
    const full = path.join(folder, entry);
    out[entry] = statSync(full).isDirectory() ? '/' : sha1(readFileSync(full));
  }
  return out;
}

test('dropped files are recognised by SHA-1 at Modrinth and by fingerprint at CurseForge', async () => {
  const sodium = jar('sodium.jar');
  // Whitespace is not part of a fingerprint, so CurseForge knows this file by it alone.
  const create = Buffer.concat([jar('create.jar', 2000), Buffer.from(' \t\r\n')]);
  current = await platformBench({
    modrinth: [
      {
        id: 'AANobbMI',
        title: 'Sodium',
        versions: [{ id: 'v-sod', versionNumber: '0.5.3', filename: 'sodium-0.5.3.jar', bytes: sodium }],
      },
    ],
    curseforge: [
      {
        id: 328085,
        name: 'Create',
        files: [{ id: 4835191, fileName: 'create-0.5.1.jar', displayName: 'Create 0.5.1', bytes: create }],
      },
    ],
  });
  const launcher = current.start();
  const instance = await fabricInstance(launcher);
  const dropped = path.join(current.folder, 'dropped');
  mkdirSync(dropped);
  writeFileSync(path.join(dropped, 'my-sodium.jar'), sodium);
  writeFileSync(path.join(dropped, 'create.jar'), create);
  writeFileSync(path.join(dropped, 'unknown.jar'), jar('nobody knows'));
  for (const name of ['my-sodium.jar', 'create.jar', 'unknown.jar'])
    await launcher.invoke('install_dropped_content_file', {
      instanceId: instance.id,
      sourcePath: backendPath(path.join(dropped, name)),
      folder: 'mods',
    });
  await launcher.invoke('toggle_mod', { instanceId: instance.id, filename: 'create.jar', enable: false });

  const from = launcher.events.items.length;
  expect(await launcher.invoke('refresh_mod_metadata', { instanceId: instance.id })).toBe('Метаданные обновлены');
  // Modrinth knows one of the three files; CurseForge is asked about the other two.
  expect(
    launcher.events.items
      .slice(from)
      .filter((event) => event.event === 'download_progress')
      .map((event) => event.payload),
  ).toEqual(
    [
      ['Загрузка метаданных модов...', 0, 3],
      ['Загрузка метаданных модов...', 3, 3],
      ['Метаданные модов (CurseForge)…', 2, 2],
      ['Метаданные загружены', 1, 1],
    ].map(([task_name, downloaded, total]) =>
      expect.objectContaining({ task_name, downloaded, total, instance_id: instance.id }),
    ),
  );
  const rows = await launcher.invoke<Record<string, unknown>[]>('get_installed_mods', { instanceId: instance.id });
  const byName = Object.fromEntries(rows.map((row) => [row.filename, row]));
  expect(byName['my-sodium.jar']).toMatchObject({
    title: 'Sodium',
    project_id: 'AANobbMI',
    version_id: 'v-sod',
    version_name: '0.5.3',
    hash: sha1(sodium),
  });
  expect(byName['create.jar.disabled']).toMatchObject({
    clean_name: 'create.jar',
    enabled: false,
    title: 'Create',
    project_id: '328085',
    version_id: '4835191',
    version_name: 'Create 0.5.1',
  });
  expect(byName['unknown.jar']).toMatchObject({ title: 'unknown', version_name: 'Неизвестно', project_id: '' });
});

/** A Modrinth that knows one mod by these bytes. */
function sodiumBench(bytes: Buffer): Promise<PlatformBench> {
  return platformBench({
    modrinth: [
      {
        id: 'AANobbMI',
        title: 'Sodium',
        versions: [{ id: 'v-sod', versionNumber: '0.5.3', filename: 's.jar', bytes }],
      },
    ],
  });
}

test('each digest the batch leaves unknown is looked up alone, and a file that cannot be read is passed over', async () => {
  const version = (id: string, knownByHash?: 'alone' | 'by-version-id') => ({
    id,
    versionNumber: `${id}-number`,
    filename: `${id}.jar`,
    bytes: jar(id),
    knownByHash,
  });
  current = await platformBench({
    modrinth: [
      { id: 'P-twin', title: 'Twin', versions: [version('twin')] },
      { id: 'P-alone', title: 'Alone', versions: [version('alone', 'alone')] },
      { id: 'P-indirect', title: 'Indirect', versions: [version('indirect', 'by-version-id')] },
    ],
  });
  const launcher = current.start();
  const instance = await fabricInstance(launcher);
  const mods = path.join(instance.folder, 'mods');
  mkdirSync(mods, { recursive: true });
  // Two files with the same bytes are one digest.
  writeFileSync(path.join(mods, 'a.jar'), jar('twin'));
  writeFileSync(path.join(mods, 'b.jar'), jar('twin'));
  writeFileSync(path.join(mods, 'alone.jar'), jar('alone'));
  writeFileSync(path.join(mods, 'indirect.jar'), jar('indirect'));
  // A file that opens but cannot be read.
  if (backendSystem() === 'linux') symlinkSync('/proc/self/mem', path.join(mods, 'broken.jar'));

  const from = launcher.events.items.length;
  expect(await launcher.invoke('refresh_mod_metadata', { instanceId: instance.id })).toBe('Метаданные обновлены');
  const steps = launcher.events.items
    .slice(from)
    .filter((event) => event.event === 'download_progress')
    .map((event) => event.payload as Record<string, unknown>);
  expect(steps.slice(0, 2).map((step) => [step.task_name, step.downloaded, step.total])).toEqual([
    ['Загрузка метаданных модов...', 0, 4],
    ['Загрузка метаданных модов...', 3, 3],
  ]);
  const meta = metadata(instance.folder);
  // One of the twins owns the digest, whichever the folder lists last.
  const twins = Object.keys(meta).filter((name) => name === 'a.jar' || name === 'b.jar');
  expect([Object.keys(meta).length, twins.length]).toEqual([3, 1]);
  expect(meta['alone.jar']).toMatchObject({ project_id: 'P-alone', version_id: 'alone', title: 'Alone' });
  expect(meta['indirect.jar']).toMatchObject({
    project_id: 'P-indirect',
    version_id: 'indirect',
    version_name: 'indirect-number',
  });
  const single = current.world.requests.filter((request) => request.startsWith('GET /modrinth/v2/version_file/'));
  expect(single.length).toBe(2);
  expect(current.world.requests).toContain('GET /modrinth/v2/version/indirect');
});

test('a refused CurseForge key finds nothing, and a CurseForge that cannot be reached keeps what Modrinth found', async () => {
  const sodium = jar('sodium.jar');
  current = await sodiumBench(sodium);
  const refused = current.start({ services: { curseforge_api_key: 'a key CurseForge refuses' } });
  const unreachable = current.start({ services: { curseforge_api: 'http://127.0.0.1:9' } });
  for (const launcher of [refused, unreachable]) {
    const instance = await fabricInstance(launcher);
    mkdirSync(path.join(instance.folder, 'mods'), { recursive: true });
    writeFileSync(path.join(instance.folder, 'mods', 'sodium.jar'), sodium);
    writeFileSync(path.join(instance.folder, 'mods', 'other.jar'), jar('other'));
    const answer = await launcher.call('refresh_mod_metadata', { instanceId: instance.id });
    expect(answer).toEqual(
      launcher === refused
        ? { ok: true, value: 'Метаданные обновлены' }
        : { ok: false, error: expect.stringContaining('CurseForge') },
    );
    expect(Object.keys(metadata(instance.folder))).toEqual(['sodium.jar']);
  }
  expect(unreachable.events.items.at(-1)?.payload).toMatchObject({ downloaded: 0, total: 0, silent: true });
});

test('hostile file, folder and world names change nothing outside their folder', async () => {
  current = await platformBench({
    modrinth: [
      { id: 'p', title: 'P', versions: [{ id: 'p-1', versionNumber: '1', filename: 'p.jar', bytes: jar('p') }] },
    ],
  });
  const launcher = current.start();
  const instance = await fabricInstance(launcher);
  const url = `${current.world.base}/files/p-1/p.jar`;
  const instances = path.dirname(instance.folder);
  mkdirSync(path.join(instance.folder, 'mods'), { recursive: true });
  writeFileSync(path.join(instances, 'victim.jar'), 'outside');
  writeFileSync(path.join(instance.folder, 'victim.jar.disabled'), 'beside mods');
  const source = path.join(current.folder, 'p.jar');
  writeFileSync(source, 'dropped');
  const before = snapshot(instances);

  const id = instance.id;
  const calls: [string, Record<string, unknown>][] = [
    ['toggle_mod', { instanceId: id, filename: '../../victim.jar', enable: false }],
    ['toggle_mod', { instanceId: id, filename: '..\\victim.jar.disabled', enable: true }],
    ['toggle_mod', { instanceId: id, filename: '.disabled', enable: true }],
    ['toggle_mod', { instanceId: '..', filename: 'victim.jar', enable: false, folder: '.' }],
    ['delete_mod', { instanceId: id, filename: '../victim.jar.disabled' }],
    ['delete_mod', { instanceId: id, filename: 'x', folder: '..' }],
    ['delete_mod', { instanceId: '../..', filename: 'victim.jar' }],
    ['install_modrinth_file', { instanceId: id, url, filename: '../../evil.jar', projectType: 'mod' }],
    ['install_modrinth_file', { instanceId: '..', url, filename: 'evil.jar', projectType: 'mod' }],
    ['install_datapack', { instanceId: id, worldName: '../..', url, filename: 'evil.zip' }],
    ['install_datapack', { instanceId: id, worldName: 'C:evil', url, filename: 'evil.zip' }],
    ['install_datapack', { instanceId: id, worldName: 'Мир', url, filename: '..\\..\\evil.zip' }],
    ['install_dropped_content_file', { instanceId: '..', sourcePath: backendPath(source), folder: 'mods' }],
    ['install_dropped_content_file', { instanceId: id, sourcePath: backendPath(source), folder: '../mods' }],
    ['get_installed_content', { instanceId: id, folder: '..' }],
    ['get_installed_content', { instanceId: 'a/../..', folder: 'mods' }],
    ['refresh_mod_metadata', { instanceId: '..' }],
  ];
  for (const [command, args] of calls) {
    const answer = await launcher.call(command, args);
    expect(answer.ok, `${command} ${JSON.stringify(args)}`).toBe(false);
  }
  expect(snapshot(instances)).toEqual(before);
});

test('toggling switches an entry in place and never overwrites another file', async () => {
  current = await platformBench({});
  const launcher = current.start();
  const instance = await fabricInstance(launcher);
  const mods = path.join(instance.folder, 'mods');
  const packs = path.join(instance.folder, 'resourcepacks');
  mkdirSync(path.join(packs, 'MyPack'), { recursive: true });
  mkdirSync(mods, { recursive: true });
  writeFileSync(path.join(mods, 'a.jar'), 'enabled copy');
  writeFileSync(path.join(mods, 'a.jar.disabled'), 'disabled copy');
  writeFileSync(path.join(mods, 'b.disabled.jar'), 'b');
  const toggle = (filename: string, enable: boolean, folder?: string) =>
    launcher.call('toggle_mod', { instanceId: instance.id, filename, enable, folder });

  expect(await toggle('a.jar.disabled', true)).toEqual({ ok: false, error: expect.stringContaining('a.jar') });
  expect(readFileSync(path.join(mods, 'a.jar'), 'utf8')).toBe('enabled copy');
  expect(readFileSync(path.join(mods, 'a.jar.disabled'), 'utf8')).toBe('disabled copy');
  for (const [name, enable] of [
    ['b.disabled.jar', true],
    ['a.jar', true],
    ['missing.jar', false],
  ] as const)
    expect(await toggle(name, enable)).toEqual({ ok: true, value: null });
  expect(await toggle('MyPack', false, 'resourcepacks')).toEqual({ ok: true, value: null });
  expect(namesIn(mods)).toEqual(['a.jar', 'a.jar.disabled', 'b.jar']);
  expect(namesIn(packs)).toEqual(['MyPack.disabled']);

  await launcher.invoke('delete_mod', {
    instanceId: instance.id,
    filename: 'MyPack.disabled',
    folder: 'resourcepacks',
  });
  await launcher.invoke('delete_mod', { instanceId: instance.id, filename: 'no-such.jar' });
  expect(namesIn(packs)).toEqual([]);
  expect(await launcher.invoke('get_instance_content_counts', { instanceId: ` ${instance.id} ` })).toEqual({
    mods: 3,
    resourcepacks: 0,
    shaderpacks: 0,
  });
});

test('a listing shows each entry with its record, in either state, and hashes only when asked', async () => {
  current = await platformBench({});
  const launcher = current.start();
  const instance = await fabricInstance(launcher);
  const mods = path.join(instance.folder, 'mods');
  const packs = path.join(instance.folder, 'resourcepacks');
  mkdirSync(mods, { recursive: true });
  mkdirSync(path.join(packs, 'Folder Pack'), { recursive: true });
  mkdirSync(path.join(packs, '.hidden'), { recursive: true });
  writeFileSync(path.join(mods, 'sodium.jar.disabled'), 'sodium');
  writeFileSync(path.join(mods, 'notes.txt'), 'not a mod');
  writeFileSync(path.join(packs, 'LOUD.ZIP'), 'not listed');
  writeFileSync(path.join(packs, 'quiet.zip'), 'listed');
  const meta = { project_id: 'AANobbMI', version_id: 'v', title: 'Sodium', icon_url: 'i', version_name: '0.5' };
  writeFileSync(path.join(mods, 'mod_meta.json'), JSON.stringify({ 'sodium.jar': meta }));
  const list = (folder: string, includeFileHashes?: boolean | null) =>
    launcher.invoke<Record<string, unknown>[]>('get_installed_content', {
      instanceId: instance.id,
      folder,
      includeFileHashes,
    });

  expect(await list('mods', null)).toEqual([
    { filename: 'sodium.jar.disabled', clean_name: 'sodium.jar', enabled: false, hash: sha1('sodium'), ...meta },
  ]);
  expect(namesIn(mods)).toEqual(['notes.txt', 'sodium.jar.disabled']);
  const rows = await list('resourcepacks', false);
  expect(rows.map((row) => [row.filename, row.title, row.version_name, row.hash]).sort()).toEqual([
    ['Folder Pack', 'Folder Pack', 'Папка', ''],
    ['quiet.zip', 'quiet.zip', 'Неизвестно', ''],
  ]);
});

test('a dropped file keeps its name with its content extension in lower case, and so is listed', async () => {
  current = await platformBench({});
  const launcher = current.start();
  const instance = await fabricInstance(launcher);
  const dropped = path.join(current.folder, 'dropped');
  mkdirSync(dropped);
  for (const [name, folder] of [
    ['A.JAR.disabled', 'mods'],
    ['Mixed.Jar', 'mods'],
    ['Faithful.ZIP', 'resourcepacks'],
    ['notes.TXT', 'mods'],
  ] as const) {
    writeFileSync(path.join(dropped, name), name);
    await launcher.invoke('install_dropped_content_file', {
      instanceId: instance.id,
      sourcePath: backendPath(path.join(dropped, name)),
      folder,
    });
  }
  expect(namesIn(path.join(instance.folder, 'mods'))).toEqual(['A.jar.disabled', 'Mixed.jar', 'notes.TXT']);
  expect(namesIn(path.join(instance.folder, 'resourcepacks'))).toEqual(['Faithful.zip']);
  const listed = await launcher.invoke<{ filename: string; enabled: boolean }[]>('get_installed_mods', {
    instanceId: instance.id,
  });
  expect(listed.map((row) => [row.filename, row.enabled]).sort()).toEqual([
    ['A.jar.disabled', false],
    ['Mixed.jar', true],
  ]);
});
