// The X server's view of windows, for the window tests: which windows show, and where.

import { execFileSync } from 'node:child_process';

/** Runs one of the X tools and gives what it printed. */
export function x(program: string, ...args: string[]): string {
  return execFileSync(program, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
}

/** The X windows whose name matches the regular expression `pattern`; with `visible`, only those mapped on screen. */
export function windowsMatching(pattern: string, visible = true): string[] {
  try {
    return x('xdotool', 'search', ...(visible ? ['--onlyvisible'] : []), '--name', pattern)
      .split('\n')
      .filter(Boolean);
  } catch {
    return []; // xdotool answers a search without a match with a failure
  }
}

/** The X windows whose name is `name`. */
export const windowsNamed = (name: string, visible = true) => windowsMatching(`^${name}$`, visible);

/** Where a window is on screen (inside the window manager's frame), its depth and its states. */
export function describeWindow(id: string) {
  const info = x('xwininfo', '-id', id);
  const value = (label: string) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
  return {
    x: value('Absolute upper-left X'),
    y: value('Absolute upper-left Y'),
    width: value('Width'),
    height: value('Height'),
    depth: value('Depth'),
    states: x('xprop', '-id', id, '_NET_WM_STATE'),
  };
}
