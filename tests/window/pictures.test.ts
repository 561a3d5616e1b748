// Pictures that a page draws on a canvas, in the real launcher window (tests/window/pictures.sh): a
// background picked for the theme that follows it, and players' skins from the texture services,
// which answer no cross-origin reads. In the real view the asset origin is another origin than the
// pages', so each of these reads crosses origins; the Chromium bridge of the journeys cannot show it.

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { png, profileId, type Account } from '../support/accounts';
import { offlineServices } from '../support/bridge';
import { accountWorld } from '../support/doubles/accounts';
import { startDoubles, type Doubles } from '../support/doubles/server';
import { automationEnvironment, endProcess, waitFor, WebDriver, type Session } from '../support/webdriver';
import { windowPage } from '../support/window-pages';
import { windowsMatching, x } from '../support/xwindows';

const bin = path.resolve(process.env.PELLISAR_BIN ?? 'build/linux/bin');
const home = mkdtempSync(path.join(tmpdir(), 'pellisar-pictures-'));

// Skins of one colour each, so that a drawn face tells whose it is.
const steveColour = [0x2a, 0x9d, 0x8f];
const alexColour = [0xe7, 0x6f, 0x51];
const rgba = ([r, g, b]: number[]) => ((r! << 24) | (g! << 16) | (b! << 8) | 0xff) >>> 0;
const steve = { id: profileId(), name: 'Steve', skin: { png: png(64, 64, rgba(steveColour)), slim: false } };
const alex = { id: profileId(), name: 'Alex', skin: { png: png(64, 64, rgba(alexColour)), slim: false } };

let doubles: Doubles;
let driver: WebDriver;
let session: Session;
let launcher = 0;

const { press, fill } = windowPage(() => session);

/** The colour in the middle of the canvas `selector` finds, once something is drawn there. */
const middleOf = (selector: string) =>
  session.run<number[] | null>(
    `const canvas = document.querySelector(arguments[0]);
     if (!canvas) return null;
     const pixel = canvas.getContext('2d').getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data;
     return pixel[3] === 255 ? [pixel[0], pixel[1], pixel[2]] : null;`,
    selector,
  );

beforeAll(async () => {
  doubles = await startDoubles();
  const world = accountWorld(doubles.origin, { players: [steve, alex], signsInAs: steve.id });
  const services = path.join(home, 'services.json');
  writeFileSync(services, JSON.stringify({ ...(await offlineServices()), ...world.services() }));
  driver = await WebDriver.start({ ...automationEnvironment(home), PELLISAR_SERVICES: services });
  session = await driver.session(path.join(bin, 'pellisar-launcher'));
  await waitFor(() => session.run<boolean>("return !!document.querySelector('[role=tablist]')"), 'the shell');
  const window = await waitFor(async () => windowsMatching('^Pellisar Launcher ')[0], 'the launcher window');
  launcher = Number(x('xdotool', 'getwindowpid', window).trim());
});

afterAll(async () => {
  await session?.end();
  driver?.stop();
  if (launcher) await endProcess(launcher);
  await doubles?.close();
  // The browser view's helper processes may still be writing their caches as they end.
  rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

describe.sequential('pictures drawn across origins in the real window', () => {
  test('a pale background gives the theme that follows it a light palette', async () => {
    const picture = path.join(home, 'Картинки', 'светлый фон.png');
    mkdirSync(path.dirname(picture), { recursive: true });
    writeFileSync(picture, png(64, 64, 0xf1ece2ff));
    const settings = await session.host<Record<string, unknown>>('load_settings');
    await session.host('save_settings', { settings: { ...settings, theme: 'auto-bg', background: picture } });
    // The page background's lightness, as the palette paints it.
    const lightness = () =>
      session.run<number>(
        `const probe = document.body.appendChild(document.createElement('div'));
         probe.style.background = 'var(--bg)';
         const [r, g, b] = getComputedStyle(probe).backgroundColor.match(/\\d+/g).map(Number);
         probe.remove();
         return (Math.max(r, g, b) + Math.min(r, g, b)) / 510;`,
      );
    await waitFor(
      () => session.run<boolean>("return document.documentElement.style.getPropertyValue('--bg') !== ''"),
      'the palette of the picture',
    );
    expect(await lightness()).toBeGreaterThan(0.5);
  });

  test("a Microsoft account's head and a found nickname's skin are drawn from the texture service", async () => {
    const code = await session.host<{ device_code: string }>('ms_init_device_code');
    const account = await session.host<Account>('ms_login_poll', { deviceCode: code.device_code, interval: 0 });
    await session.host('save_profiles', { profiles: { accounts: [account], active_account_id: account.id } });
    // The shell reads the accounts as it starts.
    await session.run('location.reload()');
    await waitFor(() => session.run<boolean>("return !!document.querySelector('[role=tablist]')"), 'the shell again');
    const head = '[aria-label="Аватар Steve"] canvas, [aria-label="Аватар"] canvas';
    expect(await waitFor(() => middleOf(head), "Steve's face on the account button")).toEqual(steveColour);

    await press('Скины');
    await waitFor(() => session.run<boolean>("return !!document.querySelector('.tile.dashed')"), 'the wardrobe');
    await session.run("document.querySelector('.tile.dashed').click()");
    await fill(null, 'Скин по никнейму', 'Alex');
    expect(await waitFor(() => middleOf('[data-testid="skin-front"]'), "Alex's skin in the preview")).toEqual(
      alexColour,
    );
  });
});
