import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { javaProviderRoutes, runtimeArchive } from '../support/doubles/java';
import type { PublishedRuntime, RuntimeArchive } from '../support/doubles/java';
import { startDoubles } from '../support/doubles/server';
import type { Doubles, Routes, Scenario } from '../support/doubles/server';
import { backendSystem, Headless, headlessUnderMemoryLimit, localPath, repositoryRoot } from '../support/headless';

const system = backendSystem();
// Under Wine there may be no tar to unpack with; the Windows providers pack ZIP archives anyway.
const latestFormat = system === 'windows' ? 'zip' : 'tar.gz';
const standIn =
  system === 'windows' ? readFileSync(path.join(repositoryRoot, 'build/windows/bin/stand_in_java.exe')) : undefined;

function archive(major: number, format: 'zip' | 'tar.gz' = latestFormat, padding = 0): RuntimeArchive {
  return runtimeArchive({ major, format, system, standIn, padding });
}

function published(major: number, runtime: RuntimeArchive, extra: Partial<PublishedRuntime> = {}): PublishedRuntime {
  return { major, archive: runtime, system, ...extra };
}

let doubles: Doubles;
const scratch = mkdtempSync(path.join(tmpdir(), 'pellisar-java-'));

beforeAll(async () => {
  doubles = await startDoubles();
});
afterAll(async () => {
  await doubles.close();
  rmSync(scratch, { recursive: true, force: true });
});

/** The providers of `scenario` in place of the real ones, with only its /files/ as a download source. */
function servicesFor(scenario: Scenario): NodeJS.ProcessEnv {
  const file = path.join(scratch, `services-${scenario.id}.json`);
  writeFileSync(
    file,
    JSON.stringify({
      adoptium_api: scenario.base,
      zulu_api: scenario.base,
      java_download_sources: [`${scenario.base}/files/`],
    }),
  );
  return { PELLISAR_SERVICES: file };
}

async function launcherFor(routes: Routes, home?: string): Promise<{ launcher: Headless; scenario: Scenario }> {
  const scenario = doubles.scenario(routes);
  return { launcher: Headless.start({ home, env: servicesFor(scenario) }), scenario };
}

async function javaFolder(launcher: Headless): Promise<string> {
  return path.join(localPath(await launcher.invoke<string>('get_data_dir')), 'java');
}

function entries(folder: string): string[] {
  return existsSync(folder) ? readdirSync(folder).sort() : [];
}

interface Progress {
  task_name: string;
  downloaded: number;
  total: number;
  silent?: boolean;
}

function progressOf(launcher: Headless, from = 0): Progress[] {
  return launcher.events.items
    .slice(from)
    .filter((event) => event.event === 'download_progress')
    .map((event) => event.payload as Progress);
}

function tasks(launcher: Headless, from = 0): string[] {
  const names = progressOf(launcher, from).map((progress) => progress.task_name);
  return names.filter((name, index) => name !== names[index - 1]);
}

