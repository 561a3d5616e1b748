import { afterEach, expect, test, vi } from 'vitest';
import type { AccountInfo, Profiles } from '../lib/types';
import { FakeHost } from '../test/fakeHost';
import { AccountPageState, signInGiveUpMs, signInPollMs, signInWindowLabel } from './accountPage.svelte';

const host = new FakeHost();
const calls = (command: string) => host.posted.filter((call) => call.command === command);
afterEach(() => void vi.useRealTimers());

const account = (id: string, extra: Partial<AccountInfo> = {}): AccountInfo => ({
  id,
  username: id,
  uuid: '',
  token: 't',
  ...extra,
});
const empty: Profiles = { accounts: [], active_account_id: '', skin_presets: [] };

/** Answers the store of a new account: the fresh load, the save and the announcement. */
async function store(profiles: Profiles = empty) {
  await host.answerNext('load_profiles', profiles);
  await host.answerNext('save_profiles', null);
  await host.answerNext('plugin:event|emit', null);
}

test.each([
  ['', 'Введите никнейм!'],
  ['   ', 'Введите никнейм!'],
])('the nickname %j is refused before any call', async (nickname, status) => {
  const page = new AccountPageState();
  page.nickname = nickname;
  const before = calls('login_offline').length;
  await page.addOffline();
  expect(page.status).toBe(status);
  expect(calls('login_offline').length).toBe(before);
});

test('an offline nickname is sent as typed, stored as the active account, and the form clears', async () => {
  const page = new AccountPageState();
  page.nickname = '  Alex';
  const adding = page.addOffline();
  expect(page.status).toBe('Создание оффлайн аккаунта...');
  await host.answerNext('login_offline', account('offline-1', { username: '  Alex' }));
  expect(host.last('login_offline').args).toEqual({ username: '  Alex' });
  await store();
  await adding;
  expect(host.last('save_profiles').args.profiles).toMatchObject({ active_account_id: 'offline-1' });
  expect(page.status).toBe('Аккаунт добавлен!');
  expect(page.nickname).toBe('');
});

test('Ely.by needs both fields, and a refusal keeps them with the error', async () => {
  const page = new AccountPageState();
  page.login = 'kuzya';
  await page.addElyby();
  expect(page.status).toBe('Введите email и пароль!');
  page.password = 'secret';
  const adding = page.addElyby();
  expect(page.status).toBe('Авторизация в Ely.by...');
  await host.answerNext('login_elyby', 'Custom: Неверный логин или пароль', false);
  await adding;
  expect(host.last('login_elyby').args).toEqual({ email: 'kuzya', password: 'secret' });
  expect(page.status).toBe('Ошибка: Неверный логин или пароль');
  expect([page.login, page.password]).toEqual(['kuzya', 'secret']);
});

test('the sign-in window replaces an open one and is asked every 400 ms until it answers', async () => {
  vi.useFakeTimers();
  const page = new AccountPageState();
  const started = page.signInInWindow();
  expect(page.status).toBe('Открывается мини-браузер… Войдите в Microsoft.');
  await host.answerNext('ms_oauth_prepare_interactive', 'https://login.example/authorize');
  await host.answerNext('plugin:window|get_all_windows', ['main', signInWindowLabel]);
  await host.answerNext('plugin:window|close', null);
  expect(host.last('plugin:window|close').args).toMatchObject({ label: signInWindowLabel });
  await started;
  expect(host.last('plugin:webview|create_webview_window').args.options).toMatchObject({
    label: signInWindowLabel,
    url: 'https://login.example/authorize',
    title: 'Вход Microsoft / Xbox',
    width: 520,
    height: 820,
    center: true,
  });

  await page.signInInWindow();
  expect(page.status).toBe('Вход уже выполняется в мини-окне.');

  const polls = () => calls('ms_oauth_try_take_account').length;
  const before = polls();
  vi.advanceTimersByTime(signInPollMs);
  expect(polls()).toBe(before + 1);
  await host.answerNext('ms_oauth_try_take_account', 'IO error: the listener went away', false); // ignored
  vi.advanceTimersByTime(signInPollMs);
  await host.answerNext('ms_oauth_try_take_account', null); // not finished yet
  vi.advanceTimersByTime(signInPollMs);
  await host.answerNext('ms_oauth_try_take_account', { ok: true, account: account('ms-1') });
  await store();
  await vi.waitFor(() => expect(page.status).toBe('Успешный вход через Microsoft!'));
  vi.advanceTimersByTime(signInPollMs * 5);
  expect(polls()).toBe(before + 3);
  page.dispose();
});

