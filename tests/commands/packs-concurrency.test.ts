// Commands on one instance at once, in one program and in two programs on one data root: whatever
// they were, the instance ends as one order of them run one after the other, and every answer is the
// one that order gives.

import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import fc from 'fast-check';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { Answer, Headless } from '../support/headless';
import { backendPath, localPath } from '../support/headless';
import { instanceFolder, packIndex, sha1, tree, writePack, type IndexFile } from '../support/packs';
import { jar, platformBench, type PlatformBench } from '../support/platforms';
import { propertyRuns, propertySeed } from '../support/properties';
import { waitFor } from '../support/webdriver';

let bench: PlatformBench;
beforeAll(async () => {
  bench = await platformBench({});
});
afterAll(() => bench.dispose());

const waiting = 'команда ждёт окончания другой';

/** A pack file at `at` whose bytes are its name's, published under that name. */
function packFile(name: string, at: string): IndexFile {
  return { path: at, url: bench.world.publish(name, jar(name)), sha1: sha1(jar(name)) };
}

function publishPack(name: string, files: IndexFile[]): string {
  const archive = path.join(bench.folder, name);
  writePack(archive, packIndex('Пак', files));
  return bench.world.publish(name, readFileSync(archive));
}

/** The pack's files as the instance holds them once it is at that version: mods path -> SHA-1. */
function modsOf(files: IndexFile[]): Record<string, string> {
  return Object.fromEntries(files.map((file) => [file.path.slice('mods/'.length), file.sha1!]));
}

function recordedFiles(instance: string): Record<string, string> {
  const source = JSON.parse(readFileSync(path.join(instance, 'pack_source.json'), 'utf8')) as {
    installed_files: { path: string; sha1: string }[];
  };
  return Object.fromEntries(source.installed_files.map((file) => [file.path.slice('mods/'.length), file.sha1]));
}

/** Installs the pack at `url` as a new instance named `name`, and gives its id. */
async function installPack(launcher: Headless, url: string, name: string): Promise<string> {
  await launcher.invoke('install_mrpack_from_url', { url, name });
  const instances = await launcher.invoke<{ id: string; name: string }[]>('get_instances');
  return instances.find((instance) => instance.name === name)!.id;
}

const sorted = (files: Record<string, string>) =>
  Object.fromEntries(Object.entries(files).sort(([a], [b]) => a.localeCompare(b)));

describe('two updates of one instance at once', () => {
  test.each(['one program', 'two programs on one data root'])('end as one after the other, in %s', async (programs) => {
    const kept = packFile('keep.jar', 'mods/keep.jar');
    const renewed = (version: number) =>
      Array.from({ length: 8 }, (_, n) => packFile(`old-${n}-v${version}.jar`, `mods/old-${n}.jar`));
    const first = bench.start();
    const name = `Два обновления ${programs.length}`;
    const id = await installPack(first, publishPack(`two-v1-${programs}.mrpack`, [kept, ...renewed(1)]), name);
    const instance = await instanceFolder(first, id);
    const second = programs === 'one program' ? first : bench.start({ home: first.home });

    // v2 renews the eight old files and adds one; v3 drops the eight for eight others.
    const heldName = `two-v2-${programs}.jar`;
    const v2 = publishPack(`two-v2-${programs}.mrpack`, [kept, ...renewed(2), packFile(heldName, 'mods/two.jar')]);
    const v3Files = [kept, ...Array.from({ length: 8 }, (_, n) => packFile(`three-${n}.jar`, `mods/three-${n}.jar`))];
    const v3 = publishPack(`two-v3-${programs}.mrpack`, v3Files);
    const held = bench.world.holdFile(heldName);
    const updateToV2 = first.call('update_modpack', { instanceId: id, updateUrl: v2 });
    await held.arrived;
    // v2 has planned and is downloading; v3 comes now, and either waits its turn or has run.
    const updateToV3 = second.call('update_modpack', { instanceId: id, updateUrl: v3 });
    await Promise.race([updateToV3, waitFor(async () => second.stderr.includes(waiting), 'the second update waiting')]);
    held.release();

    expect(await updateToV2).toEqual({ ok: true, value: 'Сборка обновлена' });
    expect(await updateToV3).toEqual({ ok: true, value: 'Сборка обновлена' });
    expect(tree(path.join(instance, 'mods'))).toEqual(sorted(modsOf(v3Files)));
    expect(sorted(recordedFiles(instance))).toEqual(sorted(modsOf(v3Files)));
  });
});

