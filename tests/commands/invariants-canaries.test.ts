// What every command that writes keeps: the user's own files beside and inside the folders the
// launcher uses, and, when a command fails half way, every record and file as it was before.
//
// The data root is a folder the user chose and already kept things in. A row is one command; add one
// to the table to hold a new command to the same rules.

import { createHash } from 'node:crypto';
import {
  existsSync,
  lstatSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';
import { backendPath, backendSystem, Headless } from '../support/headless';
import { installerSystem, run, test as installerTest } from '../support/installer';
import { importArchive, packIndex, sha1, withDialog, writePack, type IndexFile } from '../support/packs';
import { jar, platformBench, type PlatformBench } from '../support/platforms';

let bench: PlatformBench | undefined;
const homes: string[] = [];
afterEach(async () => {
  await bench?.dispose();
  bench = undefined;
  for (const home of homes.splice(0)) rmSync(home, { recursive: true, force: true });
});

/** Every entry below `folder`: a file by its digest, a folder as such, a link by where it points. */
function snapshot(folder: string): Record<string, string> {
  const entries: Record<string, string> = {};
  const visit = (current: string): void => {
    for (const name of readdirSync(current)) {
      const full = path.join(current, name);
      const relative = path.relative(folder, full);
      const stat = lstatSync(full);
      if (stat.isSymbolicLink()) entries[relative] = `link to ${readlinkSync(full)}`;
      else if (stat.isDirectory()) {
        entries[relative] = 'folder';
        visit(full);
      } else entries[relative] = createHash('sha1').update(readFileSync(full)).digest('hex');
    }
  };
  if (existsSync(folder)) visit(folder);
  return entries;
}

function write(file: string, text: string): void {
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, text);
}

/** A link to a folder elsewhere, as a user makes to keep their worlds on another disk. */
function linkFolder(target: string, link: string): void {
  mkdirSync(path.dirname(link), { recursive: true });
  symlinkSync(target, link);
}

/**
 * The user's files: beside the data root, inside it in names like the launcher's own, inside an
 * instance, and behind a link out of it. `check` finds each byte for byte as it was planted.
 */
function plantCanaries(places: { games: string; instance?: string; outside: string }) {
  const files: Record<string, string> = {
    [path.join(places.games, '..', 'beside the games.txt')]: 'beside',
    [path.join(places.games, 'notes.txt')]: 'мои заметки',
    [path.join(places.games, 'temp_backup.mrpack')]: 'a pack of my own',
    [path.join(places.games, 'temp_update_old.mrpack')]: 'another of my own',
    [path.join(places.games, 'tmp', 'important.txt')]: 'important',
    [path.join(places.games, 'tmp', 'notes', 'draft.txt')]: 'a draft',
    [path.join(places.games, 'tmp', 'qv_chat_mine.velkpack')]: 'an invitation I keep',
    [path.join(places.games, 'tmp', 'run-4294967295', 'mine.txt')]: 'in a folder named like a run',
    [path.join(places.outside, 'world', 'level.dat')]: 'a world kept elsewhere',
  };
  const inside: Record<string, string> = places.instance
    ? { [path.join(places.instance, '.data', 'pack-update-mine', 'keep.txt')]: 'named like an update' }
    : {};
  for (const [file, text] of Object.entries({ ...files, ...inside })) write(file, text);
  // A link made here is no link to Windows under Wine, which shows it as a plain folder.
  const link = places.instance && backendSystem() === 'linux' && path.join(places.instance, 'saves', 'linked world');
  if (link) linkFolder(path.join(places.outside, 'world'), link);
  return {
    check({ instanceRemoved = false } = {}) {
      for (const [file, text] of Object.entries(files)) expect(readFileSync(file, 'utf8'), file).toBe(text);
      if (instanceRemoved) return;
      for (const [file, text] of Object.entries(inside)) expect(readFileSync(file, 'utf8'), file).toBe(text);
      if (link) expect(lstatSync(link).isSymbolicLink(), link).toBe(true);
    },
  };
}

