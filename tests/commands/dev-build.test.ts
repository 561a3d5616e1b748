import { execFileSync } from 'node:child_process';
import { expect, test } from 'vitest';

// Run from the checkout's root, as every command test is.
const root = process.cwd();

// The steps of one ./dev command, in the order it takes them: the dev helpers are sourced as ./dev
// sources them, and each step that installs or builds then only writes its name and arguments.
function stepsOf(command: string): string[] {
  const steps = ['install_linux_tools', 'build_pages', 'configure_and_build', 'build_windows', 'say'];
  const script = [
    'set -euo pipefail',
    'ROOT=$PWD',
    'for part in tools/dev/*.sh; do source "$part"; done',
    ...steps.map((step) => `${step}() { echo "${step} $*"; }`),
    command,
  ].join('\n');
  return execFileSync('bash', ['-c', script], { cwd: root, encoding: 'utf8' })
    .split('\n')
    .filter((line) => line && !line.startsWith('say '))
    .map((line) => line.trim());
}

test('./dev build builds the pages before the programs that embed them, as ./dev run does', () => {
  const built = stepsOf('cmd_build');
  expect(built).toEqual(['install_linux_tools', 'build_pages', 'configure_and_build linux', 'build_windows']);
});
