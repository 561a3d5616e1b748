// The wardrobe against the real back end and the game services' double: a PNG skin is imported,
// worn, and arrives at the game services as it was.

import { expect, test } from 'vitest';
import { bench, profileId, type Account } from '../support/accounts';
import { journeyPages } from '../support/journey-pages';
import { dataUrl, skinTexture } from '../support/skins';

const pages = journeyPages();

interface Stored {
  accounts: Account[];
  active_account_id: string;
  skin_presets: { id: string; name: string; skin_type: string; skin_data: string; model: string }[];
}

test('a PNG skin is imported under the name of its file, worn, and received by the game services', async () => {
  const steve = { id: profileId(), name: 'Steve' };
  const place = await bench({ players: [steve] });
  pages.afterwards(() => place.dispose());
  const launcher = place.start();
  const code = await launcher.invoke<{ device_code: string }>('ms_init_device_code');
  const account = await launcher.invoke<Account>('ms_login_poll', { deviceCode: code.device_code, interval: 0 });
  await launcher.invoke('save_profiles', { profiles: { accounts: [account], active_account_id: account.id } });

  const page = await pages.show(launcher);
  await page.getByTestId('account-name').filter({ hasText: 'Steve' }).waitFor();
  await page.getByRole('tab', { name: 'Скины' }).click();
  await page.getByRole('button', { name: 'Создать' }).click();

  const skin = skinTexture();
  await page.getByLabel('Загрузить из файла').setInputFiles({ name: 'Steve.PNG', mimeType: 'image/png', buffer: skin });
  const naming = page.getByRole('dialog', { name: 'Импорт скина' });
  await expect.poll(() => naming.getByLabel('Название').inputValue()).toBe('Steve');
  await naming.getByLabel('Название').fill('');
  await naming.getByRole('button', { name: 'Добавить' }).click();
  await naming.waitFor({ state: 'detached' });
  const tile = page.getByTestId('preset').filter({ hasText: 'Steve' });
  await tile.waitFor();

  // Another window adds an account meanwhile; wearing must keep it.
  const meanwhile = await launcher.invoke<Stored>('load_profiles');
  const other = await launcher.invoke<Account>('login_offline', { username: 'Alex' });
  await launcher.invoke('save_profiles', { profiles: { ...meanwhile, accounts: [...meanwhile.accounts, other] } });

  await tile.click();
  await page.getByRole('button', { name: 'Надеть' }).click();
  await page.getByRole('status').filter({ hasText: 'Скин отправлен в профиль Minecraft' }).waitFor();
  await page.getByTestId('preset').and(page.locator('[aria-current="true"]')).filter({ hasText: 'Steve' }).waitFor();

  expect(place.world.uploads).toHaveLength(1);
  expect(place.world.uploads[0]).toMatchObject({ playerId: steve.id, variant: 'classic' });
  expect(place.world.uploads[0]!.bytes.equals(skin)).toBe(true);
  const stored = await launcher.invoke<Stored>('load_profiles');
  expect(stored.skin_presets).toEqual([
    {
      id: expect.stringMatching(/^preset_\d+$/),
      name: 'Steve',
      skin_type: 'local',
      skin_data: dataUrl(skin),
      model: 'default',
    },
  ]);
  expect(stored.accounts.map((known) => [known.id, known.active_skin_id || null])).toEqual([
    [account.id, stored.skin_presets[0]!.id],
    [other.id, null],
  ]);
});

test('wearing on an Ely.by account opens its profile page and still records the preset', async () => {
  const profile = { id: profileId(), name: 'Кузя' };
  const place = await bench({ elyUsers: [{ login: 'kuzya@example.org', password: 'пароль', profile }] });
  pages.afterwards(() => place.dispose());
  const launcher = place.start();
  const account = await launcher.invoke<Account>('login_elyby', { email: 'kuzya@example.org', password: 'пароль' });
  const preset = {
    id: 'preset_1',
    name: 'Лето',
    skin_type: 'local',
    skin_data: dataUrl(skinTexture()),
    model: 'slim',
  };
  await launcher.invoke('save_profiles', {
    profiles: { accounts: [account], active_account_id: account.id, skin_presets: [preset] },
  });

  const page = await pages.show(launcher);
  await page.getByTestId('account-name').filter({ hasText: 'Кузя' }).waitFor();
  await page.getByRole('tab', { name: 'Скины' }).click();
  await page.getByTestId('preset').filter({ hasText: 'Лето' }).click();
  await page.getByRole('button', { name: 'Надеть' }).click();
  await page.getByRole('status').filter({ hasText: 'Ely.by: смена скина только на сайте' }).waitFor();
  await page.getByTestId('preset').and(page.locator('[aria-current="true"]')).filter({ hasText: 'Лето' }).waitFor();

  expect(pages.bridge.opened).toEqual([{ kind: 'url', target: 'https://account.ely.by/profile' }]);
  expect(place.world.uploads).toEqual([]);
  const stored = await launcher.invoke<Stored>('load_profiles');
  expect(stored.accounts[0]?.active_skin_id).toBe('preset_1');
});
