// The demo world in the real window (tests/window/demo.sh gives it a private X server): a new player
// installs a Fabric instance with a mod and its dependency from the catalogue, plays it on the Java that
// the launcher fetched by itself, stops it, and installs a modpack from the home page. Every connection
// the program and its browser view open is traced, and none may leave the machine.
//
// With DEMO_SHOTS naming a folder, the screens a reviewer looks at are left there as pictures.

import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { automationEnvironment, endProcess, waitFor, WebDriver, type Session } from '../support/webdriver';
import { windowPage } from '../support/window-pages';
import { x } from '../support/xwindows';
import { startDemoWorld, type DemoWorld } from './demo-world';

const bin = path.resolve(process.env.PELLISAR_BIN ?? 'build/linux/bin');
const shots = process.env.DEMO_SHOTS ? path.resolve(process.env.DEMO_SHOTS) : null;
const home = mkdtempSync(path.join(tmpdir(), 'pellisar-demo-test-'));
const dataRoot = path.join(home, 'data', 'Pellisar');
const connections = path.join(home, 'connections.txt');

let world: DemoWorld;
let driver: WebDriver;
let session: Session;
const { press, text, addOfflineAccount, createInstance } = windowPage(() => session);

async function shot(name: string): Promise<void> {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  // Once pictures have loaded and entrances have played, the screen shows what the step left.
  await waitFor(
    () =>
      session.run<boolean>(
        `return [...document.images].every((image) => image.complete) &&
           document.getAnimations().every((animation) => animation.playState !== 'running' || animation.effect?.getTiming().iterations === Infinity)`,
      ),
    'a settled screen',
    5_000,
  ).catch(() => null); // a picture of a screen still moving is still a picture
  await session
    .runAsync('requestAnimationFrame(() => requestAnimationFrame(arguments[arguments.length - 1]))')
    .catch(() => null);
  x('import', '-window', 'root', path.join(shots, `${name}.png`));
}

const pageSays = (wanted: string) =>
  waitFor(async () => (await text('body'))?.includes(wanted), `the page says ${wanted}`);

/** Every address outside this machine that a traced connect or sendto named. */
function outsideAddresses(trace: string): string[] {
  const addresses = [...trace.matchAll(/sin6?_addr=inet(?:_pton\(AF_INET6, )?(?:_addr\()?"([^"]+)"/g)].map(
    (match) => match[1]!,
  );
  const loopback = (address: string) =>
    address.startsWith('127.') || address === '::1' || address.startsWith('::ffff:127.') || address === '0.0.0.0';
  return [...new Set(addresses.filter((address) => !loopback(address)))];
}

beforeAll(async () => {
  const services = path.join(home, 'services.json');
  world = await startDemoWorld(services, path.join(bin, 'pellisar-launcher'));
  driver = await WebDriver.start({ ...automationEnvironment(home), PELLISAR_SERVICES: services }, { connections });
});

afterAll(async () => {
  await session?.end();
  driver?.stop();
  await world?.doubles.close();
  if (!process.env.DEMO_KEEP) rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

describe.sequential('the demo, as a new player uses it', () => {
  test('the home page shows the news, popular modpacks and the offered update', async () => {
    session = await driver.session(path.join(bin, 'pellisar-launcher'));
    await waitFor(() => session.run<boolean>("return !!document.querySelector('[role=tablist]')"), 'the shell');
    await pageSays('Открыт новый сезон на сервере');
    await pageSays('Оптимизация+');
    await shot('home');
  });

  test('a Fabric instance gets a mod and its dependency from the catalogue, plays and stops', async () => {
    await addOfflineAccount('Strider');

    await press('Браузер');
    await pageSays('Pocket Map');
    await shot('discover');
    await waitFor(
      () =>
        session.run<boolean>(
          `const title = [...document.querySelectorAll('[data-testid=hit-title]')].find((each) => each.textContent.trim() === 'Lumen');
           title?.closest('button').click();
           return !!title;`,
        ),
      'the project Lumen',
    );
    await pageSays('Проверено на сотне миров сообщества');
    await shot('project');
    await press('Закрыть', 'Lumen');

    await createInstance('Моды', 'Fabric', 'Версия ядра: 0.15.7');

    await press('Добавить');
    await press('Установить Sodium', 'Добавление в Моды');
    const mods = path.join(dataRoot, 'instances', 'Моды', 'mods');
    const both = ['fabric-api-2.1.0.jar', 'sodium-2.1.0.jar'];
    await waitFor(async () => existsSync(mods) && `${readdirSync(mods).sort()}` === `${both}`, 'both mods');
    await shot('add-content');
    await press('Закрыть', 'Добавление в Моды');
    await waitFor(
      () => session.run<boolean>(`return document.querySelectorAll('[data-testid=content-row]').length === 2`),
      'the two rows',
    );
    await shot('instance-content');

    const play = `document.querySelector('main [data-testid="play"]')`;
    const playState = () => session.run<string>(`return ${play}.dataset.state`);
    await waitFor(async () => (await playState()) === 'idle', 'the instance free to play');
    await session.run(`${play}.click()`);
    // The first start fetches the game, its loader and a Java runtime; none was installed before.
    await waitFor(async () => (await text('[role=log]'))?.includes('READY'), 'the game is ready', 120_000);
    expect(readdirSync(path.join(dataRoot, 'java')).length).toBeGreaterThan(0);
    await shot('console');
    await session.run(`${play}.click()`);
    await waitFor(async () => (await playState()) === 'idle', 'the game stopped');
    // Once the game has ended its log is whole, and shows what scrolled out of the console: the loader
    // found both mods.
    const log = path.join(dataRoot, 'instances', 'Моды', 'logs', 'pellisar-game.log');
    await waitFor(
      async () =>
        readFileSync(log, 'utf8').includes('Fabric Loader: loading 2 mods: fabric-api-2.1.0.jar, sodium-2.1.0.jar'),
      'the loader line in the log',
    );
  });

  test('a modpack installs from the home page and becomes an instance with its mods', async () => {
    await press('Главная');
    await waitFor(
      () =>
        session.run<boolean>(
          `const list = document.querySelector('[aria-label="Популярные сборки"]');
           const button = [...(list?.querySelectorAll('button') ?? [])].find((each) => each.textContent.includes('Оптимизация+'));
           button?.click();
           return !!button;`,
        ),
      'the popular modpack',
    );
    await press('Загрузить сборку', 'Оптимизация+');
    await pageSays('Сборка успешно установлена!');
    const instance = readdirSync(path.join(dataRoot, 'instances')).find((name) => name.startsWith('Оптимизация'));
    expect(instance).toBeDefined();
    expect(readdirSync(path.join(dataRoot, 'instances', instance!, 'mods')).sort()).toEqual([
      'fabric-api-2.1.0.jar',
      'sodium-2.1.0.jar',
      'swift-chunks-2.1.0.jar',
    ]);
    await shot('home-with-pack');

    const pid = Number(x('xdotool', 'search', '--name', '^Pellisar Launcher ', 'getwindowpid').trim());
    await session
      .run(
        `setTimeout(() => [...document.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === 'Закрыть')?.click(), 0)`,
      )
      .catch(() => null);
    await endProcess(pid);
    await session.end();
  });

  test('nothing reached beyond this machine', () => {
    const trace = readFileSync(connections, 'utf8');
    expect(trace).toMatch(/connect\(/);
    expect(outsideAddresses(trace)).toEqual([]);
  });
});
