import { afterEach, expect, test, vi } from 'vitest';
import { onPageEvent } from '../lib/pageEvents';
import { FakeHost } from '../test/fakeHost';
import { PackUpdate } from './packUpdate.svelte';

const host = new FakeHost();
const toasts: string[] = [];
onPageEvent('qv_toast', (text) => toasts.push(text));
afterEach(() => void (toasts.length = 0));

test.each([
  [
    { has_update: true, latest_version: '2.0', latest_version_id: 'v2', update_url: 'https://x/p.mrpack' },
    'Доступна новая версия: 2.0',
    true,
  ],
  [{ has_update: true }, 'Доступна новая версия: ', false],
  [{ has_update: false, reason: 'Нет информации об источнике сборки' }, 'Нет информации об источнике сборки', false],
  [{ has_update: false }, 'Сборка актуальна', false],
])('a check answering %j says %j', async (answer, text, offered) => {
  const update = new PackUpdate();
  update.open('pack');
  const checking = update.check();
  expect(update.checking).toBe(true);
  await host.answerNext('check_modpack_update', answer);
  await checking;
  expect(host.last('check_modpack_update').args).toEqual({ instanceId: 'pack' });
  expect(toasts).toEqual([text]);
  expect(update.checking).toBe(false);
  expect(Boolean(update.offer)).toBe(offered);
});

test('a failed check says why and offers nothing', async () => {
  const update = new PackUpdate();
  update.open('pack');
  const checking = update.check();
  await host.answerNext('check_modpack_update', 'Request error: refused', false);
  await checking;
  expect(toasts).toEqual(['Ошибка проверки: Request error: refused']);
  expect(update.offer).toBeNull();
});

test('an answer for an instance no longer open is dropped', async () => {
  const update = new PackUpdate();
  update.open('a');
  const checking = update.check();
  update.open('b');
  await host.answerNext('check_modpack_update', { has_update: true, update_url: 'https://x/a.mrpack' });
  await checking;
  expect(update.offer).toBeNull();
  expect(toasts).toEqual([]);
});

test('the offered update installs the named version, then reloads; a failure keeps the offer', async () => {
  const update = new PackUpdate();
  update.open('pack');
  const checking = update.check();
  await host.answerNext('check_modpack_update', { has_update: true, update_url: 'https://x/p.mrpack' });
  await checking;
  toasts.length = 0;

  const reload = vi.fn(() => Promise.resolve());
  let applying = update.apply(reload);
  await host.answerNext('update_modpack', 'Custom: нет места', false);
  await applying;
  expect(host.last('update_modpack').args).toEqual({
    instanceId: 'pack',
    updateUrl: 'https://x/p.mrpack',
    newPackVersionRef: null,
  });
  expect(toasts).toEqual(['Ошибка обновления: нет места']);
  expect(reload).not.toHaveBeenCalled();
  expect(update.offer).not.toBeNull();

  applying = update.apply(reload);
  expect(update.updating).toBe(true);
  await host.answerNext('update_modpack', 'Сборка обновлена');
  await applying;
  expect(toasts.at(-1)).toBe('Сборка обновлена!');
  expect(reload).toHaveBeenCalledOnce();
  expect(update.offer).toBeNull();
  expect(update.updating).toBe(false);
});
