import { execFileSync } from 'node:child_process';
import {
  existsSync,
  lstatSync,
  mkdirSync,
  readFileSync,
  renameSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import path from 'node:path';
import {
  describe,
  expect,
  installerCommand,
  linuxPlaces,
  readDesktopEntry,
  run,
  test,
  type RunOutcome,
} from '../support/installer';
import { writeZip } from '../support/zip';

function write(file: string, text: string): void {
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, text);
}

function read(file: string): string {
  return readFileSync(file, 'utf8');
}

function expectFinished(outcome: RunOutcome): void {
  expect(outcome.errors).toEqual([]);
  expect(outcome.progress.at(-1)).toEqual({ percent: 100, status: 'Установка завершена!' });
}

function installedFiles(folder: string): string[] {
  return (JSON.parse(read(path.join(folder, '.installer_meta', 'installed_files.json'))) as { files: string[] }).files;
}

const launcherScript = '#!/bin/sh\n';
// A launcher that leaves a mark beside itself when it starts: the folder it was started in and the
// variable the test gave the installer.
const markingLauncher =
  '#!/bin/sh\nmark="$(dirname "$0")/started-in.txt"\npwd > "$mark"\necho "$PELLISAR_TEST_MARK" >> "$mark"\n';

describe('install', () => {
  test('from a ZIP of every method, with Cyrillic names, leaves files, shortcuts and the entry', async ({
    machine,
  }) => {
    const archive = path.join(machine.home, 'Загрузки', 'Пеллисар.ZIP');
    mkdirSync(path.dirname(archive));
    writeZip(archive, [
      { name: 'pellisar-launcher', data: launcherScript, method: 'deflate' },
      { name: 'ресурсы', folder: true },
      { name: 'ресурсы/текстура.png', data: 'сохранённые байты', method: 'store' },
      { name: 'миры/описание.txt', data: 'bzip2 '.repeat(500), method: 'bzip2' },
      { name: 'библиотеки/ядро.jar', data: 'zstd '.repeat(500), method: 'zstd' },
      // Older Windows zipping: code page 437 without the UTF-8 flag; Info-ZIP on Linux: UTF-8 without it.
      { name: 'café', storedName: Buffer.from('docs/caf\x82.txt', 'latin1'), utf8: false, data: 'cp437' },
      { name: 'закат', storedName: Buffer.from('ресурсы/закат.txt'), utf8: false, data: 'utf-8' },
    ]);
    const folder = path.join(machine.home, 'Игры', 'Pellisar Launcher');
    const installer = machine.start(['--payload', archive]);

    expectFinished(await run(installer, 'run_install', { installPath: folder }));

    expect(read(path.join(folder, 'ресурсы', 'текстура.png'))).toBe('сохранённые байты');
    expect(read(path.join(folder, 'миры', 'описание.txt'))).toBe('bzip2 '.repeat(500));
    expect(read(path.join(folder, 'библиотеки', 'ядро.jar'))).toBe('zstd '.repeat(500));
    expect(read(path.join(folder, 'docs', 'café.txt'))).toBe('cp437');
    expect(read(path.join(folder, 'ресурсы', 'закат.txt'))).toBe('utf-8');
    expect(statSync(path.join(folder, 'pellisar-launcher')).mode & 0o111).not.toBe(0);
    expect(existsSync(path.join(folder, 'pellisar-installer'))).toBe(true);
    expect(readFileSync(path.join(folder, '.installer_meta', 'install_info.json'), 'utf8')).toBe(
      `{\n  "install_path": "${folder}",\n  "version": "1.0.9-beta.7"\n}`,
    );
    expect(installedFiles(folder).sort()).toEqual(
      [
        'pellisar-launcher',
        'pellisar-installer',
        'ресурсы/текстура.png',
        'миры/описание.txt',
        'библиотеки/ядро.jar',
        'docs/café.txt',
        'ресурсы/закат.txt',
      ].sort(),
    );

    const places = linuxPlaces(machine.home);
    for (const shortcut of [places.desktopShortcut, places.menuShortcut]) {
      expect(readDesktopEntry(shortcut)).toMatchObject({
        Type: 'Application',
        Name: 'Pellisar Launcher',
        Exec: `"${path.join(folder, 'pellisar-launcher')}"`,
        Path: folder,
      });
    }
    expect(JSON.parse(read(places.uninstallEntry))).toEqual({
      DisplayName: 'Pellisar Launcher',
      UninstallString: `"${path.join(folder, 'pellisar-installer')}" --uninstall`,
      InstallLocation: folder,
      DisplayIcon: path.join(folder, 'pellisar-launcher'),
      Publisher: 'Vindral',
      DisplayVersion: '0.1.0',
      NoModify: 1,
      NoRepair: 1,
    });
  });

  test('from a folder, then again with more, then off again, keeps what the user owns', async ({ machine }) => {
    const payload = path.join(machine.home, 'сборка');
    write(path.join(payload, 'pellisar-launcher'), launcherScript);
    write(path.join(payload, 'assets', 'icon.png'), 'icon');
    const folder = path.join(machine.home, 'Pellisar Launcher');
    const places = linuxPlaces(machine.home);
    const installer = machine.start(['--payload', payload]);

    const first = await run(installer, 'run_install', { installPath: folder });
    expectFinished(first);
    // The copy starts the bar again from 0 and fills it to 80.
    expect(first.progress.map((p) => p.percent)).toEqual([1, 5, 0, 40, 80, 85, 90, 95, 100]);
    expect(first.progress.slice(1, 4).map((p) => p.status)).toEqual([
      'Копирование файлов...',
      'Подготовка...',
      `Копирование: ${path.join('assets', 'icon.png')}`,
    ]);

    const settings = path.join(places.data, 'Pellisar', 'settings.json');
    write(settings, '{"ram_mb": 4096}');
    write(path.join(folder, 'saves', 'мой мир', 'level.dat'), 'world');
    write(path.join(folder, 'assets', 'мой скриншот.png'), 'mine');
    write(path.join(payload, 'новое.txt'), 'new');
    const second = await run(installer, 'run_install', { installPath: folder });
    expectFinished(second);
    // Three files: each share is the count divided by the total first, then taken of 80.
    expect(second.progress.map((p) => p.percent)).toEqual([
      1, 5, 0, 26.666666666666664, 53.33333333333333, 80, 85, 90, 95, 100,
    ]);
    expect(installedFiles(folder)).toEqual(['assets/icon.png', 'pellisar-launcher', 'pellisar-installer', 'новое.txt']);

    const uninstaller = machine.start(['--uninstall']);
    expect(await uninstaller.invoke('get_mode')).toBe('uninstall');
    const removal = await run(uninstaller, 'run_uninstall');
    expect(removal.errors).toEqual([]);
    expect(removal.progress.map((p) => p.percent)).toEqual([0, 30, 60, 100]);

    expect(read(path.join(folder, 'saves', 'мой мир', 'level.dat'))).toBe('world');
    expect(read(path.join(folder, 'assets', 'мой скриншот.png'))).toBe('mine');
    expect(read(settings)).toBe('{"ram_mb": 4096}');
    for (const gone of ['pellisar-launcher', 'pellisar-installer', 'новое.txt', 'assets/icon.png', '.installer_meta'])
      expect(existsSync(path.join(folder, gone)), gone).toBe(false);
    for (const gone of [places.desktopShortcut, places.menuFolder, places.uninstallEntry])
      expect(existsSync(gone), gone).toBe(false);
    // The payload is the user's too.
    expect(read(path.join(payload, 'pellisar-launcher'))).toBe(launcherScript);
  });

  test('launch_app starts the installed launcher with the installer’s own folder and environment', async ({
    machine,
  }) => {
    const payload = path.join(machine.home, 'payload');
    write(path.join(payload, 'pellisar-launcher'), markingLauncher);
    const folder = path.join(machine.home, 'Pellisar Launcher');
    const downloads = path.join(machine.home, 'Загрузки');
    mkdirSync(downloads);
    const installer = machine.start(['--payload', payload], {
      cwd: downloads,
      env: { PELLISAR_TEST_MARK: 'из установщика' },
    });
    expectFinished(await run(installer, 'run_install', { installPath: folder }));

    // The launcher runs on its own; the installer may end before it has written its mark.
    const mark = path.join(folder, 'started-in.txt');
    await installer.invoke('launch_app', { installPath: folder });
    await installer.close();
    await expect.poll(() => existsSync(mark) && read(mark), { timeout: 20_000 }).toBe(`${downloads}\nиз установщика\n`);
  });
});

