import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { describe, expect, test } from '../support/fixtures';
import { backendPath, backendSystem, joinBackend, localPath, type Headless } from '../support/headless';

/** A folder outside the launcher's home, removed after the test. */
function outsideFolder(onTestFinished: (fn: () => void) => void): string {
  const folder = mkdtempSync(path.join(tmpdir(), 'pellisar-root-'));
  onTestFinished(() => rmSync(folder, { recursive: true, force: true }));
  return folder;
}

async function overrideFile(launcher: Headless): Promise<string> {
  // The override lives beside the default root's roaming twin; on Linux that is XDG_CONFIG_HOME.
  const defaultRoot = await launcher.invoke<string>('get_default_data_dir_path');
  return backendSystem() === 'windows'
    ? localPath(joinBackend(defaultRoot, '..', '..', 'Roaming', 'Pellisar', 'data_root.json'))
    : path.join(launcher.home, '.config', 'Pellisar', 'data_root.json');
}

describe('the data root override', () => {
  test('moves the data root and back', async ({ launcher, onTestFinished }) => {
    const defaultRoot = await launcher.invoke<string>('get_default_data_dir_path');
    expect(await launcher.invoke('get_data_dir')).toBe(defaultRoot);
    expect(await launcher.invoke('get_data_root_override_path_json')).toBeNull();

    const chosen = backendPath(path.join(outsideFolder(onTestFinished), 'Игры', 'not yet there'));
    expect(await launcher.invoke('apply_data_root_override', { path: `  ${chosen}\t` })).toBeNull();
    expect(await launcher.invoke('get_data_dir')).toBe(chosen);
    expect(await launcher.invoke('get_data_root_override_path_json')).toBe(chosen);
    expect(readFileSync(await overrideFile(launcher), 'utf8')).toBe(`{\n  "path": ${JSON.stringify(chosen)}\n}`);

    expect(await launcher.invoke('clear_data_root_override')).toBeNull();
    expect(await launcher.invoke('get_data_dir')).toBe(defaultRoot);
    expect(await launcher.invoke('get_data_root_override_path_json')).toBeNull();
    // Clearing again, with no file left, still succeeds.
    expect(await launcher.invoke('clear_data_root_override')).toBeNull();
  });

  test.for(['', '   ', 'relative/games', 'C:', 'C:games', '\\games'])(
    'refuses %j as not absolute, keeping the override it had',
    async (text, { launcher, onTestFinished }) => {
      const kept = backendPath(outsideFolder(onTestFinished));
      await launcher.invoke('apply_data_root_override', { path: kept });
      expect(await launcher.error('apply_data_root_override', { path: text })).toBe('Нужен абсолютный путь');
      expect(await launcher.invoke('get_data_root_override_path_json')).toBe(kept);
    },
  );

  test.for([
    ['a blank path', '{"path": "   "}'],
    ['no path', '{}'],
    ['a numeric path', '{"path": 5}'],
    ['a repeated path', '{"path": "/a", "path": "/b"}'],
    ['a byte-order mark', '\uFEFF{"path": "/a"}'],
  ])('ignores data_root.json with %s', async ([, content], { launcher }) => {
    const file = await overrideFile(launcher);
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(file, content!);
    expect(await launcher.invoke('get_data_root_override_path_json')).toBeNull();
    expect(await launcher.invoke('get_data_dir')).toBe(await launcher.invoke('get_default_data_dir_path'));
  });
});

