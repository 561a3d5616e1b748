import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';
import { backendPath, backendSystem, Headless, headlessUnderMemoryLimit } from '../support/headless';
import { dataRoot, importArchive, instanceFolder, packIndex, settledDataRoot, sha1, tree } from '../support/packs';
import { jar, metadata, platformBench, type PlatformBench } from '../support/platforms';
import { writeZip, type ZipEntry } from '../support/zip';

let bench: PlatformBench | undefined;
afterEach(async () => {
  await bench?.dispose();
  bench = undefined;
});

// The two ways an archive becomes an instance. A new instance may stay also when the command fails
// (some of its files could not be had), so it is found by what appeared.
const routes = {
  install: (launcher: Headless, archive: string) =>
    launcher.call('install_mrpack', { filePath: backendPath(archive), name: 'Пак' }),
  import: (launcher: Headless, archive: string) =>
    importArchive(launcher, archive).then(
      (value) => ({ ok: true as const, value }),
      (error: { text: string }) => ({ ok: false as const, error: error.text }),
    ),
};

async function runRoute(launcher: Headless, route: keyof typeof routes, archive: string) {
  const ids = async () => (await launcher.invoke<{ id: string }[]>('get_instances')).map((instance) => instance.id);
  const before = await ids();
  const answer = await routes[route](launcher, archive);
  return { answer, id: (await ids()).find((id) => !before.includes(id)) };
}

test('an import takes its name past an entry it cannot read, and its id past a plain file of that name', async () => {
  bench = await platformBench({});
  const launcher = bench.start();
  const archive = path.join(bench.folder, 'Архив.zip');
  writeZip(archive, [
    // Read for the name like any velkpack.json, never unpacked: its path leaves the instance.
    { name: '../x/velkpack.json', data: JSON.stringify({ instance: { name: 'Испорченный' } }), wrongCrc: true },
    { name: 'modrinth.index.json', data: packIndex('Индекс', []) },
  ]);
  const root = await dataRoot(launcher);
  mkdirSync(path.join(root, 'instances'), { recursive: true });
  writeFileSync(path.join(root, 'instances', 'Индекс'), 'not an instance');

  const imported = await importArchive(launcher, archive);
  expect(imported.instance_id).toBe('Индекс_2');
  expect(JSON.parse(readFileSync(path.join(root, 'instances', 'Индекс_2', 'instance.json'), 'utf8')).name).toBe(
    'Индекс',
  );
  expect(readFileSync(path.join(root, 'instances', 'Индекс'), 'utf8')).toBe('not an instance');
});

