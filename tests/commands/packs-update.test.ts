import { existsSync, lstatSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';
import type { ModrinthVersion } from '../support/doubles/platforms';
import { backendSystem, headlessUnderFileSizeLimit, sanitized, type Headless } from '../support/headless';
import {
  dataRoot,
  instanceFolder,
  moveOntoLink,
  otherFileSystem,
  otherFileSystemMissing,
  packIndex,
  sha1,
  tree,
  writePack,
  type IndexFile,
} from '../support/packs';
import { jar, platformBench, type PlatformBench } from '../support/platforms';

let bench: PlatformBench | undefined;
afterEach(async () => {
  await bench?.dispose();
  bench = undefined;
});

/** A bench whose world serves jars, and pack archives of them at the addresses `pack` answers. */
async function packWorld() {
  bench = await platformBench({});
  const world = bench.world;
  const file = (name: string, at: string): IndexFile => ({
    path: at,
    url: world.publish(name, jar(name)),
    sha1: sha1(jar(name)),
  });
  const pack = (name: string, files: IndexFile[]) => {
    const archive = path.join(bench!.folder, name);
    writePack(archive, packIndex('Пак', files));
    return world.publish(name, readFileSync(archive));
  };
  // Installs a pack archive as the instance "Пак", and answers its folder.
  const install = async (launcher: Headless, url: string) => {
    await launcher.invoke('install_mrpack_from_url', {
      url,
      name: 'Пак',
      modrinthProjectId: 'p',
      modrinthVersionId: 'v1',
    });
    return instanceFolder(launcher, 'Пак');
  };
  return { world, file, pack, install };
}

interface UpdateCheck {
  has_update: boolean;
  latest_version_id: string;
  update_url: string | null;
}

test('updates carry unchanged, changed, removed, user-edited and user-added files from v1 to v2 to v3', async () => {
  bench = await platformBench({ modrinth: [{ id: 'pack', title: 'Пак', projectType: 'modpack', versions: [] }] });
  const world = bench.world;
  const folder = bench.folder;
  const file = (name: string, at: string, bytes = jar(name)): IndexFile => ({
    path: at,
    url: world.publish(name, bytes),
    sha1: sha1(bytes),
  });
  // Each version is a .mrpack of the pack project, the newest listed first.
  const release = (number: number, files: IndexFile[]): ModrinthVersion => {
    const archive = path.join(folder, `pack-${number}.mrpack`);
    writePack(archive, packIndex('Пак', files, { 'fabric-loader': '0.15.7' }), {
      'overrides/config/pack.txt': `v${number}`,
    });
    const version = {
      id: `pack-${number}`,
      versionNumber: `${number}.0`,
      filename: `pack-${number}.mrpack`,
      bytes: readFileSync(archive),
    };
    world.catalogue.modrinth![0]!.versions.unshift(version);
    return version;
  };
  const shared = file('a.jar', 'mods/a.jar');
  release(1, [
    shared,
    file('b-1.jar', 'mods/b.jar'),
    file('c-1.jar', 'mods/c.jar'),
    file('edited-1.txt', 'config/edited.txt'),
  ]);

  const launcher = bench.start();
  const versionUrl = (id: string) => `${world.base}/files/${id}/${id}.mrpack`;
  await launcher.invoke('install_mrpack_from_url', {
    url: versionUrl('pack-1'),
    name: 'Пак',
    modrinthProjectId: 'pack',
    modrinthVersionId: 'pack-1',
  });
  const [{ id }] = await launcher.invoke<[{ id: string }]>('get_instances');
  const instance = await instanceFolder(launcher, id);
  const read = (relative: string) => readFileSync(path.join(instance, relative), 'utf8');
  const own = (relative: string, text: string) => {
    mkdirSync(path.dirname(path.join(instance, relative)), { recursive: true });
    writeFileSync(path.join(instance, relative), text);
  };
  own('config/edited.txt', 'the player changed this');
  own('mods/mine.jar', 'the player added this');
  own('mods/new.jar', 'the player had this first');
  const check = () => launcher.invoke<UpdateCheck>('check_modpack_update', { instanceId: id });
  expect((await check()).has_update).toBe(false);

  const update = async () => {
    const offer = await check();
    expect(offer.has_update).toBe(true);
    return launcher.call('update_modpack', {
      instanceId: id,
      updateUrl: offer.update_url,
      newPackVersionRef: offer.latest_version_id,
    });
  };

  release(2, [
    shared,
    file('b-2.jar', 'mods/b.jar'),
    file('edited-2.txt', 'config/edited.txt'),
    file('new-2.jar', 'mods/new.jar'),
  ]);
  expect(await update()).toEqual({ ok: true, value: 'Сборка обновлена' });
  expect(tree(path.join(instance, 'mods'))).toEqual({
    'a.jar': shared.sha1,
    'b.jar': sha1(jar('b-2.jar')),
    'mine.jar': sha1('the player added this'),
    'new.jar': sha1('the player had this first'),
  });
  expect(read('config/edited.txt')).toBe('the player changed this');
  // The update takes the index's files only: the archive's overrides stay as installed.
  expect(read('config/pack.txt')).toBe('v1');
  const source = () => JSON.parse(read('pack_source.json'));
  expect(source()).toMatchObject({ source: 'modrinth', project_id: 'pack', version_id: 'pack-2' });
  expect(await check()).toMatchObject({ has_update: false });

  // v3 changes b and the edited file again, drops the file the player had first, and adds d, whose
  // first download fails.
  release(3, [
    shared,
    file('b-3.jar', 'mods/b.jar'),
    file('edited-3.txt', 'config/edited.txt'),
    file('d-3.jar', 'mods/d.jar'),
  ]);
  world.failFile('d-3.jar', ['missing']);
  const before = tree(instance, (relative) => relative.startsWith('.data'));
  const eventsBefore = launcher.events.items.length;
  const failed = await update();
  expect(failed).toMatchObject({ ok: false });
  expect(!failed.ok && failed.error).toContain('mods/d.jar');
  expect(tree(instance, (relative) => relative.startsWith('.data'))).toEqual(before);
  expect(source().version_id).toBe('pack-2');
  const progress = launcher.events.items.slice(eventsBefore).filter((event) => event.event === 'download_progress');
  expect(progress.at(-1)?.payload).toMatchObject({ downloaded: 0, total: 0, silent: true });

  expect(await update()).toEqual({ ok: true, value: 'Сборка обновлена' });
  expect(read('mods/b.jar')).toBe(jar('b-3.jar').toString('utf8'));
  expect(read('mods/d.jar')).toBe(jar('d-3.jar').toString('utf8'));
  expect(read('config/edited.txt')).toBe('the player changed this');
  // v3 no longer lists the file the player had first: recorded since v2, it goes with the pack.
  expect(existsSync(path.join(instance, 'mods/new.jar'))).toBe(false);
  expect(read('mods/mine.jar')).toBe('the player added this');
  expect(read('mods/a.jar')).toBe(jar('a.jar').toString('utf8'));
  expect(source().version_id).toBe('pack-3');
});

test('pack files come once each through a client of their own, and an update archive is read whatever its status', async () => {
  const { world, file, pack, install } = await packWorld();
  const launcher = bench!.start();
  const instance = await install(launcher, pack('v1.mrpack', [file('a.jar', 'mods/a.jar')]));
  // The launcher's proxy is for its own services; this one refuses every connection.
  const settings = await launcher.invoke<Record<string, unknown>>('load_settings');
  await launcher.invoke('save_settings', { settings: { ...settings, download_proxy_url: 'http://127.0.0.1:1' } });

  const second = pack('v2.mrpack', [file('a.jar', 'mods/a.jar'), file('b.jar', 'mods/b.jar')]);
  const update = (updateUrl: string) =>
    launcher.call('update_modpack', { instanceId: 'Пак', updateUrl, newPackVersionRef: 'v2' });
  // Wrong bytes once: nothing is asked a second time, so the update fails naming the file.
  world.failFile('b.jar', ['wrong']);
  const failed = await update(second);
  expect(!failed.ok && failed.error).toContain('mods/b.jar');
  expect(world.requests.filter((request) => request.endsWith('/b.jar'))).toHaveLength(1);
  // The metadata of the new file cannot be had from CurseForge: the background refresh says so.
  world.lookupStatus = { curseforge: 503 };
  expect(await update(second)).toEqual({ ok: true, value: 'Сборка обновлена' });
  expect(readFileSync(path.join(instance, 'mods/b.jar'))).toEqual(jar('b.jar'));
  await expect.poll(() => launcher.stderr).toContain('Мета после обновления пака: Custom: ');

  const root = await dataRoot(launcher);
  expect(await update(world.fileUrl('missing.mrpack'))).toMatchObject({
    ok: false,
    error: expect.stringMatching(/^Zip error: /),
  });
  const leftovers = readdirSync(path.join(root, 'tmp'), { recursive: true }).map(String);
  expect(leftovers.filter((name) => path.basename(name).startsWith('temp_update_'))).toEqual([]);
});

test('an update that cannot place every file moves none, and keeps the record', async () => {
  const { file, pack, install } = await packWorld();
  const launcher = bench!.start();
  const instance = await install(
    launcher,
    pack('v1.mrpack', [file('a-1.jar', 'mods/a.jar'), file('z-1.jar', 'mods/z.jar')]),
  );
  const second = pack('v2.mrpack', [
    file('a-2.jar', 'mods/a.jar'),
    file('n-2.jar', 'mods/new/n.jar'),
    file('z-2.jar', 'mods/z.jar'),
  ]);
  // The player made a folder where the pack's last file is due.
  rmSync(path.join(instance, 'mods/z.jar'));
  mkdirSync(path.join(instance, 'mods/z.jar'));
  writeFileSync(path.join(instance, 'mods/z.jar/notes.txt'), 'the player keeps this');
  const skipStaging = (relative: string) => relative.startsWith('.data');
  const before = tree(instance, skipStaging);
  const record = readFileSync(path.join(instance, 'pack_source.json'), 'utf8');

  const failed = await launcher.call('update_modpack', { instanceId: 'Пак', updateUrl: second, newPackVersionRef: '' });
  expect(failed).toMatchObject({ ok: false, error: expect.stringContaining('z.jar') });
  expect(tree(instance, skipStaging)).toEqual(before);
  expect(existsSync(path.join(instance, 'mods/new'))).toBe(false);
  expect(readFileSync(path.join(instance, 'pack_source.json'), 'utf8')).toBe(record);
  expect(readdirSync(path.join(instance, '.data')).filter((name) => name.startsWith('pack-update-'))).toEqual([]);

  rmSync(path.join(instance, 'mods/z.jar'), { recursive: true });
  expect(
    await launcher.call('update_modpack', { instanceId: 'Пак', updateUrl: second, newPackVersionRef: '' }),
  ).toEqual({ ok: true, value: 'Сборка обновлена' });
  expect(readFileSync(path.join(instance, 'mods/z.jar'))).toEqual(jar('z-2.jar'));
  expect(readFileSync(path.join(instance, 'mods/a.jar'))).toEqual(jar('a-2.jar'));
});

describe('an update takes the new version whatever it changes', () => {
  const rows: {
    change: string;
    v1: Record<string, string>;
    v2: Record<string, string>;
    linkedMods?: boolean;
  }[] = [
    { change: 'only drops a file', v1: { 'mods/a.jar': 'a', 'mods/b.jar': 'b' }, v2: { 'mods/a.jar': 'a' } },
    {
      change: 'renames a file by letter case alone, with new bytes and a new file beside',
      v1: { 'mods/Sodium.jar': 'sodium-1' },
      v2: { 'mods/sodium.jar': 'sodium-2', 'mods/extra.jar': 'extra' },
    },
    {
      change: 'renames a file by letter case alone',
      v1: { 'mods/Sodium.jar': 'sodium-1' },
      v2: { 'mods/sodium.jar': 'sodium-1' },
    },
    {
      change: 'puts a file where its folder of files was, and a folder where a file was',
      v1: { 'config/x/y.txt': 'y', 'config/z': 'z' },
      v2: { 'config/x': 'x', 'config/z/w.txt': 'w' },
    },
    {
      change: 'changes, adds and drops files in a content folder that is a link to another disk',
      v1: { 'mods/a.jar': 'a-1', 'mods/z.jar': 'z', 'mods/sub/s.jar': 's', 'config/c.txt': 'c-1' },
      v2: { 'mods/a.jar': 'a-2', 'mods/n.jar': 'n', 'config/c.txt': 'c-2' },
      linkedMods: true,
    },
  ];

  test.for(rows)('$change', async ({ v1, v2, linkedMods }, context) => {
    const otherDisk = linkedMods ? otherFileSystem(tmpdir()) : undefined;
    if (linkedMods && !otherDisk) context.skip(otherFileSystemMissing);
    if (otherDisk) context.onTestFinished(() => rmSync(otherDisk, { recursive: true, force: true }));
    const { file, pack, install } = await packWorld();
    const version = (name: string, files: Record<string, string>) =>
      pack(
        name,
        Object.entries(files).map(([at, content]) => file(content, at)),
      );
    const launcher = bench!.start();
    const instance = await install(launcher, version('v1.mrpack', v1));
    // The player keeps the mods on another disk, shared between instances.
    if (otherDisk) moveOntoLink(path.join(instance, 'mods'), path.join(otherDisk, 'mods'));
    const second = version('v2.mrpack', v2);
    expect(
      await launcher.call('update_modpack', { instanceId: 'Пак', updateUrl: second, newPackVersionRef: 'v2' }),
    ).toEqual({ ok: true, value: 'Сборка обновлена' });

    const packFiles = (relative: string) =>
      !relative.startsWith('.data') && relative !== 'instance.json' && relative !== 'pack_source.json';
    const expected = Object.fromEntries(Object.entries(v2).map(([at, content]) => [at, sha1(jar(content))]));
    // Listed as the folder names its entries, so that a name that differs in letter case alone shows.
    expect(tree(instance, (relative) => !packFiles(relative))).toEqual(expected);
    const record = JSON.parse(readFileSync(path.join(instance, 'pack_source.json'), 'utf8'));
    expect(record.installed_files).toEqual(
      Object.entries(expected).map(([at, digest]) => ({ path: at, sha1: digest })),
    );
    if (linkedMods) expect(lstatSync(path.join(instance, 'mods')).isSymbolicLink()).toBe(true);
    // Nothing of the update's own stays below .data, nor at the top of a linked mods folder.
    for (const folder of ['.data', 'mods'].map((name) => path.join(instance, name)))
      if (existsSync(folder)) expect(readdirSync(folder).filter((name) => name.includes('pack-update-'))).toEqual([]);
  });
});

// Only a Linux program can be started under a file size limit: Wine's own writes would meet it too.
test.skipIf(backendSystem() === 'windows' || sanitized())(
  'a write past the file size limit fails the update, which keeps the instance, and the program lives on',
  async () => {
    const { file, pack, install } = await packWorld();
    const installer = bench!.start();
    const instance = await install(installer, pack('v1.mrpack', [file('a.jar', 'mods/a.jar')]));
    const big = {
      path: 'mods/big.jar',
      url: bench!.world.publish('big.jar', jar('big', 64 * 1024)),
      sha1: sha1(jar('big', 64 * 1024)),
    };
    const second = pack('v2.mrpack', [big]);
    const skipStaging = (relative: string) => relative.startsWith('.data');
    const before = tree(instance, skipStaging);
    const record = readFileSync(path.join(instance, 'pack_source.json'), 'utf8');

    // A second program on the same home, which the first one keeps.
    const limited = bench!.start({
      home: installer.home,
      command: headlessUnderFileSizeLimit(16 * 1024),
    });
    expect(
      await limited.call('update_modpack', { instanceId: 'Пак', updateUrl: second, newPackVersionRef: 'v2' }),
    ).toMatchObject({ ok: false, error: expect.stringContaining('mods/big.jar') });
    expect(tree(instance, skipStaging)).toEqual(before);
    expect(readFileSync(path.join(instance, 'pack_source.json'), 'utf8')).toBe(record);
    expect(await limited.invoke('get_instances')).toHaveLength(1);
  },
);
