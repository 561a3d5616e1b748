// The Settings tab of an instance against the real back end: the memory, the JVM arguments and the
// loader are changed on the page, stored in instance.json, and a real JVM is started with them.

import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { offlineServices } from '../support/bridge';
import { journeyPages } from '../support/journey-pages';
import { loaderVersions, loaderWorld } from '../support/doubles/loaders.js';
import { startDoubles, type Doubles } from '../support/doubles/server.js';
import { dataFile, installGame, readVersion, startGameSession } from '../support/game';
import { backendPath, Headless } from '../support/headless';
import { installStandIn, useTestJava } from '../support/stand-in-game';

const pages = journeyPages();
let doubles: Doubles;

beforeAll(async () => {
  doubles = await startDoubles();
});
afterAll(() => doubles.close());

interface StoredInstance {
  loader: string;
  loader_version: string;
  game_version: string;
  settings?: { override_global: boolean; ram_mb: number; jvm_args: string };
}

// Tells the options the JVM was started with, then ends.
const standIn = `
    java.io.PrintStream out = new java.io.PrintStream(System.out, true, "UTF-8");
    for (String a : java.lang.management.ManagementFactory.getRuntimeMXBean().getInputArguments()) out.println("JVM:" + a);
    out.println("DONE");`;

test('memory, JVM arguments and a new loader chosen on the page are what the game starts with', async () => {
  const session = await startGameSession(doubles, loaderWorld().world, undefined, { offline: true });
  pages.afterwards(() => session.dispose());
  const { launcher } = session;
  const id = await launcher.invoke<string>('create_instance', {
    name: 'Ванильная сборка с очень длинным названием, которое не помещается в заголовок окна',
    gameVersion: '1.20.1',
    loader: 'vanilla',
    loaderVersion: '',
    icon: null,
  });
  const stored = () =>
    JSON.parse(readFileSync(dataFile(session, 'instances', id, 'instance.json'), 'utf8')) as StoredInstance;
  const page = await pages.show(launcher);
  const toast = (text: string) => page.getByRole('status').filter({ hasText: text });
  await page.getByRole('button', { name: /^Ванильная сборка/ }).click();
  await page.getByRole('tablist', { name: 'Разделы сборки' }).getByRole('tab', { name: 'Настройки' }).click();

  await page.getByRole('switch', { name: /персональные настройки/ }).click();
  const slider = page.getByRole('slider', { name: 'Выделение ОЗУ' });
  await slider.focus();
  for (let step = 0; step < 4; step++) await page.keyboard.press('ArrowRight');
  await page.getByLabel('Аргументы JVM').fill('-Dpellisar.probe=да');
  // The form saves a while after the last change; a busy machine stretches that.
  await expect
    .poll(() => stored().settings, { timeout: 10_000 })
    .toEqual({
      override_global: true,
      ram_mb: 6144,
      jvm_args: '-Dpellisar.probe=да',
      use_discrete_gpu: false,
      custom_java_path: '',
    });

  // A change still waiting to be saved when the view is left is stored, not dropped.
  await page.getByLabel('Аргументы JVM').fill('-Dpellisar.probe=да -Dpellisar.left=1');
  await page.getByRole('button', { name: 'К списку сборок' }).click();
  await expect
    .poll(() => stored().settings?.jvm_args, { timeout: 10_000 })
    .toBe('-Dpellisar.probe=да -Dpellisar.left=1');
  await page.getByRole('button', { name: /^Ванильная сборка/ }).click();
  await page.getByRole('tablist', { name: 'Разделы сборки' }).getByRole('tab', { name: 'Настройки' }).click();
  await page.getByRole('tab', { name: 'Ядро (Core)' }).click();
  await page.getByRole('button', { name: /^Загрузчик:/ }).click();
  await page.getByRole('option', { name: 'Fabric' }).click();
  await expect
    .poll(() => page.getByRole('button', { name: /^Версия ядра:/ }).textContent())
    .toContain(loaderVersions.fabric);
  await page.getByRole('button', { name: 'Применить' }).click();
  await toast('Ядро обновлено! Перезапустите игру.').waitFor();
  expect(stored()).toMatchObject({ loader: 'fabric', loader_version: loaderVersions.fabric, game_version: '1.20.1' });
  await expect.poll(() => page.getByTestId('current-core').textContent()).toBe('Fabric');
  // The stored settings are not overwritten by the core change.
  expect(stored().settings).toMatchObject({ ram_mb: 6144 });

  // What the play button does once pressed: install what the record now names, then launch.
  const versionId = await installGame(launcher, '1.20.1', { name: 'fabric', version: loaderVersions.fabric }, id);
  installStandIn(session, '1.20.1', (readVersion(session, versionId) as { mainClass: string }).mainClass, standIn);
  await useTestJava(session);
  const exited = launcher.nextEvent(`exit_${id}`);
  await launcher.invoke('launch_game', {
    instanceId: id,
    versionId,
    username: 'Игрок',
    uuid: '00000000-0000-0000-0000-000000000001',
    token: 'offline',
    accType: 'offline',
    serverIp: '',
    worldName: null,
  });
  await exited;
  const jvm = launcher.events.items
    .filter((event) => event.event === `log_${id}`)
    .map((event) => String(event.payload))
    .filter((line) => line.startsWith('JVM:'));
  expect(jvm).toContain('JVM:-Xmx6144M');
  expect(jvm).toContain('JVM:-Dpellisar.probe=да');
  expect(jvm).toContain('JVM:-Dpellisar.left=1');
});

test('without a network the settings tab still shows the instance, its core and its modpack sensibly', async () => {
  // Every service answers nothing.
  const folder = mkdtempSync(path.join(tmpdir(), 'pellisar-offline-'));
  pages.afterwards(async () => rmSync(folder, { recursive: true, force: true }));
  const services = path.join(folder, 'services.json');
  writeFileSync(services, JSON.stringify(await offlineServices()));
  const launcher = Headless.start({ env: { PELLISAR_SERVICES: backendPath(services) } });
  const id = await launcher.invoke<string>('create_instance', {
    name: 'Без сети',
    gameVersion: '1.20.1',
    loader: 'fabric',
    loaderVersion: '0.15.7',
    icon: null,
  });
  const root = await launcher.invoke<string>('get_data_dir');
  writeFileSync(
    path.join(root, 'instances', id, 'pack_source.json'),
    JSON.stringify({ source: 'modrinth', project_id: 'PACKPROJ', version_id: 'pv-1', version_name: '1.0.0' }),
  );
  const page = await pages.show(launcher);
  await page.getByRole('button', { name: /^Без сети/ }).click();
  await page.getByRole('tablist', { name: 'Разделы сборки' }).getByRole('tab', { name: 'Настройки' }).click();
  await page.getByRole('tab', { name: 'Ядро (Core)' }).click();
  await page.getByText('Версии модпака не загрузились').waitFor();
  await page.getByText(/Текущая версия в данных сборки: 1\.0\.0/).waitFor();
  expect(await page.getByRole('button', { name: /^Версия игры:/ }).textContent()).toContain('1.20.1');
  expect(await page.getByRole('button', { name: /^Версия ядра:/ }).textContent()).toContain('0.15.7');
  await page.getByRole('tab', { name: 'Сборка' }).click();
  await page.getByRole('button', { name: 'Отвязать' }).waitFor();
});