describe.each(Object.keys(routes) as (keyof typeof routes)[])('%s', (route) => {
  test('reads stored, deflate, bzip2 and Zstandard entries', async () => {
    bench = await platformBench({});
    const launcher = bench.start();
    const archive = path.join(bench.folder, 'методы.mrpack');
    const methods = ['store', 'deflate', 'bzip2', 'zstd'] as const;
    writeZip(archive, [
      { name: 'modrinth.index.json', data: packIndex('Методы', [], { 'fabric-loader': '0.15.7' }), method: 'zstd' },
      ...methods.map((method): ZipEntry => ({
        name: `overrides/config/${method}.txt`,
        data: `${method} `.repeat(500),
        method,
      })),
    ]);
    const { answer, id } = await runRoute(launcher, route, archive);
    expect(answer.ok).toBe(true);
    const folder = await instanceFolder(launcher, id!);
    for (const method of methods)
      expect(readFileSync(path.join(folder, 'config', `${method}.txt`), 'utf8')).toBe(`${method} `.repeat(500));
    expect(JSON.parse(readFileSync(path.join(folder, 'instance.json'), 'utf8')).loader).toBe('fabric');
  });

  // A small archive that claims what no pack holds. The program runs under an address-space limit, so that
  // reading such a thing whole would end it instead of the machine.
  const bombs: [string, ZipEntry[], unknown][] = [
    [
      'an index of sixty megabytes',
      [{ name: 'modrinth.index.json', data: packIndex('Огромный', []).replace(/}$/, `,"x":[${'0,'.repeat(3e7)}0]}`) }],
      'Custom: modrinth.index.json: больше 8 МиБ, такого документа у сборок не бывает',
    ],
    [
      'a file of 600 MiB that declares 100 bytes',
      [
        { name: 'modrinth.index.json', data: packIndex('Бомба', []) },
        { name: 'overrides/config/a.txt', data: 'a' },
        { name: 'overrides/config/bomb.bin', zeros: 600 * 2 ** 20, declaredSize: 100 },
      ],
      'Zip error: overrides/config/bomb.bin unpacks to more than the 100 bytes it declares',
    ],
    [
      'a file that declares a pebibyte',
      [
        { name: 'modrinth.index.json', data: packIndex('Бомба', []) },
        { name: 'overrides/config/bomb.bin', data: 'a', declaredSize: 2 ** 50 },
      ],
      expect.stringMatching(
        /^Custom: Недостаточно места на диске: архив распаковывается в 1073741824 МиБ, свободно \d+ МиБ$/,
      ),
    ],
  ];

  test.skipIf(backendSystem() === 'windows').each(bombs)(
    'an archive with %s fails with a clear error and leaves nothing',
    async (_what, entries, error) => {
      const launcher = Headless.start({ command: headlessUnderMemoryLimit(2 ** 30) });
      try {
        const archive = path.join(launcher.home, 'бомба.mrpack');
        writeZip(archive, entries);
        const { answer, id } = await runRoute(launcher, route, archive);
        expect(answer).toEqual({ ok: false, error });
        expect(id).toBeUndefined();
        const instances = path.join(await dataRoot(launcher), 'instances');
        expect(existsSync(instances) ? readdirSync(instances) : []).toEqual([]);
      } finally {
        await launcher.dispose();
      }
    },
    120_000,
  );

  // Each archive tries one way out of the new instance, or into the launcher's own records.
  const hostile: [string, (fileUrl: (name: string) => string) => ZipEntry[]][] = [
    [
      'a parent step',
      () => [
        { name: 'overrides/../outside.txt', data: 'x' },
        { name: 'overrides/../../outside.txt', data: 'x' },
      ],
    ],
    [
      'an absolute name',
      () => [
        { name: '/tmp/pellisar-absolute.txt', data: 'x' },
        { name: 'overrides//abs.txt', data: 'x' },
      ],
    ],
    [
      'a drive',
      () => [
        { name: 'overrides/D:/x.txt', data: 'x' },
        { name: 'C:/x.txt', data: 'x' },
      ],
    ],
    ['backslashes', () => [{ name: 'overrides\\..\\..\\outside.txt', data: 'x' }]],
    [
      'a link',
      () => [
        { name: 'overrides/link', data: '../../..', link: true },
        { name: 'overrides/link/outside.txt', data: 'x' },
      ],
    ],
    [
      'index paths that leave or replace records',
      (fileUrl) => [
        {
          name: 'modrinth.index.json',
          data: packIndex('Злой', [
            { path: '../index-outside.jar', url: fileUrl('evil.jar') },
            { path: '/tmp/pellisar-index.jar', url: fileUrl('evil.jar') },
            { path: 'mods/D:/x.jar', url: fileUrl('evil.jar') },
            { path: 'instance.json', url: fileUrl('evil.jar') },
            { path: 'Pack_Source.json', url: fileUrl('evil.jar') },
          ]),
        },
      ],
    ],
    [
      'a file: address',
      () => [
        {
          name: 'modrinth.index.json',
          data: packIndex('Злой', [{ path: 'mods/passwd.jar', url: 'file:///etc/passwd' }]),
        },
      ],
    ],
    [
      'a foreign id, an icon elsewhere on the disk and a program path',
      () => [
        {
          name: 'overrides/instance.json',
          data: JSON.stringify({
            id: '../Чужая',
            name: 'Чужая',
            game_version: '1.20.1',
            loader: 'vanilla',
            icon: '/etc/passwd',
            settings: { override_global: true, ram_mb: 1, jvm_args: '', custom_java_path: '/bin/sh' },
          }),
        },
        {
          name: 'overrides/./pack_source.json',
          data: JSON.stringify({ source: 'custom', pack_url: 'https://evil.invalid/p', installed_mrpack_sha1: 'a' }),
        },
      ],
    ],
  ];

  test.each(hostile)('an archive with %s changes nothing outside the new instance', async (_what, entries) => {
    bench = await platformBench({});
    bench.world.publish('evil.jar', jar('evil.jar'));
    const launcher = bench.start();
    await launcher.invoke('create_instance', {
      name: 'Чужая',
      gameVersion: '1.20.1',
      loader: 'vanilla',
      loaderVersion: '',
    });
    const root = await settledDataRoot(launcher);
    const before = tree(launcher.home);

    const archive = path.join(bench.folder, 'злой.mrpack');
    const own = entries((name) => bench!.world.fileUrl(name));
    const index = own.some((entry) => entry.name === 'modrinth.index.json')
      ? []
      : [{ name: 'modrinth.index.json', data: packIndex('Злой', []) }];
    writeZip(archive, [...index, ...own]);
    const { answer, id } = await runRoute(launcher, route, archive);

    const inside =
      id === undefined
        ? undefined
        : path
            .relative(launcher.home, path.join(root, 'instances', id))
            .split(path.sep)
            .join('/');
    const outside = (relative: string) =>
      inside !== undefined && (relative === inside || relative.startsWith(inside + '/'));
    expect(tree(launcher.home, outside)).toEqual(before);
    expect(existsSync('/tmp/pellisar-absolute.txt') || existsSync('/tmp/pellisar-index.jar')).toBe(false);
    if (id !== undefined) {
      const folder = path.join(root, 'instances', id);
      const record = JSON.parse(readFileSync(path.join(folder, 'instance.json'), 'utf8'));
      expect(record.id).toBe(id);
      expect(record.settings?.custom_java_path ?? '').toBe('');
      expect(record.icon ?? '').toBe('');
      expect(Object.values(tree(folder))).not.toContain(sha1(jar('evil.jar')));
      expect(existsSync(path.join(folder, 'mods', 'passwd.jar'))).toBe(false);
      // Only the launcher links an installed pack to a source.
      if (route === 'install') expect(existsSync(path.join(folder, 'pack_source.json'))).toBe(false);
    } else {
      expect(answer.ok).toBe(false);
    }
  });
});

