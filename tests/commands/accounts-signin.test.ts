import { randomBytes } from 'node:crypto';
import { connect } from 'node:net';
import { afterEach, describe, expect, test } from 'vitest';
import { bench, profileId, type Account, type AccountsBench } from '../support/accounts';
import type { WorldOptions } from '../support/doubles/accounts.js';
import { headlessUnderMemoryLimit, type Headless } from '../support/headless';

let current: AccountsBench | undefined;
afterEach(async () => {
  await current?.dispose();
  current = undefined;
});

async function open(options: Parameters<typeof bench>[0] = {}): Promise<AccountsBench> {
  current = await bench(options);
  return current;
}

const steve = () => ({ id: profileId(), name: 'Steve' });

// What the page does with a new account: append it, make it active, save the whole file.
async function keep(launcher: Headless, account: Account): Promise<void> {
  const profiles = await launcher.invoke<{ accounts: Account[] }>('load_profiles');
  await launcher.invoke('save_profiles', {
    profiles: { ...profiles, accounts: [...profiles.accounts, account], active_account_id: account.id },
  });
}

// The account survives a restart, and no credential the services issued stands anywhere in the clear.
async function expectKeptSafely(place: AccountsBench, launcher: Headless, account: Account): Promise<void> {
  await keep(launcher, account);
  const again = await place.restart(launcher);
  const profiles = await again.invoke<{ accounts: Account[]; active_account_id: string }>('load_profiles');
  expect(profiles.accounts).toEqual([account]);
  expect(profiles.active_account_id).toBe(account.id);
  await again.close();
  expect(place.leakedInFiles()).toEqual([]);
  for (const run of place.launchers) expect(place.leakedIn(run.stderr)).toEqual([]);
}

