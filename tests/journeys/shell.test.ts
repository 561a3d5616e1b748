import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Locator } from 'playwright-core';
import { expect, test } from 'vitest';
import { png } from '../support/accounts';
import { backendPath } from '../support/headless';
import { journeyPages } from '../support/journey-pages';

const pages = journeyPages();

async function saveSettings(change: Record<string, unknown>): Promise<void> {
  const launcher = pages.bridge.headless;
  const settings = await launcher.invoke<object>('load_settings');
  await launcher.invoke('save_settings', { settings: { ...settings, ...change } });
}

/** Whether the middle of `control` is `control` itself, rather than something over it. */
async function takesPresses(control: Locator): Promise<boolean> {
  return control.evaluate((element) => {
    const box = element.getBoundingClientRect();
    const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return top !== null && element.contains(top);
  });
}

test('over a background picture the title bar stays in sight', async () => {
  const folder = mkdtempSync(path.join(tmpdir(), 'pellisar-shell-'));
  pages.afterwards(async () => rmSync(folder, { recursive: true, force: true }));
  const picture = path.join(folder, 'фон.png');
  writeFileSync(picture, png(64, 36, 0xd46a2eff));
  const page = await pages.show();
  await saveSettings({ background: backendPath(picture) });
  await page.locator('img[src*="asset"]').first().waitFor({ state: 'attached' });
  // Hit testing follows the order of painting once nothing lets presses through.
  await page.addStyleTag({ content: '* { pointer-events: auto !important; }' });

  for (const name of ['Свернуть', 'Развернуть', 'Закрыть', 'Оверлей выключен в настройках'])
    expect(await takesPresses(page.getByRole('button', { name, exact: true })), name).toBe(true);
  expect(await takesPresses(page.locator('header').first().getByText('Pellisar', { exact: true }))).toBe(true);
});

test('toasts stand above the download widget, which stays whole beneath them', async () => {
  const page = await pages.show();
  pages.bridge.broadcast('download_progress', { task_name: 'Fabric 1.21.1', downloaded: 3, total: 10 });
  const widget = page.getByRole('progressbar', { name: 'Fabric 1.21.1' });
  await widget.waitFor();
  await page.evaluate(() => {
    for (const text of ['Первый', 'Второй', 'Третий'])
      window.dispatchEvent(new CustomEvent('qv_toast', { detail: text }));
  });
  const toasts = page.getByRole('status');
  await expect.poll(() => toasts.count()).toBe(3);
  const under = (await widget.boundingBox())!;
  for (const toast of await toasts.all()) {
    const box = (await toast.boundingBox())!;
    expect(box.y + box.height).toBeLessThanOrEqual(under.y);
  }
  expect(await takesPresses(widget)).toBe(true);
});

test('translucent black and white utilities take the theme colours, the built-in light themes their own', async () => {
  const page = await pages.show();
  const rules: Record<'dark' | 'light', [string, string, string][]> = {
    dark: [
      ['bg-black/20', 'background-color', 'color-mix(in srgb, var(--card) 55%, var(--bg))'],
      ['bg-black/75', 'background-color', 'color-mix(in srgb, var(--bg) 40%, black)'],
      ['bg-white/10', 'background-color', 'rgba(var(--accent-rgb), 0.1)'],
      ['text-white', 'color', 'var(--text)'],
      ['text-white/60', 'color', 'color-mix(in srgb, var(--text) 60%, transparent)'],
      ['border-white/15', 'border-top-color', 'color-mix(in srgb, var(--border) 80%, var(--accent))'],
    ],
    light: [
      ['bg-black/20', 'background-color', 'color-mix(in srgb, var(--card) 92%, var(--text) 4%)'],
      ['bg-black/75', 'background-color', 'color-mix(in srgb, var(--bg) 88%, var(--text))'],
      ['bg-white/10', 'background-color', 'rgba(var(--accent-rgb), 0.1)'],
      ['bg-white/5', 'background-color', 'rgba(var(--accent-rgb), 0.06)'],
      ['text-white', 'color', 'var(--text)'],
    ],
  };
  for (const [theme, kind, channels] of [
    ['velk-dark', 'dark', '134,168,134'],
    ['light-gold', 'light', '184,134,11'],
  ] as const) {
    await saveSettings({ theme });
    await page.waitForFunction((name) => document.documentElement.classList.contains(`theme-${name}`), theme);
    const seen = await page.evaluate((cases) => {
      const colour = (attributes: { className?: string; style?: string }, property: string) => {
        const probe = Object.assign(document.createElement('div'), attributes);
        probe.style.borderStyle = 'solid';
        document.body.append(probe);
        const value = getComputedStyle(probe).getPropertyValue(property);
        probe.remove();
        return value;
      };
      return cases.map(([className, property, wanted]) => [
        className,
        colour({ className }, property),
        colour({ style: `${property}: ${wanted}` }, property),
      ]);
    }, rules[kind]);
    for (const [className, got, wanted] of seen) expect(got, `${theme} ${className}`).toBe(wanted);
    expect(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--accent-rgb'))).toBe(
      channels,
    );
  }
});

test('three accent shapes drift behind the pages, and reduced motion takes them away', async () => {
  const page = await pages.show();
  const shapes = page.locator('.ambient > *');
  await expect.poll(() => shapes.count()).toBe(3);
  const first = await shapes.first().evaluate((shape) => shape.style.transform);
  // A step every two seconds.
  await expect
    .poll(() => shapes.first().evaluate((shape) => shape.style.transform), { timeout: 10_000 })
    .not.toBe(first);
  await saveSettings({ reduce_motion: true });
  await expect.poll(() => page.locator('.ambient').isVisible()).toBe(false);
});
