import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, linuxPlaces, run, test } from '../support/installer';
import { writeZip } from '../support/zip';

type Setup = (home: string) => { args: string[]; installPath: string };

function archiveWith(home: string, entries: Parameters<typeof writeZip>[1]): string {
  const archive = path.join(home, 'payload.zip');
  writeZip(archive, entries);
  return archive;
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

describe('a failed install', () => {
  test.for(failures)('%s gives one error and never reaches 100', async ([, setup, start], { machine }) => {
    const { args, installPath } = setup(machine.home);
    const outcome = await run(machine.start(args), 'run_install', { installPath });
    expect(outcome.errors).toHaveLength(1);
    expect(outcome.errors[0]).toMatch(new RegExp(`^${start}`));
    expect(Math.max(...outcome.progress.map((p) => p.percent))).toBeLessThan(100);
    // Nothing is registered for an install that did not happen.
    expect(existsSync(linuxPlaces(machine.home).uninstallEntry)).toBe(false);
    expect(existsSync(path.join(installPath, 'pellisar-launcher'))).toBe(false);
  });
});

describe('archive entries', () => {
  test('that climb out of the folder are kept inside it', async ({ machine }) => {
    const archive = archiveWith(machine.home, [
      { name: 'pellisar-launcher', data: 'launcher' },
      { name: '../../escape.txt', data: 'out' },
      { name: 'ok/../../escape2.txt', data: 'out' },
      { name: '/absolute.txt', data: 'out' },
    ]);
    const folder = path.join(machine.home, 'deep', 'target');
    const outcome = await run(machine.start(['--payload', archive]), 'run_install', { installPath: folder });
    expect(outcome.errors).toEqual([]);
    const everything = readdirSync(machine.home, { recursive: true, encoding: 'utf8' });
    expect(everything.filter((name) => /escape|absolute/.test(name))).toEqual([]);
    expect(existsSync(path.join(folder, 'pellisar-launcher'))).toBe(true);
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
