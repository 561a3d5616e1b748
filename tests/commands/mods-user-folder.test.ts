import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterEach, expect, test } from 'vitest';
import type { Answer, Headless } from '../support/headless';
import { backendPath, joinBackend } from '../support/headless';
import { jar, namesIn, platformBench, type PlatformBench } from '../support/platforms';

let current: PlatformBench | undefined;
const folders: string[] = [];
afterEach(async () => {
  await current?.dispose();
  current = undefined;
  for (const folder of folders.splice(0)) rmSync(folder, { recursive: true, force: true });
});

function chosenFolder(): string {
  const folder = mkdtempSync(path.join(tmpdir(), 'pellisar-chosen-'));
  folders.push(folder);
  return folder;
}

type Sources = Partial<
  Record<'downloadUrl' | 'modrinthVersionId' | 'curseforgeProjectId' | 'curseforgeFileId' | 'filenameHint', string>
>;

/** Calls the command and answers its folder picker with `folder` (null cancels). */
async function saveTo(launcher: Headless, folder: string | null, sources: Sources): Promise<Answer> {
  const from = launcher.dialogs.items.length;
  const answer = launcher.call('download_mod_to_user_folder', {
    downloadUrl: null,
    modrinthVersionId: null,
    curseforgeProjectId: null,
    curseforgeFileId: null,
    filenameHint: null,
    ...sources,
  });
  const dialog = await launcher.nextDialog(from);
  expect(dialog).toMatchObject({ kind: 'folder', title: 'Выберите папку для сохранения файла' });
  launcher.answerDialog(dialog.dialog, folder === null ? null : backendPath(folder));
  return answer;
}

async function bench(): Promise<PlatformBench> {
  return platformBench({
    modrinth: [
      {
        id: 'sodium',
        title: 'Sodium',
        versions: [{ id: 'v1', versionNumber: '1', filename: 'sodium.jar', bytes: jar('sodium.jar') }],
      },
    ],
    curseforge: [
      {
        id: 238222,
        name: 'JEI',
        files: [
          { id: 5101, fileName: 'jei.jar', displayName: 'JEI', bytes: jar('jei.jar'), downloadable: false },
          { id: 5102, fileName: 'jei-2.jar', displayName: 'JEI 2', bytes: jar('jei-2.jar'), recordFails: true },
          { id: 5103, fileName: 'x.jar', displayName: 'X', bytes: jar('x'), addressWithheld: true },
        ],
      },
    ],
  });
}

test('a file is saved under the name its source gives, or the hint, into the chosen folder', async () => {
  current = await bench();
  const launcher = current.start();
  const base = current.world.base;
  const cases: { sources: Sources; saved: string; bytes: Buffer }[] = [
    {
      sources: { downloadUrl: ` ${base}/files/v1/sodium.jar?from=page ` },
      saved: 'sodium.jar',
      bytes: jar('sodium.jar'),
    },
    { sources: { downloadUrl: '  ', modrinthVersionId: ' v1 ' }, saved: 'sodium.jar', bytes: jar('sodium.jar') },
    {
      sources: { curseforgeProjectId: ' +238222 ', curseforgeFileId: '5101' },
      saved: 'jei.jar',
      bytes: jar('jei.jar'),
    },
    // Without its record the file is saved all the same, under a name of its own.
    { sources: { curseforgeProjectId: '238222', curseforgeFileId: '5102' }, saved: 'mod.jar', bytes: jar('jei-2.jar') },
    {
      sources: { modrinthVersionId: 'v1', filenameHint: ' Быстрый.jar ' },
      saved: 'Быстрый.jar',
      bytes: jar('sodium.jar'),
    },
  ];
  for (const { sources, saved, bytes } of cases) {
    const folder = chosenFolder();
    // A file of the same name is replaced.
    writeFileSync(path.join(folder, saved), 'older');
    expect(await saveTo(launcher, folder, sources), JSON.stringify(sources)).toEqual({
      ok: true,
      value: joinBackend(backendPath(folder), saved),
    });
    expect(readFileSync(path.join(folder, saved)).equals(bytes)).toBe(true);
  }
  expect(current.world.requests).toContain(`GET /files/v1/sodium.jar?from=page`);
});

test('a refused or failed download writes nothing', async () => {
  current = await bench();
  const launcher = current.start();
  const before = current.world.requests.length;
  expect(await saveTo(launcher, null, { modrinthVersionId: 'v1' })).toEqual({
    ok: false,
    error: 'Custom: Папка не выбрана',
  });
  expect(current.world.requests.length).toBe(before);

  const folder = chosenFolder();
  current.world.failFile('sodium.jar', ['missing']);
  const cases: { sources: Sources; error: string }[] = [
    { sources: {}, error: 'Custom: Укажите ссылку, версию Modrinth или пару CurseForge project/file id' },
    {
      sources: { curseforgeProjectId: '238222' },
      error: 'Custom: Укажите ссылку, версию Modrinth или пару CurseForge project/file id',
    },
    {
      sources: { modrinthVersionId: 'gone' },
      error: 'Custom: Modrinth версия: HTTP 404 Not Found',
    },
    {
      sources: { curseforgeProjectId: '-238222', curseforgeFileId: '5101' },
      error: 'Custom: Некорректный CurseForge project id',
    },
    {
      sources: { curseforgeProjectId: '238222', curseforgeFileId: '1'.repeat(21) },
      error: 'Custom: Некорректный CurseForge file id',
    },
    { sources: { modrinthVersionId: 'v1', filenameHint: '..\\x.jar' }, error: 'Custom: Недопустимое имя: ..\\x.jar' },
    { sources: { modrinthVersionId: 'v1' }, error: 'Custom: Скачивание: HTTP 404 Not Found' },
    {
      sources: { curseforgeProjectId: '238222', curseforgeFileId: '5103' },
      error: 'Custom: CurseForge: сервер не вернул ссылку скачивания',
    },
  ];
  for (const { sources, error } of cases)
    expect(await saveTo(launcher, folder, sources), JSON.stringify(sources)).toEqual({ ok: false, error });
  expect(namesIn(folder)).toEqual([]);
});