describe('the newest runtime of a major version', () => {
  test('comes from Adoptium once, is detected, and is reused without a download', async () => {
    const jre = archive(17, latestFormat, 3 << 20);
    const { launcher, scenario } = await launcherFor(javaProviderRoutes([published(17, jre)]));
    try {
      const executable = await launcher.invoke<string>('download_java_major', { major: 17 });
      expect(tasks(launcher)).toEqual(['Скачивание Java 17...', 'Распаковка Java 17...', 'Java 17 готова!']);
      const progress = progressOf(launcher);
      expect(progress[0]).toEqual({ task_name: 'Скачивание Java 17...', downloaded: 0, total: jre.bytes.length >> 20 });
      expect(progress.at(-1)).toEqual({ task_name: 'Java 17 готова!', downloaded: 1, total: 1 });
      expect(scenario.requests('/v3/assets/latest/17/hotspot')[0]?.path).toContain(`&os=${system}&vendor=eclipse`);

      const java = await javaFolder(launcher);
      expect(entries(java).filter((name) => !name.startsWith('.'))).toEqual(['java-17']);
      expect(await launcher.invoke('list_detected_java_runtimes')).toEqual([
        { path: executable, major: 17, label: 'java-17 (Java 17)' },
      ]);

      const requests = scenario.log.length;
      const events = launcher.events.items.length;
      expect(await launcher.invoke('download_java_major', { major: 17 })).toBe(executable);
      expect(scenario.log.length).toBe(requests);
      expect(launcher.events.items.length).toBe(events);
    } finally {
      await launcher.dispose();
    }
  });

  test('comes from Azul when the settings name it, in any letter case', async () => {
    const jre = archive(21, 'zip');
    const { launcher, scenario } = await launcherFor(javaProviderRoutes([published(21, jre, { checksum: true })]));
    try {
      const settings = await launcher.invoke<Record<string, unknown>>('load_settings');
      await launcher.invoke('save_settings', { settings: { ...settings, java_download_provider: 'Zulu' } });
      const executable = await launcher.invoke<string>('download_java_major', { major: 21 });
      expect(tasks(launcher)).toEqual(['Скачивание Java 21 (Zulu)...', 'Распаковка Java 21...', 'Java 21 готова!']);
      expect(scenario.requests('/metadata/v1/zulu/packages/')[0]?.path).toContain(
        `java_version=21&os=${system}&arch=x86_64&archive_type=${system === 'windows' ? 'zip' : 'tar.gz'}`,
      );
      expect(await launcher.invoke('list_detected_java_runtimes')).toEqual([
        { path: executable, major: 21, label: 'java-21 (Java 21)' },
      ]);
    } finally {
      await launcher.dispose();
    }
  });

  test('names a download that broke off, or never came, in its own words', async () => {
    const jre = archive(17, latestFormat);
    const routes = javaProviderRoutes([published(17, jre)]);
    const body = { bodyBase64: jre.bytes.toString('base64') };
    routes[`/files/${jre.name}`] = [
      { ...body, fault: 'cut' },
      { ...body, fault: 'reset' },
    ];
    const { launcher } = await launcherFor(routes);
    try {
      expect(await launcher.error('download_java_major', { major: 17 })).toMatch(/^Custom: Ошибка скачивания: ./);
      expect(await launcher.error('download_java_major', { major: 17 })).toMatch(/^Request error: ./);
      expect(entries(await javaFolder(launcher)).filter((name) => !name.startsWith('.'))).toEqual([]);
    } finally {
      await launcher.dispose();
    }
  });

  test('survives a kill in mid-download: nothing half-made is listed, and the next run installs', async () => {
    const jre = archive(17, latestFormat, 2 << 20);
    const routes = javaProviderRoutes([published(17, jre)]);
    routes[`/files/${jre.name}`] = [
      { bodyBase64: jre.bytes.toString('base64'), fault: 'stall' },
      { bodyBase64: jre.bytes.toString('base64') },
    ];
    const home = mkdtempSync(path.join(scratch, 'home-'));
    const first = await launcherFor(routes, home);
    const java = await javaFolder(first.launcher);
    const download = first.launcher.call('download_java_major', { major: 17 });
    // The start event comes before the request; any later one means that bytes are arriving.
    const start = await first.launcher.nextEvent('download_progress');
    await first.launcher.events.next((event) => event.event === 'download_progress' && event !== start);
    await first.launcher.kill();
    expect((await download).ok).toBe(false);
    expect(entries(java).filter((name) => !name.startsWith('.'))).toEqual([]);

    const second = Headless.start({ home, env: servicesFor(first.scenario) });
    try {
      expect(await second.invoke('list_detected_java_runtimes')).toEqual([]);
      const executable = await second.invoke<string>('download_java_major', { major: 17 });
      expect(await second.invoke('list_detected_java_runtimes')).toEqual([
        { path: executable, major: 17, label: 'java-17 (Java 17)' },
      ]);
      expect(first.scenario.requests(`/files/${jre.name}`)).toHaveLength(2);
    } finally {
      await second.dispose();
    }
  });
});