describe('offline and Ely.by accounts', () => {
  test('an offline account keeps its name exactly and survives a restart', async () => {
    const place = await open();
    const launcher = place.start();
    const account = await launcher.invoke<Account>('login_offline', { username: ' Вася ' });
    expect(account).toMatchObject({ username: ' Вася ', token: '0', acc_type: 'offline', ms_refresh_token: '' });
    expect(account.id).toBe(`offline-${account.uuid}`);
    await expectKeptSafely(place, launcher, account);
  });

  test('an Ely.by sign-in gives its profile, and a wrong password the service text', async () => {
    const profile = { id: profileId(), name: 'Кузя' };
    const place = await open({ elyUsers: [{ login: 'kuzya@example.org', password: 'пароль', profile }] });
    const launcher = place.start();
    expect(await launcher.error('login_elyby', { email: 'kuzya@example.org', password: 'wrong' })).toBe(
      'Custom: Ely.by: Invalid credentials. Invalid nickname or password.',
    );
    const account = await launcher.invoke<Account>('login_elyby', { email: 'kuzya@example.org', password: 'пароль' });
    expect(account).toMatchObject({ id: `elyby-${profile.id}`, uuid: profile.id, username: 'Кузя', acc_type: 'elyby' });
    expect(place.world.issued).toContain(account.token);
    // The installation's client token is made once, kept in the settings and sent with every sign-in.
    const settings = await launcher.invoke<{ yggdrasil_client_token: string }>('load_settings');
    expect(settings.yggdrasil_client_token).toMatch(
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
    expect(place.world.elyClientTokens).toEqual([settings.yggdrasil_client_token, settings.yggdrasil_client_token]);
    await expectKeptSafely(place, launcher, account);
  });

  test('an Ely.by answer that breaks off is told apart from one that never came', async () => {
    const place = await open();
    const answer = JSON.stringify({ accessToken: 'a'.repeat(64), selectedProfile: steve() });
    const cut = place.doubles.scenario({ '/auth/authenticate': { body: answer, fault: 'cut', faultAt: 10 } });
    const credentials = { email: 'kuzya@example.org', password: 'пароль' };
    expect(await place.start({ elyby_auth: cut.base }).error('login_elyby', credentials)).toMatch(
      /^Custom: Ely\.by: тело ответа \(.+\)$/,
    );
    const closed = await place.doubles.closedOrigin();
    expect(await place.start({ elyby_auth: closed }).error('login_elyby', credentials)).toMatch(
      /^Custom: Ely\.by: сеть \(.+\)$/,
    );
  });

  test('an Ely.by answer of any size is given up at its limit, and the next sign-in works', async () => {
    const place = await open();
    const good = JSON.stringify({ accessToken: 'b'.repeat(64), selectedProfile: steve() });
    const oversized = place.doubles.scenario({
      '/auth/authenticate': [
        { body: '\0'.repeat(1 << 20), repeat: 8192, gzip: true },
        { body: '{"accessToken":"', endless: true },
        { body: 'a'.repeat(1 << 20), repeat: 200 },
        { body: good, contentType: 'application/json' },
      ],
    });
    const launcher = place.start({ elyby_auth: oversized.base }, headlessUnderMemoryLimit(1536 * 1024 * 1024));
    const credentials = { email: 'kuzya@example.org', password: 'пароль' };
    for (const shape of ['a gzip bomb', 'an endless body', 'a huge token'])
      expect(await launcher.error('login_elyby', credentials), shape).toMatch(
        /^Custom: Ely\.by: тело ответа \(request or response body error for url \(.+\): answer longer than 16777216 bytes\)$/,
      );
    expect(await launcher.invoke<Account>('login_elyby', credentials)).toMatchObject({ token: 'b'.repeat(64) });
  });
});

describe('Microsoft sign-in by device code', () => {
  test('polls until the user confirms and gives an account that survives a restart', async () => {
    const player = steve();
    const place = await open({ players: [player], microsoft: { pendingPolls: 2 } });
    const launcher = place.start();
    const code = await launcher.invoke<Record<string, unknown>>('ms_init_device_code');
    expect(code).toEqual({
      user_code: 'ABCD-EFGH',
      device_code: expect.any(String),
      verification_uri: 'https://www.microsoft.com/link',
      interval: 0,
    });
    const account = await launcher.invoke<Account>('ms_login_poll', { deviceCode: code.device_code, interval: 0 });
    expect(account).toMatchObject({ id: `ms-${player.id}`, uuid: player.id, username: 'Steve', acc_type: 'microsoft' });
    expect(place.world.redeem('game', account.token)).toBeDefined();
    expect(place.world.redeem('microsoft-refresh', account.ms_refresh_token)).toBeDefined();
    await expectKeptSafely(place, launcher, account);
  });

  test('a request to slow down lengthens the wait instead of ending the sign-in', async () => {
    const place = await open({ players: [steve()], microsoft: { slowDownFirst: true, pendingPolls: 0 } });
    const launcher = place.start();
    const code = await launcher.invoke<{ device_code: string }>('ms_init_device_code');
    const account = await launcher.invoke<Account>('ms_login_poll', { deviceCode: code.device_code, interval: 0 });
    expect(account.acc_type).toBe('microsoft');
  }, 20_000);

  test('a declined sign-in and an XSTS refusal give their texts', async () => {
    const declined = await open({ players: [steve()], microsoft: { outcome: 'decline' } });
    let launcher = declined.start();
    let code = await launcher.invoke<{ device_code: string }>('ms_init_device_code');
    expect(await launcher.error('ms_login_poll', { deviceCode: code.device_code, interval: 0 })).toBe(
      'Custom: authorization_declined',
    );
    await declined.dispose();

    const refused = await open({ players: [steve()], xstsRefusal: 2148916233 });
    launcher = refused.start();
    code = await launcher.invoke<{ device_code: string }>('ms_init_device_code');
    expect(await launcher.error('ms_login_poll', { deviceCode: code.device_code, interval: 0 })).toBe(
      'Custom: XSTS: нет токена — {"Identity":"0","Message":"","Redirect":"https://start.ui.xboxlive.com/CreateAccount","XErr":2148916233}',
    );
  });

  test('without a client id there is no Microsoft sign-in, and the text says why', async () => {
    const place = await open({ players: [steve()] });
    const launcher = place.start({ microsoft_client_id: '' });
    const text = await launcher.error('ms_init_device_code');
    expect(text).toMatch(/^Custom: Вход Microsoft недоступен: .*microsoft_client_id/);
    expect(await launcher.error('ms_oauth_prepare_interactive')).toBe(text.slice('Custom: '.length));
    expect(place.world.requests).toEqual([]);
  });
});

// The browser's part: the sign-in page, and its way back to the launcher's listener.
async function visitSignInPage(address: string): Promise<URL> {
  const page = await fetch(address, { redirect: 'manual' });
  expect(page.status).toBe(302);
  return new URL(page.headers.get('location') ?? '');
}

async function takeOutcome(launcher: Headless): Promise<Record<string, unknown>> {
  for (;;) {
    const outcome = await launcher.invoke<Record<string, unknown> | null>('ms_oauth_try_take_account');
    if (outcome !== null) return outcome;
    await new Promise((resolve) => setImmediate(resolve));
  }
}

describe('Microsoft sign-in in the browser window', () => {
  test('stray and wrong-state requests do not disturb it, and the account survives a restart', async () => {
    const player = steve();
    const place = await open({ players: [player] });
    const launcher = place.start();
    const address = await launcher.invoke<string>('ms_oauth_prepare_interactive');
    expect(await launcher.error('ms_oauth_prepare_interactive')).toBe('Уже выполняется вход Microsoft');
    const callback = await visitSignInPage(address);
    expect(callback.origin).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);

    const forged = new URL(callback);
    forged.searchParams.set('state', 'guessed');
    for (const stray of [new URL('/favicon.ico', callback.origin), forged])
      expect((await fetch(stray)).status).toBe(404);
    const done = await fetch(callback);
    expect(done.status).toBe(200);
    expect(await done.text()).toContain('Signed in. You can close this window.');

    const outcome = await takeOutcome(launcher);
    expect(outcome.ok).toBe(true);
    const account = outcome.account as Account;
    expect(account).toMatchObject({ id: `ms-${player.id}`, username: 'Steve', acc_type: 'microsoft' });
    expect(await launcher.invoke('ms_oauth_try_take_account')).toBeNull();
    await expectKeptSafely(place, launcher, account);
  });

  test('a connection that sends nothing does not hold up the callback behind it', async () => {
    const place = await open({ players: [steve()] });
    const launcher = place.start();
    const callback = await visitSignInPage(await launcher.invoke<string>('ms_oauth_prepare_interactive'));
    // A program that connects and stays silent, as a port scanner or a browser's preconnect does.
    const silent = connect(Number(callback.port), '127.0.0.1');
    const heard: string[] = [];
    silent.on('data', (bytes: Buffer) => heard.push(bytes.toString()));
    silent.on('end', () => heard.push('(closed)'));
    await new Promise((resolve) => silent.once('connect', resolve));
    try {
      const done = await fetch(callback);
      expect(done.status).toBe(200);
      // Served one after the other, the callback would have waited until the silent one was given up.
      expect(heard).toEqual([]);
      expect((await takeOutcome(launcher)).ok).toBe(true);
    } finally {
      silent.destroy();
    }
  });

  test('a sign-in the user declines ends with the platform text, and a new one may start', async () => {
    const place = await open({ players: [steve()], microsoft: { outcome: 'decline' } });
    const launcher = place.start();
    const callback = await visitSignInPage(await launcher.invoke<string>('ms_oauth_prepare_interactive'));
    expect(callback.searchParams.get('error')).toBe('access_denied');
    await expect(fetch(callback)).rejects.toThrow();
    expect(await takeOutcome(launcher)).toEqual({ ok: false, error: 'Custom: Microsoft OAuth: access_denied' });
    expect(await launcher.invoke<string>('ms_oauth_prepare_interactive')).toContain(
      '/consumers/oauth2/v2.0/authorize?',
    );
  });
});

