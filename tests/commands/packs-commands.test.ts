import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterEach, expect, test } from 'vitest';
import { backendPath, backendSystem, Headless, localPath } from '../support/headless';
import { dataRoot, packIndex, sha1, withDialog, writePack } from '../support/packs';
import { fabricInstance, jar, platformBench, type PlatformBench } from '../support/platforms';

let bench: PlatformBench | undefined;
afterEach(async () => {
  await bench?.dispose();
  bench = undefined;
});

const packList = (entries: unknown[]) => Buffer.from(JSON.stringify({ packs: entries }));

test('a pack from the custom list installs with its source, and the list decides when it is out of date', async () => {
  bench = await platformBench({});
  const world = bench.world;
  const archive = path.join(bench.folder, 'pack.mrpack');
  writePack(
    archive,
    packIndex('Свой пак', [
      { path: 'mods/a.jar', url: world.publish('a.jar', jar('a.jar')), sha1: sha1(jar('a.jar')) },
    ]),
  );
  const packUrl = world.publish('pack.mrpack', readFileSync(archive));
  const installed = sha1(readFileSync(archive));
  const entry = { id: 'own', title: 'Свой пак', url: packUrl, sha1: installed.toUpperCase() };
  world.publish('packs.json', packList([entry]));
  const launcher = bench.start({ services: { custom_packs: { url: `  ${world.fileUrl('packs.json')}  ` } } });

  expect(await launcher.invoke('refresh_custom_packs')).toEqual([entry]);
  expect(await launcher.invoke('install_mrpack_from_url', { url: packUrl, name: 'Свой пак' })).toBe(
    'Сборка успешно установлена!',
  );
  const root = await dataRoot(launcher);
  expect(readdirSync(root).filter((name) => name.endsWith('.mrpack'))).toEqual([]);
  expect(JSON.parse(readFileSync(path.join(root, 'custom_packs_cache.json'), 'utf8'))).toEqual([entry]);
  const id = 'Свой_пак';
  expect(await launcher.invoke('get_pack_source_info', { instanceId: id })).toEqual({
    source: 'custom',
    pack_url: packUrl,
  });
  // The list's digest in capitals is the same archive.
  expect(await launcher.invoke('check_modpack_update', { instanceId: id })).toMatchObject({
    has_update: false,
    current_sha1: installed,
  });

  world.publish('packs.json', packList([{ ...entry, sha1: 'ab'.repeat(20) }]));
  await launcher.invoke('refresh_custom_packs');
  expect(await launcher.invoke('check_modpack_update', { instanceId: id })).toEqual({
    has_update: true,
    current_sha1: installed,
    latest_sha1: 'ab'.repeat(20),
    latest_version_id: '',
    source: 'custom',
    update_url: packUrl,
  });

  // An answer that is no JSON, a refusal's page among them, is the client's decoding failure and keeps
  // the list that was had, in memory and on disk.
  world.failFile('packs.json', ['missing', 'wrong']);
  for (let answer = 0; answer < 2; answer++)
    expect(await launcher.error('refresh_custom_packs')).toMatch(
      /^Request error: error decoding response body for url \(.*packs\.json\): /,
    );
  expect(await launcher.invoke('get_custom_packs')).toEqual([{ ...entry, sha1: 'ab'.repeat(20) }]);
  expect(JSON.parse(readFileSync(path.join(root, 'custom_packs_cache.json'), 'utf8'))[0].sha1).toBe('ab'.repeat(20));
  expect(await launcher.invoke('fetch_custom_packs', { url: '   ' })).toEqual([]);
  expect(await launcher.invoke('load_custom_packs_config')).toEqual({ url: `  ${world.fileUrl('packs.json')}  ` });
});

