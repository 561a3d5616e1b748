// ./dev bench, the pages during a download: the launcher's window (reduced motion off, as a player
// has it) is left at rest on the home page, and then its instance's Play button starts a game whose
// download stands still on one library, so that the download widget and the Play button show their
// spinners. The CPU time of all the window's processes is read over the same span in both states.
// Run under an X server: tsx tests/bench/download-cpu.ts BIN_FOLDER [SECONDS]. Prints one JSON line
// with each as a percentage of one core.

import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import type { Answer } from '../support/doubles/scenarios';
import { gameWorld } from '../support/doubles/game-files';
import { startDoubles } from '../support/doubles/server';
import { startGameSession } from '../support/game';
import { privateHomeEnvironment } from '../support/headless';
import { standInJar, useTestJava } from '../support/stand-in-game';
import { automationEnvironment, waitFor, WebDriver, type Session } from '../support/webdriver';
import { windowPage } from '../support/window-pages';

const bin = path.resolve(process.argv[2] ?? 'build/linux/bin');
const seconds = Number(process.argv[3] ?? 15);
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());

function parentOf(pid: string): string | null {
  try {
    return readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ').at(-1)!.split(' ')[1]!;
  } catch {
    return null;
  }
}

/** The launcher started on `home` and every process below it: its browser view's too. */
function windowProcesses(home: string): string[] {
  const pids = readdirSync('/proc').filter((entry) => /^\d+$/.test(entry));
  const root = pids.find((pid) => {
    try {
      const started = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0]!;
      const environment = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
      return path.basename(started) === 'pellisar-launcher' && environment.includes(`HOME=${home}`);
    } catch {
      return false;
    }
  });
  if (!root) throw new Error('the launcher is not running');
  const found = [root];
  for (let index = 0; index < found.length; index++)
    for (const pid of pids) if (parentOf(pid) === found[index]) found.push(pid);
  return found;
}

function cpuTicks(pids: string[]): Map<string, number> {
  const ticks = new Map<string, number>();
  for (const pid of pids) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ').at(-1)!.split(' ');
      ticks.set(pid, Number(fields[11]) + Number(fields[12]));
    } catch {
      // Ended since it was listed.
    }
  }
  return ticks;
}

/** The window's CPU over the span, as a percentage of one core. */
async function cpuPercent(home: string): Promise<number> {
  const before = cpuTicks(windowProcesses(home));
  const started = performance.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000)); // the measured span itself
  const after = cpuTicks(windowProcesses(home));
  const elapsed = (performance.now() - started) / 1000;
  let used = 0;
  for (const pid of new Set([...before.keys(), ...after.keys()]))
    used += (after.get(pid) ?? before.get(pid) ?? 0) - (before.get(pid) ?? 0);
  return (100 * used) / ticksPerSecond / elapsed;
}

/** Once no entrance or other finite animation is still playing on the page. */
const settled = (page: Session) =>
  waitFor(
    () =>
      page.run<boolean>(
        `return !document.querySelector('[data-testid=splash]') && document.getAnimations()
           .every((animation) => animation.playState !== 'running' || animation.effect?.getTiming().iterations === Infinity)`,
      ),
    'a settled page',
  );

const doubles = await startDoubles();
const world = gameWorld({ '1.20.1': standInJar('net.minecraft.client.main.Main', 'for (;;) Thread.sleep(60000);') });
const library = [...world.files.keys()].find(
  (route) => route.startsWith('/libraries/') && !world.neverFetched.includes(route),
)!;
const stalled: Answer = { ...(world.routes[library] as Answer), fault: 'stall', faultAt: 1 };
const game = await startGameSession(doubles, world, { ...world.routes, [library]: stalled }, { offline: true });
let driver: WebDriver | undefined;
let page: Session | undefined;
try {
  await useTestJava(game);
  const account = await game.launcher.invoke<{ id: string }>('login_offline', { username: 'Bench' });
  const profiles = await game.launcher.invoke<Record<string, unknown>>('load_profiles');
  await game.launcher.invoke('save_profiles', {
    profiles: { ...profiles, accounts: [account], active_account_id: account.id },
  });
  await game.launcher.invoke('create_instance', {
    name: 'Bench',
    gameVersion: '1.20.1',
    loader: 'vanilla',
    loaderVersion: '',
    icon: null,
  });
  await game.launcher.close();

  // The window on the very folders the headless program used.
  driver = await WebDriver.start({
    ...automationEnvironment(game.home),
    ...privateHomeEnvironment(game.home),
    PELLISAR_SERVICES: path.join(game.home, 'services.json'),
  });
  page = await driver.session(path.join(bin, 'pellisar-launcher'));
  const shown = page;
  await waitFor(() => shown.run<boolean>("return !!document.querySelector('[role=tablist]')"), 'the shell');
  await settled(shown);
  const rest = await cpuPercent(game.home);

  const { press } = windowPage(() => shown);
  await press('Сборки');
  const play = `document.querySelector('main [data-testid="play"]')`;
  // The button spins while the game is being prepared and while its files come.
  const waiting = `['preparing', 'downloading'].includes(${play}?.dataset.state)`;
  await waitFor(() => shown.run<boolean>(`return ${play}?.dataset.state === 'idle'`), 'the instance free to play');
  await shown.run(`${play}.click()`);
  await waitFor(async () => game.scenario.requests(library).length > 0, 'the download of the stalled library');
  await waitFor(
    () => shown.run<boolean>(`return ${waiting} && !!document.querySelector('[role=progressbar]')`),
    'both spinners',
  );
  await settled(shown);
  const downloading = await cpuPercent(game.home);
  const stillWaiting = await shown.run<boolean>(`return ${waiting}`);
  if (!stillWaiting) throw new Error('the download did not stand still for the whole span');

  console.log(JSON.stringify({ rest: Number(rest.toFixed(2)), downloading: Number(downloading.toFixed(2)) }));
} finally {
  await page?.end();
  driver?.stop();
  await game.dispose();
  await doubles.close();
}
