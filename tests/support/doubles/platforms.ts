// The mod platforms as one catalogue per test: Modrinth's API v2 and CurseForge's API v1 for
// Minecraft, with the files they hand out, under "ORIGIN/platforms/<id>". Answers have the shapes of
// the real services; the catalogue decides what they hold.
//
//   const world = platformWorld(doubles.origin, { modrinth: [...], curseforge: [...] });
//   launcher env: { PELLISAR_SERVICES: world.servicesFile(folder) }
//   world.failFile('lithium.jar', ['missing', 'wrong'])   the next downloads of that file answer 404,
//                                                        then other bytes, then the right ones ('cut'
//                                                        breaks the connection half way through them)
//   world.requests                                      "GET /modrinth/v2/version/abc" as sent, in order
//   world.refuseBatchLookup = true                      the lookup of many files by SHA-1 answers 502
//   world.wrongKeyStatus = 401                          how CurseForge refuses a key other than world.key
//                                                        (403 unless set); world.keysSent lists each
//                                                        request's key, in order
//   world.publish('pack-v1.mrpack', bytes)              serves any file at world.fileUrl(name) (pack
//                                                        archives, the files a pack index names); a
//                                                        later publish under the name replaces it
//   world.lookupStatus = { modrinth: 500, curseforge: 503 }  the export's look-ups (many files by
//                                                        SHA-1, fingerprints) answer that status
//   const held = world.holdFile('b.jar')                the next download of that file waits until
//   await held.arrived; held.release()                  released; `arrived` once it was asked for
//
// A modpack on Modrinth is a project whose versions' files are .mrpack archives (projectType
// "modpack"); the test adds a newer version by putting it first in `versions`.
//
// Mounted by the doubles server at "/platforms".

import { createHash, randomBytes } from 'node:crypto';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Routed } from './router.js';
import { sendJson, sendText } from './router.js';

export interface ModrinthDependency {
  project_id?: string;
  version_id?: string;
  dependency_type: 'required' | 'optional' | 'incompatible' | 'embedded';
}

export interface ModrinthVersion {
  id: string;
  versionNumber: string;
  filename: string;
  bytes: Buffer;
  gameVersions?: string[];
  loaders?: string[];
  dependencies?: ModrinthDependency[];
  changelog?: string;
  // How the lookups by SHA-1 know the file: 'alone' leaves it out of the lookup of many at once, and
  // 'by-version-id' also answers the lookup of one with nothing but the version's id.
  knownByHash?: 'alone' | 'by-version-id';
}

export interface ModrinthProject {
  id: string;
  title: string;
  author?: string;
  projectType?: string;
  body?: string; // the long description, Markdown or HTML
  description?: string; // the one-line summary
  iconUrl?: string;
  downloads?: number;
  categories?: string[];
  gallery?: string[];
  versions: ModrinthVersion[]; // newest first
}

export interface CurseForgeFile {
  id: number;
  fileName: string;
  displayName: string;
  bytes: Buffer;
  gameVersions?: string[];
  downloadable?: boolean; // false gives a null downloadUrl in the record; /download-url still answers
  addressWithheld?: boolean; // /download-url answers a null address
  recordFails?: boolean; // the file's own record answers 500; /download-url still answers
  dependencies?: { modId: number; relationType: number }[];
}

export interface CurseForgeMod {
  id: number;
  name: string;
  author?: string;
  classId?: number;
  summary?: string;
  iconUrl?: string;
  downloads?: number;
  files: CurseForgeFile[]; // newest first
}

export interface Catalogue {
  modrinth?: ModrinthProject[];
  curseforge?: CurseForgeMod[];
  curseforgeKey?: string;
}

export type FileFault = 'missing' | 'wrong' | 'cut';

export interface FileHold {
  arrived: Promise<void>;
  release: () => void;
}

export const sha1 = (bytes: Buffer): string => createHash('sha1').update(bytes).digest('hex');