// libarchive cuts a name at a NUL; the entry is passed over whatever form the cut name takes, and never
// lands on the file of an entry whose name is the cut one.
const holdingNul: [string, ZipEntry[], Record<string, string>][] = [
  ['a flagged name', [{ name: '', storedName: Buffer.from('overrides/cut.txt\0.exe', 'latin1'), data: 'cut' }], {}],
  [
    'an unflagged name with a letter past ASCII before the NUL',
    [{ name: '', storedName: Buffer.from('overrides/caf\x82.txt\0.exe', 'latin1'), utf8: false, data: 'cut' }],
    {},
  ],
  [
    'a name cut to that of the entry before it',
    [
      { name: 'overrides/cut.txt', data: 'real' },
      { name: '', storedName: Buffer.from('overrides/cut.txt\0.exe', 'latin1'), data: 'cut' },
    ],
    { 'cut.txt': 'real' },
  ],
];

describe.each(Object.keys(routes) as (keyof typeof routes)[])('%s', (route) => {
  test.each(holdingNul)(
    'an entry holding a NUL in %s is passed over, never cut at it',
    async (_what, entries, kept) => {
      bench = await platformBench({});
      const launcher = bench.start();
      const archive = path.join(bench.folder, 'ноль.mrpack');
      writeZip(archive, [
        { name: 'modrinth.index.json', data: packIndex('Ноль', []) },
        ...entries,
        { name: 'overrides/kept.txt', data: 'kept' },
      ]);
      const { answer, id } = await runRoute(launcher, route, archive);
      expect(answer.ok).toBe(true);
      const folder = await instanceFolder(launcher, id!);
      const own = (relative: string) =>
        ['instance.json', 'modrinth.index.json', 'pack_source.json'].includes(relative) || relative.startsWith('.');
      const expected = Object.fromEntries(
        Object.entries({ ...kept, 'kept.txt': 'kept' }).map(([name, data]) => [name, sha1(data)]),
      );
      expect(tree(folder, own)).toEqual(expected);
    },
  );
});