/** A launcher whose data root is a folder of the user's, holding one installed pack. */
async function launcherWithPack() {
  bench = await platformBench({});
  const { world, folder } = bench;
  const file = (name: string, at: string): IndexFile => ({
    path: at,
    url: world.publish(name, jar(name)),
    sha1: sha1(jar(name)),
  });
  const pack = (name: string, files: IndexFile[], overrides: Record<string, string> = {}) => {
    const archive = path.join(folder, name);
    writePack(archive, packIndex('Пак', files), overrides);
    world.publish(name, readFileSync(archive));
    return { archive, url: world.fileUrl(name) };
  };
  const first = pack('v1.mrpack', [file('a-1.jar', 'mods/a.jar'), file('z-1.jar', 'mods/z.jar')]);
  const second = pack('v2.mrpack', [file('a-2.jar', 'mods/a.jar'), file('z-2.jar', 'mods/z.jar')]);

  const games = path.join(folder, 'Игры');
  mkdirSync(games);
  // A home of the test's own, which outlives each launcher so that a restart finds the chosen root.
  const home = mkdtempSync(path.join(tmpdir(), 'pellisar-home-'));
  homes.push(home);
  const services = path.join(folder, 'services.json');
  writeFileSync(services, JSON.stringify(world.services({})));
  const start = () => {
    const started = Headless.start({ home, env: { PELLISAR_SERVICES: backendPath(services) } });
    bench!.launchers.push(started);
    return started;
  };
  let launcher = start();
  await launcher.invoke('apply_data_root_override', { path: backendPath(games) });
  await launcher.invoke('install_mrpack_from_url', {
    url: first.url,
    name: 'Пак',
    modrinthProjectId: 'p',
    modrinthVersionId: 'v1',
  });
  const instance = path.join(games, 'instances', 'Пак');
  // The install's look-up of its files' metadata goes on after it answers; a picture taken before
  // its end would show the look-up, not the command under test.
  await expect.poll(() => existsSync(path.join(instance, '.data', 'mods_meta.json')), { timeout: 30_000 }).toBe(true);
  const outside = path.join(folder, 'elsewhere');
  const restart = async () => {
    await launcher.close();
    launcher = start();
    await launcher.invoke('get_data_dir');
  };
  return { launcher: () => launcher, restart, games, instance, outside, folder, first, second, pack };
}

type Setup = Awaited<ReturnType<typeof launcherWithPack>>;

describe('the user’s files stay byte for byte', () => {
  const rows: { command: string; removesInstance?: boolean; act: (setup: Setup) => Promise<unknown> }[] = [
    { command: 'start-up', act: (setup) => setup.restart() },
    {
      command: 'install',
      act: (setup) => setup.launcher().invoke('install_mrpack_from_url', { url: setup.first.url, name: 'Второй' }),
    },
    { command: 'import', act: (setup) => importArchive(setup.launcher(), setup.second.archive) },
    {
      command: 'update',
      act: (setup) =>
        setup.launcher().invoke('update_modpack', {
          instanceId: 'Пак',
          updateUrl: setup.second.url,
          newPackVersionRef: 'v2',
        }),
    },
    {
      command: 'export',
      act: async (setup) => {
        const target = path.join(setup.folder, 'Пак.mrpack');
        await withDialog(setup.launcher(), 'export_mrpack', { id: 'Пак', selectedFolders: ['mods', 'saves'] }, target);
        await setup.launcher().invoke('export_velkpack_to_temp', { id: 'Пак', selectedFolders: ['mods', 'saves'] });
      },
    },
    {
      command: 'backup',
      act: (setup) =>
        withDialog(setup.launcher(), 'backup_instance_zip', { instanceId: 'Пак' }, path.join(setup.folder, 'b.zip')),
    },
    {
      command: 'delete',
      removesInstance: true,
      act: (setup) => setup.launcher().invoke('delete_instance', { id: 'Пак' }),
    },
  ];

  test.each(rows)('$command', async ({ act, removesInstance }) => {
    const setup = await launcherWithPack();
    const canaries = plantCanaries(setup);
    await act(setup);
    // Started again, the launcher sweeps what it left, and only that.
    await setup.restart();
    canaries.check({ instanceRemoved: removesInstance });
    if (removesInstance) expect(existsSync(setup.instance)).toBe(false);
  });
});

