import { existsSync, mkdirSync, readdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, installerSystem, linuxPlaces, run, test } from '../support/installer';
import { writeZip } from '../support/zip';

type Setup = (home: string) => { args: string[]; installPath: string };

function archiveWith(home: string, entries: Parameters<typeof writeZip>[1]): string {
  const archive = path.join(home, 'payload.zip');
  writeZip(archive, entries);
  return archive;
}

function launcherAnd(home: string, entry: Parameters<typeof writeZip>[1][number]) {
  return {
    args: ['--payload', archiveWith(home, [{ name: 'pellisar-launcher', data: 'launcher' }, entry])],
    installPath: path.join(home, 'target'),
  };
}

// A payload folder holding the launcher, and what `fill` adds to it.
function folderWith(home: string, fill: (folder: string) => void) {
  const payload = path.join(home, 'сборка');
  mkdirSync(payload, { recursive: true });
  writeFileSync(path.join(payload, 'pellisar-launcher'), 'launcher');
  fill(payload);
  return { args: ['--payload', payload], installPath: path.join(home, 'target') };
}

const failures: [string, Setup, string][] = [
  ['no payload', (home) => ({ args: [], installPath: path.join(home, 'target') }), 'Путь к payload не задан'],
  [
    'a payload that is not there',
    (home) => ({ args: ['--payload', path.join(home, 'нет.zip')], installPath: path.join(home, 'target') }),
    'Payload не найден',
  ],
  [
    'an archive with a bad CRC',
    (home) => ({
      args: ['--payload', archiveWith(home, [{ name: 'pellisar-launcher', data: 'launcher', wrongCrc: true }])],
      installPath: path.join(home, 'target'),
    }),
    'Запись ',
  ],
  [
    'an archive that is not one',
    (home) => {
      writeFileSync(path.join(home, 'payload.zip'), 'PK\x03\x04 and nothing more');
      return { args: ['--payload', path.join(home, 'payload.zip')], installPath: path.join(home, 'target') };
    },
    'Невалидный архив: ',
  ],
  [
    // Left out, it would leave the launcher incomplete under a report of success.
    'an archive with a name flagged as UTF-8 that is not',
    (home) => ({
      args: [
        '--payload',
        archiveWith(home, [
          { name: 'pellisar-launcher', data: 'launcher' },
          { name: 'broken', storedName: Buffer.from([0x6c, 0x69, 0x62, 0xff, 0xfe]), data: 'x' },
        ]),
      ],
      installPath: path.join(home, 'target'),
    }),
    'Ошибка архива: entry 2: its name cannot be read',
  ],
  [
    'an encrypted entry',
    (home) => launcherAnd(home, { name: 'secret.txt', data: 'x'.repeat(40), method: 'store', flags: 1 }),
    'Ошибка архива: ',
  ],
  [
    'an entry of a method no reader knows',
    (home) => launcherAnd(home, { name: 'packed.bin', data: 'x'.repeat(40), method: 'store', methodCode: 19 }),
    'Ошибка архива: ',
  ],
  // Windows cannot hold these names; installed there, the file would be dropped or land as another.
  ...(['con', 'lib/a:b', 'notes.', 'docs/AUX.txt'] as const).map((name): [string, Setup, string] => [
    `an archive entry named ${name}`,
    (home) => launcherAnd(home, { name, data: 'x' }),
    `Имя, недопустимое в Windows: ${name}`,
  ]),
  [
    'an archive with no files',
    (home) => ({
      args: ['--payload', archiveWith(home, [{ name: 'empty', folder: true }])],
      installPath: path.join(home, 'target'),
    }),
    'В payload нет файлов',
  ],
  [
    'a target below a file',
    (home) => {
      writeFileSync(path.join(home, 'blocker'), 'x');
      return {
        args: ['--payload', archiveWith(home, [{ name: 'pellisar-launcher', data: 'launcher' }])],
        installPath: path.join(home, 'blocker', 'target'),
      };
    },
    'Не удалось создать папку',
  ],
  [
    'a relative target',
    (home) => ({
      args: ['--payload', archiveWith(home, [{ name: 'pellisar-launcher', data: 'launcher' }])],
      installPath: 'target',
    }),
    'Путь установки должен быть абсолютным',
  ],
];

// Folders made on Linux: under Wine the system's own listing would already have renamed or hidden these.
const linuxFolders: [string, Setup, string][] = [
  [
    'a payload folder holding a name Windows cannot hold',
    (home) => folderWith(home, (folder) => writeFileSync(path.join(folder, 'a:b'), 'x')),
    'Имя, недопустимое в Windows: a:b',
  ],
];

