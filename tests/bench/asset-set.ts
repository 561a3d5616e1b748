// Writes an asset set shaped like the game's own index of 1.20.1: 3,586 objects of 626 MB, most of a
// few kilobytes and a few of many megabytes, some listed twice under different names. The bytes are
// random, so nothing compresses, and the index names each object by its SHA-1 as the real one does.
//
//   tsx tests/bench/asset-set.ts FOLDER    FOLDER/objects/<hh>/<hash>, FOLDER/index.json, FOLDER/client.jar
//
// The set is the same on every run (a fixed seed), and an existing complete set is kept.

import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const objectCount = 3586;
const distinctCount = 3563;
const totalBytes = 626_081_602;
// Sizes at these shares of the real index, smallest first; between them sizes spread evenly on a log scale.
const quantiles: [share: number, bytes: number][] = [
  [0, 86],
  [0.1, 6787],
  [0.25, 11965],
  [0.5, 19657],
  [0.75, 35904],
  [0.9, 102992],
  [0.95, 470654],
  [0.99, 2783300],
  [0.999, 17607318],
  [1, 18187059],
];

// A small fixed-seed generator: the same set on every machine.
function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function sizeAt(share: number): number {
  for (let i = 1; i < quantiles.length; i++) {
    const [lowShare, low] = quantiles[i - 1]!;
    const [highShare, high] = quantiles[i]!;
    if (share > highShare) continue;
    const within = (share - lowShare) / (highShare - lowShare);
    return Math.exp(Math.log(low) + within * (Math.log(high) - Math.log(low)));
  }
  return quantiles.at(-1)![1];
}

function sizes(): number[] {
  const draw = random(5);
  const raw = Array.from({ length: distinctCount }, () => sizeAt(draw()));
  const scale = totalBytes / raw.reduce((sum, size) => sum + size, 0);
  const scaled = raw.map((size) => Math.max(1, Math.round(size * scale)));
  scaled[0]! += totalBytes - scaled.reduce((sum, size) => sum + size, 0);
  return scaled;
}

function fillRandom(buffer: Buffer, draw: () => number): void {
  for (let i = 0; i + 4 <= buffer.length; i += 4) buffer.writeUInt32LE(Math.floor(draw() * 4294967296), i);
  for (let i = buffer.length - (buffer.length % 4); i < buffer.length; i++) buffer[i] = Math.floor(draw() * 256);
}

function main(folder: string): void {
  const indexFile = join(folder, 'index.json');
  if (existsSync(indexFile) && Object.keys(JSON.parse(readFileSync(indexFile, 'utf8')).objects).length === objectCount)
    return;
  const draw = random(7);
  const objects: Record<string, { hash: string; size: number }> = {};
  const hashes: { hash: string; size: number }[] = [];
  sizes().forEach((size, n) => {
    const bytes = Buffer.allocUnsafe(size);
    fillRandom(bytes, draw);
    const hash = createHash('sha1').update(bytes).digest('hex');
    mkdirSync(join(folder, 'objects', hash.slice(0, 2)), { recursive: true });
    writeFileSync(join(folder, 'objects', hash.slice(0, 2), hash), bytes);
    objects[`minecraft/bench/object-${n}`] = { hash, size };
    hashes.push({ hash, size });
  });
  // The real index lists a few objects under more than one name.
  for (let n = 0; n < objectCount - distinctCount; n++) objects[`minecraft/bench/again-${n}`] = hashes[n * 7]!;
  writeFileSync(join(folder, 'client.jar'), Buffer.from('a client jar'));
  writeFileSync(indexFile, JSON.stringify({ objects }));
}

const folder = process.argv[2];
if (folder === undefined) {
  process.stderr.write('usage: asset-set.ts FOLDER\n');
  process.exit(2);
}
main(folder);
