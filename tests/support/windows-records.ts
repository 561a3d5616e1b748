// Reads back what the Windows installer leaves, as Windows itself keeps it: shell links and the
// registry of the Wine prefix the tests run in.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

export interface ShellLink {
  /** The link flags of the header. */
  flags: number;
  /** The target's attributes and size as the header records them. */
  fileAttributes: number;
  fileSize: number;
  /** The target as the link's location record gives it, in the system's code page. */
  localBasePath?: string;
  relativePath?: string;
  workingDirectory?: string;
  arguments?: string;
}

// Link flags of the shell link format, and the string records they announce, in file order.
const hasTargetIdList = 0x1;
const hasLinkInfo = 0x2;
const isUnicode = 0x80;
const stringRecords: [number, 'name' | 'relativePath' | 'workingDirectory' | 'arguments' | 'icon'][] = [
  [0x4, 'name'],
  [0x8, 'relativePath'],
  [0x10, 'workingDirectory'],
  [0x20, 'arguments'],
  [0x40, 'icon'],
];

function zeroEnded(bytes: Buffer, from: number, unicode: boolean): string {
  if (unicode) {
    let end = from;
    while (end + 1 < bytes.length && bytes.readUInt16LE(end) !== 0) end += 2;
    return bytes.subarray(from, end).toString('utf16le');
  }
  const end = bytes.indexOf(0, from);
  return bytes.subarray(from, end).toString('latin1');
}

export function readShellLink(file: string): ShellLink {
  const bytes = readFileSync(file);
  const flags = bytes.readUInt32LE(0x14);
  let at = bytes.readUInt32LE(0);
  if (flags & hasTargetIdList) at += 2 + bytes.readUInt16LE(at);
  const link: ShellLink = { flags, fileAttributes: bytes.readUInt32LE(0x18), fileSize: bytes.readUInt32LE(0x34) };
  if (flags & hasLinkInfo) {
    const headerSize = bytes.readUInt32LE(at + 4);
    // A header of 0x24 bytes or more also gives the path in UTF-16.
    if (headerSize >= 0x24) link.localBasePath = zeroEnded(bytes, at + bytes.readUInt32LE(at + 28), true);
    else link.localBasePath = zeroEnded(bytes, at + bytes.readUInt32LE(at + 16), false);
    at += bytes.readUInt32LE(at);
  }
  const strings: Record<string, string> = {};
  for (const [flag, name] of stringRecords) {
    if (!(flags & flag)) continue;
    const count = bytes.readUInt16LE(at);
    const size = flags & isUnicode ? count * 2 : count;
    // Wine counts the closing NUL too, which Windows leaves out.
    strings[name] = bytes
      .subarray(at + 2, at + 2 + size)
      .toString(flags & isUnicode ? 'utf16le' : 'latin1')
      .replace(/\0$/, '');
    at += 2 + size;
  }
  return {
    ...link,
    relativePath: strings.relativePath,
    workingDirectory: strings.workingDirectory,
    arguments: strings.arguments,
  };
}

/** The values of a registry key of the current user, or undefined when there is no such key. */
export function readRegistryKey(key: string): Record<string, string | number> | undefined {
  const work = mkdtempSync(path.join(tmpdir(), 'pellisar-registry-'));
  const file = path.join(work, 'key.reg');
  try {
    try {
      execFileSync('wine', ['reg', 'export', key, file, '/y'], { stdio: 'pipe' });
    } catch {
      return undefined;
    }
    // An export is UTF-16 with its byte order mark; each value is one line.
    const values: Record<string, string | number> = {};
    for (const line of readFileSync(file)
      .toString('utf16le')
      .replace(/^\uFEFF/, '')
      .split(/\r?\n/)) {
      const text = /^"((?:[^"\\]|\\.)*)"="((?:[^"\\]|\\.)*)"$/.exec(line);
      const number = /^"((?:[^"\\]|\\.)*)"=dword:([0-9a-f]{8})$/.exec(line);
      const unescape = (value: string) => value.replace(/\\(.)/g, '$1');
      if (text) values[unescape(text[1]!)] = unescape(text[2]!);
      else if (number) values[unescape(number[1]!)] = parseInt(number[2]!, 16);
    }
    return values;
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}
