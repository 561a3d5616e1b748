// A new player's whole way with the product, in the real windows on a private X server with a window
// manager (tests/window/walk.sh provides it), against the doubles of tests/window/walk-world.ts: the
// installer run from the release's two files, the launcher started as its menu entry says, an offline
// account, a Fabric instance, a mod with its dependency from the catalogue, the game played and
// stopped, the instance exported and imported again, and the uninstaller, after which the programs
// and their entries are gone and the player's data is still there.
//
// With WALK_SHOTS naming a folder, every step leaves a picture of the screen there.

import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { Doubles } from '../support/doubles/server';
import { testJava } from '../support/stand-in-game';
import { automationEnvironment, endProcess, waitFor, WebDriver, type Session } from '../support/webdriver';
import { windowPage } from '../support/window-pages';
import { windowsMatching, x } from '../support/xwindows';
import { startWalkWorld } from './walk-world';

const bin = path.resolve(process.env.PELLISAR_BIN ?? 'build/linux/bin');
const shots = process.env.WALK_SHOTS ? path.resolve(process.env.WALK_SHOTS) : null;
const home = mkdtempSync(path.join(tmpdir(), 'pellisar-walk-'));
const downloads = path.join(home, 'Downloads');
const installFolder = path.join(home, 'data', 'Pellisar Launcher');
const dataRoot = path.join(home, 'data', 'Pellisar');
const desktopEntry = path.join(home, 'Desktop', 'Pellisar Launcher.desktop');
const menuEntry = path.join(home, 'data', 'applications', 'Pellisar Launcher', 'Pellisar Launcher.desktop');
const uninstallRecord = path.join(home, 'config', 'installed-programs', 'PellisarLauncher.json');

let doubles: Doubles;
let driver: WebDriver;
let session: Session;
const { press, fill, text, shows } = windowPage(() => session);

let step = 0;
async function shot(name: string): Promise<void> {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  // Once the page has drawn two frames, the screen shows what the step left.
  await session
    .runAsync('requestAnimationFrame(() => requestAnimationFrame(arguments[arguments.length - 1]))')
    .catch(() => null);
  x('import', '-window', 'root', path.join(shots, `${String(++step).padStart(2, '0')}-${name}.png`));
}

const pageSays = (wanted: string) =>
  waitFor(async () => (await text('body'))?.includes(wanted), `the page says ${wanted}`);

/**
 * Clicks the first button called `name`, which ends the program: the click comes after the answer,
 * and an answer that the ending program could not give any more is no failure.
 */
const leaveBy = (name: string) =>
  session
    .run(
      `const button = [...document.querySelectorAll('button')].find((each) =>
         (each.getAttribute('aria-label') ?? each.textContent).trim() === arguments[0]);
       setTimeout(() => button.click(), 0);`,
      name,
    )
    .catch(() => null);

/** Waits until the program of `session` has ended, and ends the session. */
async function programEnded(name: string): Promise<void> {
  await waitFor(async () => windowsMatching(name).length === 0, `${name} closed`);
  await session.end();
}

/**
 * Presses `name` in `dialog`, which opens the system's file dialog, and answers that by typing `file`
 * into it: the name field of a save dialog takes a whole path, an open dialog gets it by Ctrl+L.
 */
async function chooseFile(name: string, dialog: string | null, file: string, saving: boolean): Promise<void> {
  // The dialog has no title to be found by, so it is the window that was not there before.
  const shown = () => {
    try {
      return x('xdotool', 'search', '--onlyvisible', '--classname', '.').split('\n').filter(Boolean);
    } catch {
      return [];
    }
  };
  const before = new Set(shown());
  await press(name, dialog);
  const [chooser] = await waitFor(async () => {
    const found = shown().filter((id) => !before.has(id));
    return found.length > 0 && found;
  }, 'the file dialog');
  x('xdotool', 'windowactivate', '--sync', chooser!);
  if (!saving) x('xdotool', 'key', '--clearmodifiers', 'ctrl+l');
  x('xdotool', 'key', '--clearmodifiers', 'ctrl+a');
  x('xdotool', 'type', '--delay', '20', file);
  await shot(saving ? 'save-dialog' : 'open-dialog');
  // The dialog takes Return only once it has looked the typed path up, which shows nowhere: it is
  // pressed again for as long as the dialog stays.
  await waitFor(async () => {
    if (!shown().includes(chooser!)) return true;
    try {
      x('xdotool', 'windowactivate', '--sync', chooser!);
    } catch {
      return true; // it went meanwhile
    }
    x('xdotool', 'key', 'Return');
    return false;
  }, 'the file dialog answered');
}

