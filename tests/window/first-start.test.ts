// A player's first start in the real launcher window on a private X server with a window manager
// (tests/window/first-start.sh provides it): an offline account, a new instance, a stand-in game
// played and stopped, and then what only a real window does: moving by the title bar, resizing by
// an edge, taking a file dropped from another program, and opening the Microsoft sign-in window.
// The pages are driven through WebKitWebDriver; the pointer moves through the X server.

import { spawn, type ChildProcess } from 'node:child_process';
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { offlineServices } from '../support/bridge';
import { gameWorld } from '../support/doubles/game-files';
import { startDoubles, type Doubles, type Scenario } from '../support/doubles/server';
import { standInJar, testJava } from '../support/stand-in-game';
import { automationEnvironment, endProcess, waitFor, WebDriver, type Session } from '../support/webdriver';
import { windowPage } from '../support/window-pages';
import { describeWindow, shadowMargins, windowsMatching, windowsNamed, x } from '../support/xwindows';

const bin = path.resolve(process.env.PELLISAR_BIN ?? 'build/linux/bin');
const home = mkdtempSync(path.join(tmpdir(), 'pellisar-first-start-'));
const mod = path.join(home, 'Загрузки', 'dropped-mod.jar');

// Says hello, loads for a moment (so that a play time shows), and plays until it is stopped.
const standIn = standInJar(
  'net.minecraft.client.main.Main',
  `
    java.io.PrintStream out = new java.io.PrintStream(System.out, true, "UTF-8");
    out.println("Привет из игры");
    Thread.sleep(1100);
    out.println("READY");
    for (;;) Thread.sleep(60000);`,
);

let doubles: Doubles;
let signInScenario: Scenario;
// What the sign-in page says, which a cache on disk would keep.
const signInMarker = `sign-in-page-${process.pid}-${Date.now()}`;
let driver: WebDriver;
let session: Session;
let dragSource: ChildProcess | undefined;
let launcherWindow = '';
// The main window's title names the version after the program's name.
const launcherWindows = () => windowsMatching('^Pellisar Launcher ');

const pointer = (at: { x: number; y: number }) => x('xdotool', 'mousemove', String(at.x), String(at.y));

/**
 * Presses the left button at `from` and moves to `to`, nudging the pointer until `moving` holds (the
 * window manager or the drop target takes over the pointer only some time after the press), then
 * releases it once `arrived` holds.
 */
async function dragPointer(
  from: { x: number; y: number },
  to: { x: number; y: number },
  moving: () => boolean | Promise<boolean>,
  arrived: () => boolean | Promise<boolean>,
  what: string,
): Promise<void> {
  pointer(from);
  x('xdotool', 'mousedown', '1');
  try {
    let nudge = 0;
    await waitFor(async () => {
      nudge = 1 - nudge;
      pointer({ x: to.x + nudge, y: to.y });
      return moving();
    }, `${what}: it follows the pointer`);
    pointer(to);
    await waitFor(async () => arrived(), `${what}: it arrived`);
  } finally {
    x('xdotool', 'mouseup', '1');
  }
}

const { press, text, addOfflineAccount, createInstance } = windowPage(() => session);

/** Whether `bytes` hold `text`, in UTF-8 or as the view's storage keeps its values, in UTF-16. */
const holdsText = (bytes: Buffer, text: string) =>
  bytes.includes(Buffer.from(text, 'utf8')) || bytes.includes(Buffer.from(text, 'utf16le'));

/** The processes that `pid` started. */
function childrenOf(pid: number): number[] {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .filter((name) => {
      try {
        // The parent follows the command name, which is in brackets and may hold blanks.
        const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
        return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === pid;
      } catch {
        return false;
      }
    })
    .map(Number);
}

/** Files under `folder`, as paths relative to it. */
function filesUnder(folder: string): string[] {
  if (!existsSync(folder)) return [];
  return readdirSync(folder, { recursive: true, encoding: 'utf8' });
}