test("a cache of the custom list that holds no list gives no update, in the launcher's own words", async () => {
  bench = await platformBench({});
  // A list that cannot be fetched, so that nothing replaces the cache written below.
  const launcher = bench.start({ services: { custom_packs: { url: bench.world.fileUrl('nowhere.json') } } });
  const instance = await fabricInstance(launcher);
  const packUrl = 'https://packs.example/own.mrpack';
  writeFileSync(
    path.join(instance.folder, 'pack_source.json'),
    JSON.stringify({ source: 'custom', pack_url: packUrl, installed_mrpack_sha1: 'ab'.repeat(20) }),
  );
  const root = await dataRoot(launcher);
  for (const cache of ['5', '"packs"', 'null', '{"packs": 5}', '{"packs": [1, {"url": 2}, {"url": "x", "sha1": 3}]}']) {
    writeFileSync(path.join(root, 'custom_packs_cache.json'), cache);
    expect(await launcher.invoke('check_modpack_update', { instanceId: instance.id }), cache).toMatchObject({
      has_update: false,
      latest_sha1: '',
      source: 'custom',
    });
  }
});

test('what a killed run left in tmp, and older versions beside the records, is gone at the next start, and nothing else is', async () => {
  const home = mkdtempSync(path.join(tmpdir(), 'pellisar-home-'));
  try {
    const first = Headless.start({ home });
    const root = await dataRoot(first);
    await first.close();
    const uuid = (n: number) => `${String(n).repeat(8)}-aaaa-4bbb-8ccc-${'d'.repeat(12)}`;
    const left = [
      `tmp/run-4294967295/temp_${uuid(1)}.mrpack`,
      `tmp/run-4294967295/qv_chat_${uuid(2)}.velkpack.part-4294967295-ab12cd34`,
      `tmp/run-4294967295/qv_chat_${uuid(3)}.velkpack.4294967295-7.part`,
      `tmp/qv_dl_${uuid(4)}.velkpack`,
      `temp_${uuid(5)}.mrpack`,
      `temp_update_${uuid(6)}.mrpack`,
      `temp_${uuid(7)}.mrpack.part-4294967295-ab12cd34`,
      `temp_${uuid(8)}.mrpack.part-ab12cd34`,
    ];
    // The data root may be a folder of the user's own: their files there, in names near the launcher's.
    const theirs = [
      'tmp/important.txt',
      'tmp/notes/draft.txt',
      'tmp/deep/x.part',
      `tmp/run-4294967294/temp_${uuid(9)}.mrpack/inside.txt`,
      'tmp/run-4294967294/mine.txt',
      `tmp/temp_${uuid(9)}.mrpack.bak`,
      'tmp/qv_dl_1.velkpack',
      'temp_backup.mrpack',
      `temp_${uuid(1).toUpperCase()}.mrpack`,
      'мой.mrpack',
    ];
    for (const name of [...left, ...theirs]) {
      mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
      writeFileSync(path.join(root, name), name);
    }
    // Another launcher on the same data root, still downloading; this process stands in for it (under
    // Wine the program knows Windows process ids only, which this one has none of).
    const running = path.join(root, 'tmp', `run-${process.pid}`, `temp_${uuid(0)}.mrpack`);
    if (backendSystem() === 'linux') {
      mkdirSync(path.dirname(running), { recursive: true });
      writeFileSync(running, 'still being written');
    }

    const second = Headless.start({ home });
    await second.invoke('get_data_dir');
    await second.close();
    for (const name of left) expect(existsSync(path.join(root, name)), name).toBe(false);
    expect(existsSync(path.join(root, 'tmp', 'run-4294967295'))).toBe(false);
    for (const name of theirs) expect(readFileSync(path.join(root, name), 'utf8'), name).toBe(name);
    if (backendSystem() === 'linux') expect(readFileSync(running, 'utf8')).toBe('still being written');
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});

test('the built-in list is empty and an instance without a pack source says so', async () => {
  bench = await platformBench({});
  const launcher = bench.start();
  expect(await launcher.invoke('load_custom_packs_config')).toEqual([]);
  expect(await launcher.invoke('get_custom_packs')).toEqual([]);
  // The refresh at start runs all the same, and keeps the empty list.
  const cache = path.join(await dataRoot(launcher), 'custom_packs_cache.json');
  await expect.poll(() => existsSync(cache), { timeout: 60_000 }).toBe(true);
  expect(JSON.parse(readFileSync(cache, 'utf8'))).toEqual([]);
  // A remote list is passed on whatever its status; a failure is the client's own words.
  const scenario = bench.doubles.scenario({
    '/packs.json': [{ status: 404, body: '{"packs":[]}', contentType: 'application/json' }, { body: '<html>' }],
  });
  expect(await launcher.invoke('fetch_custom_packs', { url: scenario.url('/packs.json') })).toEqual({ packs: [] });
  expect(await launcher.error('fetch_custom_packs', { url: scenario.url('/packs.json') })).toMatch(
    /^error decoding response body/,
  );
  const instance = await fabricInstance(launcher);
  expect(await launcher.invoke('check_modpack_update', { instanceId: instance.id })).toEqual({
    has_update: false,
    source: 'unknown',
    reason: 'Нет информации об источнике сборки',
  });
  expect(await launcher.invoke('get_pack_source_info', { instanceId: instance.id })).toBeNull();
  expect(await launcher.error('check_modpack_update', { instanceId: 'нет-такой' })).toBe('Custom: Инстанс не найден');
  expect(await launcher.error('update_modpack', { instanceId: instance.id, updateUrl: 'http://127.0.0.1:1/x' })).toBe(
    'Custom: Нет информации об источнике',
  );
  expect(await launcher.error('export_mrpack', { id: 'нет-такой', selectedFolders: [] })).toBe(
    'Custom: Сборка не найдена',
  );
  await expect(
    withDialog(launcher, 'export_velkpack', { id: instance.id, selectedFolders: [] }, null),
  ).rejects.toMatchObject({
    text: 'Custom: Экспорт отменен',
  });
  await expect(withDialog(launcher, 'import_instance', {}, null)).rejects.toMatchObject({
    text: 'Custom: Импорт отменен',
  });
});

test('an invitation export is read back from tmp and imports from an address, and no other file is read', async () => {
  bench = await platformBench({});
  const launcher = bench.start();
  const instance = await fabricInstance(launcher, 'Приглашение');
  mkdirSync(path.join(instance.folder, 'config'), { recursive: true });
  writeFileSync(path.join(instance.folder, 'config', 'a.txt'), 'конфиг');
  const written = await launcher.invoke<string>('export_velkpack_to_temp', {
    id: instance.id,
    selectedFolders: ['config'],
  });
  const bytes = readFileSync(localPath(written));
  expect(
    Buffer.from(await launcher.invoke<string>('read_data_tmp_file_base64', { path: ` ${written} ` }), 'base64'),
  ).toEqual(bytes);

  const root = await dataRoot(launcher);
  mkdirSync(path.join(root, 'tmp2'), { recursive: true });
  writeFileSync(path.join(root, 'tmp2', 'other.txt'), 'x');
  const separator = backendSystem() === 'windows' ? '\\' : '/';
  const climbing = [backendPath(path.join(root, 'tmp')), '..', 'tmp2', 'other.txt'].join(separator);
  for (const outside of [backendPath(path.join(root, 'tmp2', 'other.txt')), climbing])
    expect(await launcher.error('read_data_tmp_file_base64', { path: outside })).toBe('Файл вне папки tmp лаунчера');
  expect(
    await launcher.error('read_data_tmp_file_base64', { path: backendPath(path.join(root, 'tmp', 'none')) }),
  ).not.toBe('');

  const url = bench.world.publish('invite.velkpack', bytes);
  const imported = await launcher.invoke<{ message: string; instance_id: string }>('import_velkpack_from_url', {
    url: ` ${url} `,
  });
  expect(imported).toEqual({
    message: 'Импорт VelkPack: индекс скачан; проверка меты в фоне',
    instance_id: 'Приглашение_2',
  });
  expect(readFileSync(path.join(root, 'instances', 'Приглашение_2', 'config', 'a.txt'), 'utf8')).toBe('конфиг');
  expect(existsSync(path.join(root, 'instances', 'Приглашение_2', 'velkpack.json'))).toBe(false);
  expect(await launcher.error('import_velkpack_from_url', { url: bench.world.fileUrl('missing.velkpack') })).toBe(
    'Custom: HTTP 404 Not Found',
  );
  expect(await launcher.error('import_velkpack_from_url', { url: 'http://127.0.0.1:9/invite.velkpack' })).toMatch(
    /^Custom: Скачивание: ./,
  );
  expect(
    readdirSync(path.join(root, 'tmp'), { recursive: true }).filter((name) => String(name).includes('qv_dl_')),
  ).toEqual([]);
  expect(await launcher.error('import_velkpack_from_url', { url: '  ' })).toBe('Custom: Пустой URL');
});

test('an address install takes the pack source from the ids, and refuses what it cannot fetch', async () => {
  bench = await platformBench({ modrinth: [{ id: 'proj', title: 'Пак', projectType: 'modpack', versions: [] }] });
  const world = bench.world;
  const archive = path.join(bench.folder, 'pack.mrpack');
  writePack(archive, packIndex('Пак', []));
  const url = world.publish('pack.mrpack', readFileSync(archive));
  const launcher = bench.start({ curseforgeKey: false });
  const install = (args: Record<string, unknown>) => launcher.call('install_mrpack_from_url', { name: 'Пак', ...args });
  const root = await dataRoot(launcher);
  const source = (id: string) => JSON.parse(readFileSync(path.join(root, 'instances', id, 'pack_source.json'), 'utf8'));

  expect(await install({ url, modrinthProjectId: 'proj', modrinthVersionId: 'ver' })).toMatchObject({ ok: true });
  expect(source('Пак')).toEqual({ source: 'modrinth', project_id: 'proj', version_id: 'ver', installed_files: [] });
  expect(await install({ url, curseforgeProjectId: '12', curseforgeFileId: '34' })).toMatchObject({ ok: true });
  expect(source('Пак_2')).toEqual({ source: 'curseforge', project_id: '12', file_id: '34', installed_files: [] });
  // A platform pack's summary has every member; what cannot be had (CurseForge has no key here) is null.
  const summary = (instanceId: string) => launcher.invoke('get_pack_source_info', { instanceId });
  expect(await summary('Пак')).toEqual({
    source: 'modrinth',
    project_id: 'proj',
    version_id: 'ver',
    version_name: null,
    pack_url: null,
    icon_url: 'https://icons.invalid/proj.png',
  });
  expect(await summary('Пак_2')).toEqual({
    source: 'curseforge',
    project_id: '12',
    version_id: '34',
    version_name: null,
    pack_url: null,
    icon_url: null,
  });
  expect(await launcher.error('check_modpack_update', { instanceId: 'Пак_2' })).toBe(
    'Custom: Нет ключа CurseForge API',
  );
  // Without an address the pack comes from CurseForge's download address, which the file record lacks.
  world.catalogue.curseforge = [
    {
      id: 77,
      name: 'Пак',
      files: [{ id: 770, fileName: 'p.mrpack', displayName: 'П', bytes: readFileSync(archive), downloadable: false }],
    },
  ];
  const keyed = bench.start();
  expect(
    await keyed.call('install_mrpack_from_url', {
      name: 'Пак',
      url: ' ',
      curseforgeProjectId: '77',
      curseforgeFileId: '770',
    }),
  ).toMatchObject({ ok: true });
  const keyedSource = JSON.parse(
    readFileSync(path.join(await dataRoot(keyed), 'instances', 'Пак', 'pack_source.json'), 'utf8'),
  );
  expect(keyedSource).toMatchObject({ source: 'curseforge', project_id: '77', file_id: '770' });
  expect(await install({ url: '' })).toEqual({ ok: false, error: 'Custom: Нет URL для скачивания сборки' });
  expect(await install({ url: ' ', curseforgeProjectId: '12a', curseforgeFileId: '5' })).toEqual({
    ok: false,
    error: 'Custom: Некорректный CurseForge project id для сборки',
  });
  // The archive comes as the pack's files do, past the launcher's proxy (this one refuses every
  // connection), and whatever the status: a refusal's page is no archive.
  const settings = await launcher.invoke<Record<string, unknown>>('load_settings');
  await launcher.invoke('save_settings', { settings: { ...settings, download_proxy_url: 'http://127.0.0.1:1' } });
  expect(await install({ url })).toEqual({ ok: true, value: 'Сборка успешно установлена!' });
  const missing = await install({ url: world.fileUrl('missing.mrpack') });
  expect(!missing.ok && missing.error).toMatch(/^Zip error: /);
  expect(readdirSync(root).filter((name) => name.startsWith('temp_'))).toEqual([]);
  expect(readdirSync(path.join(root, 'instances')).sort()).toEqual(['Пак', 'Пак_2', 'Пак_3']);
});
