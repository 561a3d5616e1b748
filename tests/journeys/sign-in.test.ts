// Signing in through the account page against the service doubles.

import type { Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { bench, png, profileId, type AccountsBench } from '../support/accounts';
import { offlineServices, type Bridge } from '../support/bridge';
import { journeyPages } from '../support/journey-pages';

const pages = journeyPages();
let bridge: Bridge;

/** The account page against a launcher of `place`, which goes with the test. */
async function accountPage(place: AccountsBench): Promise<Page> {
  pages.afterwards(() => place.dispose());
  const page = await pages.show(place.start());
  bridge = pages.bridge;
  await page.getByRole('button', { name: /^Аккаунт/ }).click();
  return page;
}

test('an Ely.by sign-in shows a refusal in the status line, and signing in again replaces the account keeping its skin', async () => {
  const profile = { id: profileId(), name: 'Кузя' };
  const place = await bench({ elyUsers: [{ login: 'kuzya@example.org', password: 'пароль', profile }] });
  const page = await accountPage(place);

  const status = page.getByRole('status').filter({ hasText: /Ошибка|Успешный/ });
  async function signIn(password: string) {
    // Choosing a kind clears the status line, so the next status is this sign-in's.
    await page.getByRole('radio', { name: 'Пиратка' }).click();
    await page.getByRole('radio', { name: 'Ely.by' }).click();
    await page.getByLabel('Email или Ник').fill('kuzya@example.org');
    await page.getByLabel('Пароль').fill(password);
    await page.getByRole('button', { name: 'Войти через Ely.by' }).click();
    await status.waitFor();
    return status.textContent();
  }

  expect(await signIn('wrong')).toContain('Invalid credentials');
  expect(await signIn('пароль')).toBe('Успешный вход через Ely.by!');
  await expect.poll(() => page.getByTestId('account-name').textContent()).toContain('Кузя');

  const stored = await bridge.headless.invoke<{ accounts: { active_skin_id?: string }[] }>('load_profiles');
  stored.accounts[0]!.active_skin_id = 'preset-1';
  await bridge.headless.invoke('save_profiles', { profiles: stored });
  expect(await signIn('пароль')).toBe('Успешный вход через Ely.by!');

  const again = await bridge.headless.invoke<{ accounts: { id: string; active_skin_id?: string }[] }>('load_profiles');
  expect(again.accounts).toMatchObject([{ id: `elyby-${profile.id}`, active_skin_id: 'preset-1' }]);
  await expect.poll(() => page.getByTestId('account').count()).toBe(1);
});

test('a Microsoft sign-in by device code ends with the account active', async () => {
  const player = { id: profileId(), name: 'Steve' };
  const place = await bench({ players: [player], microsoft: { pendingPolls: 2 } });
  const page = await accountPage(place);

  await page.getByRole('radio', { name: 'Microsoft' }).click();
  await page.getByRole('button', { name: 'Получить код (внешний браузер)' }).click();
  await page.getByTestId('user-code').waitFor();
  await page.getByText('Успешный вход через Microsoft!').waitFor();

  await expect.poll(() => page.getByTestId('account-name').textContent()).toContain('Steve');
  const stored = await bridge.headless.invoke<{ accounts: { id: string }[]; active_account_id: string }>(
    'load_profiles',
  );
  expect(stored).toMatchObject({ accounts: [{ id: `ms-${player.id}` }], active_account_id: `ms-${player.id}` });
  await page.getByTestId('account').filter({ hasText: 'Microsoft' }).waitFor();
});

test('a Microsoft sign-in in its own window ends with the account active once the window reaches the callback', async () => {
  const player = { id: profileId(), name: 'Alex' };
  const place = await bench({ players: [player] });
  const page = await accountPage(place);

  await page.getByRole('radio', { name: 'Microsoft' }).click();
  await page.getByRole('button', { name: 'Войти в мини-браузере' }).click();

  // The window the page asked for, shown here as a page of its own: the identity platform's page
  // sends it on to the launcher's callback.
  await expect.poll(() => [...bridge.windows.values()].find((window) => window.options.url)).toBeTruthy();
  const signInWindow = [...bridge.windows.values()].find((window) => window.options.url)!;
  expect(String(signInWindow.options.url)).toContain('/consumers/oauth2/v2.0/authorize?');
  const web = await pages.browser.newPage();
  await web.goto(String(signInWindow.options.url));
  await web.getByText('Signed in. You can close this window.').waitFor();
  await web.close();

  await page.getByText('Успешный вход через Microsoft!').waitFor();
  await expect.poll(() => page.getByTestId('account-name').textContent()).toContain('Alex');
  const stored = await bridge.headless.invoke<{ active_account_id: string }>('load_profiles');
  expect(stored.active_account_id).toBe(`ms-${player.id}`);
});

test('an account without a skin of its own shows the head that the avatar service of the services file draws', async () => {
  const head = (size: number) => png(size, size, 0x3366ccff);
  const place = await bench({ avatars: { head: (_, size) => head(size), skin: () => png(64, 64, 0x3366ccff) } });
  pages.afterwards(() => place.dispose());
  const launcher = place.start({ ...(await offlineServices()), ...place.world.services() });
  const account = await launcher.invoke<{ id: string }>('login_offline', { username: 'Strider' });
  await launcher.invoke('save_profiles', { profiles: { accounts: [account], active_account_id: account.id } });
  const page = await pages.show(launcher);
  const picture = page.getByRole('button', { name: 'Аккаунт: Strider' }).locator('img');
  await expect.poll(() => picture.evaluate((image: HTMLImageElement) => image.naturalWidth)).toBe(32);
  expect(place.world.requests).toContainEqual(expect.stringMatching(/^GET \/avatars\/helm\/Strider\/32\.png/));
});
