import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import {
  closeSync,
  existsSync,
  lstatSync,
  mkdirSync,
  openSync,
  readdirSync,
  readFileSync,
  readSync,
  rmSync,
  symlinkSync,
  truncateSync,
  writeFileSync,
  writeSync,
} from 'node:fs';
import path from 'node:path';
import fc from 'fast-check';
import { afterEach, expect, test } from 'vitest';
import { backendSystem, type Headless, localPath } from '../support/headless';
import { type ImportResult, importArchive, instanceFolder, sha1, tree, withDialog, writeInto } from '../support/packs';
import { fabricInstance, jar, platformBench, type PlatformBench } from '../support/platforms';
import { propertyRuns, propertySeed } from '../support/properties';

let bench: PlatformBench | undefined;
afterEach(async () => {
  await bench?.dispose();
  bench = undefined;
});

// The launcher's own records differ by design (the id, the index the import keeps, the metadata the
// background refresh finds anew); everything else must come back byte for byte.
const ownRecords = (relative: string) =>
  relative === 'instance.json' || relative === 'modrinth.index.json' || relative.startsWith('.data');

test.each([
  ['export_mrpack', 'mrpack'],
  ['export_velkpack', 'velkpack'],
  ['export_instance', 'zip'],
])('%s writes an archive that imports to the same instance', async (command, extension) => {
  const known = jar('известный.jar');
  bench = await platformBench({
    modrinth: [
      {
        id: 'known',
        title: 'Known',
        versions: [{ id: 'known-1', versionNumber: '1', filename: 'известный.jar', bytes: known }],
      },
    ],
  });
  const launcher = bench.start();
  const original = await fabricInstance(launcher, 'Исходная сборка');
  writeInto(original.folder, 'mods/известный.jar', known);
  writeInto(original.folder, 'mods/свой-мод.jar.disabled', jar('свой-мод.jar'));
  writeInto(original.folder, 'resourcepacks/Распакованный/pack.mcmeta', '{"pack": {"pack_format": 15}}');
  writeInto(original.folder, 'resourcepacks/Распакованный/assets/minecraft/текстура.png', jar('png', 300));
  writeInto(original.folder, 'resourcepacks/упакованный.zip', jar('zip', 500));
  writeInto(original.folder, 'config/настройки/мод.toml', 'ключ = "значение"');
  writeInto(original.folder, 'config_private/secret.txt', 'not selected');
  writeInto(original.folder, 'runtime/java', 'never exported');
  writeInto(original.folder, 'options.txt', 'lang:ru_ru');
  const settings = { override_global: true, ram_mb: 2048, jvm_args: '', custom_java_path: '/opt/my-java/bin/java' };
  await launcher.invoke('save_instance_settings', { id: original.id, settings });
  const before = tree(original.folder);

  const archive = path.join(bench.folder, `экспорт.${extension}`);
  const selectedFolders = ['mods', 'resourcepacks', 'config', 'options.txt'];
  await withDialog<string>(launcher, command, { id: original.id, selectedFolders }, archive);
  execFileSync('unzip', ['-tq', archive]);
  const listing = execFileSync('unzip', ['-Z1', archive], { encoding: 'utf8' });
  expect(listing).not.toContain('config_private');
  expect(listing).not.toContain('runtime/');
  if (extension !== 'zip') expect(listing).not.toContain('известный.jar');

  const imported = await importArchive(launcher, archive);
  const copy = await instanceFolder(launcher, imported.instance_id);
  const expected = tree(
    original.folder,
    (relative) => ownRecords(relative) || /^(config_private|runtime)/.test(relative),
  );
  expect(tree(copy, ownRecords)).toEqual(expected);
  const record = JSON.parse(readFileSync(path.join(copy, 'instance.json'), 'utf8'));
  expect(record).toMatchObject({
    id: imported.instance_id,
    game_version: '1.20.1',
    loader: 'fabric',
    loader_version: '0.15.7',
  });
  expect(record.settings?.custom_java_path ?? '').toBe('');

  await launcher.invoke('delete_instance', { id: imported.instance_id });
  expect(tree(original.folder)).toEqual(before);
});

