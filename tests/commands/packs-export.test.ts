import { execFileSync } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, expect, test } from 'vitest';
import type { Headless } from '../support/headless';
import { localPath } from '../support/headless';
import { dataRoot, tree, withDialog, writeInto } from '../support/packs';
import { fabricInstance, jar, platformBench, type PlatformBench } from '../support/platforms';

let bench: PlatformBench | undefined;
afterEach(async () => {
  await bench?.dispose();
  bench = undefined;
});

const entries = (archive: string) => execFileSync('unzip', ['-Z1', archive], { encoding: 'utf8' }).trim().split('\n');
const member = (archive: string, name: string) =>
  JSON.parse(execFileSync('unzip', ['-p', archive, name], { encoding: 'utf8' })) as Record<string, unknown>;

// One mod each platform knows; an instance that holds both.
async function platformsWithMods() {
  const modrinthJar = jar('modrinth.jar');
  const curseforgeJar = jar('curseforge.jar');
  bench = await platformBench({
    modrinth: [
      { id: 'mr', title: 'MR', versions: [{ id: 'mr-1', versionNumber: '1', filename: 'mr.jar', bytes: modrinthJar }] },
    ],
    curseforge: [
      { id: 77, name: 'CF', files: [{ id: 7001, fileName: 'cf.jar', displayName: 'CF 1', bytes: curseforgeJar }] },
    ],
  });
  const launcher = bench.start();
  const instance = await fabricInstance(launcher, 'Экспорт');
  writeInto(instance.folder, 'mods/mr.jar', modrinthJar);
  writeInto(instance.folder, 'mods/cf.jar', curseforgeJar);
  return { launcher, instance, world: bench.world };
}

const exports: Record<string, (launcher: Headless, id: string, archive: string) => Promise<string>> = {
  export_mrpack: (launcher, id, archive) =>
    withDialog(launcher, 'export_mrpack', { id, selectedFolders: ['mods'] }, archive).then(() => archive),
  export_velkpack: (launcher, id, archive) =>
    withDialog(launcher, 'export_velkpack', { id, selectedFolders: ['mods'] }, archive).then(() => archive),
  export_velkpack_to_temp: (launcher, id) =>
    launcher.invoke<string>('export_velkpack_to_temp', { id, selectedFolders: ['mods'] }).then(localPath),
};

test.each([
  ['export_mrpack', { modrinth: 500 }],
  ['export_mrpack', { modrinth: 404 }],
  ['export_velkpack', { modrinth: 500, curseforge: 503 }],
  ['export_velkpack_to_temp', { modrinth: 404, curseforge: 503 }],
])('%s goes on when the look-ups answer %j, with the files as overrides', async (command, status) => {
  const { launcher, instance, world } = await platformsWithMods();
  world.lookupStatus = status;
  const archive = await exports[command]!(launcher, instance.id, path.join(bench!.folder, 'out.pack'));
  expect(entries(archive)).toEqual(expect.arrayContaining(['overrides/mods/mr.jar', 'overrides/mods/cf.jar']));
  expect(member(archive, 'modrinth.index.json').files).toEqual([]);
  expect(world.requests.filter((request) => request.startsWith('POST /modrinth/v2/version_files'))).toHaveLength(1);
  if (command !== 'export_mrpack')
    expect(world.requests.filter((request) => request.startsWith('POST /curseforge/v1/fingerprints'))).toHaveLength(1);

  // Answered, the same export lists both in its index and says which launcher wrote it.
  world.lookupStatus = {};
  const indexed = await exports[command]!(launcher, instance.id, path.join(bench!.folder, 'again.pack'));
  const paths = (member(indexed, 'modrinth.index.json').files as { path: string }[]).map((file) => file.path);
  expect(paths).toEqual(command === 'export_mrpack' ? ['mods/mr.jar'] : ['mods/mr.jar', 'mods/cf.jar']);
  if (command !== 'export_mrpack') expect(member(indexed, 'velkpack.json').launcherVersion).toBe('1.0.9-beta.7');
});

test('a look-up that cannot be sent fails the export', async () => {
  bench = await platformBench({});
  const launcher = bench.start({ services: { modrinth_api: 'http://127.0.0.1:1/modrinth' } });
  const instance = await fabricInstance(launcher);
  writeInto(instance.folder, 'mods/a.jar', jar('a.jar'));
  expect(await launcher.error('export_velkpack_to_temp', { id: instance.id, selectedFolders: ['mods'] })).toMatch(
    /^Custom: Modrinth version_files: /,
  );
});

test('the .mrpack save dialog comes once the look-ups have run', async () => {
  const { launcher, instance, world } = await platformsWithMods();
  const from = launcher.dialogs.items.length;
  const answer = launcher.call('export_mrpack', { id: instance.id, selectedFolders: ['mods'] });
  const dialog = await launcher.nextDialog(from);
  expect(dialog.defaultName).toBe(`${instance.id}.mrpack`);
  expect(world.requests.some((request) => request.startsWith('POST /modrinth/v2/version_files'))).toBe(true);
  const done = launcher.events.items.filter(
    (event) =>
      event.event === 'download_progress' &&
      (event.payload as { task_name?: string }).task_name === 'Экспорт пака: готово',
  );
  expect(done).toHaveLength(1);
  // Cancelled, the export writes nothing anywhere below the data root, not even an unfinished archive.
  const root = await dataRoot(launcher);
  const before = tree(root);
  launcher.answerDialog(dialog.dialog, null);
  expect(await answer).toEqual({ ok: false, error: 'Custom: Экспорт отменен' });
  expect(tree(root)).toEqual(before);

  // A .velkpack asks for its place first, and only then finds that there is no such instance.
  const target = path.join(bench!.folder, 'none.velkpack');
  await expect(
    withDialog(launcher, 'export_velkpack', { id: 'нет-такой', selectedFolders: [] }, target),
  ).rejects.toMatchObject({ text: 'Custom: Сборка не найдена' });
  expect(existsSync(target)).toBe(false);
});

test('a plain ZIP export of an instance.json that is no record fails as a file error holding its text', async () => {
  bench = await platformBench({});
  const launcher = bench.start();
  const instance = await fabricInstance(launcher);
  writeFileSync(path.join(instance.folder, 'instance.json'), '{"name": "без полей"}');
  const archive = path.join(bench.folder, 'plain.zip');
  await expect(
    withDialog(launcher, 'export_instance', { id: instance.id, selectedFolders: [] }, archive),
  ).rejects.toMatchObject({
    text: expect.stringMatching(/^IO error: Custom: instance\.json: некорректный JSON \(.+\)$/),
  });
});