// CurseForge's fingerprint: MurmurHash2, seed 1, over the bytes that are not tab, LF, CR or space.
export function fingerprint(bytes: Buffer): number {
  const kept = bytes.filter((byte) => byte !== 9 && byte !== 10 && byte !== 13 && byte !== 32);
  const m = 0x5bd1e995;
  let h = (1 ^ kept.length) >>> 0;
  let at = 0;
  for (; at + 4 <= kept.length; at += 4) {
    let k = (kept[at]! | (kept[at + 1]! << 8) | (kept[at + 2]! << 16) | (kept[at + 3]! << 24)) >>> 0;
    k = Math.imul(k, m) >>> 0;
    k = (k ^ (k >>> 24)) >>> 0;
    k = Math.imul(k, m) >>> 0;
    h = (Math.imul(h, m) ^ k) >>> 0;
  }
  const rest = kept.length - at;
  if (rest === 3) h = (h ^ (kept[at + 2]! << 16)) >>> 0;
  if (rest >= 2) h = (h ^ (kept[at + 1]! << 8)) >>> 0;
  if (rest >= 1) h = Math.imul((h ^ kept[at]!) >>> 0, m) >>> 0;
  h = (h ^ (h >>> 13)) >>> 0;
  h = Math.imul(h, m) >>> 0;
  return (h ^ (h >>> 15)) >>> 0;
}

export class PlatformWorld {
  readonly requests: string[] = [];
  readonly key: string;
  refuseBatchLookup = false;
  wrongKeyStatus = 403;
  readonly keysSent: string[] = [];
  readonly #faults = new Map<string, FileFault[]>();
  readonly #holds = new Map<string, { arrive: () => void; released: Promise<void> }>();
  readonly #published = new Map<string, Buffer>();
  lookupStatus: { modrinth?: number; curseforge?: number } = {};

  constructor(
    readonly origin: string,
    readonly id: string,
    readonly catalogue: Catalogue,
  ) {
    this.key = catalogue.curseforgeKey ?? `key-${id}`;
  }

  get base(): string {
    return `${this.origin}/platforms/${this.id}`;
  }

  // Without a key the launcher has none either, as a build without a distributor's key.
  services(options: { curseforgeKey?: boolean } = {}): Record<string, string> {
    return {
      modrinth_api: `${this.base}/modrinth`,
      curseforge_api: `${this.base}/curseforge`,
      curseforge_api_key: options.curseforgeKey === false ? '' : this.key,
    };
  }

  servicesFile(folder: string, options: { curseforgeKey?: boolean } = {}): string {
    const file = join(folder, `services-${this.id}.json`);
    writeFileSync(file, JSON.stringify(this.services(options)));
    return file;
  }

  failFile(filename: string, faults: FileFault[]): void {
    this.#faults.set(filename, [...faults]);
  }

  holdFile(filename: string): FileHold {
    let arrive = (): void => {};
    let release = (): void => {};
    const arrived = new Promise<void>((resolve) => (arrive = resolve));
    const released = new Promise<void>((resolve) => (release = resolve));
    this.#holds.set(filename, { arrive, released });
    return { arrived, release };
  }

  /** The wait of a held download of `filename`, once: the next one goes straight through. */
  takeHold(filename: string): Promise<void> | undefined {
    const hold = this.#holds.get(filename);
    if (!hold) return undefined;
    this.#holds.delete(filename);
    hold.arrive();
    return hold.released;
  }

  publish(name: string, bytes: Buffer): string {
    this.#published.set(name, bytes);
    return this.fileUrl(name);
  }

  fileUrl(name: string): string {
    return `${this.base}/files/_/${encodeURIComponent(name)}`;
  }

  published(name: string): Buffer | undefined {
    return this.#published.get(name);
  }

  nextFault(filename: string): FileFault | undefined {
    return this.#faults.get(filename)?.shift();
  }

  versions(): { project: ModrinthProject; version: ModrinthVersion }[] {
    return (this.catalogue.modrinth ?? []).flatMap((project) =>
      project.versions.map((version) => ({ project, version })),
    );
  }

  curseforgeFiles(): { mod: CurseForgeMod; file: CurseForgeFile }[] {
    return (this.catalogue.curseforge ?? []).flatMap((mod) => mod.files.map((file) => ({ mod, file })));
  }
}

const worlds = new Map<string, PlatformWorld>();
let count = 0;

export function platformWorld(origin: string, catalogue: Catalogue): PlatformWorld {
  const world = new PlatformWorld(origin, `${++count}-${randomBytes(4).toString('hex')}`, catalogue);
  worlds.set(world.id, world);
  return world;
}

// The shapes of the answers.