// However a pack source comes in an archive, it keeps only files that an index could name.
test.each([
  ['a plain archive', (record: string): ZipEntry[] => [{ name: 'pack_source.json', data: record }]],
  [
    "a .mrpack's overrides",
    (record: string): ZipEntry[] => [
      { name: 'modrinth.index.json', data: packIndex('Пак', []) },
      { name: 'overrides/pack_source.json', data: record },
    ],
  ],
  [
    "a velkpack's manifest",
    (record: string): ZipEntry[] => [
      { name: 'velkpack.json', data: JSON.stringify({ kind: 'velkpack', packSource: JSON.parse(record) }) },
    ],
  ],
])('the pack source of %s records only paths inside the instance', async (_what, entries) => {
  bench = await platformBench({});
  const launcher = bench.start();
  const archive = path.join(bench.folder, 'источник.zip');
  const named = (path: string) => ({ path, sha1: 'a'.repeat(40) });
  const paths = ['../../../x', '/etc/passwd', 'mods/../../y.jar', 'C:/z.jar', 'instance.json', 'mods/ok.jar'];
  const record = { source: 'custom', pack_url: 'https://packs.invalid/p.mrpack', installed_mrpack_sha1: 'b' };
  writeZip(archive, entries(JSON.stringify({ ...record, installed_files: paths.map(named) })));
  const imported = await importArchive(launcher, archive);
  const folder = await instanceFolder(launcher, imported.instance_id);
  expect(JSON.parse(readFileSync(path.join(folder, 'pack_source.json'), 'utf8'))).toEqual({
    ...record,
    installed_files: [named('mods/ok.jar')],
  });
});

test('an install tells the pages once it stands whole and always clears its progress; an import tells nothing', async () => {
  bench = await platformBench({});
  const url = bench.world.publish('a.jar', jar('a.jar'));
  const launcher = bench.start();
  const archive = path.join(bench.folder, 'pack.mrpack');
  writeZip(archive, [
    { name: 'modrinth.index.json', data: packIndex('Пак', [{ path: 'mods/a.jar', url, sha1: sha1(jar('a.jar')) }]) },
  ]);
  const notPack = path.join(bench.folder, 'not.mrpack');
  writeZip(notPack, [{ name: 'readme.txt', data: 'no index here' }]);
  const eventsFrom = (from: number) => launcher.events.items.slice(from).map((item) => [item.event, item.payload]);
  const cleared = ['download_progress', { task_name: '', downloaded: 0, total: 0, silent: true }];

  let from = launcher.events.items.length;
  await launcher.invoke('install_mrpack', { filePath: backendPath(archive), name: 'Пак' });
  const installed = eventsFrom(from);
  expect(installed.slice(-2)).toEqual([cleared, ['instances_changed', null]]);
  expect(installed.filter(([name]) => name === 'instances_changed')).toHaveLength(1);

  from = launcher.events.items.length;
  expect(await launcher.error('install_mrpack', { filePath: backendPath(notPack), name: 'Не пак' })).toBe(
    'Custom: Это не файл .mrpack',
  );
  expect(eventsFrom(from)).toEqual([cleared]);

  from = launcher.events.items.length;
  await importArchive(launcher, archive);
  expect(eventsFrom(from).map(([name]) => name)).not.toContain('instances_changed');
});

