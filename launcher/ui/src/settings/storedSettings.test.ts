import { expect, test } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { saveOwnFields } from './storedSettings';

const host = new FakeHost();

test('only the page own fields go over the stored record, and an emptied number keeps the stored one', async () => {
  const stored = {
    ram_mb: 4096,
    token_refresh_active_hours: 22,
    launcher_active_ms_accumulated: 9_000,
    theme: 'red-dark',
  };
  const saving = saveOwnFields(
    { ram_mb: 2048, token_refresh_active_hours: null, launcher_active_ms_accumulated: 0, theme: 'furry' },
    ['ram_mb', 'token_refresh_active_hours', 'theme'],
  );
  await expect.poll(() => host.posted.length).toBe(1);
  host.resolve('load_settings', stored);
  await expect.poll(() => host.posted.length).toBe(2);
  expect(host.last('save_settings').args).toEqual({
    settings: { ram_mb: 2048, token_refresh_active_hours: 22, launcher_active_ms_accumulated: 9_000, theme: 'furry' },
  });
  host.resolve('save_settings', null);
  await saving;
});
