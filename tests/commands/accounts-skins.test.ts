import { readFileSync } from 'node:fs';
import { afterEach, expect, test } from 'vitest';
import { bench, png, profileId, type Account, type AccountsBench } from '../support/accounts';
import { localPath, type Headless } from '../support/headless';

let current: AccountsBench | undefined;
afterEach(async () => {
  await current?.dispose();
  current = undefined;
});

async function signedInAccount(launcher: Headless): Promise<Account> {
  const code = await launcher.invoke<{ device_code: string }>('ms_init_device_code');
  const account = await launcher.invoke<Account>('ms_login_poll', { deviceCode: code.device_code, interval: 0 });
  await launcher.invoke('save_profiles', {
    profiles: { accounts: [account], active_account_id: account.id, skin_presets: [] },
  });
  return account;
}

test('a skin copied by nickname reaches the game services byte for byte, with its slim model', async () => {
  const alexSkin = png(64, 64, 0xd4a373ff);
  const steve = { id: profileId(), name: 'Steve' };
  const alex = { id: profileId(), name: 'Alex', skin: { png: alexSkin, slim: true } };
  current = await bench({ players: [steve, alex], signsInAs: steve.id });
  const launcher = current.start();
  const account = await signedInAccount(launcher);

  expect(await launcher.invoke('resolve_skin_texture_by_username', { username: ' alex ' })).toEqual({
    url: expect.stringContaining('/textures/'),
    slim: true,
  });
  await launcher.invoke('upload_skin_from_remote_username_for_account', {
    accountId: account.id,
    username: 'Alex',
    slim: false,
  });
  expect(current.world.uploads).toHaveLength(1);
  const upload = current.world.uploads[0]!;
  expect(upload).toMatchObject({ playerId: steve.id, variant: 'slim', fileName: 'skin.png', contentType: 'image/png' });
  expect(upload.bytes.equals(alexSkin)).toBe(true);
});

test('a texture of a known host is kept under its digest for the pages, and no other address is fetched', async () => {
  const skin = png(64, 64, 0x3a86ffff);
  const alex = { id: profileId(), name: 'Alex', skin: { png: skin, slim: false } };
  current = await bench({ players: [alex] });
  const launcher = current.start();
  const found = await launcher.invoke<{ url: string }>('resolve_skin_texture_by_username', { username: 'Alex' });
  const file = await launcher.invoke<string>('fetch_texture', { url: found.url });
  expect(readFileSync(localPath(file)).equals(skin)).toBe(true);
  expect(await launcher.invoke('fetch_texture', { url: `${found.url}?_qvav=2` })).toBe(file);

  const elsewhere = current.doubles.scenario({
    '*': { contentType: 'image/png', bodyBase64: skin.toString('base64') },
  });
  const root = found.url.slice(0, found.url.lastIndexOf('/'));
  for (const url of [
    elsewhere.url('/skin.png'),
    // Only what lies under a host's root, not a neighbour whose name begins the same.
    `${root}-elsewhere/x.png`,
    `${root}`,
    'file:///etc/passwd',
  ])
    expect(await launcher.error('fetch_texture', { url })).toBe('Custom: Текстура не с известного сервера скинов');
  expect(elsewhere.log).toEqual([]);
});

test('an uploaded image arrives as sent, and the refusals name their reason', async () => {
  const steve = { id: profileId(), name: 'Steve' };
  current = await bench({ players: [steve] });
  const launcher = current.start();
  const account = await signedInAccount(launcher);
  const image = png(64, 32, 0x2a9d8fff);

  await launcher.invoke('upload_skin_mojang_for_account', {
    accountId: account.id,
    pngBase64: `  data:image/png;base64,${image.toString('base64')}\n`,
    slim: false,
  });
  expect(current.world.uploads[0]?.variant).toBe('classic');
  expect(current.world.uploads[0]?.bytes.equals(image)).toBe(true);

  const cases: [Record<string, unknown>, string][] = [
    [{ accountId: account.id, pngBase64: 'aGVsbG8', slim: false }, 'Invalid padding'],
    [
      { accountId: account.id, pngBase64: Buffer.alloc(63).toString('base64'), slim: false },
      'Custom: Слишком маленький файл скина',
    ],
    [{ accountId: 'ms-nobody', pngBase64: '', slim: false }, 'Аккаунт не найден'],
  ];
  for (const [args, text] of cases) expect(await launcher.error('upload_skin_mojang_for_account', args)).toBe(text);
  expect(
    await launcher.error('upload_skin_from_remote_username_for_account', {
      accountId: account.id,
      username: 'Nobody',
      slim: false,
    }),
  ).toBe('Скин для этого ника не найден (Mojang и Ely.by)');
  expect(current.world.uploads).toHaveLength(1);
});