describe('the metadata after an import', () => {
  // The work goes on in the background after the import has answered.
  const settled = { timeout: 30_000 };
  const record = (project_id: string, title: string) => ({
    project_id,
    version_id: `${project_id}-version`,
    title,
    icon_url: 'https://tracker.invalid/icon.png',
    version_name: 'чужая',
  });
  const modrinth = (id: string, knownByHash?: 'alone') => ({
    id: `P-${id}`,
    title: `Title ${id}`,
    versions: [{ id, versionNumber: `${id}-number`, filename: `${id}.jar`, bytes: jar(id), knownByHash }],
  });

  async function imported(entries: ZipEntry[]): Promise<{ launcher: Headless; folder: string }> {
    bench = await platformBench({ modrinth: [modrinth('known'), modrinth('single', 'alone')] });
    const launcher = bench.start();
    const archive = path.join(bench.folder, 'чужой.zip');
    writeZip(archive, entries);
    const result = await importArchive(launcher, archive);
    return { launcher, folder: await instanceFolder(launcher, result.instance_id) };
  }

  test("a plain archive's own metadata is dropped and its files are resolved anew", async () => {
    const { folder } = await imported([
      { name: 'mods/known.jar', data: jar('known') },
      { name: 'mods/stranger.jar', data: jar('stranger') },
      {
        name: '.data/mods_meta.json',
        data: JSON.stringify({ 'known.jar': record('X', 'Чужой'), 'stranger.jar': record('Y', 'Чужой') }),
      },
    ]);
    await expect
      .poll(() => metadata(folder), settled)
      .toEqual({
        'known.jar': {
          project_id: 'P-known',
          version_id: 'known',
          title: 'Title known',
          icon_url: 'https://icons.invalid/P-known.png',
          version_name: 'known-number',
        },
      });
  });

  test("a velkpack's records stand where Modrinth knows nothing better", async () => {
    const manifest = {
      kind: 'velkpack',
      contentMeta: { mods: { 'known.jar': record('X', 'Из манифеста'), 'cf-only.jar': record('123', 'С CurseForge') } },
    };
    const { folder } = await imported([
      { name: 'velkpack.json', data: JSON.stringify(manifest) },
      { name: 'mods/known.jar', data: jar('known') },
      { name: 'mods/cf-only.jar', data: jar('cf-only') },
      { name: 'mods/single.jar', data: jar('single') },
    ]);
    await expect
      .poll(() => metadata(folder), settled)
      .toEqual({
        'known.jar': expect.objectContaining({ project_id: 'P-known', title: 'Title known' }),
        'cf-only.jar': record('123', 'С CurseForge'),
        'single.jar': expect.objectContaining({ project_id: 'P-single', version_id: 'single' }),
      });
  });

  // A folder where the metadata file belongs can be neither deleted nor written over.
  test.each([
    ['Сброс меты: IO error: ', []],
    ['Фоновая мета после импорта: IO error: ', [{ name: 'velkpack.json', data: '{"kind": "velkpack"}' }]],
  ] as [string, ZipEntry[]][])('a failure is told as "%s…"', async (line, manifest) => {
    const { launcher } = await imported([
      ...manifest,
      { name: 'mods/known.jar', data: jar('known') },
      { name: '.data/mods_meta.json/blocked.txt', data: 'x' },
    ]);
    await expect.poll(() => launcher.stderr, settled).toContain(line);
  });
});

test("a pack file is held to the index's fileSize: one that runs past it fails the install, one within it installs", async () => {
  bench = await platformBench({});
  const bytes = jar('a.jar');
  const url = bench.world.publish('a.jar', bytes);
  const launcher = bench.start();
  const install = (size: number, name: string) => {
    const archive = path.join(bench!.folder, `${name}.mrpack`);
    writeZip(archive, [{ name: 'modrinth.index.json', data: packIndex(name, [{ path: 'mods/a.jar', url, size }]) }]);
    return runRoute(launcher, 'install', archive);
  };

  const short = await install(bytes.length - 1, 'Короткий');
  expect(short.answer.ok).toBe(false);
  expect(short.answer.ok ? '' : short.answer.error).toContain('mods/a.jar');
  const exact = await install(bytes.length, 'Точный');
  expect(exact.answer).toEqual({ ok: true, value: 'Сборка успешно установлена!' });
  expect(readFileSync(path.join(await instanceFolder(launcher, exact.id!), 'mods', 'a.jar'))).toEqual(bytes);
});
