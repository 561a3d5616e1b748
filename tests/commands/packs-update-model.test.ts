// Pack updates drawn at random against a plain model of what must come out: two versions of a pack
// over a few paths (files added, dropped, changed, renamed by letter case, a file where a folder was
// and back, nested folders), the player's own changes and additions, the mods folder plain or a link
// to another disk, and sometimes a failure at a drawn step. The program installs the first version,
// the player's changes are made, and it updates to the second; the instance on disk and its
// pack_source.json must be what the model says, and after a failure, every byte as it was.
//
// PELLISAR_PROPERTY_RUNS raises the number of cases. A failing case is printed shrunk; keep it as a row
// of the table in packs-update.test.ts.

import fc from 'fast-check';
import { existsSync, lstatSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { backendSystem, headlessUnderFileSizeLimit, sanitized, type Headless } from '../support/headless';
import {
  instanceFolder,
  moveOntoLink,
  otherFileSystem,
  packIndex,
  sha1,
  writePack,
  type IndexFile,
} from '../support/packs';
import { jar, platformBench, type PlatformBench } from '../support/platforms';
import { propertyRuns, propertySeed } from '../support/properties';

const windows = backendSystem() === 'windows';

type Drawn<A> = A extends fc.Arbitrary<infer T> ? T : never;

// Each slot is one pack file, spelt one of its ways in a version.
const slots = {
  a: ['mods/a.jar'],
  b: ['mods/b.jar'],
  sodium: ['mods/Sodium.jar', 'mods/sodium.jar'],
  x: ['config/x', 'config/x/y.txt'],
  deep: ['config/deep/er/z.txt'],
  sub: ['mods/sub/s.jar'],
} as const;
type Slot = keyof typeof slots;
const slotNames = Object.keys(slots) as Slot[];

// Bytes that the file size limit of the refused-write case lets through, and bytes that it does not.
const smallSize = 1024;
const bigSize = 32 * 1024;
const sizeLimit = 16 * 1024;

const fileArbitrary = fc.record({
  spelling: fc.nat({ max: 1 }),
  content: fc.nat({ max: 2 }),
  big: fc.boolean(),
  hashed: fc.oneof({ weight: 6, arbitrary: fc.constant(true) }, { weight: 1, arbitrary: fc.constant(false) }),
});
type DrawnFile = Drawn<typeof fileArbitrary>;

const versionArbitrary = fc.record(
  Object.fromEntries(slotNames.map((slot) => [slot, fc.option(fileArbitrary, { nil: undefined, freq: 3 })])) as {
    [slot in Slot]: fc.Arbitrary<DrawnFile | undefined>;
  },
);

const edit = fc.constantFrom('keep', 'keep', 'change', 'delete', 'folder');
type Edit = Drawn<typeof edit>;

// The player's own files: beside the pack's, inside its folders, and at the places of its slots.
const additionPaths = [
  'mods/mine.jar',
  'config/mine.txt',
  'config/x/mine.txt',
  'config/deep/mine.txt',
  ...Object.values(slots).flat(),
];

// A refused write comes from the file size limit, which only a Linux program can be started under
// (Wine's own writes would meet it too). A read-only folder refuses nothing to root, which runs the
// tests in CI, so it is no case here. A download cut and a folder where a file is due (the player's
// "folder" change) happen on both systems.
const failureArbitrary = fc.oneof(
  { weight: 3, arbitrary: fc.constant({ kind: 'none' as const }) },
  { weight: 1, arbitrary: fc.record({ kind: fc.constant('cut' as const), slot: fc.constantFrom(...slotNames) }) },
  ...(windows || sanitized() ? [] : [{ weight: 1, arbitrary: fc.constant({ kind: 'refused write' as const }) }]),
);

const otherDisk = otherFileSystem(tmpdir());

const caseArbitrary = fc.record({
  v1: versionArbitrary,
  v2: versionArbitrary,
  edits: fc.record(Object.fromEntries(slotNames.map((slot) => [slot, edit])) as { [slot in Slot]: fc.Arbitrary<Edit> }),
  additions: fc.subarray(additionPaths),
  linkedMods: otherDisk ? fc.boolean() : fc.constant(false),
  failure: failureArbitrary,
});
type Case = Drawn<typeof caseArbitrary>;

interface PackFile {
  slot: Slot;
  path: string;
  name: string; // of its bytes, which the doubles serve under the case's own prefix
  bytes: Buffer;
  hashed: boolean;
}

function packFiles(version: Case['v1']): PackFile[] {
  return slotNames.flatMap((slot) => {
    const drawn = version[slot];
    if (!drawn) return [];
    const spellings = slots[slot];
    const name = `${slot}-${drawn.content}-${drawn.big ? 'big' : 'small'}`;
    return [
      {
        slot,
        path: spellings[drawn.spelling % spellings.length]!,
        name,
        bytes: jar(name, drawn.big ? bigSize : smallSize),
        hashed: drawn.hashed,
      },
    ];
  });
}

/** The instance as relative path -> SHA-1 or "folder", through the link of a linked mods folder. */
type Snapshot = Record<string, string>;
function snapshot(instance: string): Snapshot {
  const entries: Snapshot = {};
  const visit = (folder: string): void => {
    for (const name of readdirSync(folder)) {
      const full = path.join(folder, name);
      const relative = path.relative(instance, full).split(path.sep).join('/');
      if (relative === '.data' || relative === 'pack_source.json') continue;
      if (statSync(full).isDirectory()) {
        entries[relative] = 'folder';
        visit(full);
      } else entries[relative] = sha1(readFileSync(full));
    }
  };
  visit(instance);
  return Object.fromEntries(Object.entries(entries).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
}

const parents = (relative: string): string[] =>
  relative
    .split('/')
    .slice(0, -1)
    .map((_, i, parts) => parts.slice(0, i + 1).join('/'));

interface Expected {
  ok: boolean;
  disk: Snapshot;
  installed: { path: string; sha1: string }[];
}

/**
 * What the update must leave: the rules of a pack update written out plainly over the snapshot taken
 * before it. Windows finds a file under any letter case; the pack's file dropped under one spelling
 * is not there for the new version under another.
 */
function model(before: Snapshot, recorded: PackFile[], next: PackFile[], failure: Case['failure']): Expected {
  const same = (a: string, b: string) => (windows ? a.toLowerCase() === b.toLowerCase() : a === b);
  // The entry a path finds, under its own name or, on Windows, under another letter case.
  const entryAt = (disk: Snapshot, relative: string) =>
    disk[relative] !== undefined ? relative : Object.keys(disk).find((entry) => same(entry, relative));
  const fileAt = (disk: Snapshot, relative: string) => {
    const entry = entryAt(disk, relative);
    return entry !== undefined && disk[entry] !== 'folder' ? entry : undefined;
  };
  const folderAt = (disk: Snapshot, relative: string) => {
    const entry = entryAt(disk, relative);
    return entry !== undefined && disk[entry] === 'folder' ? entry : undefined;
  };
  const digest = (file: PackFile) => (file.hashed ? sha1(file.bytes) : '');
  const unchanged = { ok: false, disk: before, installed: [] };

  const previous = new Map(recorded.map((file) => [file.path, digest(file)]));
  const listed = new Set(next.map((file) => file.path));
  // Dropped are the recorded files the new version lacks that are there under their own name.
  const dropped = [...previous.keys()].filter(
    (relative) => !listed.has(relative) && before[relative] !== undefined && before[relative] !== 'folder',
  );
  // A folder that holds nothing once the old version's files have gone is no file of the new version's.
  const holdsMore = (folder: string) =>
    Object.keys(before).some(
      (entry) => entry.startsWith(`${folder}/`) && before[entry] !== 'folder' && !dropped.includes(entry),
    );
  const present = (relative: string) => {
    const folder = folderAt(before, relative);
    return (
      (fileAt(before, relative) !== undefined || (folder !== undefined && holdsMore(folder))) &&
      !dropped.some((gone) => same(gone, relative))
    );
  };

  const downloads: PackFile[] = [];
  const kept: PackFile[] = [];
  for (const file of next) {
    const was = previous.get(file.path) ?? '';
    if (was === digest(file)) continue;
    if (!present(file.path)) downloads.push(file);
    else if (was === '') kept.push(file);
    else {
      const found = fileAt(before, file.path);
      if (found === undefined || before[found] === was) downloads.push(file);
      else kept.push(file);
    }
  }

  if (failure.kind === 'cut' && downloads.some((file) => file.slot === failure.slot)) return unchanged;
  if (failure.kind === 'refused write' && downloads.some((file) => file.bytes.length > sizeLimit)) return unchanged;
  // Every place is checked before anything moves, as it will be once the dropped files have gone.
  for (const file of downloads) {
    const folder = folderAt(before, file.path);
    if (folder !== undefined && holdsMore(folder)) return unchanged;
    for (const parent of parents(file.path)) {
      if (dropped.includes(parent)) break;
      if (fileAt(before, parent) !== undefined) return unchanged;
    }
  }

  const disk: Snapshot = { ...before };
  for (const gone of dropped) delete disk[gone];
  for (const file of downloads) {
    const folder = folderAt(disk, file.path);
    for (const entry of Object.keys(disk))
      if (entry === folder || (folder !== undefined && entry.startsWith(`${folder}/`))) delete disk[entry];
    const old = fileAt(disk, file.path);
    if (old !== undefined) delete disk[old];
    for (const parent of parents(file.path)) if (folderAt(disk, parent) === undefined) disk[parent] = 'folder';
    disk[file.path] = sha1(file.bytes);
  }
  const known = new Set([...downloads, ...kept].filter((file) => file.hashed).map((file) => file.path));
  const installed = next.flatMap((file) => {
    if (known.has(file.path)) return [{ path: file.path, sha1: digest(file) }];
    const found = fileAt(disk, file.path);
    return found === undefined ? [] : [{ path: file.path, sha1: disk[found]! }];
  });
  return {
    ok: true,
    disk: Object.fromEntries(Object.entries(disk).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))),
    installed,
  };
}

