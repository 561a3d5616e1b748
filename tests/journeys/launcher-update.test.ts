// The offer of a newer launcher, in the shell's banner and on the settings page, against the real back
// end and the web service's double. A failed update leaves the launcher running and the offer usable.

import { expect, test } from 'vitest';
import { backendSystem } from '../support/headless';
import { journeyPages } from '../support/journey-pages';
import { webBench } from '../support/web';

const pages = journeyPages();

test('the banner and the settings offer a newer build, and a failed download leaves both usable', async () => {
  const bench = await webBench();
  pages.afterwards(() => bench.dispose());
  const release = bench.site.release('pellisar-2.0.exe', Buffer.from('new build'));
  const wrong = 'ab'.repeat(32);
  bench.site.manifest = {
    version: '2.0.0',
    changelog: 'Новые темы\nБыстрее запуск',
    platforms: { [backendSystem()]: { ...release, sha256: wrong } },
  };
  const page = await pages.show(bench.start());

  const banner = page.getByRole('region', { name: 'Обновление лаунчера' });
  await banner.getByText('Доступно обновление v2.0.0').waitFor();
  await banner.getByRole('button', { name: 'Обновить' }).click();
  await page
    .getByRole('status')
    .filter({ hasText: `Ошибка: SHA-256 mismatch: expected ${wrong}` })
    .waitFor();
  await banner.getByRole('button', { name: 'Обновить', disabled: false }).waitFor();

  await page.getByRole('tab', { name: 'Настройки' }).click();
  await page.getByRole('button', { name: 'Проверить' }).click();
  await page.getByTestId('update-status').filter({ hasText: 'Доступна v2.0.0 (текущая: v1.0.9-beta.7)' }).waitFor();
  await page.getByText('Быстрее запуск').waitFor();

  // The build is withdrawn: the settings say so, but the banner keeps what it was told.
  bench.site.manifest = { version: '1.0.9-beta.7', platforms: {} };
  await page.getByRole('button', { name: 'Проверить' }).click();
  await page.getByRole('status').filter({ hasText: 'Вы используете последнюю версию!' }).waitFor();
  await page.getByTestId('update-status').filter({ hasText: 'Проверьте наличие обновлений' }).waitFor();
  expect(await page.getByText('Быстрее запуск').count()).toBe(0);
  await banner.getByRole('button', { name: 'Скрыть' }).click();
  await banner.waitFor({ state: 'detached' });
});
