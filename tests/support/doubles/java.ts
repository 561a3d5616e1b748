// Doubles of the Java runtime providers: answers shaped like those of the Adoptium assets service and
// the Azul metadata service, and small real runtime archives for them to point at. A test publishes
// runtimes and mounts the routes in a scenario of its own:
//
//   const jre = runtimeArchive({ major: 17, format: 'zip', system: 'linux' });
//   const scenario = doubles.scenario(javaProviderRoutes([{ major: 17, archive: jre }]));
//
// The archives hold one top folder with bin/java: on Linux a shell script, on Windows the stand-in
// program (bin/java.exe beside its banner.txt). Both answer -version with the runtime's banner on
// standard error, as real runtimes do.

import { createHash, randomUUID } from 'node:crypto';
import { gzipSync } from 'node:zlib';
import type { Answer, Routes } from './scenarios.js';
import { zipBytes } from './zip.js';

export type ArchiveFormat = 'zip' | 'tar.gz';
export type RuntimeSystem = 'linux' | 'windows';

export interface ArchiveEntry {
  name: string;
  data: Buffer;
  executable?: boolean;
}

export interface RuntimeArchiveOptions {
  major: number;
  format: ArchiveFormat;
  system: RuntimeSystem;
  // The bytes of the stand-in program, needed for Windows archives.
  standIn?: Buffer;
  // The banner in place of the usual one for the major version.
  banner?: string;
  // Bytes of filler, for downloads that take a while.
  padding?: number;
}

export interface RuntimeArchive {
  name: string;
  bytes: Buffer;
  sha256: string;
}

export function versionBanner(major: number): string {
  return `openjdk version "${major}.0.1" 2024-01-16\nOpenJDK Runtime Environment Temurin-${major}.0.1+12 (build ${major}.0.1+12)\n`;
}

export function runtimeArchive(options: RuntimeArchiveOptions): RuntimeArchive {
  const top = `jdk-${options.major}.0.1+12-jre`;
  const banner = options.banner ?? versionBanner(options.major);
  const entries: ArchiveEntry[] = [
    { name: `${top}/release`, data: Buffer.from(`JAVA_VERSION="${options.major}.0.1"\n`) },
  ];
  if (options.system === 'windows') {
    if (!options.standIn) throw new Error('a Windows runtime needs the stand-in program');
    entries.push({ name: `${top}/bin/java.exe`, data: options.standIn, executable: true });
    entries.push({ name: `${top}/bin/banner.txt`, data: Buffer.from(banner) });
  } else {
    entries.push({ name: `${top}/bin/java`, data: Buffer.from(javaScript(banner)), executable: true });
  }
  if (options.padding) entries.push({ name: `${top}/lib/modules`, data: filler(options.padding) });
  const bytes = options.format === 'zip' ? zipBytes(entries) : tarGzArchive(entries);
  const suffix = options.system === 'windows' ? 'windows' : 'linux';
  return {
    name: `OpenJDK${options.major}U-jre_x64_${suffix}_hotspot_${options.major}.0.1_12.${options.format}`,
    bytes,
    sha256: createHash('sha256').update(bytes).digest('hex'),
  };
}

function javaScript(banner: string): string {
  const quoted = banner.replaceAll("'", `'"'"'`);
  return `#!/bin/sh\nif [ "$1" = "-version" ]; then printf '%s' '${quoted}' >&2; exit 0; fi\nexit 2\n`;
}

