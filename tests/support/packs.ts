// What the modpack command tests share: pack archives built entry by entry, a look at an instance's
// files as a tree of digests, and the export and import commands with their dialogs answered.

import { createHash } from 'node:crypto';
import {
  cpSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import path from 'node:path';
import { backendPath, joinBackend, localPath, type Headless } from './headless';
import { waitFor } from './webdriver';
import { writeZip, type Method, type ZipEntry } from './zip';

export interface IndexFile {
  path: string;
  url: string;
  sha1?: string;
  size?: number; // the index's fileSize; 0, as a pack that tells none, when not given
}

export function packIndex(name: string, files: IndexFile[], dependencies: Record<string, string> = {}): string {
  return JSON.stringify({
    formatVersion: 1,
    game: 'minecraft',
    versionId: '1.0.0',
    name,
    dependencies: { minecraft: '1.20.1', ...dependencies },
    files: files.map((file) => ({
      path: file.path,
      hashes: file.sha1 === undefined ? undefined : { sha1: file.sha1, sha512: '' },
      env: { client: 'required', server: 'required' },
      downloads: [file.url],
      fileSize: file.size ?? 0,
    })),
  });
}

/** A .mrpack: its index and the entries beside it (overrides/..., icon.png), all with one method. */
export function writePack(
  file: string,
  index: string,
  entries: Record<string, string | Buffer> = {},
  method: Method = 'deflate',
): void {
  const zipEntries: ZipEntry[] = [{ name: 'modrinth.index.json', data: index, method }];
  for (const [name, data] of Object.entries(entries)) zipEntries.push({ name, data, method });
  writeZip(file, zipEntries);
}

export const sha1 = (bytes: Buffer | string): string => createHash('sha1').update(bytes).digest('hex');

/** Writes `data` at `relative` below `folder`, making the folders on the way. */
export function writeInto(folder: string, relative: string, data: string | Buffer): void {
  const file = path.join(folder, relative);
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, data);
}

/** Every file below `folder` as relative path -> SHA-1, leaving out the paths `skip` names. */
export function tree(folder: string, skip: (relative: string) => boolean = () => false): Record<string, string> {
  const files: Record<string, string> = {};
  const visit = (current: string): void => {
    for (const name of readdirSync(current)) {
      const full = path.join(current, name);
      const relative = path.relative(folder, full).split(path.sep).join('/');
      if (skip(relative)) continue;
      if (statSync(full).isDirectory()) visit(full);
      else files[relative] = sha1(readFileSync(full));
    }
  };
  if (existsSync(folder)) visit(folder);
  return Object.fromEntries(Object.entries(files).sort(([a], [b]) => a.localeCompare(b)));
}

export async function dataRoot(launcher: Headless): Promise<string> {
  return localPath(await launcher.invoke<string>('get_data_dir'));
}

/**
 * The data root once start-up has kept the pack list there, which it does in the background: a test that
 * compares the data root before and after a command takes its first look only then.
 */
export async function settledDataRoot(launcher: Headless): Promise<string> {
  const root = await dataRoot(launcher);
  await waitFor(async () => existsSync(path.join(root, 'custom_packs_cache.json')), 'the kept pack list');
  return root;
}

export async function instanceFolder(launcher: Headless, id: string): Promise<string> {
  return localPath(joinBackend(await launcher.invoke<string>('get_data_dir'), 'instances', id));
}

/** Runs a command that asks for a file, and answers its dialog with `chosen` (a local path). */
export async function withDialog<T>(
  launcher: Headless,
  command: string,
  args: unknown,
  chosen: string | null,
): Promise<T> {
  const from = launcher.dialogs.items.length;
  const answer = launcher.invoke<T>(command, args);
  const dialog = await launcher.nextDialog(from);
  launcher.answerDialog(dialog.dialog, chosen === null ? null : backendPath(chosen));
  return answer;
}

export interface ImportResult {
  message: string;
  instance_id: string;
}

export function importArchive(launcher: Headless, archive: string): Promise<ImportResult> {
  return withDialog<ImportResult>(launcher, 'import_instance', {}, archive);
}

export const otherFileSystemMissing = '/dev/shm is no file system apart from the temporary folder here';

/**
 * A fresh folder on another file system than `besides` (the tmpfs at /dev/shm that most Linux machines
 * have), for a content folder that is a link to another disk; none where there is no such place.
 */
export function otherFileSystem(besides: string): string | undefined {
  const shared = '/dev/shm';
  if (!existsSync(shared) || statSync(shared).dev === statSync(besides).dev) return undefined;
  return mkdtempSync(path.join(shared, 'pellisar-shared-'));
}

/** Moves `folder` to `elsewhere` and leaves a link to it in its place. */
export function moveOntoLink(folder: string, elsewhere: string): void {
  cpSync(folder, elsewhere, { recursive: true });
  rmSync(folder, { recursive: true });
  symlinkSync(elsewhere, folder);
}
