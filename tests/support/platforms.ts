// What the content command tests share: a launcher pointed at a catalogue of the mod platforms, an
// instance to fill, and a look at that instance's files.

import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pngOf } from './accounts';
import { platformWorld, type Catalogue, type PlatformWorld } from './doubles/platforms.js';
import { startDoubles, type Doubles } from './doubles/server.js';
import { backendPath, joinBackend, localPath, Headless } from './headless';

export class PlatformBench {
  readonly folder = mkdtempSync(path.join(tmpdir(), 'pellisar-platforms-'));
  readonly launchers: Headless[] = [];

  constructor(
    readonly doubles: Doubles,
    readonly world: PlatformWorld,
  ) {}

  /** A launcher on the doubles; given `home`, a second program on that home's data root; `command` as `Headless.start` takes it. */
  start(
    options: { curseforgeKey?: boolean; services?: Record<string, unknown>; home?: string; command?: string[] } = {},
  ): Headless {
    const file = path.join(this.folder, `services-${this.launchers.length}.json`);
    const services = { ...this.world.services(options), ...options.services };
    writeFileSync(file, JSON.stringify(services));
    const launcher = Headless.start({
      env: { PELLISAR_SERVICES: backendPath(file) },
      home: options.home,
      command: options.command,
    });
    this.launchers.push(launcher);
    return launcher;
  }

  async dispose(): Promise<void> {
    await Promise.all(this.launchers.map((launcher) => launcher.dispose()));
    await this.doubles.close();
    rmSync(this.folder, { recursive: true, force: true });
  }
}

export async function platformBench(catalogue: Catalogue): Promise<PlatformBench> {
  const doubles = await startDoubles();
  return new PlatformBench(doubles, platformWorld(doubles.origin, catalogue));
}

/** A new fabric instance for 1.20.1, and its folder as this machine sees it. */
export async function fabricInstance(launcher: Headless, name = 'Моды'): Promise<{ id: string; folder: string }> {
  const id = await launcher.invoke<string>('create_instance', {
    name,
    gameVersion: '1.20.1',
    loader: 'fabric',
    loaderVersion: '0.15.7',
  });
  const folder = localPath(joinBackend(await launcher.invoke<string>('get_data_dir'), 'instances', id));
  return { id, folder };
}

/** The names in one folder, sorted; none when it is missing. */
export function namesIn(folder: string): string[] {
  return existsSync(folder) ? readdirSync(folder).sort() : [];
}

export function metadata(instanceFolder: string, folder = 'mods'): Record<string, Record<string, string>> {
  const file = path.join(instanceFolder, '.data', `${folder}_meta.json`);
  return existsSync(file) ? (JSON.parse(readFileSync(file, 'utf8')) as Record<string, Record<string, string>>) : {};
}

// Names shaped like the platforms' mods; one title is far too long for its row.
const sampleMods = ['Fabric API', 'Sodium', 'Iris Shaders', 'Lithium', 'Entity Culling', 'ModMenu', 'Cloth Config API'];

/**
 * Fills an instance's mods folder as a player's looks after years: every ninth mod switched off, every
 * fifth without a record (so shown by its file name, with no icon), and the others with a title, a
 * version and the icon address `icon(n)` gives.
 */
export function fillMods(instanceFolder: string, count: number, icon: (n: number) => string): void {
  const meta: Record<string, object> = {};
  mkdirSync(path.join(instanceFolder, 'mods'), { recursive: true });
  mkdirSync(path.join(instanceFolder, '.data'), { recursive: true });
  for (let n = 0; n < count; n++) {
    const title =
      n === 3
        ? 'Чрезвычайно полезный мод с очень длинным названием, которое никак не помещается в строку списка'
        : `${sampleMods[n % sampleMods.length]!}${n >= sampleMods.length ? ` ${n}` : ''}`;
    const file = `${title.toLowerCase().replaceAll(' ', '-')}-mc1.20.1-0.${n}.jar`;
    writeFileSync(path.join(instanceFolder, 'mods', n % 9 === 4 ? `${file}.disabled` : file), `jar ${n}`);
    if (n % 5 !== 2)
      meta[file] = {
        project_id: `P${n}`,
        version_id: `V${n}`,
        title,
        icon_url: icon(n),
        version_name: `mc1.20.1-0.${n}.3`,
      };
  }
  writeFileSync(path.join(instanceFolder, '.data', 'mods_meta.json'), JSON.stringify(meta, null, 2));
}

/** A mod's icon as the platforms give them: a square picture of its own, 96 pixels wide. */
export function modIcon(n: number): Buffer {
  const hue = (n * 47) % 256;
  return pngOf(
    96,
    96,
    (x, y) => ((((x >> 4) + (y >> 4) + n) % 2 ? hue : 255 - hue) << 24) | (0x80 << 16) | (y << 9) | 0xff,
  );
}

/** A jar's bytes: distinct per name, so that every file has its own digest. */
export function jar(name: string, size = 4096): Buffer {
  const bytes = Buffer.alloc(size);
  const seed = Buffer.from(`PK jar ${name}\n`);
  for (let i = 0; i < size; i++) bytes[i] = (seed[i % seed.length]! * (i + 7)) & 0xff;
  return bytes;
}