function modrinthVersionJson(world: PlatformWorld, project: ModrinthProject, version: ModrinthVersion): unknown {
  return {
    id: version.id,
    project_id: project.id,
    name: `${project.title} ${version.versionNumber}`,
    version_number: version.versionNumber,
    changelog: version.changelog ?? '',
    game_versions: version.gameVersions ?? ['1.20.1'],
    loaders: version.loaders ?? ['fabric'],
    version_type: 'release',
    status: 'listed',
    files: [
      {
        hashes: { sha1: sha1(version.bytes), sha512: createHash('sha512').update(version.bytes).digest('hex') },
        url: `${world.base}/files/${encodeURIComponent(version.id)}/${encodeURIComponent(version.filename)}`,
        filename: version.filename,
        primary: true,
        size: version.bytes.length,
        file_type: null,
      },
    ],
    dependencies: (version.dependencies ?? []).map((dependency) => ({
      version_id: dependency.version_id ?? null,
      project_id: dependency.project_id ?? null,
      file_name: null,
      dependency_type: dependency.dependency_type,
    })),
  };
}

function modrinthProjectJson(project: ModrinthProject): Record<string, unknown> {
  return {
    project_id: project.id,
    id: project.id,
    slug: project.id.toLowerCase(),
    project_type: project.projectType ?? 'mod',
    title: project.title,
    description: project.description ?? `${project.title} for tests`,
    author: project.author ?? 'tester',
    categories: project.categories ?? ['fabric'],
    icon_url: project.iconUrl ?? `https://icons.invalid/${project.id}.png`,
    downloads: project.downloads ?? 10,
    follows: 1,
    versions: project.versions.map((version) => version.id),
    body: project.body ?? '',
    gallery: (project.gallery ?? []).map((url) => ({ url, featured: false, title: null })),
  };
}

function curseforgeFileJson(world: PlatformWorld, mod: CurseForgeMod, file: CurseForgeFile): unknown {
  return {
    id: file.id,
    gameId: 432,
    modId: mod.id,
    displayName: file.displayName,
    fileName: file.fileName,
    hashes: [
      { value: sha1(file.bytes), algo: 1 },
      { value: createHash('md5').update(file.bytes).digest('hex'), algo: 2 },
    ],
    fileLength: file.bytes.length,
    downloadUrl:
      file.downloadable === false ? null : `${world.base}/files/${file.id}/${encodeURIComponent(file.fileName)}`,
    gameVersions: file.gameVersions ?? ['1.20.1', 'Fabric', 'Client', 'Server'],
    dependencies: file.dependencies ?? [],
    fileFingerprint: fingerprint(file.bytes),
  };
}

function curseforgeModJson(mod: CurseForgeMod): unknown {
  return {
    id: mod.id,
    gameId: 432,
    name: mod.name,
    slug: mod.name.toLowerCase().replaceAll(' ', '-'),
    summary: mod.summary ?? `${mod.name} for tests`,
    downloadCount: mod.downloads ?? 592.0,
    classId: mod.classId ?? 6,
    categories: [{ id: 408, name: 'Ores and Resources', classId: 6 }],
    authors: [{ id: 1, name: mod.author ?? 'tester' }],
    logo: {
      thumbnailUrl: mod.iconUrl ?? `https://icons.invalid/cf-${mod.id}-thumb.png`,
      url: mod.iconUrl ?? `https://icons.invalid/cf-${mod.id}.png`,
    },
    screenshots: [],
    latestFiles: [],
    thumbsUpCount: 0,
  };
}

// The services.

function jsonOf(routed: Routed): Record<string, unknown> {
  try {
    return JSON.parse(routed.body.toString('utf8')) as Record<string, unknown>;
  } catch {
    return {};
  }
}

function listParameter(url: URL, name: string): string[] | undefined {
  const value = url.searchParams.get(name);
  return value === null ? undefined : (JSON.parse(value) as string[]);
}