// Drawn instance trees through every export and back through the import. What each export carries is
// written out here as a plain model of the source tree: the plain ZIP every file and folder below the
// selected entries; the pack archives the files below them, of the mods folder only the mods. Neither
// carries runtimes, links, or names that some system cannot hold (those are passed over on import).
// Every new instance holds exactly what its archive carried, and nothing else on disk changes.

type DrawnNode =
  | { kind: 'file'; data: string }
  | { kind: 'sparse'; size: number }
  | { kind: 'folder' }
  | { kind: 'link'; to: 'file' | 'folder' };

interface DrawnCase {
  entries: [string, DrawnNode][];
  selected: string[];
}

const onWindows = backendSystem() === 'windows';
// Windows holds one of two names that differ by case only, reads device names as devices, and needs
// privileges for links; those are drawn on Linux alone.
const linuxOnly = <T>(values: T[]): T[] => (onWindows ? [] : values);
const topNames = [
  'config',
  'saves',
  'mods',
  'resourcepacks',
  'shaderpacks',
  'options.txt',
  'Конфиг',
  'runtime',
  'Java',
  ...linuxOnly(['Config']),
];
const innerNames = [
  'a.txt',
  'мир',
  'Café.dat',
  '日本語.json',
  'two words',
  'мод.jar',
  'off.jar.disabled',
  'pack.zip',
  'readme.txt',
  ...linuxOnly(['A.txt', 'con', 'AUX.txt', 'lpt1.log']),
];
const excludedTops = ['jre', 'jdk', 'java', '.jbang', '.cache', 'runtime'];
const devices = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])$/;
const bigFile = 64 * 2 ** 20;

const drawnNode: fc.Arbitrary<DrawnNode> = fc.oneof(
  { weight: 10, arbitrary: fc.string({ maxLength: 24 }).map((data): DrawnNode => ({ kind: 'file', data })) },
  { weight: 3, arbitrary: fc.constant<DrawnNode>({ kind: 'folder' }) },
  ...linuxOnly([
    {
      weight: 2,
      arbitrary: fc.constantFrom<'file' | 'folder'>('file', 'folder').map((to): DrawnNode => ({ kind: 'link', to })),
    },
  ]),
);
// A sparse file is cheap to make and dear to deflate: one in a case at most, and seldom.
const drawnSparse = fc.oneof(
  { weight: 60, arbitrary: fc.constant(undefined) },
  { weight: 2, arbitrary: fc.constant(600 * 2 ** 20) },
  { weight: 1, arbitrary: fc.constant(4 * 2 ** 30 + 2 ** 20) },
);

// Entries in drawing order; one that would put a file where a folder is, or the other way round, is dropped.
function treeOf(drawn: [string, DrawnNode][]): [string, DrawnNode][] {
  const kept = new Map<string, DrawnNode>();
  for (const [at, node] of drawn) {
    const clashes = [...kept].some(
      ([other, otherNode]) =>
        other === at ||
        (at.startsWith(other + '/') && otherNode.kind !== 'folder') ||
        (other.startsWith(at + '/') && node.kind !== 'folder'),
    );
    if (!clashes) kept.set(at, node);
  }
  return [...kept];
}

const drawnCase: fc.Arbitrary<DrawnCase> = fc
  .record({
    entries: fc.array(
      fc.tuple(
        fc.tuple(fc.constantFrom(...topNames), fc.array(fc.constantFrom(...innerNames), { maxLength: 2 })),
        drawnNode,
      ),
      { minLength: 1, maxLength: 8 },
    ),
    sparse: fc.tuple(fc.constantFrom('saves/мир/region.bin', 'config/big.bin'), drawnSparse),
    selected: fc.subarray(topNames),
  })
  .map(({ entries, sparse: [at, size], selected }) => ({
    entries: treeOf([
      ...entries.map(([[top, inner], node]): [string, DrawnNode] => [[top, ...inner].join('/'), node]),
      ...(size === undefined ? [] : [[at, { kind: 'sparse', size }] as [string, DrawnNode]]),
    ]),
    selected,
  }));