describe('a content command on an instance deleted before it', () => {
  // A command that waited for a deletion meets the instance gone; so does one sent after it.
  test.each([
    [
      'install_modrinth_file',
      (id: string) => ({
        instanceId: id,
        url: bench.world.publish('late.jar', jar('late.jar')),
        filename: 'late.jar',
        projectType: 'mod',
      }),
    ],
    [
      'install_dropped_content_file',
      (id: string, source: string) => ({ instanceId: id, sourcePath: backendPath(source), folder: 'mods' }),
    ],
    ['refresh_mod_metadata', (id: string) => ({ instanceId: id })],
  ] as const)('%s answers that it is gone and makes no folder of it', async (command, args) => {
    const launcher = bench.start();
    const id = await launcher.invoke<string>('create_instance', {
      name: `Удалённая ${command}`,
      gameVersion: '1.20.1',
      loader: 'fabric',
      loaderVersion: '0.15.7',
    });
    const instance = await instanceFolder(launcher, id);
    const source = path.join(bench.folder, 'dropped.jar');
    writeFileSync(source, jar('dropped.jar'));
    await launcher.invoke('delete_instance', { id });
    expect(await launcher.call(command, args(id, source))).toEqual({ ok: false, error: 'Custom: Сборка не найдена' });
    expect(existsSync(instance)).toBe(false);
  });
});

// The generated cases: a few commands on one instance, sent at once, each to one of two programs on
// one data root (or all to one). The model is the instance as the serial order leaves it.

type Command =
  | { kind: 'update'; version: 1 | 2 | 3 }
  | { kind: 'install'; extra: number }
  | { kind: 'export' }
  | { kind: 'backup' }
  | { kind: 'delete' };

interface Sent {
  command: Command;
  program: 0 | 1;
}

interface Model {
  exists: boolean;
  version: 1 | 2 | 3;
  extras: Set<number>;
}

/** What a command answers on the instance as `model` describes it, and the instance it leaves. */
type Observed = { ok: false; error: string } | { ok: true; value: unknown; mods?: Record<string, string> };

const extraName = (extra: number) => `extra-${extra}.jar`;