function modrinth(world: PlatformWorld, routed: Routed, url: URL, segments: string[]): void {
  const { response } = routed;
  // Modrinth answers pages of any origin, and the home page asks it straight from the browser view.
  response.setHeader('access-control-allow-origin', '*');
  const method = routed.request.method ?? 'GET';
  const [version, kind, id, tail] = segments;
  if (version !== 'v2') return sendText(response, 404, 'unknown API');
  const byHash = (hashes: unknown): Map<string, { project: ModrinthProject; version: ModrinthVersion }> => {
    const wanted = new Set(Array.isArray(hashes) ? (hashes as string[]) : []);
    return new Map(
      world
        .versions()
        .filter(({ version: v }) => wanted.has(sha1(v.bytes)))
        .map((entry) => [sha1(entry.version.bytes), entry]),
    );
  };

  if (kind === 'tag' && id === 'game_version')
    return sendJson(response, 200, [
      { version: '23w31a', version_type: 'snapshot' },
      { version: '1.20.1', version_type: 'release' },
      { version: '1.20', version_type: 'release' },
      { version: '1.19.4', version_type: 'release' },
      { version: '1.8.9', version_type: 'release' },
    ]);
  if (kind === 'search') {
    const facets = JSON.parse(url.searchParams.get('facets') ?? '[]') as string[][];
    const types = facets.flat().flatMap((facet) => (facet.startsWith('project_type:') ? [facet.slice(13)] : []));
    const hits = (world.catalogue.modrinth ?? [])
      .filter((project) => types.length === 0 || types.includes(project.projectType ?? 'mod'))
      .map(modrinthProjectJson);
    return sendJson(response, 200, {
      hits,
      offset: Number(url.searchParams.get('offset') ?? 0),
      limit: 20,
      total_hits: hits.length,
    });
  }
  if (kind === 'project' && id !== undefined) {
    const project = world.catalogue.modrinth?.find((p) => p.id === id);
    if (!project)
      return sendJson(response, 404, { error: 'not_found', description: 'the requested route does not exist' });
    if (tail === undefined) return sendJson(response, 200, modrinthProjectJson(project));
    const games = listParameter(url, 'game_versions');
    const loaders = listParameter(url, 'loaders');
    const fits = project.versions.filter(
      (v) =>
        (!games || games.some((g) => (v.gameVersions ?? ['1.20.1']).includes(g))) &&
        (!loaders || loaders.some((l) => (v.loaders ?? ['fabric']).includes(l))),
    );
    return sendJson(
      response,
      200,
      fits.map((v) => modrinthVersionJson(world, project, v)),
    );
  }
  if (kind === 'version' && id !== undefined) {
    const found = world.versions().find(({ version: v }) => v.id === id);
    if (!found)
      return sendJson(response, 404, { error: 'not_found', description: 'the requested route does not exist' });
    return sendJson(response, 200, modrinthVersionJson(world, found.project, found.version));
  }
  if (kind === 'version_file' && id !== undefined) {
    const found = byHash([id]).get(id);
    if (!found)
      return sendJson(response, 404, { error: 'not_found', description: 'the requested route does not exist' });
    if (found.version.knownByHash === 'by-version-id') return sendJson(response, 200, { version: found.version.id });
    return sendJson(response, 200, modrinthVersionJson(world, found.project, found.version));
  }
  if (method === 'POST' && kind === 'version_files' && id === undefined) {
    if (world.refuseBatchLookup) return sendText(response, 502, '<html><body>Bad Gateway</body></html>');
    if (world.lookupStatus.modrinth) return sendJson(response, world.lookupStatus.modrinth, { error: 'unavailable' });
    const answer: Record<string, unknown> = {};
    for (const [hash, entry] of byHash(jsonOf(routed).hashes))
      if (!entry.version.knownByHash) answer[hash] = modrinthVersionJson(world, entry.project, entry.version);
    return sendJson(response, 200, answer);
  }
  if (method === 'POST' && kind === 'version_files' && id === 'update') {
    const answer: Record<string, unknown> = {};
    for (const [hash, entry] of byHash(jsonOf(routed).hashes))
      answer[hash] = modrinthVersionJson(world, entry.project, entry.project.versions[0]!);
    return sendJson(response, 200, answer);
  }
  sendText(response, 404, 'unknown Modrinth route');
}

