// Drives the headless installer: each program gets the payload and mode on its command line and a
// home of its own, where the shortcuts and the uninstall entry land.

import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test as base } from 'vitest';
import { commandFrom, Headless, type ReceivedEvent, type StartOptions } from './headless';

export function installerCommand(): string[] {
  return commandFrom('PELLISAR_INSTALLER_HEADLESS', 'build/linux/bin/pellisar-installer-headless');
}

/** The system the installer under test was built for. */
export function installerSystem(): 'linux' | 'windows' {
  return installerCommand().some((part) => part.toLowerCase().endsWith('.exe')) ? 'windows' : 'linux';
}

export function startInstaller(home: string, args: string[] = [], options: StartOptions = {}): Headless {
  return Headless.start({ ...options, home, command: [...installerCommand(), ...args] });
}

export interface Progress {
  percent: number;
  status: string;
}

export interface RunOutcome {
  progress: Progress[];
  errors: string[];
}

function ends(event: ReceivedEvent): boolean {
  return (
    event.event === 'install-error' ||
    (event.event === 'install-progress' && (event.payload as Progress).percent >= 100)
  );
}

/** Starts a run with `command` and waits for its end: the event at 100, or its error. */
export async function run(
  installer: Headless,
  command: 'run_install' | 'run_uninstall',
  args = {},
): Promise<RunOutcome> {
  const from = installer.events.items.length;
  await installer.invoke(command, args);
  await installer.events.next(ends, from);
  const events = installer.events.items.slice(from);
  return {
    progress: events.filter((e) => e.event === 'install-progress').map((e) => e.payload as Progress),
    errors: events.filter((e) => e.event === 'install-error').map((e) => e.payload as string),
  };
}

/** Where the Linux build leaves its shortcuts and its uninstall entry in a home. */
export function linuxPlaces(home: string) {
  const data = path.join(home, '.local', 'share');
  return {
    data,
    desktopShortcut: path.join(home, 'Desktop', 'Pellisar Launcher.desktop'),
    menuFolder: path.join(data, 'applications', 'Pellisar Launcher'),
    menuShortcut: path.join(data, 'applications', 'Pellisar Launcher', 'Pellisar Launcher.desktop'),
    uninstallEntry: path.join(home, '.config', 'installed-programs', 'PellisarLauncher.json'),
  };
}

/** The keys of a desktop entry. */
export function readDesktopEntry(file: string): Record<string, string> {
  const keys: Record<string, string> = {};
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    const at = line.indexOf('=');
    if (at > 0) keys[line.slice(0, at)] = line.slice(at + 1);
  }
  return keys;
}

export interface InstallerHome {
  /** The user's home folder, with a desktop; every installer of the test shares it. */
  home: string;
  /** Starts an installer with these arguments (and working folder or environment); it is ended after the test. */
  start(args?: string[], options?: Pick<StartOptions, 'cwd' | 'env'>): Headless;
}

export const test = base.extend<{ machine: InstallerHome }>({
  // Vitest reads the fixtures a test wants from this first parameter, so it must be a pattern.
  // eslint-disable-next-line no-empty-pattern
  machine: async ({}, use) => {
    const home = mkdtempSync(path.join(tmpdir(), 'pellisar-installer-'));
    mkdirSync(path.join(home, 'Desktop'));
    const started: Headless[] = [];
    await use({
      home,
      start(args = [], options = {}) {
        const installer = startInstaller(home, args, options);
        started.push(installer);
        return installer;
      },
    });
    for (const installer of started) await installer.dispose();
    rmSync(home, { recursive: true, force: true });
  },
});

export { expect, describe } from 'vitest';