describe('list_data_subdir_entries', () => {
  async function rootWithInstances(launcher: Headless): Promise<string> {
    const root = localPath(await launcher.invoke<string>('get_data_dir'));
    const instances = path.join(root, 'instances');
    for (const folder of ['Zeta', 'alpha', '.data', 'Ёлка'])
      mkdirSync(path.join(instances, folder), { recursive: true });
    writeFileSync(path.join(instances, 'b.txt'), 'bb');
    writeFileSync(path.join(instances, 'A.txt'), 'a');
    writeFileSync(path.join(instances, '.hidden'), '');
    return instances;
  }

  test('lists folders first, each group by lower-cased name, hidden entries left out', async ({ launcher }) => {
    await rootWithInstances(launcher);
    expect(await launcher.invoke('list_data_subdir_entries', { relPath: 'instances' })).toEqual([
      { name: 'alpha', is_dir: true, size: 0 },
      { name: 'Zeta', is_dir: true, size: 0 },
      { name: 'Ёлка', is_dir: true, size: 0 },
      { name: 'A.txt', is_dir: false, size: 1 },
      { name: 'b.txt', is_dir: false, size: 2 },
    ]);
  });

  test('reads every spelling of one folder alike', async ({ launcher }) => {
    await rootWithInstances(launcher);
    const expected = await launcher.invoke('list_data_subdir_entries', { relPath: 'instances' });
    for (const relPath of ['/instances/', '\\instances', './instances', '  instances//', 'instances/./'])
      expect(await launcher.invoke('list_data_subdir_entries', { relPath }), relPath).toEqual(expected);
    // The root also holds the pack list that start-up keeps there, among the files.
    const atRoot = await launcher.invoke<{ is_dir: boolean }[]>('list_data_subdir_entries', { relPath: '' });
    expect(atRoot.filter((entry) => entry.is_dir)).toEqual([{ name: 'instances', is_dir: true, size: 0 }]);
  });

  // Wine 8 makes neither junctions nor folder links, and shows a Linux link as the folder it leads to,
  // so there is no link to list under it; the listing asks the platform's own test on both systems.
  test.skipIf(backendSystem() === 'windows')('lists a link to a folder among the files', async ({ launcher }) => {
    const instances = await rootWithInstances(launcher);
    symlinkSync(path.join(instances, 'alpha'), path.join(instances, 'link'));
    const entries = await launcher.invoke<{ name: string; is_dir: boolean }[]>('list_data_subdir_entries', {
      relPath: 'instances',
    });
    expect(entries.find((entry) => entry.name === 'link')).toMatchObject({ is_dir: false });
    expect(entries.map((entry) => entry.name).slice(-1)).toEqual(['link']);
  });

  // Every segment is one plain name on both systems: nothing reaches the drive, the folder above or a
  // device, and a name Windows would shorten ("Same.") is no other folder's name.
  test.for([
    ['..', 'Некорректный путь'],
    ['mods/../..', 'Некорректный путь'],
    ['instances\\..', 'Некорректный путь'],
    ['instances/alpha.', 'Некорректный путь'],
    ['instances/alpha /x', 'Некорректный путь'],
    ['instances/CON', 'Некорректный путь'],
    ['nul.txt', 'Некорректный путь'],
    ['C:/Windows', 'Путь вне каталога данных лаунчера'],
    ['C:..', 'Путь вне каталога данных лаунчера'],
    ['instances/C:../C:../C:../C:../C:..', 'Путь вне каталога данных лаунчера'],
    ['instances/alpha:stream', 'Путь вне каталога данных лаунчера'],
  ])('refuses %j with %j', async ([relPath, text], { launcher }) => {
    await rootWithInstances(launcher);
    expect(await launcher.error('list_data_subdir_entries', { relPath })).toBe(text);
  });

  test('refuses a drive in a segment also when the data root lies on that drive', async ({ launcher }) => {
    // The folder need not exist: Windows shortens "C:\\…\\absent\\.." to its parent by the text alone.
    await launcher.invoke('apply_data_root_override', { path: 'C:\\Windows\\Temp\\pellisar-absent' });
    for (const relPath of ['C:..', 'instances/C:../C:..', 'C:/Windows', 'C:'])
      expect(await launcher.error('list_data_subdir_entries', { relPath }), relPath).toBe(
        'Путь вне каталога данных лаунчера',
      );
  });

  test('answers an empty list for a file and a missing folder', async ({ launcher }) => {
    await rootWithInstances(launcher);
    for (const relPath of ['instances/b.txt', 'nowhere'])
      expect(await launcher.invoke('list_data_subdir_entries', { relPath }), relPath).toEqual([]);
  });

  test('lists a folder named with dots alone where the system keeps such names', async ({ launcher }) => {
    const instances = await rootWithInstances(launcher);
    if (backendSystem() === 'windows') {
      expect(await launcher.error('list_data_subdir_entries', { relPath: 'instances/...' })).toBe('Некорректный путь');
      return;
    }
    mkdirSync(path.join(instances, '...', '. .'), { recursive: true });
    writeFileSync(path.join(instances, '...', 'one.txt'), 'a');
    writeFileSync(path.join(instances, '...', '. .', 'inside.txt'), 'abc');
    // "." opens a hidden name, so the inner folder is left out of its parent's listing.
    expect(await launcher.invoke('list_data_subdir_entries', { relPath: 'instances/...' })).toEqual([
      { name: 'one.txt', is_dir: false, size: 1 },
    ]);
    expect(await launcher.invoke('list_data_subdir_entries', { relPath: 'instances/.../. .' })).toEqual([
      { name: 'inside.txt', is_dir: false, size: 3 },
    ]);
  });

  test('lists below an override written with a trailing separator', async ({ launcher, onTestFinished }) => {
    const root = outsideFolder(onTestFinished);
    mkdirSync(path.join(root, 'instances', 'one'), { recursive: true });
    await launcher.invoke('apply_data_root_override', { path: backendPath(root) + path.sep });
    expect(await launcher.invoke('list_data_subdir_entries', { relPath: 'instances' })).toEqual([
      { name: 'one', is_dir: true, size: 0 },
    ]);
  });
});
