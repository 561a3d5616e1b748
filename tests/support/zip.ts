// Writes ZIP archives entry by entry, with any of the four methods a payload may use, so that tests
// can build exactly the archive a case needs, a damaged one included.

import { writeFileSync } from 'node:fs';
import { zipBytes, type ZipEntry } from './doubles/zip.js';

export type { Method, ZipEntry } from './doubles/zip.js';

export function writeZip(file: string, entries: ZipEntry[]): void {
  writeFileSync(file, zipBytes(entries));
}
