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

/** The margins of a shadow that a window draws around its content itself: left, right, top, bottom. */
export function shadowMargins(id: string): [number, number, number, number] {
  const found = /=\s*(\d+), (\d+), (\d+), (\d+)/.exec(x('xprop', '-id', id, '_GTK_FRAME_EXTENTS'));
  return found ? [Number(found[1]), Number(found[2]), Number(found[3]), Number(found[4])] : [0, 0, 0, 0];
}

/** Where a window's content is on screen (inside the window manager's frame and the window's own shadow), its
 * depth and its states. */
export function describeWindow(id: string) {
  const info = x('xwininfo', '-id', id);
  const value = (label: string) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
  const [left, right, top, bottom] = shadowMargins(id);
  return {
    x: value('Absolute upper-left X') + left,
    y: value('Absolute upper-left Y') + top,
    width: value('Width') - left - right,
    height: value('Height') - top - bottom,
    depth: value('Depth'),
    states: x('xprop', '-id', id, '_NET_WM_STATE'),
  };
}