function curseforge(world: PlatformWorld, routed: Routed, url: URL, segments: string[]): void {
  const { response } = routed;
  const key = String(routed.request.headers['x-api-key'] ?? '');
  world.keysSent.push(key);
  if (key !== world.key) return sendText(response, world.wrongKeyStatus, 'Forbidden');
  const [version, kind, id, part, fileId, tail] = segments;
  if (version !== 'v1') return sendText(response, 404, 'unknown API');
  if (kind === 'fingerprints') {
    if (world.lookupStatus.curseforge) return sendText(response, world.lookupStatus.curseforge, 'Service Unavailable');
    const wanted = new Set((jsonOf(routed).fingerprints as number[] | undefined) ?? []);
    const exactMatches = world
      .curseforgeFiles()
      .filter(({ file }) => wanted.has(fingerprint(file.bytes)))
      .map(({ mod, file }) => ({ id: mod.id, file: curseforgeFileJson(world, mod, file), latestFiles: [] }));
    return sendJson(response, 200, { data: { isCacheBuilt: true, exactMatches, exactFingerprints: [] } });
  }
  if (kind !== 'mods') return sendText(response, 404, 'unknown CurseForge route');
  if (id === 'search') {
    const data = (world.catalogue.curseforge ?? []).map(curseforgeModJson);
    const index = Number(url.searchParams.get('index') ?? 0);
    return sendJson(response, 200, {
      data,
      pagination: { index, pageSize: 20, resultCount: data.length, totalCount: 25_000 },
    });
  }
  const mod = world.catalogue.curseforge?.find((m) => String(m.id) === id);
  if (!mod) return sendJson(response, 404, { error: 'Not Found' });
  if (part === undefined) return sendJson(response, 200, { data: curseforgeModJson(mod) });
  if (part === 'description') return sendJson(response, 200, { data: `<p>${mod.name}</p>` });
  if (part !== 'files') return sendText(response, 404, 'unknown CurseForge route');
  if (fileId === undefined)
    return sendJson(response, 200, { data: mod.files.map((f) => curseforgeFileJson(world, mod, f)) });
  const file = mod.files.find((f) => String(f.id) === fileId);
  if (!file) return sendJson(response, 404, { error: 'Not Found' });
  if (tail === 'changelog') return sendJson(response, 200, { data: `<p>${file.displayName}</p>` });
  if (tail === 'download-url')
    return sendJson(response, 200, {
      data: file.addressWithheld ? null : `${world.base}/files/${file.id}/${encodeURIComponent(file.fileName)}`,
    });
  if (file.recordFails) return sendText(response, 500, 'Internal Server Error');
  sendJson(response, 200, { data: curseforgeFileJson(world, mod, file) });
}

function files(world: PlatformWorld, routed: Routed, segments: string[]): void {
  const held = segments[1] === undefined ? undefined : world.takeHold(segments[1]);
  if (held) void held.then(() => sendFile(world, routed, segments));
  else sendFile(world, routed, segments);
}

function sendFile(world: PlatformWorld, routed: Routed, segments: string[]): void {
  const [owner, name] = segments;
  const found =
    (owner === '_' && name !== undefined ? world.published(name) : undefined) ??
    world.versions().find(({ version }) => version.id === owner && version.filename === name)?.version.bytes ??
    world.curseforgeFiles().find(({ file }) => String(file.id) === owner && file.fileName === name)?.file.bytes;
  const fault = name === undefined ? undefined : world.nextFault(name);
  if (!found || fault === 'missing') return sendText(routed.response, 404, '<html><body>Not Found</body></html>');
  const bytes = fault === 'wrong' ? Buffer.concat([Buffer.from('<html>broken</html>'), found]) : found;
  routed.response.writeHead(200, { 'content-type': contentType(name ?? ''), 'content-length': bytes.length });
  if (fault === 'cut') {
    routed.response.write(bytes.subarray(0, bytes.length >> 1), () => routed.response.destroy());
    return;
  }
  routed.response.end(bytes);
}

function contentType(name: string): string {
  if (name.endsWith('.png')) return 'image/png';
  if (name.endsWith('.json')) return 'application/json';
  if (name.endsWith('.zip') || name.endsWith('.mrpack')) return 'application/zip';
  return 'application/java-archive';
}

export function platformsHandler(routed: Routed): void {
  const url = new URL(routed.rest, 'http://double');
  const [, id, family, ...rest] = url.pathname.split('/');
  const world = worlds.get(id ?? '');
  if (!world) return sendText(routed.response, 404, `no platform world at ${routed.rest}`);
  const segments = rest.map((segment) => decodeURIComponent(segment));
  world.requests.push(`${routed.request.method ?? 'GET'} /${family}/${rest.join('/')}${url.search}`);
  if (family === 'modrinth') return modrinth(world, routed, url, segments);
  if (family === 'curseforge') return curseforge(world, routed, url, segments);
  if (family === 'files') return files(world, routed, segments);
  sendText(routed.response, 404, `no service ${family}`);
}
