// The two settings pages against the real back end: what they store outlives a restart, and a save
// never undoes what the back end wrote in the meantime.

import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { png } from '../support/accounts';
import { offlineServices, type Bridge } from '../support/bridge';
import { javaProviderRoutes, runtimeArchive } from '../support/doubles/java';
import { startDoubles, type Doubles } from '../support/doubles/server';
import { backendPath, Headless } from '../support/headless';
import { journeyPages } from '../support/journey-pages';
import { openerStandIn, type OpenerStandIn } from '../support/opener';

const pages = journeyPages();
let doubles: Doubles;
const scratch = mkdtempSync(path.join(tmpdir(), 'pellisar-settings-journey-'));
let shown: Page | undefined;

beforeAll(async () => {
  doubles = await startDoubles();
});
afterAll(async () => {
  await doubles.close();
  rmSync(scratch, { recursive: true, force: true });
});

// The Java providers of the doubles, and a stand-in for the system's opener.
async function environment(): Promise<{ env: NodeJS.ProcessEnv; opener: OpenerStandIn }> {
  const jre = runtimeArchive({ major: 21, format: 'tar.gz', system: 'linux' });
  const scenario = doubles.scenario(javaProviderRoutes([{ major: 21, archive: jre, system: 'linux' }]));
  const services = path.join(scratch, 'services.json');
  writeFileSync(
    services,
    JSON.stringify({
      ...(await offlineServices()),
      adoptium_api: scenario.base,
      zulu_api: scenario.base,
      java_download_sources: [`${scenario.base}/files/`],
    }),
  );
  const opener = openerStandIn(scratch);
  return { env: { PELLISAR_SERVICES: backendPath(services), ...opener.env }, opener };
}

async function start(home: string, env: NodeJS.ProcessEnv): Promise<{ bridge: Bridge; page: Page }> {
  shown = await pages.show(Headless.start({ home, env }));
  return { bridge: pages.bridge, page: shown };
}

async function restart(home: string, env: NodeJS.ProcessEnv): Promise<{ bridge: Bridge; page: Page }> {
  await shown!.close();
  await pages.bridge.headless.close();
  return start(home, env);
}

const toast = (page: Page, text: string) => page.getByRole('status').filter({ hasText: text }).first();

