import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';
import type { Headless } from '../support/headless';
import { backendPath } from '../support/headless';
import { dataRoot, importArchive, instanceFolder, packIndex, sha1, tree } from '../support/packs';
import { jar, platformBench, type PlatformBench } from '../support/platforms';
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
    const root = await dataRoot(launcher);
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