test('a refused sign-in window says so, and an abandoned one is given up after 15 minutes', async () => {
  vi.useFakeTimers();
  const page = new AccountPageState();
  const start = async () => {
    const started = page.signInInWindow();
    await host.answerNext('ms_oauth_prepare_interactive', 'https://login.example/authorize');
    await host.answerNext('plugin:window|get_all_windows', ['main']);
    await started;
  };
  await start();
  vi.advanceTimersByTime(signInPollMs);
  await host.answerNext('ms_oauth_try_take_account', { ok: false });
  await vi.waitFor(() => expect(page.status).toBe('Ошибка: неизвестно'));
  expect(page.polling).toBe(false);

  await start();
  const status = page.status;
  vi.advanceTimersByTime(signInGiveUpMs);
  expect(page.polling).toBe(false);
  expect(page.status).toBe(status);
});

test('a device code is shown while the back end waits, and dropped when the wait fails', async () => {
  const page = new AccountPageState();
  const signing = page.signInByCode();
  expect(page.status).toBe('Связь с серверами Microsoft...');
  const code = {
    user_code: 'ABCD-EFGH',
    device_code: 'dc',
    verification_uri: 'https://microsoft.example/link',
    interval: 5,
  };
  await host.answerNext('ms_init_device_code', code);
  await vi.waitFor(() => expect(page.deviceCode).toEqual(code));
  expect(page.status).toBe('Ожидание авторизации в браузере... Перейдите по ссылке и введите код!');
  await host.answerNext('ms_login_poll', 'Custom: Время ожидания истекло', false);
  await signing;
  expect(host.last('ms_login_poll').args).toEqual({ deviceCode: 'dc', interval: 5 });
  expect(page.status).toBe('Ошибка: Время ожидания истекло');
  expect(page.deviceCode).toBeNull();
});

test('pictures: a local skin needs no lookup, a signed-in account with a full uuid asks its service', async () => {
  const page = new AccountPageState();
  const uuid = '0123456789abcdef0123456789abcdef';
  const loading = page.load();
  const before = calls('resolve_session_skin').length;
  await host.answerNext('load_profiles', {
    accounts: [
      account('ms-local', { uuid, active_skin_id: 'p1' }),
      account('ms-short', { uuid: 'abc' }),
      account('elyby-2', { uuid: '01234567-89ab-cdef-0123-456789abcdef', username: ' Kuzya ' }),
    ],
    active_account_id: 'ms-local',
    skin_presets: [{ id: 'p1', name: 'mine', skin_type: 'local', skin_data: 'data:image/png;base64,AAAA' }],
  } satisfies Profiles);
  await loading;
  await host.answerNext('resolve_session_skin', { url: 'https://skins.example/kuzya.png' });
  expect(
    calls('resolve_session_skin')
      .slice(before)
      .map((call) => call.args),
  ).toEqual([{ uuid: '01234567-89ab-cdef-0123-456789abcdef', accountType: 'elyby', username: 'Kuzya' }]);
  await vi.waitFor(() =>
    expect(page.pictures).toEqual({
      'ms-local': { src: 'data:image/png;base64,AAAA', texture: true },
      // Without a skin, the head image of the avatar service the build names by default.
      'ms-short': { src: expect.stringMatching(/^https:\/\/minotar\.net\/helm\/[^/]+\/48\.png$/), texture: false },
      'elyby-2': { src: 'https://skins.example/kuzya.png', texture: true },
    }),
  );
});

test('a sign-in window the host could not open says why', async () => {
  vi.useFakeTimers();
  const page = new AccountPageState();
  const started = page.signInInWindow();
  await host.answerNext('ms_oauth_prepare_interactive', 'https://login.example/authorize');
  await host.answerNext('plugin:window|get_all_windows', ['main']);
  await started;
  host.event('pellisar://window-error', { label: signInWindowLabel, error: 'the view is missing' });
  await vi.waitFor(() => expect(page.status).toBe('Ошибка окна: the view is missing'));
  page.dispose();
});
