// Packs from the instance's pages against the real back end: the export dialog writes an archive that
// the library's import turns into a new instance, and a modpack moves to another of its versions.

import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { expect, test } from 'vitest';
import { journeyPages } from '../support/journey-pages';
import { backendPath, type Headless } from '../support/headless';
import { instanceFolder, packIndex, sha1, writePack } from '../support/packs';
import { fabricInstance, jar, namesIn, platformBench } from '../support/platforms';

const pages = journeyPages();

/** Answers the next file dialog the back end asks for with `file`, a path of this machine. */
async function answerNextDialog(launcher: Headless, from: number, file: string) {
  const dialog = await launcher.nextDialog(from);
  launcher.answerDialog(dialog.dialog, backendPath(file));
}

test('an instance exported as .mrpack comes back through the import as a new instance', async () => {
  const known = jar('sodium.jar');
  const bench = await platformBench({
    modrinth: [
      {
        id: 'AANobbMI',
        title: 'Sodium',
        versions: [{ id: 'sod', versionNumber: '1', filename: 'sodium.jar', bytes: known }],
      },
    ],
  });
  pages.afterwards(() => bench.dispose());
  const launcher = bench.start();
  const original = await fabricInstance(launcher, 'Экспортная');
  for (const [relative, data] of [
    ['mods/sodium.jar', known],
    ['config/sodium.json', '{"quality": "high"}'],
    ['saves/Мир/level.dat', 'world'],
    ['screenshots/1.png', 'png'],
  ] as const) {
    mkdirSync(path.dirname(path.join(original.folder, relative)), { recursive: true });
    writeFileSync(path.join(original.folder, relative), data);
  }
  const page = await pages.show(launcher);
  await page.getByRole('button', { name: /^Экспортная/ }).click();
  await page.getByRole('button', { name: 'Экспорт', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Экспорт «Экспортная»' });
  await dialog.getByRole('switch', { name: 'Конфигурация /config' }).waitFor();
  expect(await dialog.getByRole('switch', { name: 'Миры /saves' }).getAttribute('aria-checked')).toBe('false');
  await dialog.getByRole('button', { name: 'Расширенные (1)' }).click();
  expect(await dialog.getByRole('switch', { name: 'Скриншоты /screenshots' }).getAttribute('aria-checked')).toBe(
    'false',
  );
  await dialog.getByRole('button', { name: 'Нет' }).click();
  expect(await dialog.getByRole('button', { name: 'Экспортировать' }).isDisabled()).toBe(true);
  await dialog.getByRole('button', { name: 'Все' }).click();
  await dialog.getByRole('switch', { name: 'Скриншоты /screenshots' }).click();
  await dialog.getByRole('button', { name: '.mrpack' }).click();

  const archive = path.join(bench.folder, 'Экспортная.mrpack');
  const from = launcher.dialogs.items.length;
  await dialog.getByRole('button', { name: 'Экспортировать' }).click();
  await answerNextDialog(launcher, from, archive);
  await dialog.waitFor({ state: 'detached' });
  const listing = execFileSync('unzip', ['-Z1', archive], { encoding: 'utf8' }).split('\n');
  expect(listing).toContain('modrinth.index.json');
  expect(listing).toContain('overrides/config/sodium.json');
  expect(listing).toContain('overrides/saves/Мир/level.dat');
  expect(listing.some((entry) => entry.startsWith('overrides/screenshots'))).toBe(false);
  // Modrinth knows the mod, so the index names it instead of carrying it.
  expect(listing.some((entry) => entry.includes('sodium.jar'))).toBe(false);

  await page.getByRole('button', { name: 'К списку сборок' }).click();
  const opened = launcher.dialogs.items.length;
  await page.getByRole('button', { name: 'Импорт' }).click();
  await answerNextDialog(launcher, opened, archive);
  await expect.poll(() => page.getByRole('button', { name: /^Экспортная/ }).count()).toBe(2);
  const instances = await launcher.invoke<{ id: string }[]>('get_instances');
  const copy = await instanceFolder(launcher, instances.find((instance) => instance.id !== original.id)!.id);
  await expect.poll(() => existsSync(path.join(copy, 'mods', 'sodium.jar'))).toBe(true);
  expect(sha1(readFileSync(path.join(copy, 'mods', 'sodium.jar')))).toBe(sha1(known));
  expect(readFileSync(path.join(copy, 'config', 'sodium.json'), 'utf8')).toBe('{"quality": "high"}');
});

/** A pack of two versions, each naming its own mod, installed at its first. */
async function installedTwoVersionPack() {
  const bench = await platformBench({});
  const work = path.join(bench.folder, 'packs');
  mkdirSync(work);
  // Two versions of one pack, each naming its own mod through the index.
  const versions = ['1.0', '2.0'].map((number) => {
    const mod = jar(`mod-${number}.jar`);
    const file = path.join(work, `pack-${number}.mrpack`);
    const url = bench.world.publish(`mod-${number}.jar`, mod);
    writePack(
      file,
      packIndex('Паковая', [{ path: `mods/mod-${number}.jar`, url, sha1: sha1(mod) }], { 'fabric-loader': '0.15.7' }),
    );
    return { id: `pv-${number}`, versionNumber: number, filename: `pack-${number}.mrpack`, bytes: readFileSync(file) };
  });
  bench.world.catalogue.modrinth = [
    { id: 'PACKPROJ', title: 'Паковая', projectType: 'modpack', versions: [versions[1]!, versions[0]!] },
  ];
  pages.afterwards(() => bench.dispose());
  const launcher = bench.start();
  await launcher.invoke('install_mrpack_from_url', {
    url: `${bench.world.base}/files/pv-1.0/pack-1.0.mrpack`,
    name: 'Паковая',
    modrinthProjectId: 'PACKPROJ',
    modrinthVersionId: 'pv-1.0',
  });
  const [installed] = await launcher.invoke<{ id: string }[]>('get_instances');
  const folder = await instanceFolder(launcher, installed!.id);
  expect(namesIn(path.join(folder, 'mods'))).toEqual(['mod-1.0.jar']);

  return { launcher, folder, installed: installed! };
}

test('a modpack moves to the version chosen on its settings tab, files and record alike', async () => {
  const { launcher, folder, installed } = await installedTwoVersionPack();
  const page = await pages.show(launcher);
  await page.getByRole('tablist', { name: 'Разделы' }).getByRole('tab', { name: 'Сборки' }).click();
  await page.getByRole('button', { name: /^Паковая/ }).click();
  await page.getByRole('tablist', { name: 'Разделы сборки' }).getByRole('tab', { name: 'Настройки' }).click();
  await page.getByRole('tab', { name: 'Сборка' }).click();
  await page.getByRole('button', { name: /Текущий выбор/ }).click();
  await page.getByRole('option', { name: /2\.0/ }).click();
  await page.getByRole('button', { name: 'Обновить до версии' }).click();
  await expect.poll(() => namesIn(path.join(folder, 'mods'))).toEqual(['mod-2.0.jar']);
  await expect
    .poll(() => JSON.parse(readFileSync(path.join(folder, 'pack_source.json'), 'utf8')).version_id)
    .toBe('pv-2.0');
  await page.getByRole('tab', { name: 'Ядро (Core)' }).click();
  await expect.poll(() => page.getByText(/^Сейчас: /).textContent()).toMatch(/2\.0/);

  await page.getByRole('tab', { name: 'Сборка' }).click();
  await page.getByRole('button', { name: 'Отвязать' }).click();
  await page.getByRole('tab', { name: 'Общие' }).and(page.locator('[aria-selected="true"]')).waitFor();
  expect(await page.getByRole('tab', { name: 'Сборка' }).count()).toBe(0);
  expect(await launcher.invoke('get_pack_source_info', { instanceId: installed.id })).toBeNull();
  expect(namesIn(path.join(folder, 'mods'))).toEqual(['mod-2.0.jar']);
});

/** Where the lines of an element's text begin, as offsets into the text, and whether any is cut off. */
const titleLines = (title: Element) => {
  const node = Array.from(title.childNodes).find(
    (child) => child.nodeType === Node.TEXT_NODE && child.textContent?.trim(),
  );
  const text = node?.textContent ?? '';
  const range = document.createRange();
  const starts: number[] = [];
  let top = Number.NaN;
  for (let offset = 0; node && offset < text.length; offset++) {
    range.setStart(node, offset);
    range.setEnd(node, offset + 1);
    const box = range.getBoundingClientRect();
    if (box.width === 0 || box.top === top) continue;
    top = box.top;
    starts.push(offset);
  }
  return { text, starts, cut: title.scrollHeight > title.clientHeight };
};

test('the header finds the newer pack version and updates to it', async () => {
  const { launcher, folder, installed } = await installedTwoVersionPack();
  const name =
    'Паковая Невероятнейшие Приключенческие Путешествия Сквозь Бесконечные Подземелья и Заброшенные Шахты Древних Королей';
  await launcher.invoke('rename_instance', { id: installed.id, newName: name });
  const page = await pages.show(launcher);
  await page.getByRole('tablist', { name: 'Разделы' }).getByRole('tab', { name: 'Сборки' }).click();
  await page.getByRole('button', { name: /^Паковая/ }).click();
  await page.getByTitle('Проверить обновления сборки').click();
  await page
    .getByRole('status')
    .filter({ hasText: /Доступна новая версия: .*2\.0/ })
    .waitFor();
  // With the update button, at the first window size, a long title breaks between words only and
  // ends its second line cut off.
  const lines = await page.getByTestId('instance-title').evaluate(titleLines);
  expect(lines.starts.length).toBeGreaterThan(1);
  for (const start of lines.starts.slice(1)) expect(lines.text[start - 1], lines.text.slice(start)).toBe(' ');
  expect(lines.cut).toBe(true);
  await page.getByRole('button', { name: /^Обновить$/ }).click();
  await page.getByRole('status').filter({ hasText: 'Сборка обновлена!' }).waitFor();
  await expect.poll(() => namesIn(path.join(folder, 'mods'))).toEqual(['mod-2.0.jar']);
  expect(JSON.parse(readFileSync(path.join(folder, 'pack_source.json'), 'utf8')).version_id).toBe('pv-2.0');
  expect(await page.getByRole('button', { name: /^Обновить$/ }).count()).toBe(0);

  await page.getByTitle('Проверить обновления сборки').click();
  await page.getByRole('status').filter({ hasText: 'Сборка актуальна' }).waitFor();
});
