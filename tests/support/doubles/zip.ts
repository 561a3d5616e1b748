// ZIP archives built in memory, entry by entry: the jars and runtimes the doubles serve, and the
// archives the tests hand to the programs. Any of the four methods a payload may use, names in
// UTF-8, Unix modes in the external attributes, and on request a damaged checksum.

import { execFileSync } from 'node:child_process';
import { constants, crc32, deflateRawSync } from 'node:zlib';

export type Method = 'store' | 'deflate' | 'bzip2' | 'zstd';

export interface ZipEntry {
  name: string;
  data?: string | Buffer;
  method?: Method;
  /** A folder entry: the name ends with "/" and it has no data. */
  folder?: boolean;
  executable?: boolean;
  /** A symbolic link whose target is `data`, as Unix archivers store one. */
  link?: boolean;
  /** Records a checksum that does not match the data. */
  wrongCrc?: boolean;
  /** Unix mode bits stored in place of the usual ones (a pipe is 0o010644). */
  mode?: number;
  /** The name's bytes as stored, in place of `name` in UTF-8. */
  storedName?: Buffer;
  /** Whether the name is flagged as UTF-8 (the default); older Windows zipping writes code page 437 without it. */
  utf8?: boolean;
  /** General purpose bits set beside the UTF-8 one (1: the entry is encrypted). */
  flags?: number;
  /** The method number stored in place of the method's own, for one no reader knows; the bytes stay stored. */
  methodCode?: number;
  /** In place of `data`: this many zero bytes, deflated, never held whole (a bomb of hundreds of megabytes). */
  zeros?: number;
  /** The unpacked size recorded in place of the true one; past 4 GiB it goes into a ZIP64 field. */
  declaredSize?: number;
}

const methodCodes: Record<Method, number> = { store: 0, deflate: 8, bzip2: 12, zstd: 93 };

function compress(method: Method, data: Buffer): Buffer {
  switch (method) {
    case 'store':
      return data;
    case 'deflate':
      return deflateRawSync(data);
    case 'bzip2':
      return execFileSync('bzip2', ['-c'], { input: data });
    case 'zstd':
      return execFileSync('zstd', ['-c', '-q'], { input: data });
  }
}

// One packed mebibyte of zeros repeated: each piece ends with a full flush, after which the next may
// start afresh, and a last piece ends the stream.
function packedZeros(count: number): { packed: Buffer; crc: number } {
  const piece = 1 << 20;
  const zeros = Buffer.alloc(piece);
  const whole = Math.floor(count / piece);
  const flushed = deflateRawSync(zeros, { finishFlush: constants.Z_FULL_FLUSH });
  let crc = 0;
  for (let i = 0; i < whole; i++) crc = crc32(zeros, crc);
  const rest = zeros.subarray(0, count % piece);
  crc = crc32(rest, crc);
  return { packed: Buffer.concat([...Array<Buffer>(whole).fill(flushed), deflateRawSync(rest)]), crc };
}

function unixMode(entry: ZipEntry): number {
  if (entry.mode !== undefined) return entry.mode;
  if (entry.folder) return 0o40755;
  if (entry.link) return 0o120777;
  return 0o100000 | (entry.executable ? 0o755 : 0o644);
}

export function zipBytes(entries: ZipEntry[]): Buffer {
  const locals: Buffer[] = [];
  const centrals: Buffer[] = [];
  let offset = 0;
  for (const entry of entries) {
    const folder = entry.folder ?? entry.name.endsWith('/');
    const name =
      entry.storedName ?? Buffer.from(folder && !entry.name.endsWith('/') ? entry.name + '/' : entry.name, 'utf8');
    const plain = Buffer.from(entry.data ?? '');
    const method = folder || entry.link ? 'store' : entry.zeros !== undefined ? 'deflate' : (entry.method ?? 'deflate');
    const zeros = entry.zeros === undefined ? undefined : packedZeros(entry.zeros);
    const packed = zeros?.packed ?? compress(method, plain);
    const plainLength = entry.declaredSize ?? entry.zeros ?? plain.length;
    const zip64 = plainLength > 0xffffffff;
    const extra = Buffer.alloc(zip64 ? 20 : 0);
    if (zip64) {
      extra.writeUInt16LE(0x0001, 0);
      extra.writeUInt16LE(16, 2);
      extra.writeBigUInt64LE(BigInt(plainLength), 4);
      extra.writeBigUInt64LE(BigInt(packed.length), 12);
    }
    const crc = ((zeros?.crc ?? crc32(plain)) ^ (entry.wrongCrc ? 1 : 0)) >>> 0;
    // Version 6.3 is the one that knows Zstandard; bit 11 says the name is UTF-8.
    const fields = (header: Buffer, at: number) => {
      header.writeUInt16LE(63, at);
      header.writeUInt16LE((entry.utf8 === false ? 0 : 0x0800) | (entry.flags ?? 0), at + 2);
      header.writeUInt16LE(entry.methodCode ?? methodCodes[method], at + 4);
      header.writeUInt16LE(0, at + 6);
      header.writeUInt16LE(0x21, at + 8);
      header.writeUInt32LE(crc, at + 10);
      header.writeUInt32LE(zip64 ? 0xffffffff : packed.length, at + 14);
      header.writeUInt32LE(zip64 ? 0xffffffff : plainLength, at + 18);
      header.writeUInt16LE(name.length, at + 22);
      header.writeUInt16LE(extra.length, at + 24);
    };
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    fields(local, 4);
    locals.push(local, name, extra, packed);

    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(0x033f, 4); // made on Unix, so that the modes count
    fields(central, 6);
    central.writeUInt32LE((unixMode({ ...entry, folder }) * 0x10000 + (folder ? 0x10 : 0)) >>> 0, 38);
    central.writeUInt32LE(offset, 42);
    centrals.push(central, name, extra);
    offset += local.length + name.length + extra.length + packed.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

/** A small jar from names and contents, stored uncompressed; a name ending in "/" is a folder. */
export function zipArchive(entries: Record<string, string | Buffer>): Buffer {
  return zipBytes(Object.entries(entries).map(([name, data]) => ({ name, data, method: 'store' })));
}