// Bytes that do not compress, so that the archive keeps its size.
function filler(size: number): Buffer {
  const bytes = Buffer.alloc(size);
  let state = 0x9e3779b9;
  for (let i = 0; i < size; i++) {
    state = (state * 1664525 + 1013904223) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}

export function tarGzArchive(entries: ArchiveEntry[]): Buffer {
  const blocks: Buffer[] = [];
  for (const entry of entries) {
    blocks.push(tarHeader(entry), entry.data, Buffer.alloc((512 - (entry.data.length % 512)) % 512));
  }
  blocks.push(Buffer.alloc(1024));
  return gzipSync(Buffer.concat(blocks));
}

function tarHeader(entry: ArchiveEntry): Buffer {
  const header = Buffer.alloc(512);
  const octal = (value: number, length: number): string => value.toString(8).padStart(length - 1, '0') + '\0';
  header.write(entry.name, 0, 100, 'utf8');
  header.write(octal(entry.executable ? 0o755 : 0o644, 8), 100, 'ascii');
  header.write(octal(0, 8), 108, 'ascii');
  header.write(octal(0, 8), 116, 'ascii');
  header.write(octal(entry.data.length, 12), 124, 'ascii');
  header.write(octal(1_700_000_000, 12), 136, 'ascii');
  header.write('        ', 148, 'ascii');
  header.write('0', 156, 'ascii');
  header.write('ustar\0', 257, 'ascii');
  header.write('00', 263, 'ascii');
  let sum = 0;
  for (const byte of header) sum += byte;
  header.write(octal(sum, 7) + ' ', 148, 'ascii');
  return header;
}

export interface PublishedRuntime {
  major: number;
  archive: RuntimeArchive;
  system?: RuntimeSystem; // "windows" when left out
  vendor?: string; // "eclipse" when left out
  // Whether the listings carry the archive's checksum; Adoptium's always do, Azul's lists do not.
  checksum?: boolean;
}

export interface ProviderRouteOptions {
  // Where the listings say the archives are; the scenario's own "/files" when left out.
  downloadBase?: string;
}

// The latest-release and feature-release listings of Adoptium, the package list of Azul, and the
// archives, for every published runtime. Routes ignore the query, so a major version answers with
// the runtimes published for it, whatever vendor or system is asked for.
export function javaProviderRoutes(runtimes: PublishedRuntime[], options: ProviderRouteOptions = {}): Routes {
  const base = options.downloadBase ?? '{{base}}/files';
  const routes: Routes = {};
  const majors = [...new Set(runtimes.map((runtime) => runtime.major))];
  for (const major of majors) {
    const published = runtimes.filter((runtime) => runtime.major === major);
    routes[`/v3/assets/latest/${major}/hotspot`] = json(published.map((runtime) => adoptiumAsset(runtime, base)));
    routes[`/v3/assets/feature_releases/${major}/ga`] = json(
      published.map((runtime) => adoptiumRelease(runtime, base)),
    );
  }
  routes['/metadata/v1/zulu/packages/'] = json(runtimes.map((runtime) => zuluPackage(runtime, base)));
  for (const runtime of runtimes) {
    routes[`/files/${runtime.archive.name}`] = {
      bodyBase64: runtime.archive.bytes.toString('base64'),
      contentType: 'application/octet-stream',
    };
  }
  return routes;
}

function json(value: unknown): Answer {
  return { body: JSON.stringify(value), contentType: 'application/json' };
}

function adoptiumBinary(runtime: PublishedRuntime, base: string): Record<string, unknown> {
  const link = `${base}/${runtime.archive.name}`;
  const packageInfo: Record<string, unknown> = {
    checksum_link: `${link}.sha256.txt`,
    download_count: 7,
    link,
    metadata_link: `${link}.json`,
    name: runtime.archive.name,
    signature_link: `${link}.sig`,
    size: runtime.archive.bytes.length,
  };
  if (runtime.checksum ?? true) packageInfo.checksum = runtime.archive.sha256;
  return {
    architecture: 'x64',
    download_count: 7,
    heap_size: 'normal',
    image_type: 'jre',
    jvm_impl: 'hotspot',
    os: runtime.system ?? 'windows',
    package: packageInfo,
    project: 'jdk',
    scm_ref: `jdk-${runtime.major}.0.1+12_adopt`,
    updated_at: '2024-01-17T10:00:00Z',
  };
}

function versionData(major: number): Record<string, unknown> {
  return {
    build: 12,
    major,
    minor: 0,
    openjdk_version: `${major}.0.1+12`,
    security: 1,
    semver: `${major}.0.1+12`,
  };
}

function adoptiumAsset(runtime: PublishedRuntime, base: string): Record<string, unknown> {
  return {
    binary: adoptiumBinary(runtime, base),
    release_link: `${base}/jdk-${runtime.major}.0.1+12`,
    release_name: `jdk-${runtime.major}.0.1+12`,
    vendor: runtime.vendor ?? 'eclipse',
    version: versionData(runtime.major),
  };
}

function adoptiumRelease(runtime: PublishedRuntime, base: string): Record<string, unknown> {
  return {
    binaries: [adoptiumBinary(runtime, base)],
    download_count: 7,
    id: randomUUID(),
    release_link: `${base}/jdk-${runtime.major}.0.1+12`,
    release_name: `jdk-${runtime.major}.0.1+12`,
    release_type: 'ga',
    timestamp: '2024-01-16T00:00:00Z',
    updated_at: '2024-01-17T10:00:00Z',
    vendor: runtime.vendor ?? 'eclipse',
    version_data: versionData(runtime.major),
  };
}

function zuluPackage(runtime: PublishedRuntime, base: string): Record<string, unknown> {
  const entry: Record<string, unknown> = {
    availability_type: 'CA',
    distro_version: [runtime.major + 4, 30, 15, 0],
    download_url: `${base}/${runtime.archive.name}`,
    java_version: [runtime.major, 0, 1],
    latest: true,
    name: runtime.archive.name,
    openjdk_build_number: 12,
    package_uuid: randomUUID(),
    product: 'zulu',
  };
  if (runtime.checksum) entry.sha256_hash = runtime.archive.sha256;
  return entry;
}