describe('commands on one instance at once', () => {
  // Three versions over a few paths: a file they all share, a change, a drop, a file in a nested folder.
  let versions: Record<1 | 2 | 3, { url: string; files: IndexFile[] }>;
  let extraUrls: string[];
  let programs: [Headless, Headless];
  let instances = 0;

  beforeAll(() => {
    const keep = packFile('g-keep.jar', 'mods/keep.jar');
    const files: Record<1 | 2 | 3, IndexFile[]> = {
      1: [keep, packFile('g-a1.jar', 'mods/a.jar'), packFile('g-b1.jar', 'mods/b.jar')],
      2: [keep, packFile('g-a2.jar', 'mods/a.jar'), packFile('g-c2.jar', 'mods/c.jar')],
      3: [keep, packFile('g-b3.jar', 'mods/b.jar'), packFile('g-e3.jar', 'mods/sub/e.jar')],
    };
    versions = {
      1: { url: publishPack('g-v1.mrpack', files[1]), files: files[1] },
      2: { url: publishPack('g-v2.mrpack', files[2]), files: files[2] },
      3: { url: publishPack('g-v3.mrpack', files[3]), files: files[3] },
    };
    extraUrls = [0, 1, 2].map((extra) => bench.world.publish(extraName(extra), jar(extraName(extra))));
    const first = bench.start();
    programs = [first, bench.start({ home: first.home })];
  });

  const modsInModel = (model: Model): Record<string, string> => {
    const mods = modsOf(versions[model.version].files);
    for (const extra of model.extras) mods[extraName(extra)] = sha1(jar(extraName(extra)));
    return sorted(mods);
  };

  /** One command run on the model: its answer, and the model after it. */
  function step(model: Model, command: Command): { observed: Observed; after: Model } {
    const same = { ...model, extras: new Set(model.extras) };
    switch (command.kind) {
      case 'update':
        if (!model.exists) return { observed: { ok: false, error: 'Custom: Инстанс не найден' }, after: same };
        return { observed: { ok: true, value: 'Сборка обновлена' }, after: { ...same, version: command.version } };
      case 'install':
        if (!model.exists) return { observed: { ok: false, error: 'Custom: Сборка не найдена' }, after: same };
        same.extras.add(command.extra);
        return { observed: { ok: true, value: 'Успешно установлено в папку mods' }, after: same };
      case 'export':
        if (!model.exists) return { observed: { ok: false, error: 'Custom: Сборка не найдена' }, after: same };
        return { observed: { ok: true, value: 'archive', mods: modsInModel(model) }, after: same };
      case 'backup':
        if (!model.exists) return { observed: { ok: false, error: 'Сборка не найдена' }, after: same };
        return { observed: { ok: true, value: 'archive', mods: modsInModel(model) }, after: same };
      case 'delete':
        return { observed: { ok: true, value: null }, after: { ...same, exists: false } };
    }
  }

  /** The mods an archive carries below `prefix`, as path -> SHA-1. */
  function archivedMods(archive: string, prefix: string): Record<string, string> {
    const names = execFileSync('unzip', ['-Z1', archive], { encoding: 'utf8' }).split('\n');
    const mods: Record<string, string> = {};
    for (const name of names)
      if (name.startsWith(prefix) && !name.endsWith('/'))
        mods[name.slice(prefix.length)] = sha1(execFileSync('unzip', ['-p', archive, name], { maxBuffer: 1 << 26 }));
    return sorted(mods);
  }

  /** What the program answered, with an archive it named read back. */
  function observe(sent: Sent, answer: Answer, id: string): Observed {
    if (!answer.ok) return answer;
    const { kind } = sent.command;
    if (kind !== 'export' && kind !== 'backup') return answer;
    const archive = localPath(answer.value as string);
    const prefix = kind === 'export' ? 'overrides/mods/' : `${id}/mods/`;
    return { ok: true, value: 'archive', mods: archivedMods(archive, prefix) };
  }

  const answered = new Set<unknown>();

  async function run(program: Headless, command: Command, id: string, backupTarget: string): Promise<Answer> {
    switch (command.kind) {
      case 'update':
        return program.call('update_modpack', { instanceId: id, updateUrl: versions[command.version].url });
      case 'install':
        return program.call('install_modrinth_file', {
          instanceId: id,
          url: extraUrls[command.extra],
          filename: extraName(command.extra),
          projectType: 'mod',
        });
      case 'export':
        return program.call('export_velkpack_to_temp', { id, selectedFolders: ['mods'] });
      case 'backup': {
        const from = program.dialogs.items.length;
        const answer = program.call('backup_instance_zip', { instanceId: id });
        // Backups at once each get a dialog of their own, answered in the order they come.
        const dialog = await waitFor(
          async () => program.dialogs.items.slice(from).find((request) => !answered.has(request)),
          'the backup dialog',
        );
        answered.add(dialog);
        program.answerDialog(dialog.dialog, backendPath(backupTarget));
        return answer;
      }
      case 'delete':
        return program.call('delete_instance', { id });
    }
  }
  const permutations = <T>(items: T[]): T[][] =>
    items.length <= 1
      ? [items]
      : items.flatMap((item, i) =>
          permutations([...items.slice(0, i), ...items.slice(i + 1)]).map((rest) => [item, ...rest]),
        );

  const command: fc.Arbitrary<Command> = fc.oneof(
    fc.record({ kind: fc.constant('update' as const), version: fc.constantFrom(1 as const, 2 as const, 3 as const) }),
    fc.record({ kind: fc.constant('install' as const), extra: fc.integer({ min: 0, max: 2 }) }),
    fc.constant({ kind: 'export' as const }),
    fc.constant({ kind: 'backup' as const }),
    fc.constant({ kind: 'delete' as const }),
  );
  const sent: fc.Arbitrary<Sent> = fc.record({ command, program: fc.constantFrom(0 as const, 1 as const) });

  // A case takes about a second, a deletion in it a second and a half more.
  const runs = propertyRuns(12);
  test(
    "end as one order of them run one after the other, and every answer is that order's",
    async () => {
      await fc.assert(
        fc.asyncProperty(fc.array(sent, { minLength: 2, maxLength: 3 }), async (commands) => {
          const name = `Пак ${++instances}`;
          const [first] = programs;
          const id = await installPack(first, versions[1].url, name);
          const instance = await instanceFolder(first, id);
          const answers = await Promise.all(
            commands.map((one, n) =>
              run(programs[one.program], one.command, id, path.join(bench.folder, `backup-${instances}-${n}.zip`)),
            ),
          );
          const observed = commands.map((one, n) => observe(one, answers[n]!, id));
          const onDisk = existsSync(instance)
            ? { exists: true, mods: tree(path.join(instance, 'mods')), recorded: sorted(recordedFiles(instance)) }
            : { exists: false };

          const orders = permutations(commands.map((_, n) => n)).map((order) => {
            let model: Model = { exists: true, version: 1, extras: new Set() };
            const expected: Observed[] = [];
            for (const n of order) {
              const { observed: answer, after } = step(model, commands[n]!.command);
              expected[n] = answer;
              model = after;
            }
            const files = model.exists
              ? { exists: true, mods: modsInModel(model), recorded: sorted(modsOf(versions[model.version].files)) }
              : { exists: false };
            return { order, answers: expected, onDisk: files };
          });
          const matching = orders.find(
            (order) =>
              JSON.stringify(order.answers) === JSON.stringify(observed) &&
              JSON.stringify(order.onDisk) === JSON.stringify(onDisk),
          );
          expect(matching, JSON.stringify({ observed, onDisk, orders }, null, 1)).toBeDefined();
        }),
        { seed: propertySeed, numRuns: runs },
      );
    },
    30_000 + runs * 5_000,
  );
});