beforeAll(async () => {
  doubles = await startDoubles();
  const world = gameWorld({ '1.20.1': standIn });
  const scenario = doubles.scenario(world.routes);
  // A page as cacheable as the real service's, so that a view that keeps website data would keep it.
  signInScenario = doubles.scenario({
    '/consumers/oauth2/v2.0/authorize': {
      contentType: 'text/html; charset=utf-8',
      headers: { 'Cache-Control': 'public, max-age=86400' },
      body: `<!doctype html><title>Вход</title><p>${signInMarker}</p><script>localStorage.setItem('seen', '${signInMarker}')</script>`,
    },
  });
  const services = path.join(home, 'services.json');
  writeFileSync(
    services,
    JSON.stringify({
      ...(await offlineServices()),
      ...world.services(scenario.base),
      // The sign-in window only has to open; what it shows is the doubles' business.
      microsoft_login: signInScenario.base,
      microsoft_client_id: 'window-test',
    }),
  );

  mkdirSync(path.dirname(mod), { recursive: true });
  writeFileSync(mod, standInJar('example.DroppedMod', ''));

  driver = await WebDriver.start({
    ...automationEnvironment(home),
    PELLISAR_SERVICES: services,
  });
  session = await driver.session(path.join(bin, 'pellisar-launcher'));
  await waitFor(() => session.run<boolean>("return !!document.querySelector('[role=tablist]')"), 'the shell');
  launcherWindow = await waitFor(async () => {
    const found = launcherWindows();
    return found.length === 1 && found[0];
  }, 'the launcher window');
  const settings = await session.host<Record<string, unknown>>('load_settings');
  await session.host('save_settings', { settings: { ...settings, custom_java_path: testJava() } });
});

