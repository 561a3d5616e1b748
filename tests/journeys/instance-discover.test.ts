// The catalogue inside an instance: opened from the Content tab, it installs into that instance a mod
// with the dependency it needs, and the tab lists both once the install is done.

import path from 'node:path';
import { expect, test } from 'vitest';
import { journeyPages } from '../support/journey-pages';
import { fabricInstance, jar, namesIn, platformBench, type PlatformBench } from '../support/platforms';

const pages = journeyPages();
let bench: PlatformBench | undefined;

test('a mod found from the Content tab installs with its dependency into that instance', async () => {
  bench = await platformBench({
    modrinth: [
      {
        id: 'sodium',
        title: 'Sodium',
        versions: [
          {
            id: 'sod-6',
            versionNumber: '0.6.0',
            filename: 'sodium-0.6.jar',
            bytes: jar('sodium-0.6.jar'),
            dependencies: [{ project_id: 'fabric-api', dependency_type: 'required' }],
          },
        ],
      },
      {
        id: 'fabric-api',
        title: 'Fabric API',
        versions: [{ id: 'fapi-1', versionNumber: '0.92', filename: 'fabric-api.jar', bytes: jar('fabric-api.jar') }],
      },
    ],
  });
  pages.afterwards(() => bench!.dispose());
  const launcher = bench.start();
  const instance = await fabricInstance(launcher, 'Оптимизация');
  const page = await pages.show(launcher);
  await page.getByRole('tablist', { name: 'Разделы' }).getByRole('tab', { name: 'Сборки' }).click();
  await page.getByRole('button', { name: /^Оптимизация/ }).click();
  await page.getByRole('button', { name: 'Добавить' }).click();

  const panel = page.getByRole('complementary', { name: 'Добавление в Оптимизация' });
  await panel.getByRole('button', { name: 'Установить Sodium' }).click();
  await page.getByRole('status').filter({ hasText: 'Успешно установлено' }).first().waitFor();
  const mods = path.join(instance.folder, 'mods');
  await expect.poll(() => namesIn(mods)).toEqual(['fabric-api.jar', 'sodium-0.6.jar']);
  // Both cards, the dependency's too, now say what they hold instead of offering it again.
  await expect
    .poll(() => panel.getByRole('listitem').filter({ hasText: 'Установлено' }).getByTestId('hit-title').allInnerTexts())
    .toEqual(['Sodium', 'Fabric API']);

  await panel.getByRole('button', { name: 'Закрыть' }).click();
  await expect
    .poll(() => page.getByTestId('content-row').allInnerTexts())
    .toEqual([expect.stringContaining('Fabric API'), expect.stringContaining('Sodium')]);
});
