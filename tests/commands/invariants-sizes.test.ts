// Sizes past the edges: an instance that holds a file over 4 GiB (sparse, so cheap to make) is backed up
// and exported, each archive gives back the same bytes, and the launcher's own peak resident size stays
// small while it writes them, whatever the file's size.

import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import {
  closeSync,
  createReadStream,
  mkdirSync,
  openSync,
  readFileSync,
  rmSync,
  truncateSync,
  writeFileSync,
  writeSync,
} from 'node:fs';
import path from 'node:path';
import type { Readable } from 'node:stream';
import { expect, test } from 'vitest';
import { backendSystem, Headless, joinBackend, localPath, sanitized } from '../support/headless';
import { withDialog } from '../support/packs';

const bigSize = 4 * 2 ** 30 + 2 ** 20;
const peakLimitKib = 100 * 1024;

async function digestOf(stream: Readable): Promise<{ size: number; sha1: string }> {
  const hash = createHash('sha1');
  let size = 0;
  for await (const chunk of stream as AsyncIterable<Buffer>) {
    hash.update(chunk);
    size += chunk.length;
  }
  return { size, sha1: hash.digest('hex') };
}

// Read back by another program than ours, so that a fault of our reader cannot hide one of our writer.
async function entryDigest(archive: string, name: string) {
  const unzip = spawn('unzip', ['-p', archive, name], { stdio: ['ignore', 'pipe', 'inherit'] });
  const digest = await digestOf(unzip.stdout);
  const code = await new Promise<number | null>((resolve) => unzip.on('close', resolve));
  expect(code).toBe(0);
  return digest;
}

function peakResidentKib(launcher: Headless): number {
  const status = readFileSync(`/proc/${launcher.pid}/status`, 'utf8');
  return Number(/^VmHWM:\s+(\d+) kB$/m.exec(status)![1]);
}

interface Row {
  // Writes the archive of instance `id` and answers where it lies; `target` is a free place to put it.
  write: (launcher: Headless, id: string, target: string) => Promise<string>;
  entry: (id: string) => string;
}

const rows: Record<string, Row> = {
  backup_instance_zip: {
    write: async (launcher, id, target) => {
      await withDialog(launcher, 'backup_instance_zip', { instanceId: id }, target);
      return target;
    },
    entry: (id) => `${id}/saves/big.bin`,
  },
  export_instance: {
    write: async (launcher, id, target) => {
      await withDialog(launcher, 'export_instance', { id, selectedFolders: ['saves'] }, target);
      return target;
    },
    entry: () => 'saves/big.bin',
  },
  export_velkpack_to_temp: {
    write: async (launcher, id) =>
      localPath(await launcher.invoke<string>('export_velkpack_to_temp', { id, selectedFolders: ['saves'] })),
    entry: () => 'overrides/saves/big.bin',
  },
};

// The peak is the release build's: the sanitizers' own bookkeeping needs several times as much.
test.skipIf(backendSystem() === 'windows' || sanitized()).each(Object.entries(rows))(
  '%s of a file over 4 GiB gives back its bytes within a small peak of memory',
  async (_command, row) => {
    const launcher = Headless.start();
    try {
      const id = await launcher.invoke<string>('create_instance', {
        name: 'Большой',
        gameVersion: '1.20.1',
        loader: 'vanilla',
        loaderVersion: '',
      });
      const saves = localPath(joinBackend(await launcher.invoke<string>('get_data_dir'), 'instances', id, 'saves'));
      mkdirSync(saves, { recursive: true });
      const big = path.join(saves, 'big.bin');
      writeFileSync(big, '');
      truncateSync(big, bigSize);
      // Marks at both ends: a cut or shifted copy loses one of them.
      const file = openSync(big, 'r+');
      writeSync(file, 'начало');
      writeSync(file, Buffer.from('конец'), 0, Buffer.byteLength('конец'), bigSize - Buffer.byteLength('конец'));
      closeSync(file);

      const archive = await row.write(launcher, id, path.join(launcher.home, 'копия.zip'));
      const peak = peakResidentKib(launcher);
      const stored = await entryDigest(archive, row.entry(id));
      rmSync(archive);
      expect(stored).toEqual(await digestOf(createReadStream(big)));
      expect(peak).toBeLessThan(peakLimitKib);
    } finally {
      await launcher.dispose();
    }
  },
  600_000,
);
