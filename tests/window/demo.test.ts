// The demo world in the real window (tests/window/demo.sh gives it a private X server): a new player
// installs a Fabric instance with a mod and its dependency from the catalogue, plays it on the Java that
// the launcher fetched by itself, stops it, and installs a modpack from the home page. Every connection
// the program and its browser view open is traced, and none may leave the machine.
//
// With DEMO_SHOTS naming a folder, the screens a reviewer looks at are left there as pictures.

import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { Headless } from '../support/headless';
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

async function defaultSettings(): Promise<Record<string, unknown>> {
  // On the demo's services, whose web service is the default of the chat's address.
  const launcher = Headless.start({
    command: [path.join(bin, 'pellisar-launcher-headless')],
    env: { PELLISAR_SERVICES: path.join(home, 'services.json') },
  });
  try {
    return await launcher.invoke<Record<string, unknown>>('load_settings');
  } finally {
    await launcher.dispose();
  }
}

/** Clicks the first element of `selector` whose text holds `wanted`, once there is one. */
const pressWith = (selector: string, wanted: string, what: string) =>
  waitFor(
    () =>
      session.run<boolean>(
        `const found = [...document.querySelectorAll(arguments[0])].find((each) => each.textContent.includes(arguments[1]));
         found?.click();
         return !!found;`,
        selector,
        wanted,
      ),
    what,
  );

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
    // The demo world plays the avatar service too: the account shows a head, not its initial.
    await waitFor(
      () =>
        session.run<boolean>(
          `const image = document.querySelector('button[aria-label="Аккаунт: Strider"] img');
           return !!image && image.complete && image.naturalWidth > 0;`,
        ),
      'the head of the account',
    );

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

  test('the chat keeps long words in their bubbles and a long list of friends in shape; a title without blanks ends in "…"', async () => {
    // The chat tab is switched on and the instance renamed on disk, and the page loaded again to read both.
    const settingsFile = path.join(dataRoot, 'settings.json');
    // A launcher that never saved its settings has none on disk: the whole record of its defaults then.
    const settings = existsSync(settingsFile)
      ? (JSON.parse(readFileSync(settingsFile, 'utf8')) as Record<string, unknown>)
      : await defaultSettings();
    writeFileSync(settingsFile, JSON.stringify({ ...settings, show_friends_chat_tab: true }));
    const record = path.join(dataRoot, 'instances', 'Моды', 'instance.json');
    const instance = JSON.parse(readFileSync(record, 'utf8')) as Record<string, unknown>;
    writeFileSync(
      record,
      JSON.stringify({ ...instance, name: 'Fabric_1.20.1_Optimized_Performance_Pack_With_Shaders_And_Extras_Edition' }),
    );
    await session.run('setTimeout(() => location.reload(), 0)');
    // Only the page loaded again has the chat's tab.
    await waitFor(
      () =>
        session.run<boolean>(
          "return [...document.querySelectorAll('[role=tab]')].some((tab) => tab.textContent.trim() === 'Чат')",
        ),
      'the shell again, with the chat',
    );

    await press('Сборки');
    await pressWith('main button', 'Fabric_1.20.1', 'the renamed instance');
    await waitFor(
      () => session.run<boolean>("return !!document.querySelector('[data-testid=instance-title]')"),
      'its title',
    );
    const title = await session.run<{ wide: boolean; cut: boolean }>(
      `const title = document.querySelector('[data-testid=instance-title]');
       return { wide: title.scrollWidth > title.clientWidth, cut: title.scrollHeight > title.clientHeight };`,
    );
    await shot('instance-long-title');
    expect(title).toEqual({ wide: false, cut: true });

    for (const friend of ['Боря', 'Вера', 'Гоша', 'Дина', 'Ежик', 'Жора', 'Зина', 'Ира']) {
      const user = world.site.chat.addUser({ handle: friend.toLowerCase(), password: 'x', display_name: friend });
      if (friend === 'Боря') user.avatar_url = 'api/v1/media/missing/face.png';
      world.site.chat.befriend(world.site.chat.users[0]!, user);
    }
    world.site.chat.ask(
      world.site.chat.addUser({ handle: '@@asker', password: 'x', display_name: 'Спрашивает' }),
      world.site.chat.users[0]!,
    );
    await press('Чат');
    await session.run(
      `const set = (label, value) => {
         const field = document.querySelector('input[aria-label="' + label + '"]');
         field.value = value;
         field.dispatchEvent(new Event('input', { bubbles: true }));
       };
       set('Логин', arguments[0]);
       set('Пароль', arguments[1]);
       document.querySelector('form[aria-label="Вход"] button[type=submit]').click();`,
      world.chat.login,
      world.chat.password,
    );
    await press('Друзья');
    await waitFor(
      () => session.run<boolean>(`return document.querySelectorAll('[aria-label="Друзья"] li').length === 9`),
      'nine friends',
    );
    const fields = await session.run<number[]>(
      `return ['Ник друга', 'Поиск среди друзей'].map((label) => document.querySelector('input[aria-label="' + label + '"]').getBoundingClientRect().height);`,
    );
    expect(fields[1]).toBe(fields[0]);
    await waitFor(
      () =>
        session.run<boolean>(
          `const row = [...document.querySelectorAll('[aria-label="Друзья"] li')].find((each) => each.textContent.includes('Боря'));
           return !!row && !row.querySelector('img');`,
        ),
      'the initial of a friend whose picture is gone',
    );
    await shot('chat-friends');

    await pressWith('[aria-label="Друзья"] button', 'Аня', 'the friend who answers');
    await waitFor(
      () => session.run<boolean>(`return !!document.querySelector('input[aria-label="Сообщение"]')`),
      'the composer',
    );
    for (const text of ['Ж'.repeat(60), `https://maps.example.org/${'long-path-'.repeat(12)}`]) {
      await session.run(
        `const field = document.querySelector('input[aria-label="Сообщение"]');
         field.value = arguments[0];
         field.dispatchEvent(new Event('input', { bubbles: true }));
         document.querySelector('button[aria-label="Отправить"]').click();`,
        text,
      );
      await waitFor(
        () =>
          session.run<boolean>(
            `return [...document.querySelectorAll('[data-testid=message]')].some((each) => each.textContent.includes(arguments[0]));`,
            text,
          ),
        'the long message',
      );
    }
    // The friend's answer comes too, at the left.
    await waitFor(
      () => session.run<boolean>(`return document.querySelectorAll('[data-testid=message]').length >= 3`),
      'the answer',
    );
    const pane = await session.run<{ scrolls: boolean; past: number }>(
      `const list = document.querySelector('[data-testid=messages]');
       const edges = list.getBoundingClientRect();
       const past = [...list.querySelectorAll('.bubble')].map((bubble) => bubble.getBoundingClientRect())
         .filter((box) => box.left < edges.left || box.right > edges.right).length;
       return { scrolls: list.scrollWidth > list.clientWidth, past };`,
    );
    expect(pane).toEqual({ scrolls: false, past: 0 });
    await shot('chat-long-words');

    // An answer with entries that are no records and messages without ids shows what it can.
    const [conversation] = world.site.chat.conversationsOf(world.site.chat.users[0]!);
    world.site.chat.scripted.set(`GET /conversations/${conversation}/messages`, {
      messages: [
        null,
        { kind: 'text', content: { text: 'без id' } },
        { id: null, kind: 'text', content: { text: 'и этот' } },
      ],
    });
    await waitFor(
      () =>
        session.run<boolean>(
          `const shown = [...document.querySelectorAll('[data-testid=message]')].map((each) => each.textContent);
           return shown.length === 2 && shown.some((text) => text.includes('и этот'));`,
        ),
      'the broken answer shown',
    );
    await shot('chat-broken-answer');
    world.site.chat.scripted.clear();
    await waitFor(
      () => session.run<boolean>(`return document.querySelectorAll('[data-testid=message]').length >= 3`),
      'the next answer shown',
    );
    await press('Главная');
  });

  test('a modpack installs from the home page and becomes an instance with its mods', async () => {
    await press('Главная');
    await pressWith('[aria-label="Популярные сборки"] button', 'Оптимизация+', 'the popular modpack');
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