afterAll(async () => {
  dragSource?.kill();
  // The last test ends the program itself; after a failure before it, it may still run.
  let pid = 0;
  try {
    pid = launcherWindow ? Number(x('xdotool', 'getwindowpid', launcherWindow).trim()) : 0;
  } catch {
    // Its window is gone.
  }
  await session?.end();
  driver?.stop();
  if (pid) await endProcess(pid);
  await doubles?.close();
  // The browser view's helper processes may still be writing their caches as they end.
  rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

describe.sequential('the first start in the real window', () => {
  test('an offline account, a new instance, a game played and stopped, and its play time', async () => {
    await addOfflineAccount('Strider');
    await createInstance('Выживание', 'Vanilla', 'Версия игры: 1.20.1');

    await waitFor(
      () => session.run<boolean>(`document.querySelector('main [data-testid="play"]').click(); return true;`),
      'the play button',
    );
    await waitFor(async () => (await text('[role=log]'))?.includes('READY'), 'the game says it is ready');
    expect(await text('[role=log]')).toContain('Привет из игры');
    const state = () => session.run<string>(`return document.querySelector('main [data-testid="play"]').dataset.state`);
    await waitFor(async () => (await state()) === 'running', 'the play button shows the running game');

    await session.run(`document.querySelector('main [data-testid="play"]').click()`);
    await waitFor(async () => (await state()) === 'idle', 'the game stopped');
    await waitFor(async () => /^\s*[1-9]\d* с\s*$/.test((await text('[data-testid=playtime]')) ?? ''), 'the play time');
  });

  test('the title bar moves the window and an edge resizes it', async () => {
    const start = describeWindow(launcherWindow);
    const grip = { x: start.x + 160, y: start.y + 18 };
    const moved = { x: start.x + 90, y: start.y + 50 };
    await dragPointer(
      grip,
      { x: grip.x + 90, y: grip.y + 50 },
      () => describeWindow(launcherWindow).x !== start.x,
      () => {
        const now = describeWindow(launcherWindow);
        return now.x === moved.x && now.y === moved.y;
      },
      'the window moved by its title bar',
    );
    expect(describeWindow(launcherWindow)).toMatchObject({ ...moved, width: start.width, height: start.height });

    // Short of the screen's edge, where the window manager holds back the window's shadow margin.
    const grown = 100;
    const edge = { x: moved.x + start.width - 2, y: moved.y + Math.round(start.height / 2) };
    await dragPointer(
      edge,
      { x: edge.x + grown, y: edge.y },
      () => describeWindow(launcherWindow).width !== start.width,
      () => describeWindow(launcherWindow).width === start.width + grown,
      'the window resized by its right edge',
    );
    expect(describeWindow(launcherWindow)).toMatchObject({
      ...moved,
      width: start.width + grown,
      height: start.height,
    });
    // The page follows the window.
    await waitFor(
      async () => (await session.run<number>('return window.innerWidth')) === start.width + grown,
      'the page as wide as the window',
    );
  });

  test('the window shows the logo as its 32 by 32 icon and a shadow around its content', async () => {
    expect(x('xprop', '-id', launcherWindow, '_NET_WM_ICON').match(/Icon \(\d+ x \d+\)/g)).toEqual(['Icon (32 x 32)']);
    // The shadow is the window's own margin, which the compositor shows; the content keeps its size.
    const [left, right, top, bottom] = shadowMargins(launcherWindow);
    expect(Math.min(left, right, top, bottom)).toBeGreaterThan(0);
    const content = describeWindow(launcherWindow);
    expect(content.depth).toBe(32);
    expect(await session.run<number[]>('return [window.innerWidth, window.innerHeight]')).toEqual([
      content.width,
      content.height,
    ]);
    // On the screen: darker just beside the content than a little further out.
    const red = (px: number, py: number) =>
      // A pixel that could not be read is NaN, which no comparison passes.
      Number.parseInt(
        /#([0-9A-F]{2})/i.exec(x('import', '-window', 'root', '-crop', `1x1+${px}+${py}`, 'txt:-'))?.[1] ?? '',
        16,
      );
    const middle = content.y + Math.round(content.height / 2);
    expect(red(content.x + content.width + 1, middle)).toBeLessThan(
      red(content.x + content.width + right + 20, middle),
    );
  });

  test('a .jar dragged from another program onto the window lands in the mods folder', async () => {
    await press('Контент');
    dragSource = spawn(path.join(bin, 'pellisar-drag-source'), [mod], { stdio: ['ignore', 'ignore', 'inherit'] });
    const [source] = await waitFor(async () => {
      const found = windowsNamed('Drag source');
      return found.length === 1 && found;
    }, 'the drag source window');
    const window = describeWindow(launcherWindow);
    // Out of the launcher's way, in the screen's lower right corner; the window manager's frame
    // goes there, the window itself a little inside it.
    x('xdotool', 'windowmove', source!, '1080', '680');
    await waitFor(async () => {
      const placed = describeWindow(source!);
      return placed.x >= 1080 && placed.y >= 680;
    }, 'the drag source in its corner');
    const from = describeWindow(source!);

    const data = path.join(home, 'data');
    const landed = () => filesUnder(data).some((file) => file.endsWith(path.join('mods', 'dropped-mod.jar')));
    const hint = () => session.run<boolean>("return !!document.querySelector('[data-testid=drop-hint]')");
    await dragPointer(
      { x: from.x + Math.round(from.width / 2), y: from.y + Math.round(from.height / 2) },
      { x: window.x + Math.round(window.width / 2), y: window.y + Math.round(window.height / 2) },
      hint,
      hint,
      'the file over the window',
    );
    await waitFor(async () => landed(), 'the dropped file in the mods folder');
    await waitFor(
      () =>
        session.run<boolean>(
          "return [...document.querySelectorAll('[role=status]')].some((toast) => toast.textContent.includes('Файл добавлен в сборку'))",
        ),
      'the toast about the added file',
    );
  });

  test('the Microsoft sign-in opens a second real window', async () => {
    await press('Аккаунт: Strider');
    await press('Microsoft');
    await press('Войти в мини-браузере');
    await waitFor(async () => windowsNamed('Вход Microsoft / Xbox').length === 1, 'the sign-in window');
    expect(await session.handles()).toHaveLength(2);
    expect(launcherWindows()).toEqual([launcherWindow]);
    await signInScenario.waitForRequests(1);
  });

  test('nothing of the sign-in window stays on disk once the launcher has ended', async () => {
    const pid = Number(x('xdotool', 'getwindowpid', launcherWindow).trim());
    const helpers = childrenOf(pid);
    // Ending the session closes the windows, and the program ends by itself; the view has written what
    // it keeps once its helper processes have ended too.
    await session.end();
    for (const each of [pid, ...helpers])
      await waitFor(async () => !existsSync(`/proc/${each}`), `process ${each} ended`);
    const kept = ['cache', 'data', 'config', 'state'].flatMap((folder) =>
      filesUnder(path.join(home, folder))
        .map((name) => path.join(home, folder, name))
        .filter((file) => statSync(file).isFile() && holdsText(readFileSync(file), signInMarker)),
    );
    expect(kept).toEqual([]);
  });
});