describe('beside other runs and the user’s changes', () => {
  test('three installs into one folder at once all finish whole', async ({ machine }) => {
    const payload = path.join(machine.home, 'сборка');
    write(path.join(payload, 'pellisar-launcher'), launcherScript);
    for (let i = 0; i < 300; i++) write(path.join(payload, 'assets', `${i}.txt`), `file ${i}`);
    const folder = path.join(machine.home, 'Pellisar Launcher');
    const runs = await Promise.all(
      [0, 1, 2].map(() => run(machine.start(['--payload', payload]), 'run_install', { installPath: folder })),
    );
    for (const outcome of runs) expectFinished(outcome);
    for (let i = 0; i < 300; i++) expect(read(path.join(folder, 'assets', `${i}.txt`))).toBe(`file ${i}`);
    expect(installedFiles(folder)).toHaveLength(302);
  });

  test('uninstall removes nothing through a folder the user replaced by a link', async ({ machine }) => {
    const payload = path.join(machine.home, 'сборка');
    write(path.join(payload, 'pellisar-launcher'), launcherScript);
    write(path.join(payload, 'assets', 'icon.png'), 'icon');
    const folder = path.join(machine.home, 'Pellisar Launcher');
    expectFinished(await run(machine.start(['--payload', payload]), 'run_install', { installPath: folder }));
    // The user moved the folder elsewhere, where the same name is now theirs, and left a link.
    const elsewhere = path.join(machine.home, 'elsewhere');
    renameSync(path.join(folder, 'assets'), elsewhere);
    write(path.join(elsewhere, 'icon.png'), 'the user’s own');
    symlinkSync(elsewhere, path.join(folder, 'assets'));

    const removal = await run(machine.start(['--uninstall']), 'run_uninstall');
    expect(removal.errors).toEqual([]);
    expect(read(path.join(elsewhere, 'icon.png'))).toBe('the user’s own');
    expect(lstatSync(path.join(folder, 'assets')).isSymbolicLink()).toBe(true);
    expect(existsSync(path.join(folder, 'pellisar-launcher'))).toBe(false);
  });

  test('the menu entry of a folder whose name holds "%" and quotes starts the launcher through GLib', async ({
    machine,
  }) => {
    const payload = path.join(machine.home, 'payload');
    write(path.join(payload, 'pellisar-launcher'), markingLauncher);
    const folder = path.join(machine.home, 'Игры 100% "лучшие" $HOME');
    expectFinished(await run(machine.start(['--payload', payload]), 'run_install', { installPath: folder }));
    const mark = path.join(folder, 'started-in.txt');
    execFileSync('gio', ['launch', linuxPlaces(machine.home).menuShortcut], {
      env: { ...process.env, PELLISAR_TEST_MARK: 'gio' },
    });
    await expect.poll(() => existsSync(mark) && read(mark), { timeout: 20_000 }).toBe(`${folder}\ngio\n`);
  });
});