function write(file: string, data: string): boolean {
  // A player cannot put a file below another file.
  for (let folder = path.dirname(file); ; folder = path.dirname(folder)) {
    try {
      if (!statSync(folder).isDirectory()) return false;
      break;
    } catch {
      continue;
    }
  }
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, data);
  return true;
}

/** The player's changes to the installed instance, as a Windows player could make them. */
function playerChanges(instance: string, installed: PackFile[], drawn: Case): void {
  for (const file of installed) {
    const full = path.join(instance, file.path);
    const change = drawn.edits[file.slot];
    if (change === 'change') writeFileSync(full, `the player's ${file.path}`);
    if (change === 'delete' || change === 'folder') rmSync(full);
    if (change === 'folder') write(path.join(full, 'mine.txt'), 'the player made this a folder');
  }
  const taken = () => Object.keys(snapshot(instance)).map((entry) => (windows ? entry.toLowerCase() : entry));
  for (const relative of drawn.additions) {
    // Only at the places of slots the pack does not fill yet; one name once, whatever its letter case.
    const slot = slotNames.find((name) => (slots[name] as readonly string[]).includes(relative));
    if (slot && drawn.v1[slot]) continue;
    if (taken().includes(windows ? relative.toLowerCase() : relative)) continue;
    write(path.join(instance, relative), `the player's own ${relative}`);
  }
}