describe('a failed install', () => {
  test.for([...failures, ...(installerSystem() === 'linux' ? linuxFolders : [])])(
    '%s gives one error and never reaches 100',
    async ([, setup, start], { machine }) => {
      const { args, installPath } = setup(machine.home);
      const outcome = await run(machine.start(args), 'run_install', { installPath });
      expect(outcome.errors).toHaveLength(1);
      expect(outcome.errors[0]).toMatch(new RegExp(`^${escapeRegExp(start)}`));
      // The archive's own failures name the entry as the archive does, not the folder it was unpacked into.
      if (start.startsWith('Ошибка архива')) expect(outcome.errors[0]).not.toContain('unpack-');
      expect(Math.max(...outcome.progress.map((p) => p.percent))).toBeLessThan(100);
      // Nothing is registered for an install that did not happen.
      expect(existsSync(linuxPlaces(machine.home).uninstallEntry)).toBe(false);
      expect(existsSync(path.join(installPath, 'pellisar-launcher'))).toBe(false);
    },
  );
});

describe.runIf(installerSystem() === 'linux')('a payload folder', () => {
  test('with a link back into itself fails at that link, before anything is copied', async ({ machine }) => {
    const { args, installPath } = folderWith(machine.home, (folder) => {
      mkdirSync(path.join(folder, 'data'));
      symlinkSync(folder, path.join(folder, 'data', 'loop'));
    });
    const outcome = await run(machine.start(args), 'run_install', { installPath });
    expect(outcome.errors).toEqual([
      `Ошибка чтения: Too many levels of symbolic links (${path.join(args[1]!, 'data', 'loop')})`,
    ]);
    expect(readdirSync(installPath)).toEqual([]);
  });
});

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

describe('archive entries', () => {
  test('that climb out of the folder are kept inside it', async ({ machine }) => {
    const archive = archiveWith(machine.home, [
      { name: 'pellisar-launcher', data: 'launcher' },
      { name: '../../escape.txt', data: 'climbed' },
      { name: 'ok/../../escape2.txt', data: 'climbed within' },
      { name: '/absolute.txt', data: 'rooted' },
      { name: 'C:/drive.txt', data: 'on a drive' },
    ]);
    const folder = path.join(machine.home, 'deep', 'target');
    const outcome = await run(machine.start(['--payload', archive]), 'run_install', { installPath: folder });
    expect(outcome.errors).toEqual([]);
    // Each lands at the plain path its name leaves once the roots and climbing parts are gone.
    const landed: [string, string][] = [
      ['escape.txt', 'climbed'],
      ['ok/escape2.txt', 'climbed within'],
      ['absolute.txt', 'rooted'],
      ['drive.txt', 'on a drive'],
    ];
    for (const [name, data] of landed) expect(readFileSync(path.join(folder, name), 'utf8'), name).toBe(data);
    const everything = readdirSync(machine.home, { recursive: true, encoding: 'utf8' });
    expect(
      everything.filter(
        (name) => /escape|absolute|drive\.txt/.test(name) && !name.startsWith(path.join('deep', 'target')),
      ),
    ).toEqual([]);
  });

  // Its disk check counts what the entries declare, so an entry may write no more.
  test('that unpack past their declared size stop there', async ({ machine }) => {
    const { args, installPath } = launcherAnd(machine.home, {
      name: 'big.bin',
      zeros: 300 * 2 ** 20,
      declaredSize: 100,
    });
    const outcome = await run(machine.start(args), 'run_install', { installPath });
    expect(outcome.errors).toHaveLength(1);
    expect(outcome.errors[0]).toMatch(/^Запись .*big\.bin: big\.bin unpacks to more than the 100 bytes it declares$/);
    expect(existsSync(path.join(installPath, 'big.bin'))).toBe(false);
  });
});

describe('uninstall', () => {
  test('started away from any install touches no folder and still ends', async ({ machine }) => {
    const downloads = path.join(machine.home, 'Загрузки');
    mkdirSync(downloads);
    writeFileSync(path.join(downloads, 'pellisar-launcher'), 'not ours to remove');
    const outcome = await run(machine.start(['--uninstall']), 'run_uninstall');
    expect(outcome.errors).toEqual([]);
    expect(outcome.progress.at(-1)).toEqual({ percent: 100, status: 'Удаление завершено' });
    expect(existsSync(path.join(downloads, 'pellisar-launcher'))).toBe(true);
  });
});