type Snapshot = Record<string, string>;

// Every entry below `folder`: "/" for a folder, "link" for a link (not followed), else the file's
// digest; a big file by its size and both ends, which is what a cut or shifted copy loses.
function snapshot(folder: string, skip: (relative: string) => boolean = () => false): Snapshot {
  const out: Snapshot = {};
  const visit = (current: string): void => {
    for (const name of readdirSync(current)) {
      const full = path.join(current, name);
      const relative = path.relative(folder, full).split(path.sep).join('/');
      if (skip(relative)) continue;
      const status = lstatSync(full);
      if (status.isSymbolicLink()) out[relative] = 'link';
      else if (status.isDirectory()) {
        out[relative] = '/';
        visit(full);
      } else
        out[relative] =
          status.size > bigFile ? `${status.size}:${endsDigest(full, status.size)}` : sha1(readFileSync(full));
    }
  };
  if (existsSync(folder)) visit(folder);
  return out;
}

function endsDigest(file: string, size: number): string {
  const piece = Buffer.alloc(2 ** 16);
  const handle = openSync(file, 'r');
  try {
    const hash = createHash('sha1');
    for (const at of [0, size - piece.length])
      hash.update(piece.subarray(0, readSync(handle, piece, 0, piece.length, at)));
    return hash.digest('hex');
  } finally {
    closeSync(handle);
  }
}

function plant(folder: string, outside: string, entries: [string, DrawnNode][]): void {
  writeInto(outside, 'target.txt', 'outside the instance');
  writeInto(outside, 'target-folder/inside.txt', 'also outside');
  for (const [at, node] of entries) {
    const full = path.join(folder, at);
    mkdirSync(path.dirname(full), { recursive: true });
    if (node.kind === 'folder') mkdirSync(full, { recursive: true });
    else if (node.kind === 'file') writeFileSync(full, node.data);
    else if (node.kind === 'link')
      symlinkSync(path.join(outside, node.to === 'file' ? 'target.txt' : 'target-folder'), full);
    else {
      // Marks at both ends of a sparse file.
      writeFileSync(full, '');
      truncateSync(full, node.size);
      const handle = openSync(full, 'r+');
      writeSync(handle, 'начало');
      writeSync(handle, Buffer.from('конец'), 0, Buffer.byteLength('конец'), node.size - Buffer.byteLength('конец'));
      closeSync(handle);
    }
  }
}

type ExportForm = 'export_instance' | 'export_velkpack_to_temp' | 'export_mrpack';

const holdable = (relative: string) =>
  relative.split('/').every((part) => {
    const stem = part.split('.')[0]!.toLowerCase();
    return !devices.test(stem) && !/[.: ]$/.test(part) && !part.includes(':');
  });
const below = (relative: string, selected: string) => relative === selected || relative.startsWith(selected + '/');
const excluded = (relative: string) => excludedTops.includes(relative.split('/')[0]!.toLowerCase());
const isMod = (relative: string) => /\.jar(\.disabled)?$/.test(relative.split('/').pop()!);
const ownRecord = (relative: string) =>
  relative === 'instance.json' ||
  relative === 'modrinth.index.json' ||
  relative === '.data' ||
  relative.startsWith('.data/');

// What an export of the source snapshot carries, as the new instance must hold it.
function carried(form: ExportForm, source: Snapshot, selected: string[]): Snapshot {
  const out: Snapshot = {};
  for (const [relative, kind] of Object.entries(source)) {
    if (ownRecord(relative) || kind === 'link' || !holdable(relative)) continue;
    const taken =
      form === 'export_instance'
        ? selected.some((chosen) => below(relative, chosen)) && !excluded(relative)
        : kind !== '/' &&
          selected.some((chosen) =>
            chosen === 'mods'
              ? below(relative, chosen) && isMod(relative)
              : below(relative, chosen) && (['resourcepacks', 'shaderpacks'].includes(chosen) || !excluded(relative)),
          );
    if (!taken) continue;
    out[relative] = kind;
    const parts = relative.split('/');
    for (let i = 1; i < parts.length; i++) out[parts.slice(0, i).join('/')] = '/';
  }
  return out;
}

