// The Windows installer under Wine: its shortcuts are shell links and its uninstall entry a registry
// key, so both are read back as Windows keeps them, after the install and after the uninstall.

import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { userInfo } from 'node:os';
import path from 'node:path';
import { backendPath } from '../support/headless';
import { describe, expect, installerSystem, run, test } from '../support/installer';
import { readRegistryKey, readShellLink } from '../support/windows-records';
import { writeZip } from '../support/zip';

const uninstallKey = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PellisarLauncher';
const onWindows = installerSystem() === 'windows';

describe.runIf(onWindows)('the Windows installer', () => {
  test('writes shell links and the uninstall entry, and takes both away again', async ({ machine }) => {
    // The profile the test prefix gives this home; a fresh one has no desktop until a user makes one.
    const profile = path.join(machine.home, 'profiles', userInfo().username);
    mkdirSync(path.join(profile, 'Desktop'), { recursive: true });
    const archive = path.join(machine.home, 'Загрузки', 'Пеллисар.zip');
    mkdirSync(path.dirname(archive));
    writeZip(archive, [{ name: 'pellisar-launcher.exe', data: 'MZ', method: 'deflate' }]);
    // Wine writes a link's target in the system's code page only, so the folder of the links' target
    // has a name that survives it; the entry's values are read back in a Cyrillic one below.
    const folder = path.join(machine.home, 'Games', 'Pellisar Launcher');
    const installer = machine.start(['--payload', backendPath(archive)]);
    const outcome = await run(installer, 'run_install', { installPath: backendPath(folder) });
    expect(outcome.errors).toEqual([]);

    const menu = path.join(profile, 'AppData', 'Roaming', 'Microsoft', 'Windows', 'Start Menu', 'Programs');
    const links = [
      path.join(profile, 'Desktop', 'Pellisar Launcher.lnk'),
      path.join(menu, 'Pellisar Launcher', 'Pellisar Launcher.lnk'),
    ];
    // The shell's item list of the target, its relative path and folder, and the target's size and the
    // normal attribute in the header; no location record, arguments or icon.
    for (const link of links) {
      expect(readShellLink(link), link).toEqual({
        flags: 0x1 | 0x8 | 0x10 | 0x80,
        fileAttributes: 0x80,
        fileSize: 2,
        relativePath: './pellisar-launcher.exe',
        workingDirectory: backendPath(folder),
        arguments: undefined,
      });
    }
    expect(readRegistryKey(uninstallKey)).toEqual({
      DisplayName: 'Pellisar Launcher',
      UninstallString: `"${backendPath(path.join(folder, 'pellisar-installer.exe'))}" --uninstall`,
      InstallLocation: backendPath(folder),
      DisplayIcon: backendPath(path.join(folder, 'pellisar-launcher.exe')),
      Publisher: 'Vindral',
      DisplayVersion: '0.1.0',
      NoModify: 1,
      NoRepair: 1,
    });

    const removal = await run(machine.start(['--uninstall']), 'run_uninstall');
    expect(removal.errors).toEqual([]);
    for (const gone of [...links, path.join(menu, 'Pellisar Launcher')]) expect(existsSync(gone), gone).toBe(false);
    expect(readRegistryKey(uninstallKey)).toBeUndefined();
  });

  test('keeps a Cyrillic install folder whole in the uninstall entry', async ({ machine }) => {
    const archive = path.join(machine.home, 'payload.zip');
    writeZip(archive, [
      { name: 'pellisar-launcher.exe', data: 'MZ', method: 'store' },
      // Older Windows zipping writes code page 437 without the UTF-8 flag.
      { name: 'café', storedName: Buffer.from('caf\x82.txt', 'latin1'), utf8: false, data: 'cp437' },
    ]);
    const folder = path.join(machine.home, 'Мои игры', 'Пеллисар');
    const installer = machine.start(['--payload', backendPath(archive)]);
    expect((await run(installer, 'run_install', { installPath: backendPath(folder) })).errors).toEqual([]);
    expect(readFileSync(path.join(folder, 'café.txt'), 'utf8')).toBe('cp437');
    expect(readRegistryKey(uninstallKey)).toMatchObject({
      InstallLocation: backendPath(folder),
      UninstallString: `"${backendPath(path.join(folder, 'pellisar-installer.exe'))}" --uninstall`,
    });
    expect((await run(machine.start(['--uninstall']), 'run_uninstall')).errors).toEqual([]);
    expect(readRegistryKey(uninstallKey)).toBeUndefined();
  });

  test('refuses archive names Windows cannot hold, naming the entry', async ({ machine }) => {
    for (const name of ['con', 'lib/a:b', 'notes.']) {
      const archive = path.join(machine.home, 'payload.zip');
      writeZip(archive, [
        { name: 'pellisar-launcher.exe', data: 'MZ' },
        { name, data: 'x' },
      ]);
      const installer = machine.start(['--payload', backendPath(archive)]);
      const outcome = await run(installer, 'run_install', {
        installPath: backendPath(path.join(machine.home, 'target')),
      });
      expect(outcome.errors, name).toEqual([`Имя, недопустимое в Windows: ${name}`]);
    }
    expect(existsSync(path.join(machine.home, 'target', 'pellisar-launcher.exe'))).toBe(false);
  });
});
