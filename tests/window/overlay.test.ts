// The overlay in the real window program, with the launcher's own pages, over a stand-in game's
// window on a private X server (tests/window/overlay.sh provides it, with a window manager and a
// compositing manager). The system-wide hotkey is pressed through the X server, as a player would.

import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { automationEnvironment, endProcess, waitFor, WebDriver, type Session } from '../support/webdriver';
import { describeWindow, windowsNamed, x } from '../support/xwindows';

const bin = path.resolve(process.env.PELLISAR_BIN ?? 'build/linux/bin');
const game = { x: 160, y: 120, width: 900, height: 560 };
const defaults = ['game_session', 'game_stats', 'clock_date', 'tips_rotation', 'overlay_hotkey', 'launcher_meta'];
const overlayTitle = 'Pellisar оверлей';
// The time limit only ends a run that would hang.
const polling = { timeout: 30_000, interval: 50 };

const home = mkdtempSync(path.join(tmpdir(), 'pellisar-overlay-'));
const files = {
  pid: path.join(home, 'program.pid'),
  gamePid: path.join(home, 'game.pid'),
  exit: path.join(home, 'exit-code'),
};
let driver: WebDriver;
let session: Session;
let main = '';
let gameArea = { ...game };

/** One pixel of the screen as the compositing manager shows it. */
function screenPixel(at: { x: number; y: number }): [number, number, number] {
  const shot = path.join(home, 'screen.png');
  x('import', '-window', 'root', shot);
  const text = x('convert', shot, '-crop', `1x1+${at.x}+${at.y}`, '-depth', '8', 'txt:-');
  const [r, g, b] = /\((\d+),(\d+),(\d+)/.exec(text)!.slice(1).map(Number);
  return [r!, g!, b!];
}

const pressHotkey = () => x('xdotool', 'key', 'alt+grave');

/** The one visible overlay window, once there is one. */
async function shownOverlay(what: string): Promise<string> {
  return waitFor(async () => {
    const found = windowsNamed(overlayTitle);
    return found.length === 1 && found[0];
  }, what);
}

async function start(): Promise<void> {
  await session?.end();
  rmSync(files.exit, { force: true });
  session = await driver.session(path.join(bin, 'pellisar-overlay-test-host'));
  main = await session.current();
  await waitFor(() => session.run<boolean>("return !!document.querySelector('[role=tablist]')"), 'the shell');
}

async function hotkeyRegistered(): Promise<void> {
  await waitFor(
    () => session.host<boolean>('plugin:global-shortcut|is_registered', { shortcut: 'Alt+Backquote' }),
    'the overlay hotkey is registered',
  );
}

async function overlayHandle(): Promise<string> {
  return waitFor(async () => (await session.handles()).find((handle) => handle !== main), 'the overlay page');
}

const boardKinds = () =>
  session.run<string[]>("return [...document.querySelectorAll('[data-kind]')].map((panel) => panel.dataset.kind)");

/** Ends the process named in `file`, when it still runs, and waits until it is gone. */
async function end(file: string): Promise<void> {
  if (!existsSync(file)) return;
  const pid = Number(readFileSync(file, 'utf8'));
  rmSync(file);
  await endProcess(pid);
}

const endGame = () => end(files.gamePid);

beforeAll(async () => {
  driver = await WebDriver.start({
    ...automationEnvironment(home),
    PELLISAR_TEST_GAME: [path.join(bin, 'pellisar-stand-in-game'), game.x, game.y, game.width, game.height].join(' '),
    PELLISAR_TEST_PID: files.pid,
    PELLISAR_TEST_GAME_PID: files.gamePid,
    PELLISAR_TEST_EXIT: files.exit,
  });
  await start();
});

afterAll(async () => {
  await session?.end();
  driver?.stop();
  await endGame();
  if (!existsSync(files.exit)) await end(files.pid);
  // The browser view's helper processes may still be writing their caches as they end.
  rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

describe.sequential('the overlay over a running game', () => {
  test('the hotkey opens it over the game window: see-through, on top, in the theme, with live statistics', async () => {
    const [gameWindow] = await waitFor(
      async () => windowsNamed('Stand-in game').length === 1 && windowsNamed('Stand-in game'),
      'the game window',
    );
    // Where the window manager put the game's window, inside its frame.
    const { x: left, y: top, width, height } = describeWindow(gameWindow!);
    gameArea = { x: left, y: top, width, height };
    expect(gameArea).toMatchObject({ width: game.width, height: game.height });
    const settings = await session.host<Record<string, unknown>>('load_settings');
    await session.host('save_settings', {
      settings: { ...settings, ingame_overlay_enabled: true, theme: 'red-light' },
    });
    await hotkeyRegistered();

    pressHotkey();
    const overlay = await shownOverlay('the overlay window');
    await expect.poll(() => describeWindow(overlay), polling).toMatchObject(gameArea);
    const placed = describeWindow(overlay);
    expect(placed.depth).toBe(32);
    expect(placed.states).toContain('_NET_WM_STATE_ABOVE');
    expect(placed.states).toContain('_NET_WM_STATE_SKIP_TASKBAR');

    const mainTheme = await session.run<string>('return document.documentElement.className');
    expect(mainTheme).toContain('theme-red-light');
    await session.switchTo(await overlayHandle());
    await waitFor(async () => {
      const text = await session.run<string>('return document.body.innerText');
      return text.includes('Сборок: 1') && text.includes('stand-in') && text.includes('окно Minecraft');
    }, 'the statistics of the running game');
    expect(await session.run<string>('return document.documentElement.className')).toBe(mainTheme);
    expect(await boardKinds()).toEqual(defaults);

    // The game's magenta shows through the dimmed, empty corner of the board, once the page has
    // painted and the compositing manager has drawn the two together.
    const corner = { x: gameArea.x + gameArea.width - 6, y: gameArea.y + gameArea.height - 6 };
    await waitFor(async () => {
      const [red, green, blue] = screenPixel(corner);
      // Dimmed magenta: the game alone would be 255, 0, 255, and the overlay alone nearly black.
      return [red, blue].every((channel) => channel > 100 && channel < 235) && green < 60;
    }, 'the game seen through the overlay');
  });

  test('the hotkey hides it and shows it again, and the board keeps a removed panel away', async () => {
    await session.run('document.querySelector(\'[data-kind=tips_rotation] button[aria-label="Убрать"]\').click()');
    expect(await boardKinds()).toEqual(defaults.filter((kind) => kind !== 'tips_rotation'));

    pressHotkey();
    await waitFor(async () => windowsNamed(overlayTitle).length === 0, 'the overlay hidden');
    expect(windowsNamed(overlayTitle, false)).toHaveLength(1);
    pressHotkey();
    const overlay = await shownOverlay('the overlay shown again');
    await expect.poll(() => describeWindow(overlay), polling).toMatchObject(gameArea);

    // The panel picker gives each panel its title and blurb, and marks those on the board.
    const togglePicker = () =>
      session.run(
        "[...document.querySelectorAll('button')].find((each) => each.textContent.trim() === 'Панели').click()",
      );
    await togglePicker();
    const entries = await waitFor(
      () =>
        session.run<string[]>(
          `return [...document.querySelectorAll('[aria-label="Добавить панель"] button')]
             .filter((each) => !each.textContent.includes('Сброс'))
             .map((each) => each.innerText.replace(/\\s+/g, ' ').trim());`,
        ),
      'the panel picker',
    );
    expect(entries.slice(0, 4)).toEqual([
      'Сессия игры уже есть Запущена ли сборка из лаунчера',
      'CPU / RAM уже есть Процессы Minecraft',
      'Время и дата уже есть Локальные часы',
      'Советы Подсказки по игре и лаунчеру',
    ]);
    const picture = process.env.PELLISAR_TEST_SCREENSHOT;
    if (picture) {
      // The picture once the picker has been drawn.
      await session.runAsync('requestAnimationFrame(() => requestAnimationFrame(arguments[arguments.length - 1]))');
      x('import', '-window', 'root', picture);
    }
    await togglePicker();
  });

  test('closing the main window while the overlay is hidden ends the program with exit code 0', async () => {
    pressHotkey();
    await waitFor(async () => windowsNamed(overlayTitle).length === 0, 'the overlay hidden');
    await session.switchTo(main);
    // The page goes with its window, and the driver may hear no answer to the click.
    await session.run(`document.querySelector('button[aria-label="Закрыть"]').click()`).catch(() => null);
    await waitFor(
      async () => existsSync(files.exit) && readFileSync(files.exit, 'utf8').trim(),
      'the program ends',
    ).then((code) => expect(code).toBe('0'));
    await session.end();
  });

  test('after a restart the board is as it was left; it follows a new theme, and a corrupt board gives way to the defaults', async () => {
    await endGame();
    await start();
    await hotkeyRegistered();
    pressHotkey();
    const overlay = await overlayHandle();
    await session.switchTo(overlay);
    await waitFor(
      async () => (await boardKinds()).join() === defaults.filter((kind) => kind !== 'tips_rotation').join(),
      'the stored board',
    );

    // A theme chosen in the main window reaches the overlay while it shows.
    await session.switchTo(main);
    const settings = await session.host<Record<string, unknown>>('load_settings');
    await session.host('save_settings', { settings: { ...settings, theme: 'velk-site' } });
    await session.switchTo(overlay);
    await expect
      .poll(() => session.run<string>('return document.documentElement.className'), polling)
      .toBe('theme-velk-site');

    await session.run("localStorage.setItem('qv_overlay_layout_v2', '{\"widgets\": [oops')");
    await session.switchTo(main);
    await session.host('plugin:window|close', { label: 'qv-overlay' });
    await waitFor(async () => (await session.handles()).length === 1, 'the overlay closed');
    pressHotkey();
    await session.switchTo(await overlayHandle());
    await waitFor(async () => (await boardKinds()).join() === defaults.join(), 'the default board');
  });
});