describe('a command that fails half way leaves every record and file as it was', () => {
  const rows: { command: string; act: (setup: Setup) => Promise<unknown> }[] = [
    {
      command: 'update, a folder where a file is due',
      act: async (setup) => {
        rmSync(path.join(setup.instance, 'mods', 'z.jar'));
        write(path.join(setup.instance, 'mods', 'z.jar', 'mine.txt'), 'the player made this a folder');
        return setup.launcher().invoke('update_modpack', {
          instanceId: 'Пак',
          updateUrl: setup.second.url,
          newPackVersionRef: 'v2',
        });
      },
    },
    {
      command: 'install, a file where a folder is due',
      act: (setup) => {
        const broken = setup.pack('broken.mrpack', [], { 'overrides/config': 'a file', 'overrides/config/x.txt': 'x' });
        return setup.launcher().invoke('install_mrpack_from_url', { url: broken.url, name: 'Сломанный' });
      },
    },
    {
      command: 'backup, a folder where the archive is due',
      act: (setup) => {
        mkdirSync(path.join(setup.folder, 'taken.zip'));
        return withDialog(
          setup.launcher(),
          'backup_instance_zip',
          { instanceId: 'Пак' },
          path.join(setup.folder, 'taken.zip'),
        );
      },
    },
    {
      command: 'export, a refused write',
      act: (setup) => {
        write(path.join(setup.folder, 'a file'), 'not a folder');
        const target = path.join(setup.folder, 'a file', 'Пак.mrpack');
        return withDialog(setup.launcher(), 'export_mrpack', { id: 'Пак', selectedFolders: ['mods'] }, target);
      },
    },
  ];

  test.each(rows)('$command', async ({ act }) => {
    const setup = await launcherWithPack();
    plantCanaries(setup);
    // What the failing step itself plants is part of the picture before it.
    let before: Record<string, string> = {};
    const failing = act({
      ...setup,
      launcher: () => {
        before = snapshot(setup.folder);
        return setup.launcher();
      },
    });
    await expect(failing).rejects.toBeTruthy();
    expect(snapshot(setup.folder)).toEqual(before);
  });
});

installerTest(
  'uninstall keeps what the user put into the install folder and what a link there leads to',
  async ({ machine }) => {
    const onWindows = installerSystem() === 'windows';
    // The installer may be built for another system than the launcher of this run.
    const installerPath = (local: string) => (onWindows ? backendPath(local) : local);
    const program = onWindows ? 'pellisar-launcher.exe' : 'pellisar-launcher';
    const payload = path.join(machine.home, 'payload');
    write(path.join(payload, program), 'MZ');
    write(path.join(payload, 'assets', 'icon.png'), 'icon');
    const folder = path.join(machine.home, 'Pellisar Launcher');
    const installer = machine.start(['--payload', installerPath(payload)]);
    expect((await run(installer, 'run_install', { installPath: installerPath(folder) })).errors).toEqual([]);

    const outside = path.join(machine.home, 'elsewhere');
    const canaries: Record<string, string> = {
      [path.join(folder, 'tmp', 'important.txt')]: 'important',
      [path.join(folder, 'tmp', 'run-4294967295', 'mine.txt')]: 'in a folder named like a run',
      [path.join(folder, `${program}.old`)]: 'named like the program',
      [path.join(folder, 'assets', 'мой скриншот.png')]: 'mine',
      [path.join(machine.home, 'beside.txt')]: 'beside',
      [path.join(outside, 'level.dat')]: 'a world kept elsewhere',
    };
    for (const [file, text] of Object.entries(canaries)) write(file, text);
    if (!onWindows) linkFolder(outside, path.join(folder, 'saves'));

    expect((await run(machine.start(['--uninstall']), 'run_uninstall')).errors).toEqual([]);
    for (const [file, text] of Object.entries(canaries)) expect(readFileSync(file, 'utf8'), file).toBe(text);
    if (!onWindows) expect(lstatSync(path.join(folder, 'saves')).isSymbolicLink()).toBe(true);
    expect(existsSync(path.join(folder, program))).toBe(false);
  },
);