let bench: PlatformBench;
let launcher: Headless;
beforeAll(async () => {
  bench = await platformBench({});
  launcher = bench.start();
});
// A long run leaves hundreds of instances to remove.
afterAll(async () => {
  await bench.dispose();
  if (otherDisk) rmSync(otherDisk, { recursive: true, force: true });
}, 120_000);

let cases = 0;

async function updateAgainstModel(drawn: Case): Promise<void> {
  const number = ++cases;
  const world = bench.world;
  const release = (version: string, files: PackFile[]) => {
    const index: IndexFile[] = files.map((file) => ({
      path: file.path,
      url: world.publish(`${number}-${file.name}`, file.bytes),
      sha1: file.hashed ? sha1(file.bytes) : undefined,
    }));
    const archive = path.join(bench.folder, `${number}-${version}.mrpack`);
    writePack(archive, packIndex('Пак', index));
    return world.publish(`${number}-${version}.mrpack`, readFileSync(archive));
  };
  const first = packFiles(drawn.v1);
  const second = packFiles(drawn.v2);
  const id = `pack-${number}`;
  await launcher.invoke('install_mrpack_from_url', {
    url: release('v1', first),
    name: id,
    modrinthProjectId: 'pack',
    modrinthVersionId: 'v1',
  });
  const instance = await instanceFolder(launcher, id);
  const record = () => readFileSync(path.join(instance, 'pack_source.json'), 'utf8');
  expect(JSON.parse(record()).installed_files).toEqual(
    first.map((file) => ({ path: file.path, sha1: file.hashed ? sha1(file.bytes) : '' })),
  );
  if (drawn.linkedMods) {
    mkdirSync(path.join(instance, 'mods'), { recursive: true });
    moveOntoLink(path.join(instance, 'mods'), path.join(otherDisk!, `${number}-mods`));
  }
  playerChanges(instance, first, drawn);

  const before = snapshot(instance);
  const recordBefore = record();
  const expected = model(before, first, second, drawn.failure);
  console.log('CASE', expected.ok, drawn.failure.kind, drawn.linkedMods, Object.keys(before).length);
  const failure = drawn.failure;
  if (failure.kind === 'cut') {
    const cut = second.find((file) => file.slot === failure.slot);
    if (cut) world.failFile(`${number}-${cut.name}`, ['cut']);
  }
  const updater =
    failure.kind === 'refused write'
      ? bench.start({ home: launcher.home, command: headlessUnderFileSizeLimit(sizeLimit) })
      : launcher;
  const answer = await updater.call('update_modpack', {
    instanceId: id,
    updateUrl: release('v2', second),
    newPackVersionRef: 'v2',
  });
  if (updater !== launcher) await updater.close();

  if (expected.ok) {
    expect(answer).toEqual({ ok: true, value: 'Сборка обновлена' });
    expect(JSON.parse(record())).toEqual({
      source: 'modrinth',
      project_id: 'pack',
      version_id: 'v2',
      installed_files: expected.installed,
    });
  } else {
    expect(answer).toMatchObject({ ok: false, error: expect.any(String) });
    expect(record()).toBe(recordBefore);
  }
  expect(snapshot(instance)).toEqual(expected.disk);
  if (drawn.linkedMods) expect(lstatSync(path.join(instance, 'mods')).isSymbolicLink()).toBe(true);
  const leftovers = (folder: string) =>
    readdirSync(folder, { recursive: true })
      .map(String)
      .filter((name) => name.includes('pack-update-'));
  // The folder below .data, and the one at the top of a linked mods folder.
  for (const folder of ['.data', 'mods'].map((name) => path.join(instance, name)))
    if (existsSync(folder)) expect(leftovers(folder)).toEqual([]);
}

test('pack updates leave what the model says, and exactly what was there when they fail', async () => {
  await fc.assert(fc.asyncProperty(caseArbitrary, updateAgainstModel), {
    seed: propertySeed,
    numRuns: propertyRuns(100),
    endOnFailure: false,
  });
}, 600_000);
