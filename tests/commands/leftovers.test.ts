// What runs that ended unfinished leave among the player's files, and the start-up's sweep of it: only
// what carries the program's own names and the process id of a run that has ended.

import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';
import { backendSystem, Headless, headlessCommand, localPath } from '../support/headless';

const homes: string[] = [];
const launchers: Headless[] = [];
afterEach(async () => {
  for (const launcher of launchers.splice(0)) await launcher.dispose();
  for (const home of homes.splice(0)) rmSync(home, { recursive: true, force: true });
});

function start(home: string, command?: string[]): Headless {
  const launcher = Headless.start({ home, command });
  launchers.push(launcher);
  return launcher;
}

/**
 * The process id of a run that has ended, and that no run can have meanwhile: the system hands out
 * ids below its limit (an odd one beyond it is no Windows id either, which are multiples of four).
 */
function endedProcessId(): number {
  const limit = Number(readFileSync('/proc/sys/kernel/pid_max', 'utf8'));
  return limit % 2 === 0 ? limit + 1 : limit;
}

/** Every file and folder under `folder`, as paths relative to it. */
function entries(folder: string, prefix = ''): string[] {
  return readdirSync(path.join(folder, prefix), { withFileTypes: true }).flatMap((entry) => {
    const relative = path.posix.join(prefix, entry.name);
    return entry.isDirectory() ? [`${relative}/`, ...entries(folder, relative)] : [relative];
  });
}

describe('leftovers of ended runs', () => {
  test('the start-up takes what ended runs left in the program own names, and the player similar files stay', async () => {
    const home = mkdtempSync(path.join(tmpdir(), 'pellisar-leftovers-'));
    homes.push(home);
    const first = start(home);
    const dataRoot = localPath(await first.invoke<string>('get_data_dir'));
    const id = await first.invoke<string>('create_instance', {
      name: 'Сборка',
      gameVersion: '1.20.1',
      loader: 'vanilla',
      loaderVersion: '',
      icon: null,
    });
    await first.invoke('save_settings', { settings: await first.invoke('load_settings') });
    await first.close();

    const ended = endedProcessId();
    const instance = path.join(dataRoot, 'instances', id);
    const update = `.data/pack-update-${ended}-0f8fad5b-d9cb-469f-a165-70867728950e`;
    const setAside = `.data/pack-update-${ended}-7c9e6679-7425-40de-944b-e07fc1f90ae7`;
    const gone = [
      'settings.json.' + ended + '-0.part',
      'profiles.json.' + ended + '-4.part',
      `instances/${id}/instance.json.${ended}-1.part`,
      `instances/${id}/servers.json.${ended}-2.part`,
      `instances/${id}/last_world.json.${ended}-3.part`,
      `instances/${id}/mods/sodium.jar.part-${ended}-0a1b2c3d`,
      `instances/${id}/resourcepacks/faithful.zip.part-${ended}-ffffffff`,
      `instances/${id}/${update}/0`,
      `instances/${id}/${update}/1.part-${ended}-deadbeef`,
      `instances/${id}/${setAside}/2`,
    ];
    // The player's own, named like the program's: no process id, another form, a folder of theirs.
    const kept = [
      'settings.json.part',
      `settings.json.${ended}.part`,
      `instances/${id}/instance.json.old.part`,
      `instances/${id}/servers.json.${ended}-x.part`,
      `instances/${id}/mods/sodium.jar.part`,
      `instances/${id}/mods/notes.part-1-x`,
      `instances/${id}/mods/a.jar.part-${ended}-NOTHEX00`,
      `instances/${id}/mods/b.jar.part-${ended}-0a1b2c3d4`,
      `instances/${id}/.data/pack-update-mine/0`,
      `instances/${id}/.data/pack-update-${ended}/0`,
      // What an update had set aside may be the player's only copy: it stays, and its folder.
      `instances/${id}/${setAside}/old-0`,
    ];
    // A run still going keeps what it is writing.
    if (backendSystem() === 'linux') kept.push(`instances/${id}/instance.json.${process.pid}-0.part`);
    for (const file of [...gone, ...kept]) {
      mkdirSync(path.dirname(path.join(dataRoot, file)), { recursive: true });
      writeFileSync(path.join(dataRoot, file), file);
    }
    const before = entries(dataRoot);

    const second = start(home);
    await second.invoke('get_data_dir');
    // Of everything there before, exactly what ended runs left went (the start-up's own refresh may be
    // writing a file of its own meanwhile).
    const missing = before.filter((entry) => !existsSync(path.join(dataRoot, entry)));
    expect(missing.sort()).toEqual([...gone, `instances/${id}/${update}/`].sort());
    for (const file of kept) expect(existsSync(path.join(dataRoot, file)), file).toBe(true);
    expect(existsSync(path.join(instance, 'instance.json'))).toBe(true);
  });

  test('a save cut short by a full disk leaves nothing beside the record', async () => {
    if (backendSystem() !== 'linux') return; // the cut is made with a file size limit of Linux
    const home = mkdtempSync(path.join(tmpdir(), 'pellisar-leftovers-'));
    homes.push(home);
    // The limit stops the write part of the way with an error, as a full disk does, instead of the signal.
    const limited = start(home, [
      'sh',
      '-c',
      'trap "" XFSZ; exec prlimit --fsize=65536 -- "$@"',
      'sh',
      ...headlessCommand(),
    ]);
    const dataRoot = localPath(await limited.invoke<string>('get_data_dir'));
    const settings = await limited.invoke<Record<string, unknown>>('load_settings');
    await limited.invoke('save_settings', { settings });
    const big = { ...settings, custom_themes: [{ id: 'custom-big', name: 'x'.repeat(200_000) }] };
    expect(await limited.error('save_settings', { settings: big })).toMatch(/^IO error: File too large/);
    expect(readdirSync(dataRoot).filter((name) => name.startsWith('settings.json'))).toEqual(['settings.json']);
  });
});
