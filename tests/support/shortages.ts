// Shortages on demand for the headless program: an address space held to a size, files held to a
// size, and new threads refused. RLIMIT_NPROC does not bind root, and an address-space limit refuses
// threads only as a side effect, so threads are refused by a small library loaded before the program
// (tests/support/stand-ins/thread_refusal.cpp): its pthread_create answers EAGAIN, as the system's does
// under a limit, while the file it is given exists. Linux only: under Wine and the sanitizers, whose
// own reservations a limit breaks, the program runs as it is (`shortagesApply` tells).

import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { backendSystem, headlessCommand, repositoryRoot, sanitized } from './headless';

export const MiB = 1024 * 1024;

export function shortagesApply(): boolean {
  return backendSystem() === 'linux' && !sanitized();
}

export interface Limits {
  addressSpace?: number; // bytes of address space
  fileSize?: number; // bytes any one file may reach: a run past it is ended by SIGXFSZ
}

/** The headless program under `limits`. */
export function headlessUnder(limits: Limits): string[] {
  if (!shortagesApply()) return headlessCommand();
  // Soft limits alone bind the program, and may be lifted again without privileges.
  const options = [
    ...(limits.addressSpace === undefined ? [] : [`--as=${limits.addressSpace}:unlimited`]),
    ...(limits.fileSize === undefined ? [] : [`--fsize=${limits.fileSize}:unlimited`]),
  ];
  return options.length === 0 ? headlessCommand() : ['prlimit', ...options, '--', ...headlessCommand()];
}

/** Lifts the limits of a running program, so that its next command runs as in plenty. */
export function liftLimits(pid: number | undefined): void {
  if (!shortagesApply() || pid === undefined) return;
  execFileSync('prlimit', ['--pid', String(pid), '--as=unlimited', '--fsize=unlimited']);
}

/** The most resident memory the program has held so far, in bytes (Linux). */
export function peakResident(pid: number | undefined): number {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kilobytes = /^VmHWM:\s+(\d+) kB$/m.exec(status)?.[1];
  if (kilobytes === undefined) throw new Error(`no VmHWM for ${pid}`);
  return Number(kilobytes) * 1024;
}

/** New threads refused on demand, for the program started with `environment`. */
export class ThreadRefusal {
  readonly #folder = mkdtempSync(path.join(tmpdir(), 'pellisar-threads-'));
  readonly #flag = path.join(this.#folder, 'refuse');

  static library(): string {
    return path.join(repositoryRoot, 'build/linux/bin/libpellisar-thread-refusal.so');
  }

  get environment(): NodeJS.ProcessEnv {
    if (!shortagesApply()) return {};
    if (!existsSync(ThreadRefusal.library())) throw new Error(`${ThreadRefusal.library()} is not built`);
    return { LD_PRELOAD: ThreadRefusal.library(), PELLISAR_REFUSE_THREADS: this.#flag };
  }

  /** From now on, `allowed` more threads start and every later one is refused. */
  refuse(allowed = 0): void {
    writeFileSync(this.#flag, String(allowed));
  }

  allow(): void {
    rmSync(this.#flag, { force: true });
  }

  dispose(): void {
    rmSync(this.#folder, { recursive: true, force: true });
  }
}