// Each road on which a service's words reach the page or the diagnostics, against a service that refuses
// by quoting back the secrets it was sent: what is quoted stays out of the answer and of standard error.
describe('a refusal that quotes the secrets it was sent', () => {
  interface Road {
    name: string;
    echoes: NonNullable<WorldOptions['echoesSecrets']>;
    // The error texts the road gave the page, each beginning with `says`.
    run: (launcher: Headless) => Promise<string[]>;
    says: string;
  }
  const deviceCodeSignIn = async (launcher: Headless) => {
    const code = await launcher.invoke<{ device_code: string }>('ms_init_device_code');
    return [await launcher.error('ms_login_poll', { deviceCode: code.device_code, interval: 0 })];
  };
  const roads: Road[] = [
    {
      name: 'the session refresh, at start-up and before a launch',
      echoes: ['microsoft'],
      says: 'Custom: Microsoft OAuth: invalid_grant',
      run: async (launcher) => {
        const account = {
          id: `ms-${profileId()}`,
          username: 'Bob',
          uuid: 'b0b',
          token: 'game-token',
          acc_type: 'microsoft',
          active_skin_id: '',
          ms_refresh_token: `M.C5_BAY.${randomBytes(32).toString('base64url')}`,
        };
        await launcher.invoke('save_profiles', { profiles: { accounts: [account], active_account_id: account.id } });
        await launcher.invoke('refresh_microsoft_sessions_startup');
        return [await launcher.error('refresh_account_for_launch', { accountId: account.id })];
      },
    },
    {
      name: 'the browser sign-in',
      echoes: ['microsoft'],
      says: 'Custom: Microsoft token: invalid_grant',
      run: async (launcher) => {
        const callback = await visitSignInPage(await launcher.invoke<string>('ms_oauth_prepare_interactive'));
        await fetch(callback).catch(() => undefined);
        return [String((await takeOutcome(launcher)).error)];
      },
    },
    { name: 'the device code', echoes: ['microsoft'], says: 'Custom: invalid_grant', run: deviceCodeSignIn },
    { name: 'the XSTS step', echoes: ['xsts'], says: 'Custom: XSTS: нет токена', run: deviceCodeSignIn },
    {
      name: 'the Ely.by sign-in',
      echoes: ['elyby'],
      says: 'Custom: Ely.by: Invalid credentials',
      run: async (launcher) => [
        await launcher.error('login_elyby', { email: 'kuzya@example.org', password: `пароль ${profileId()}` }),
      ],
    },
  ];

  test.each(roads)('$name', async ({ echoes, run, says }) => {
    const place = await open({ players: [steve()], echoesSecrets: echoes });
    const launcher = place.start();
    const answers = await run(launcher);
    await launcher.close();
    expect(place.world.echoed.length).toBeGreaterThan(0);
    for (const answer of answers) {
      expect(answer.startsWith(says), answer).toBe(true);
      for (const secret of place.world.echoed) expect(answer).not.toContain(secret);
    }
    for (const secret of place.world.echoed) expect(launcher.stderr).not.toContain(secret);
  });
});
