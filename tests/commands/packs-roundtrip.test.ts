import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, expect, test } from 'vitest';
import { importArchive, instanceFolder, tree, withDialog, writeInto } from '../support/packs';
import { fabricInstance, jar, platformBench, type PlatformBench } from '../support/platforms';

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