async function exported(launcher: Headless, form: ExportForm, id: string, selected: string[], folder: string) {
  const args = { id, selectedFolders: selected };
  if (form === 'export_velkpack_to_temp') return localPath(await launcher.invoke<string>(form, args));
  const archive = path.join(folder, form === 'export_mrpack' ? 'экспорт.mrpack' : 'экспорт.zip');
  await withDialog(launcher, form, args, archive);
  return archive;
}

// Each export through the import's dialog, and the chat's archive also as an invitation downloads it.
const roads = [
  { form: 'export_instance', via: 'file' },
  { form: 'export_velkpack_to_temp', via: 'file' },
  { form: 'export_velkpack_to_temp', via: 'address' },
  { form: 'export_mrpack', via: 'file' },
] as const;

async function imported(
  launcher: Headless,
  place: PlatformBench,
  archive: string,
  via: 'file' | 'address',
): Promise<ImportResult> {
  if (via === 'file') return importArchive(launcher, archive);
  const url = place.world.publish('приглашение.velkpack', readFileSync(archive));
  return launcher.invoke<ImportResult>('import_velkpack_from_url', { url });
}

async function roundTrip(launcher: Headless, place: PlatformBench, drawn: DrawnCase): Promise<void> {
  const id = await launcher.invoke<string>('create_instance', {
    name: 'Исходная',
    gameVersion: '1.20.1',
    loader: 'vanilla',
    loaderVersion: '',
  });
  const folder = await instanceFolder(launcher, id);
  const outside = path.join(launcher.home, 'вне сборки');
  plant(folder, outside, drawn.entries);
  const source = snapshot(folder);
  // A deletion takes its time to let a game let go of the files; the copies go while the next is made,
  // and the comparisons leave out every new instance of the case.
  const copies: string[] = [];
  const deletions: Promise<unknown>[] = [];
  const elsewhere = (relative: string) => copies.some((inside) => below(relative, inside));
  try {
    for (const { form, via } of roads) {
      const archive = await exported(launcher, form, id, drawn.selected, place.folder);
      const before = snapshot(launcher.home, elsewhere);
      const result = await imported(launcher, place, archive, via);
      const copy = await instanceFolder(launcher, result.instance_id);
      copies.push(path.relative(launcher.home, copy).split(path.sep).join('/'));
      expect(snapshot(copy, ownRecord), `${form} by ${via}`).toEqual(carried(form, source, drawn.selected));
      expect(snapshot(launcher.home, elsewhere), `${form} by ${via}`).toEqual(before);
      deletions.push(launcher.invoke('delete_instance', { id: result.instance_id }));
      rmSync(archive);
    }
    expect(snapshot(folder)).toEqual(source);
  } finally {
    deletions.push(launcher.invoke('delete_instance', { id }));
    await Promise.all(deletions);
    rmSync(outside, { recursive: true, force: true });
  }
}

// Cases that a hand once picked or the generator once found, shrunk.
const foundCases: [string, DrawnCase][] = [
  [
    'a world file over 512 MiB',
    { entries: [['saves/мир/region.bin', { kind: 'sparse', size: 513 * 2 ** 20 }]], selected: ['saves'] },
  ],
];

test.each(foundCases)(
  '%s comes back through every export',
  async (_what, drawn) => {
    bench = await platformBench({});
    await roundTrip(bench.start(), bench, drawn);
  },
  300_000,
);

const generatedRuns = propertyRuns(8);
test(
  'drawn instance trees come back through every export as the export carries them',
  async () => {
    bench = await platformBench({});
    const launcher = bench.start();
    await fc.assert(
      fc.asyncProperty(drawnCase, (drawn) => roundTrip(launcher, bench!, drawn)),
      { seed: propertySeed, numRuns: generatedRuns },
    );
  },
  generatedRuns * 120_000,
);