beforeAll(async () => {
  // The release as a player downloads it: the installer beside its payload ZIP.
  mkdirSync(downloads, { recursive: true });
  mkdirSync(path.join(home, 'Desktop'));
  execFileSync('cp', [path.join(bin, 'pellisar-installer'), downloads]);
  const icon = path.join(home, 'pellisar-launcher.png');
  execFileSync('cp', ['launcher/icons/128x128.png', icon]);
  execFileSync('zip', [
    '-q',
    '-j',
    path.join(downloads, 'pellisar-launcher-linux.zip'),
    path.join(bin, 'pellisar-launcher'),
    icon,
  ]);
  const services = path.join(home, 'services.json');
  doubles = await startWalkWorld(services);
  driver = await WebDriver.start({ ...automationEnvironment(home), PELLISAR_SERVICES: services });
});

afterAll(async () => {
  await session?.end();
  driver?.stop();
  await doubles?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

describe.sequential('a new player, from the installer to a modded game to uninstalling', () => {
  test('the installer puts the launcher, its entries and its uninstall record in place', async () => {
    session = await driver.session(path.join(downloads, 'pellisar-installer'), [
      '--payload',
      path.join(downloads, 'pellisar-launcher-linux.zip'),
    ]);
    await pageSays('Добро пожаловать в установщик');
    await shot('installer-welcome');
    await press('Начать установку');
    await waitFor(
      () => session.run<boolean>(`return document.querySelector('input')?.value === arguments[0]`, installFolder),
      'the suggested folder',
    );
    // The whole folder shows; nothing of it is cut off.
    expect(await session.run('const f = document.querySelector("input"); return f.scrollWidth <= f.clientWidth')).toBe(
      true,
    );
    await pageSays('Свободно на диске');
    await shot('installer-folder');
    await press('Установить');
    await pageSays('Установка завершена!');
    await shot('installer-finished');
    // The launcher is started from its menu entry instead, as a player would the next time.
    await waitFor(
      () =>
        session.run<boolean>(
          `const box = document.querySelector('input[type=checkbox]'); box?.click(); return box?.checked === false;`,
        ),
      'the launch left out',
    );
    await leaveBy('Готово');
    await programEnded('Установка');

    expect(readdirSync(installFolder).sort()).toEqual([
      '.installer_meta',
      'pellisar-installer',
      'pellisar-launcher',
      'pellisar-launcher.png',
    ]);
    expect(readFileSync(menuEntry, 'utf8')).toBe(readFileSync(desktopEntry, 'utf8'));
    expect(JSON.parse(readFileSync(uninstallRecord, 'utf8'))).toMatchObject({ InstallLocation: installFolder });
  });

  test('the launcher, started as its menu entry says, plays a Fabric instance with a mod and its dependency', async () => {
    const exec = /^Exec="(.*)"$/m.exec(readFileSync(desktopEntry, 'utf8'))?.[1];
    expect(exec).toBe(path.join(installFolder, 'pellisar-launcher'));
    expect(readFileSync(desktopEntry, 'utf8')).toContain(
      `\nIcon=${path.join(installFolder, 'pellisar-launcher.png')}\n`,
    );
    session = await driver.session(exec!);
    await waitFor(() => session.run<boolean>("return !!document.querySelector('[role=tablist]')"), 'the shell');
    await shot('launcher-first-start');
    const settings = await session.host<Record<string, unknown>>('load_settings');
    await session.host('save_settings', { settings: { ...settings, custom_java_path: testJava() } });

    await press('Аккаунт: Offline');
    await press('Пиратка');
    await fill(null, 'Никнейм', 'Strider');
    await shot('account');
    await press('Добавить пиратку');
    await pageSays('Аккаунт добавлен!');

    await press('Сборки');
    await press('Создать');
    await fill('Новая сборка', 'Название', 'Моды');
    await press('Ядро (Загрузчик): Fabric', 'Новая сборка');
    await press('Fabric', 'Новая сборка');
    // The loader's versions are listed for the game version, the newest chosen.
    await waitFor(() => shows('Версия ядра: 0.15.7', 'Новая сборка'), 'the newest Fabric');
    await shot('new-instance');
    await press('Создать', 'Новая сборка');
    await waitFor(async () => (await text('[data-testid=instance-title]')) === 'Моды', 'the new instance');

    await press('Добавить');
    await press('Установить Sodium', 'Добавление в Моды');
    const mods = path.join(dataRoot, 'instances', 'Моды', 'mods');
    const both = ['fabric-api-0.92.0.jar', 'sodium-0.6.0.jar'];
    await waitFor(async () => existsSync(mods) && `${readdirSync(mods).sort()}` === `${both}`, 'both mods');
    await waitFor(
      () =>
        session.run<boolean>(`return document.querySelector('aside').textContent.split('Установлено').length === 3`),
      'both cards marked installed',
    );
    await shot('mods-installed');
    await press('Закрыть', 'Добавление в Моды');

    const play = `document.querySelector('main [data-testid="play"]')`;
    const playState = () => session.run<string>(`return ${play}.dataset.state`);
    // The downloads of the mods keep the button busy a moment after their end.
    await waitFor(async () => (await playState()) === 'idle', 'the instance free to play');
    await session.run(`${play}.click()`);
    await waitFor(async () => (await text('[role=log]'))?.includes('READY'), 'the game is ready');
    expect(await text('[role=log]')).toContain('Loading 2 mods: fabric-api-0.92.0.jar, sodium-0.6.0.jar');
    await shot('playing');
    await session.run(`${play}.click()`);
    await waitFor(async () => (await playState()) === 'idle', 'the game stopped');
  });

  test('the instance is exported and imported again as a second one with the same mods', async () => {
    const archive = path.join(home, 'mods-export.zip');
    await press('Экспорт');
    await chooseFile('Экспортировать', 'Экспорт «Моды»', archive, true);
    await waitFor(async () => existsSync(archive), 'the exported archive');
    await pageSays('Сборка экспортирована');

    await press('К списку сборок');
    await chooseFile('Импорт', null, archive, false);
    await waitFor(
      () => session.run<boolean>(`return document.querySelectorAll('[data-testid=instance-card]').length === 2`),
      'the imported instance',
    );
    await shot('imported');
    expect(readdirSync(path.join(dataRoot, 'instances', 'mods-export', 'mods')).sort()).toEqual([
      'fabric-api-0.92.0.jar',
      'sodium-0.6.0.jar',
    ]);

    const pid = Number(x('xdotool', 'search', '--name', '^Pellisar Launcher ', 'getwindowpid').trim());
    await leaveBy('Закрыть');
    await endProcess(pid);
    await session.end();
  });

  test('the uninstaller takes the programs and their entries away and leaves the player’s data', async () => {
    session = await driver.session(path.join(installFolder, 'pellisar-installer'), ['--uninstall']);
    await pageSays('Удалить Pellisar?');
    await shot('uninstall-confirm');
    await press('Удалить');
    await pageSays('Удаление завершено');
    await shot('uninstall-finished');
    await leaveBy('Закрыть');
    await programEnded('Удаление');

    expect([installFolder, desktopEntry, menuEntry, uninstallRecord].filter((place) => existsSync(place))).toEqual([]);
    expect(readdirSync(path.join(dataRoot, 'instances')).sort()).toEqual(['mods-export', 'Моды']);
    expect(readdirSync(path.join(dataRoot, 'instances', 'Моды', 'mods')).sort()).toEqual([
      'fabric-api-0.92.0.jar',
      'sodium-0.6.0.jar',
    ]);
  });
});
