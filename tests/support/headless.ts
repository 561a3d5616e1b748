// Drives the headless launcher: one process per test, each with a private home folder.
//
// The command comes from PELLISAR_HEADLESS, split on blanks (under Wine: "wine …/pellisar-launcher-headless.exe");
// by default the Linux build. Messages are JSON lines; see the comment at the top of webhost/headless.hpp.

import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir, userInfo } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repositoryRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

/**
 * The command a variable names, split on blanks, with its relative paths taken from the top of the
 * tree, so that a test may start the program in a folder of its own; `fallback` when it is unset.
 */
export function commandFrom(variable: string, fallback: string): string[] {
  const configured = process.env[variable]?.trim();
  if (!configured) return [path.join(repositoryRoot, fallback)];
  return configured
    .split(/\s+/)
    .map((part) => (part.includes('/') && !path.isAbsolute(part) ? path.resolve(repositoryRoot, part) : part));
}

export function headlessCommand(): string[] {
  return commandFrom('PELLISAR_HEADLESS', 'build/linux/bin/pellisar-launcher-headless');
}

/**
 * The headless program with its address space held to `bytes`, so that an answer it holds whole
 * fails the test rather than the machine. Under Wine, whose own reservations a limit would break,
 * the program runs as it is.
 */
export function headlessUnderMemoryLimit(bytes: number): string[] {
  if (backendSystem() === 'windows' || sanitized()) return headlessCommand();
  return ['prlimit', `--as=${bytes}`, '--', ...headlessCommand()];
}

/**
 * The headless program on Linux with every file it writes held to `bytes`, so that a write past them is
 * refused by the system ("File too large") as a full disk refuses one. The signal such a write raises is
 * ignored, as the program would otherwise end on it.
 */
export function headlessUnderFileSizeLimit(bytes: number): string[] {
  return ['sh', '-c', 'trap "" XFSZ; exec "$@"', 'sh', 'prlimit', `--fsize=${bytes}`, '--', ...headlessCommand()];
}

/**
 * Whether the program under test is the build with the address and undefined-behaviour sanitizers, which
 * reserves terabytes of address space and needs several times the memory of the release.
 */
export function sanitized(): boolean {
  return headlessCommand().some((part) => part.includes('linux-sanitize'));
}

/** The system the back end under test was built for, as `runtime_os` names it. */
export function backendSystem(): 'linux' | 'windows' {
  return headlessCommand().some((part) => part.toLowerCase().endsWith('.exe')) ? 'windows' : 'linux';
}

/**
 * The environment that gives the program a home of its own. Under Wine the known folders ignore the
 * environment, but the test prefix keeps the users' profiles in the folder PELLISAR_TEST_PROFILES names
 * (tools/dev/windows.sh), so a home there is a profiles folder of its own.
 */
