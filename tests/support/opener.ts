// A stand-in for the system's opener (xdg-open), put first on the program's search path: it writes
// what it was asked to open to a file, and opens nothing; like the real one, it refuses a missing path.

import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

export interface OpenerStandIn {
  env: NodeJS.ProcessEnv;
  /** What it was last asked to open, once it has been. */
  opened(): string | null;
}

export function openerStandIn(scratch: string): OpenerStandIn {
  const folder = mkdtempSync(path.join(scratch, 'opener-'));
  const bin = path.join(folder, 'bin');
  const record = path.join(folder, 'opened');
  mkdirSync(bin);
  const script = path.join(bin, 'xdg-open');
  // Written beside and renamed, so that a test never reads half a record.
  writeFileSync(
    script,
    '#!/bin/sh\n' +
      // A local path that is not there is refused, with the exit code of the real opener.
      'case "$1" in /*) [ -e "$1" ] || exit 2 ;; esac\n' +
      'printf %s "$1" > "$PELLISAR_OPENED.part" && mv "$PELLISAR_OPENED.part" "$PELLISAR_OPENED"\n',
  );
  chmodSync(script, 0o755);
  return {
    env: { PATH: `${bin}${path.delimiter}${process.env.PATH ?? ''}`, PELLISAR_OPENED: record },
    opened: () => (existsSync(record) ? readFileSync(record, 'utf8') : null),
  };
}