describe('a chosen build', () => {
  test('is listed, installed under its id, made the default of its major and then used for it', async () => {
    const jre = archive(21, 'zip');
    const { launcher, scenario } = await launcherFor(javaProviderRoutes([published(21, jre)]));
    try {
      const options = await launcher.invoke<Record<string, string>[]>('list_java_build_options', {
        provider: 'adoptium',
        major: 21,
      });
      expect(options).toEqual([
        {
          id: 'eclipse_jdk-21.0.1_12',
          label: 'jdk-21.0.1+12 (eclipse)',
          download_url: `${scenario.base}/files/${jre.name}`,
          archive_name: jre.name,
          sha256: jre.sha256,
        },
      ]);
      const option = options[0]!;
      const executable = await launcher.invoke<string>('download_java_build', {
        buildId: option.id,
        downloadUrl: option.download_url,
        archiveName: option.archive_name,
        sha256: option.sha256,
      });
      expect(tasks(launcher)).toEqual([
        'Скачивание JRE (eclipse_jdk-21.0.1_12)...',
        'Распаковка JRE (eclipse_jdk-21.0.1_12)...',
        'JRE eclipse_jdk-21.0.1_12 готова',
      ]);
      expect(
        await launcher.invoke('set_java_default_for_major', {
          major: 21,
          runtimeSubdirRel: ' runtimes/eclipse_jdk-21.0.1_12 ',
        }),
      ).toBe(null);
      const settings = await launcher.invoke<{ java_major_default_subdir: Record<string, string> }>('load_settings');
      expect(settings.java_major_default_subdir).toEqual({ '21': 'runtimes/eclipse_jdk-21.0.1_12' });

      const requests = scenario.log.length;
      expect(await launcher.invoke('download_java_major', { major: 21 })).toBe(executable);
      expect(scenario.log.length).toBe(requests);
      expect(await launcher.invoke('list_detected_java_runtimes')).toEqual([
        { path: executable, major: 21, label: 'runtimes/eclipse_jdk-21.0.1_12 (Java 21)' },
      ]);

      expect(await launcher.invoke('set_java_default_for_major', { major: 21, runtimeSubdirRel: null })).toBe(null);
      expect((await launcher.invoke<typeof settings>('load_settings')).java_major_default_subdir).toEqual({});
    } finally {
      await launcher.dispose();
    }
  });

  test('asked for twice at once is downloaded once and gives one runtime', async () => {
    const jre = archive(17, 'zip', 1 << 20);
    const { launcher, scenario } = await launcherFor(javaProviderRoutes([published(17, jre)]));
    try {
      const build = { buildId: 'twice', downloadUrl: `${scenario.base}/files/${jre.name}`, archiveName: jre.name };
      const [first, second] = await Promise.all([
        launcher.invoke<string>('download_java_build', build),
        launcher.invoke<string>('download_java_build', build),
      ]);
      expect(second).toBe(first);
      expect(scenario.requests(`/files/${jre.name}`)).toHaveLength(1);
      expect(entries(path.join(await javaFolder(launcher), 'runtimes'))).toEqual(['twice']);
    } finally {
      await launcher.dispose();
    }
  });

  const failures: { name: string; answer: Routes[string]; sha256?: string; error: string }[] = [
    { name: 'a wrong checksum', answer: {}, sha256: '0'.repeat(64), error: 'Custom: Неверный хэш для ' },
    {
      name: 'a missing file',
      answer: { status: 404, body: '<html>Not Found</html>' },
      error: 'Custom: File not found',
    },
    { name: 'a cut connection', answer: { fault: 'cut' }, error: 'Custom: Сеть: ' },
    { name: 'no answer', answer: { fault: 'reset' }, error: 'Custom: Скачивание: ' },
  ];
  for (const failure of failures) {
    test(`fails on ${failure.name}, leaves no runtime and clears the progress`, async () => {
      const jre = archive(17, 'zip');
      const answer = { bodyBase64: jre.bytes.toString('base64'), ...(failure.answer as object) };
      const { launcher, scenario } = await launcherFor({ [`/files/${jre.name}`]: answer });
      try {
        const error = await launcher.error('download_java_build', {
          buildId: 'broken',
          downloadUrl: `${scenario.base}/files/${jre.name}`,
          archiveName: jre.name,
          sha256: failure.sha256 ?? null,
        });
        expect(error.startsWith(failure.error), error).toBe(true);
        expect(progressOf(launcher).at(-1)).toEqual({ task_name: '', downloaded: 0, total: 0, silent: true });
        expect(tasks(launcher)).not.toContain('JRE broken готова');
        expect(entries(path.join(await javaFolder(launcher), 'runtimes'))).toEqual([]);
      } finally {
        await launcher.dispose();
      }
    });
  }

  test("a java folder that cannot be made is told in the system's words alone", async () => {
    const jre = archive(17, 'zip');
    const { launcher, scenario } = await launcherFor({
      [`/files/${jre.name}`]: { bodyBase64: jre.bytes.toString('base64') },
    });
    try {
      const folder = await javaFolder(launcher);
      mkdirSync(path.dirname(folder), { recursive: true });
      writeFileSync(folder, 'a file where the folder should be');
      const error = await launcher.error('download_java_build', {
        buildId: 'blocked',
        downloadUrl: `${scenario.base}/files/${jre.name}`,
        archiveName: jre.name,
      });
      expect(error).toMatch(/^Custom: [^(/\\]+$/);
      expect(scenario.log).toEqual([]);
    } finally {
      await launcher.dispose();
    }
  });

  test('from outside the allowed sources is refused before anything is asked or written', async () => {
    const { launcher, scenario } = await launcherFor({ '*': { body: 'never' } });
    try {
      for (const downloadUrl of [`${scenario.base}/elsewhere/jre.zip`, `${scenario.origin}/files/jre.zip`]) {
        expect(await launcher.error('download_java_build', { buildId: 'a', downloadUrl, archiveName: 'jre.zip' })).toBe(
          'Custom: URL скачивания не из доверенного источника',
        );
      }
      expect(scenario.log).toEqual([]);
      expect(progressOf(launcher)).toEqual([]);
      expect(entries(await javaFolder(launcher))).toEqual([]);
    } finally {
      await launcher.dispose();
    }
  });
});

describe('the per-major default', () => {
  test('refuses folders that climb out, and the table names a missing key', async () => {
    const launcher = Headless.start();
    try {
      for (const runtimeSubdirRel of ['', '   ', 'runtimes/a..b', '../elsewhere']) {
        expect(await launcher.error('set_java_default_for_major', { major: 17, runtimeSubdirRel })).toBe(
          'Некорректный подкаталог',
        );
      }
      expect(await launcher.error('set_java_default_for_major', { runtimeSubdirRel: 'a' })).toBe(
        'invalid args `major` for command `set_java_default_for_major`: ' +
          'command set_java_default_for_major missing required key major',
      );
      expect(await launcher.invoke('set_java_default_for_major', { major: 8 })).toBe(null);
    } finally {
      await launcher.dispose();
    }
  });
});

// A process that has ended and been reaped, or is only waiting to be.
function gone(pid: number): boolean {
  try {
    return readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1]?.startsWith('Z') ?? true;
  } catch {
    return true;
  }
}

// A script stands in for the wrong program, so the case is Linux's alone.
describe.skipIf(system === 'windows')('a global Java that is not one', () => {
  test('floods its output and starts a child: it is passed over within a small memory, and its child ends too', async () => {
    const folder = mkdtempSync(path.join(scratch, 'flood-'));
    const program = path.join(folder, 'java');
    const childPid = path.join(folder, 'child.pid');
    writeFileSync(
      program,
      `#!/bin/sh\nsleep 600 >/dev/null 2>&1 </dev/null &\necho $! > '${childPid}'\nexec yes 'openjdk versio' >&2\n`,
      { mode: 0o755 },
    );
    const launcher = Headless.start({ command: headlessUnderMemoryLimit(1536 * 1024 * 1024) });
    try {
      const settings = await launcher.invoke<Record<string, unknown>>('load_settings');
      await launcher.invoke('save_settings', { settings: { ...settings, custom_java_path: program } });
      expect(await launcher.invoke('list_detected_java_runtimes')).toEqual([]);
      const pid = Number(readFileSync(childPid, 'utf8'));
      await expect.poll(() => gone(pid)).toBe(true);
    } finally {
      await launcher.dispose();
    }
  });
});