export function privateHomeEnvironment(home: string): NodeJS.ProcessEnv {
  if (backendSystem() === 'windows') {
    // A Windows user's profile always holds these folders, and the system tells only folders that are
    // there. Wine names the profile after the user of this machine.
    const profile = path.join(home, 'profiles', userInfo().username);
    for (const folder of ['AppData/Local', 'AppData/Roaming', 'Desktop'])
      mkdirSync(path.join(profile, folder), { recursive: true });
    return { HOME: home, PELLISAR_TEST_PROFILES: backendPath(path.join(home, 'profiles')) };
  }
  return {
    HOME: home,
    XDG_DATA_HOME: path.join(home, '.local', 'share'),
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_STATE_HOME: path.join(home, '.local', 'state'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
  };
}

// The two path translations are the same path on Linux. A program under Wine names this machine's
// files through its drives: Z: for the root, the others through the prefix's dosdevices links.

/** A path the back end was given or answered, as this process can open it. */
export function localPath(backendPath: string): string {
  if (backendSystem() !== 'windows') return backendPath;
  const slashed = backendPath.replace(/\\/g, '/');
  const drive = /^([A-Za-z]):(\/.*)?$/.exec(slashed);
  const letter = drive?.[1];
  if (!letter) return slashed;
  const rest = drive[2] ?? '/';
  if (letter.toUpperCase() === 'Z') return rest;
  const prefix = process.env.WINEPREFIX ?? path.join(process.env.HOME ?? '', '.wine');
  return path.join(prefix, 'dosdevices', `${letter.toLowerCase()}:`) + rest;
}

/** A local path as the back end would write it. */
export function backendPath(local: string): string {
  if (backendSystem() !== 'windows') return local;
  return `Z:${path.resolve(local).replace(/\//g, '\\')}`;
}

/** Joins path parts the way the back end's system does. */
export function joinBackend(...parts: string[]): string {
  return (backendSystem() === 'windows' ? path.win32 : path.posix).join(...parts);
}

export interface DialogRequest {
  dialog: number;
  kind: 'open' | 'folder' | 'save';
  title: string;
  defaultName: string;
  filters: { name: string; extensions: string[] }[];
}

export interface ReceivedEvent {
  event: string;
  payload: unknown;
}

export type Answer = { ok: true; value: unknown } | { ok: false; error: string };

/** A command's error text, thrown by `invoke` when the back end rejects the call. */
export class CommandError extends Error {
  constructor(
    readonly command: string,
    readonly text: string,
  ) {
    super(`${command} failed: ${text}`);
  }
}

type Waiter<T> = { matches: (item: T) => boolean; resolve: (item: T) => void };

/** Items as they arrive, with a way to wait for one that matches. */
class Inbox<T> {
  readonly items: T[] = [];
  #waiters: Waiter<T>[] = [];
  readonly #subscribers = new Set<(item: T) => void>();

  /** Calls `handler` with every item that arrives from now on; returns the function that stops it. */
  subscribe(handler: (item: T) => void): () => void {
    this.#subscribers.add(handler);
    return () => this.#subscribers.delete(handler);
  }

  // A game's log brings thousands of items at once: nothing here allocates for an item nobody waits for.
  add(item: T): void {
    this.items.push(item);
    for (const subscriber of this.#subscribers) subscriber(item);
    for (let index = 0; index < this.#waiters.length;) {
      const waiter = this.#waiters[index]!;
      if (waiter.matches(item)) {
        this.#waiters.splice(index, 1);
        waiter.resolve(item);
      } else {
        index++;
      }
    }
  }

  next(matches: (item: T) => boolean, from = 0): Promise<T> {
    const found = this.items.slice(from).find(matches);
    if (found !== undefined) return Promise.resolve(found);
    return new Promise((resolve) => this.#waiters.push({ matches, resolve }));
  }
}

export interface StartOptions {
  /** A home folder to use instead of a fresh one; it is then left in place at the end. */
  home?: string;
  env?: NodeJS.ProcessEnv;
  /** The working folder of the program, the test's own when left out. */
  cwd?: string;
  /** A program to run in place of the one `headlessCommand` names, with its arguments. */
  command?: string[];
}

// The services table a program is pointed at, as far as it can be read from here.
function readServices(file: string | undefined): Record<string, unknown> {
  if (!file) return {};
  try {
    return JSON.parse(readFileSync(localPath(file), 'utf8')) as Record<string, unknown>;
  } catch {
    return {};
  }
}

export class Headless {
  readonly home: string;
  /** The services table of PELLISAR_SERVICES, when the program was given one. */
  readonly services: Record<string, unknown>;
  readonly events = new Inbox<ReceivedEvent>();
  readonly dialogs = new Inbox<DialogRequest>();
  /** Every line the program wrote to its standard output, in order. */
  readonly lines: string[] = [];
  stderr = '';
  readonly exited: Promise<{ code: number | null; signal: NodeJS.Signals | null }>;

  readonly #process: ChildProcessWithoutNullStreams;
  readonly #ownsHome: boolean;
  readonly #pending = new Map<number, (answer: Answer) => void>();
  #nextId = 1;

  private constructor(options: StartOptions) {
    this.services = readServices(options.env?.PELLISAR_SERVICES);
    this.#ownsHome = options.home === undefined;
    this.home = options.home ?? mkdtempSync(path.join(tmpdir(), 'pellisar-home-'));
    const [program, ...args] = options.command ?? headlessCommand();
    this.#process = spawn(program!, args, {
      env: { ...process.env, ...privateHomeEnvironment(this.home), ...options.env },
      cwd: options.cwd,
      stdio: 'pipe',
    });
    this.#process.stderr.setEncoding('utf8');
    this.#process.stderr.on('data', (chunk: string) => (this.stderr += chunk));
    // A write after the program ended is not the test's failure; the exit tells the story.
    this.#process.stdin.on('error', () => {});
    // Split by hand: a game's log comes as thousands of lines at once, and readline's own work per
    // line took a good part of the time its lines took to read.
    let partial = '';
    this.#process.stdout.setEncoding('utf8');
    this.#process.stdout.on('data', (chunk: string) => {
      const text = partial + chunk;
      let from = 0;
      for (let end = text.indexOf('\n'); end !== -1; end = text.indexOf('\n', from)) {
        this.#receive(text.slice(from, text[end - 1] === '\r' ? end - 1 : end));
        from = end + 1;
      }
      partial = text.slice(from);
    });
    this.#process.stdout.on('end', () => {
      if (partial) this.#receive(partial);
    });
    this.exited = new Promise((resolve) => {
      this.#process.on('exit', (code, signal) => {
        for (const settle of this.#pending.values())
          settle({ ok: false, error: `the program ended (${code ?? signal}) before answering\n${this.stderr}` });
        this.#pending.clear();
        resolve({ code, signal });
      });
    });
  }

  static start(options: StartOptions = {}): Headless {
    return new Headless(options);
  }

  /** The process id of the program, or of what runs it (Wine, a limit's wrapper that execs it). */
  get pid(): number | undefined {
    return this.#process.pid;
  }

  /** Sends a command and resolves with its answer, a value or an error text. */
  call(command: string, args: unknown = {}, extra: Record<string, unknown> = {}): Promise<Answer> {
    const id = this.#nextId++;
    const answer = new Promise<Answer>((resolve) => this.#pending.set(id, resolve));
    this.send({ id, command, args, ...extra });
    return answer;
  }

  /** Sends a command and resolves with its value; a rejection throws `CommandError`. */
  async invoke<T = unknown>(command: string, args: unknown = {}): Promise<T> {
    const answer = await this.call(command, args);
    if (!answer.ok) throw new CommandError(command, answer.error);
    return answer.value as T;
  }

  /** Sends a command that must fail and resolves with its error text. */
  async error(command: string, args: unknown = {}): Promise<string> {
    const answer = await this.call(command, args);
    if (answer.ok) throw new Error(`${command} answered ${JSON.stringify(answer.value)} instead of failing`);
    return answer.error;
  }

  /** Resolves with the first event of that name from `from` on (an index into `events.items`). */
  async nextEvent(name: string, from = 0): Promise<ReceivedEvent> {
    return this.events.next((event) => event.event === name, from);
  }

  nextDialog(from = 0): Promise<DialogRequest> {
    return this.dialogs.next(() => true, from);
  }

  /** Answers a dialog with a path, or cancels it with null. */
  answerDialog(dialog: number, chosen: string | null): void {
    this.send({ dialog, path: chosen });
  }

  send(message: unknown): void {
    this.sendLine(JSON.stringify(message));
  }

  sendLine(line: string): void {
    this.#process.stdin.write(line + '\n');
  }

  /** Ends the input, which ends the program once its calls have answered. */
  async close(): Promise<number | null> {
    this.#process.stdin.end();
    const { code } = await this.exited;
    this.#cleanUp();
    return code;
  }

  /** Ends the program at once, as a crash or a power cut would. */
  async kill(): Promise<void> {
    this.#process.kill('SIGKILL');
    await this.exited;
  }

  /** Kills the program if it still runs and removes the private home. */
  async dispose(): Promise<void> {
    if (this.#process.exitCode === null && this.#process.signalCode === null) await this.kill();
    this.#cleanUp();
  }

  #cleanUp(): void {
    if (this.#ownsHome) rmSync(this.home, { recursive: true, force: true });
  }

  #receive(line: string): void {
    this.lines.push(line);
    let message: Record<string, unknown>;
    try {
      message = JSON.parse(line) as Record<string, unknown>;
    } catch {
      throw new Error(`not a JSON line from the program: ${line}`);
    }
    if ('event' in message) {
      this.events.add({ event: String(message.event), payload: message.payload });
    } else if ('dialog' in message) {
      this.dialogs.add(message as unknown as DialogRequest);
    } else if (typeof message.id === 'number') {
      const settle = this.#pending.get(message.id);
      this.#pending.delete(message.id);
      if ('error' in message) settle?.({ ok: false, error: String(message.error) });
      else settle?.({ ok: true, value: message.result });
    }
  }
}