test('both pages keep what they stored over a restart, beside what the back end wrote meanwhile', async () => {
  const home = mkdtempSync(path.join(scratch, 'home-'));
  const { env, opener } = await environment();
  const picture = path.join(scratch, 'закат.png');
  writeFileSync(picture, png(32, 18, 0xd46a2eff));
  let { bridge, page } = await start(home, env);

  // The settings page: game settings, a background, and the advanced tab switched on.
  await page.getByRole('tab', { name: 'Настройки' }).click();
  await page.getByLabel('Аргументы JVM').fill('-Xss4m -XX:+UseZGC');
  await page.getByLabel('Wrapper').fill('gamemoderun');
  await page.getByRole('switch', { name: 'Показать вкладку «Расширенные настройки»' }).click();
  await page.getByRole('button', { name: 'Добавить', exact: true }).click();
  const picking = await bridge.headless.nextDialog();
  bridge.headless.answerDialog(picking.dialog, backendPath(picture));
  await page.getByRole('radio', { name: 'Фон закат.png', checked: true }).waitFor();
  await page.getByRole('button', { name: 'Сохранить' }).click();
  await toast(page, 'Настройки сохранены!').waitFor();

  // The advanced page: a Java build of the doubles made the default for its major, and the overlay hotkey.
  await page.getByRole('tab', { name: 'Расширенные' }).click();
  await page.getByRole('radio', { name: '21', exact: true }).click();
  await page.getByRole('button', { name: 'Обновить список сборок' }).click();
  await page.getByRole('option', { name: /eclipse_jdk-21/ }).click();
  await page.getByRole('button', { name: 'Скачать выбранную' }).click();
  await toast(page, 'JRE скачана в каталог java/runtimes/').waitFor();
  await page.getByRole('button', { name: 'Дефолт для Java 21' }).click();
  await page.getByTestId('java-default').filter({ hasText: 'Сейчас для 21: java/runtimes/eclipse_jdk-21' }).waitFor();

  // An emptied number field must not spoil the save.
  await page.getByLabel('Часов активности до обновления токена').fill('');
  await page.getByLabel('CurseForge API key').fill('ключ-123');
  await page.getByRole('switch', { name: 'Оверлей в игре' }).click();
  await page.getByRole('button', { name: 'Записать' }).click();
  // A modifier alone goes on recording.
  await page.keyboard.press('Shift');
  await page.keyboard.press('Control+Shift+KeyO');
  await expect.poll(() => page.getByLabel('Горячая клавиша оверлея').inputValue()).toBe('Shift+Control+O');
  await expect.poll(() => bridge.shortcuts.has('Shift+Control+O')).toBe(true);

  // Meanwhile the back end counts the time the launcher is in use.
  await bridge.headless.invoke('add_launcher_active_ms', { deltaMs: 5_000 });
  await page.getByRole('button', { name: 'Сохранить' }).click();
  await toast(page, 'Сохранено').waitFor();
  const stored = await bridge.headless.invoke<Record<string, unknown>>('load_settings');
  expect(stored).toMatchObject({
    jvm_args: '-Xss4m -XX:+UseZGC',
    wrapper: 'gamemoderun',
    show_advanced_tab: true,
    token_refresh_active_hours: 22,
    curseforge_api_key: 'ключ-123',
    ingame_overlay_enabled: true,
    ingame_overlay_hotkey: 'Shift+Control+O',
    java_major_default_subdir: { '21': expect.stringMatching(/^runtimes\/eclipse_jdk-21/) },
  });
  expect(stored.launcher_active_ms_accumulated).toBeGreaterThanOrEqual(5_000);
  expect(String(stored.background)).toMatch(/закат\.png$/);

  ({ bridge, page } = await restart(home, env));
  await expect.poll(() => bridge.shortcuts.has('Shift+Control+O')).toBe(true);
  await page.getByRole('tab', { name: 'Настройки' }).click();
  await expect.poll(() => page.getByLabel('Аргументы JVM').inputValue()).toBe('-Xss4m -XX:+UseZGC');
  await expect.poll(() => page.getByLabel('Wrapper').inputValue()).toBe('gamemoderun');
  await page.getByRole('radio', { name: 'Фон закат.png', checked: true }).waitFor();
  await page.getByRole('tab', { name: 'Расширенные' }).click();
  await expect.poll(() => page.getByLabel('Горячая клавиша оверлея').inputValue()).toBe('Shift+Control+O');
  await expect.poll(() => page.getByLabel('CurseForge API key').inputValue()).toBe('ключ-123');
  await expect.poll(() => page.getByLabel('Часов активности до обновления токена').inputValue()).toBe('22');
  await page.getByRole('radio', { name: '21', exact: true }).click();
  await page.getByTestId('java-default').filter({ hasText: 'java/runtimes/eclipse_jdk-21' }).waitFor();
  // A key the page showed and the player emptied is cleared.
  await page.getByLabel('CurseForge API key').fill('');
  await page.getByRole('button', { name: 'Сохранить' }).click();
  await toast(page, 'Сохранено').waitFor();
  expect(await bridge.headless.invoke('load_settings')).toMatchObject({ curseforge_api_key: '' });

  // The data folder: opened by the back end, moved, and the move undone.
  const defaultRoot = await page.getByTestId('data-dir').textContent();
  await page.getByRole('button', { name: 'Открыть в проводнике' }).click();
  await expect.poll(() => opener.opened()).toBe(defaultRoot);

  const chosen = mkdtempSync(path.join(scratch, 'данные-'));
  await page.getByRole('button', { name: 'Выбрать другой каталог…' }).click();
  const folder = await bridge.headless.nextDialog();
  bridge.headless.answerDialog(folder.dialog, backendPath(chosen));
  await toast(page, 'Путь сохранён. Перезапустите лаунчер.').waitFor();

  ({ bridge, page } = await restart(home, env));
  // The new root starts with its own settings, in which the advanced tab is off.
  expect(await bridge.headless.invoke('get_data_dir')).toBe(backendPath(chosen));
  const settings = await bridge.headless.invoke<object>('load_settings');
  await bridge.headless.invoke('save_settings', { settings: { ...settings, show_advanced_tab: true } });
  await page.getByRole('tab', { name: 'Расширенные' }).click();
  await page
    .getByTestId('data-root-override')
    .filter({ hasText: backendPath(chosen) })
    .waitFor();
  await page.getByRole('button', { name: 'Сбросить переопределение' }).click();
  await toast(page, 'Сброшено. Перезапустите лаунчер.').waitFor();
  await expect.poll(() => page.getByTestId('data-dir').textContent()).toBe(defaultRoot);
  expect(await page.getByTestId('data-root-override').count()).toBe(0);
});