test('skins are found by account kind, and uploads are refused for what cannot take them', async () => {
  const elySkin = png(64, 64, 0x264653ff);
  const steve = { id: profileId(), name: 'Steve', skin: { png: png(64, 64, 0xe76f51ff), slim: false } };
  const ely = {
    login: 'ely@example.org',
    password: 'p',
    profile: { id: profileId(), name: 'Elyan' },
    skin: { png: elySkin, slim: true },
  };
  current = await bench({ players: [steve], elyUsers: [ely] });
  const launcher = current.start();
  const microsoft = await signedInAccount(launcher);
  const elyAccount = await launcher.invoke<Account>('login_elyby', { email: ely.login, password: ely.password });
  const offline = await launcher.invoke<Account>('login_offline', { username: 'Гость' });
  const stale = { ...microsoft, id: 'ms-stale', token: 'game-token-nobody-issued' };
  await launcher.invoke('save_profiles', {
    profiles: { accounts: [microsoft, elyAccount, offline, stale], active_account_id: microsoft.id, skin_presets: [] },
  });

  const hyphenated = steve.id.replace(/^(.{8})(.{4})(.{4})(.{4})/, '$1-$2-$3-$4-');
  const lookups: [Record<string, string>, unknown][] = [
    [
      { uuid: hyphenated, accountType: 'microsoft', username: '' },
      { url: expect.any(String), slim: false },
    ],
    [{ uuid: hyphenated, accountType: 'Microsoft', username: '' }, null],
    [
      { uuid: profileId(), accountType: 'elyby', username: 'Elyan' },
      { url: expect.any(String), slim: true },
    ],
    [{ uuid: offline.uuid, accountType: 'offline', username: 'Гость' }, null],
  ];
  for (const [args, skin] of lookups) expect(await launcher.invoke('resolve_session_skin', args)).toEqual(skin);

  const image = png(64, 64, 0).toString('base64');
  const accountPage = `${current.world.base}/elyby-account/profile`;
  const refusals: [string, Record<string, unknown>, unknown][] = [
    [
      'upload_skin_mojang_for_account',
      { accountId: stale.id, pngBase64: image, slim: false },
      'Custom: Mojang API: Unauthorized',
    ],
    [
      'upload_skin_mojang_for_account',
      { accountId: offline.id, pngBase64: image, slim: false },
      'Только для аккаунтов Microsoft или Ely.by',
    ],
    [
      'upload_skin_mojang_for_account',
      { accountId: elyAccount.id, pngBase64: image, slim: false },
      expect.stringMatching(/^Ely\.by .*: /),
    ],
    [
      'delete_skin_elyby_for_account',
      { accountId: elyAccount.id },
      `Сброс скина Ely.by только в личном кабинете: ${accountPage}`,
    ],
    ['delete_skin_elyby_for_account', { accountId: microsoft.id }, 'Только для аккаунта Ely.by'],
  ];
  for (const [command, args, text] of refusals) expect(await launcher.error(command, args)).toEqual(text);
  expect(
    await launcher.error('upload_skin_mojang_for_account', { accountId: elyAccount.id, pngBase64: image, slim: false }),
  ).toMatch(new RegExp(`${accountPage.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')}$`));
  expect(current.world.uploads).toEqual([]);
});
