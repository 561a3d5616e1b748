import { afterEach, expect, test } from 'vitest';
import { bench, profileId, type Account, type AccountsBench } from '../support/accounts';

let current: AccountsBench | undefined;
afterEach(async () => {
  await current?.dispose();
  current = undefined;
});

test('one failing account does not stop the refresh of the others, and presets keep their capes', async () => {
  const player = { id: profileId(), name: 'Steve' };
  current = await bench({ players: [player] });
  const place = current;
  const launcher = place.start();
  const code = await launcher.invoke<{ device_code: string }>('ms_init_device_code');
  const signedIn = await launcher.invoke<Account>('ms_login_poll', { deviceCode: code.device_code, interval: 0 });
  const revoked: Account = {
    id: `ms-${profileId()}`,
    username: 'Bob',
    uuid: 'b0b',
    token: 'game-token-nobody-issued',
    acc_type: 'microsoft',
    active_skin_id: '',
    ms_refresh_token: 'refresh-token-nobody-issued',
  };
  const offline = await launcher.invoke<Account>('login_offline', { username: 'Гость' });
  const preset = {
    id: 'preset_1700000000000',
    name: 'С плащом',
    skin_type: 'nickname',
    skin_data: 'Steve',
    username: '',
    model: 'slim',
    cape_url: 'data:image/png;base64,iVBORw0KGgo=',
    cape_type: 'local',
  };
  await launcher.invoke('save_profiles', {
    profiles: {
      accounts: [revoked, { ...signedIn, active_skin_id: preset.id }, offline],
      active_account_id: signedIn.id,
      skin_presets: [preset],
    },
  });

  const from = launcher.events.items.length;
  await launcher.invoke('refresh_microsoft_sessions_startup');
  await launcher.nextEvent('profiles_updated', from);

  const after = await launcher.invoke<{ accounts: Account[]; skin_presets: unknown[]; active_account_id: string }>(
    'load_profiles',
  );
  expect(after.accounts[0]).toEqual(revoked);
  expect(after.accounts[1]).toMatchObject({ id: signedIn.id, active_skin_id: preset.id, username: 'Steve' });
  expect(after.accounts[1]?.token).not.toBe(signedIn.token);
  expect(place.world.redeem('game', after.accounts[1]?.token)).toBeDefined();
  expect(place.world.redeem('microsoft-refresh', after.accounts[1]?.ms_refresh_token)).toBeDefined();
  expect(after.accounts[2]).toEqual(offline);
  expect(after.skin_presets).toEqual([preset]);
  expect(after.active_account_id).toBe(signedIn.id);

  await launcher.close();
  expect(launcher.stderr).toContain('[auth] не удалось обновить сессию Bob: Custom: Microsoft OAuth: invalid_grant');
  expect(launcher.stderr).not.toContain('nobody-issued');
  expect(place.leakedIn(launcher.stderr)).toEqual([]);
  expect(place.leakedInFiles()).toEqual([]);
});

test('a launch refresh answers the refreshed account and leaves other kinds alone', async () => {
  const player = { id: profileId(), name: 'Steve' };
  current = await bench({ players: [player] });
  const launcher = current.start();
  const code = await launcher.invoke<{ device_code: string }>('ms_init_device_code');
  const signedIn = await launcher.invoke<Account>('ms_login_poll', { deviceCode: code.device_code, interval: 0 });
  const offline = await launcher.invoke<Account>('login_offline', { username: 'Гость' });
  await launcher.invoke('save_profiles', {
    profiles: { accounts: [signedIn, offline], active_account_id: signedIn.id, skin_presets: [] },
  });
  const requests = current.world.requests.length;
  expect(await launcher.invoke('refresh_account_for_launch', { accountId: offline.id })).toEqual(offline);
  expect(current.world.requests.length).toBe(requests);
  expect(await launcher.error('refresh_account_for_launch', { accountId: 'ms-unknown' })).toBe('Аккаунт не найден');

  const refreshed = await launcher.invoke<Account>('refresh_account_for_launch', { accountId: signedIn.id });
  expect(refreshed.token).not.toBe(signedIn.token);
  // This answer is the record's JSON value, whose keys come sorted.
  expect(Object.keys(refreshed)).toEqual(Object.keys(refreshed).sort());
  expect(Object.keys(refreshed)).toHaveLength(7);
  const stored = await launcher.invoke<{ accounts: Account[] }>('load_profiles');
  expect(stored.accounts).toEqual([refreshed, offline]);
});

test('accounts and presets the pages save while a refresh waits for its answers stay', async () => {
  current = await bench({ players: [{ id: profileId(), name: 'Steve' }] });
  const world = current.world;
  const launcher = current.start();
  const code = await launcher.invoke<{ device_code: string }>('ms_init_device_code');
  const signedIn = await launcher.invoke<Account>('ms_login_poll', { deviceCode: code.device_code, interval: 0 });
  await launcher.invoke('save_profiles', {
    profiles: { accounts: [signedIn], active_account_id: signedIn.id, skin_presets: [] },
  });

  const release = world.holdRefreshes();
  const from = world.requests.length;
  const refreshing = launcher.invoke('refresh_microsoft_sessions_startup');
  await world.waitForRequest(/^POST \/microsoft\/consumers\/oauth2\/v2\.0\/token$/, from);

  const offline = await launcher.invoke<Account>('login_offline', { username: 'Гость' });
  const preset = { id: 'preset_1', name: 'Плащ', cape_url: 'https://capes.example/a.png', cape_type: 'url' };
  await launcher.invoke('save_profiles', {
    profiles: { accounts: [signedIn, offline], active_account_id: offline.id, skin_presets: [preset] },
  });
  release();
  await refreshing;

  const after = await launcher.invoke<{ accounts: Account[]; skin_presets: unknown[]; active_account_id: string }>(
    'load_profiles',
  );
  expect(after.accounts.map((account) => account.id)).toEqual([signedIn.id, offline.id]);
  expect(after.accounts[0]?.token).not.toBe(signedIn.token);
  expect(world.redeem('game', after.accounts[0]?.token)).toBeDefined();
  expect(after.active_account_id).toBe(offline.id);
  expect(after.skin_presets).toEqual([{ skin_type: '', skin_data: '', username: '', model: '', ...preset }]);
});

test('a refresh that fails after a new refresh token was issued keeps that token', async () => {
  current = await bench({ players: [{ id: profileId(), name: 'Steve' }] });
  const world = current.world;
  const launcher = current.start();
  const code = await launcher.invoke<{ device_code: string }>('ms_init_device_code');
  const signedIn = await launcher.invoke<Account>('ms_login_poll', { deviceCode: code.device_code, interval: 0 });
  // The game token has run out, and XSTS refuses from now on.
  const expired = { ...signedIn, token: 'game-token-that-ran-out' };
  await launcher.invoke('save_profiles', { profiles: { accounts: [expired], active_account_id: expired.id } });
  world.options.xstsRefusal = 2148916227;

  expect(await launcher.error('refresh_account_for_launch', { accountId: expired.id })).toMatch(
    /^Custom: XSTS: нет токена — .*"XErr":2148916227/,
  );
  const [stored] = (await launcher.invoke<{ accounts: Account[] }>('load_profiles')).accounts;
  expect(stored?.token).toBe(expired.token);
  expect(stored?.ms_refresh_token).not.toBe(signedIn.ms_refresh_token);
  expect(world.redeem('microsoft-refresh', signedIn.ms_refresh_token)).toBeUndefined();
  expect(world.redeem('microsoft-refresh', stored?.ms_refresh_token)).toBeDefined();
});