describe('the folder page', () => {
  test('proposes a folder, checks paths and measures the payload as unpacked', async ({ machine }) => {
    const archive = path.join(machine.home, 'payload.zip');
    writeZip(archive, [{ name: 'pellisar-launcher', data: 'x'.repeat(1 << 20), method: 'deflate' }]);
    write(path.join(machine.home, 'a file'), 'x');
    const installer = machine.start(['--payload', archive]);

    expect(await installer.invoke('get_mode')).toBe('install');
    expect(await installer.invoke('get_default_path')).toBe(
      path.join(linuxPlaces(machine.home).data, 'Pellisar Launcher'),
    );
    const cases: [string, boolean][] = [
      [path.join(machine.home, 'Игры'), true],
      [path.join(machine.home, 'нет', 'Игры'), false],
      [path.join(machine.home, 'a file'), false],
      ['Games', false],
      ['', false],
    ];
    for (const [candidate, usable] of cases)
      expect(await installer.invoke('validate_path', { path: candidate }), candidate).toBe(usable);

    // The unpacked payload and the uninstaller copy that the run writes beside it.
    const uninstaller = statSync(installerCommand().at(-1)!).size;
    const space = await installer.invoke<Record<string, unknown>>('check_disk_space', { installPath: machine.home });
    expect(space.required_gb).toBe(((1 << 20) + uninstaller) / 2 ** 30);
    expect(space.enough).toBe(true);
    expect(space.available_gb).toBeGreaterThan(0);
    expect(await installer.error('validate_path', {})).toContain('path');

    // Without a payload the working folder is measured in its place.
    const work = path.join(machine.home, 'work');
    write(path.join(work, 'a', 'b.bin'), 'x'.repeat(3000));
    const without = machine.start([], { cwd: work });
    expect(await without.invoke('check_disk_space', { installPath: machine.home })).toMatchObject({
      required_gb: (3000 + uninstaller) / 2 ** 30,
    });

    // The folder button asks the dialog plugin, as the page sends it.
    const options = { directory: true, multiple: false, title: 'Выберите папку для установки' };
    const chosen = installer.invoke('plugin:dialog|open', { options });
    const dialog = await installer.nextDialog();
    expect(dialog).toMatchObject({ kind: 'folder', title: 'Выберите папку для установки' });
    installer.answerDialog(dialog.dialog, path.join(machine.home, 'Игры'));
    expect(await chosen).toBe(path.join(machine.home, 'Игры'));
    const cancelled = installer.invoke('plugin:dialog|open', { options });
    installer.answerDialog((await installer.nextDialog(1)).dialog, null);
    expect(await cancelled).toBeNull();
    expect(await installer.error('choose_install_folder')).toBe('Command choose_install_folder not found');

    // The page's alert and confirm, as the dialog plugin's page script sends them: a message box that
    // answers once closed, and a question that answers the user's choice.
    for (const [command, kind, answer, expected] of [
      ['plugin:dialog|message', 'message', 'ok', null],
      ['plugin:dialog|confirm', 'confirm', 'ok', true],
      ['plugin:dialog|confirm', 'confirm', null, false],
    ] as const) {
      const from = installer.dialogs.items.length;
      const asked = installer.invoke(command, { message: 'Удалить Pellisar?' });
      const box = await installer.nextDialog(from);
      expect(box, command).toMatchObject({ kind, text: 'Удалить Pellisar?' });
      installer.answerDialog(box.dialog, answer);
      expect(await asked, command).toBe(expected);
    }
  });
});
