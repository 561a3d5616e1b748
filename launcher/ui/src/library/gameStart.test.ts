import { afterEach, beforeEach, expect, test } from 'vitest';
import { onPageEvent } from '../lib/pageEvents';
import type { AccountInfo, InstanceConfig } from '../lib/types';
import { FakeHost, type Invoked } from '../test/fakeHost';
import { GameStarter } from './gameStart.svelte';

// The bridge keeps the channel it met first, so the file shares one host.
const host = new FakeHost();
const answered = new Set<number>();
let toasts: string[] = [];
let stopToasts = () => {};
beforeEach(() => {
  toasts = [];
  stopToasts = onPageEvent('qv_toast', (text) => toasts.push(text));
});
afterEach(() => stopToasts());

const pending = (command: string) => host.posted.find((call) => call.command === command && !answered.has(call.id));

/** Waits for the page to call `command`, answers it, and gives the arguments it was called with. */
async function answer(command: string, value: unknown, ok = true): Promise<Invoked['args']> {
  await expect.poll(() => pending(command) !== undefined, { message: `waiting for ${command}` }).toBe(true);
  const call = pending(command)!;
  answered.add(call.id);
  host.send(ok ? { kind: 'reply', id: call.id, ok, value } : { kind: 'reply', id: call.id, ok, error: value });
  return call.args;
}

const commandsFrom = (mark: number) => host.posted.slice(mark).map((call) => call.command);

const instance = (extra: Partial<InstanceConfig> = {}): InstanceConfig => ({
  id: 'inst',
  name: 'Выживание',
  game_version: '1.20.1',
  loader: 'vanilla',
  ...extra,
});
const offline: AccountInfo = { id: 'offline-1', username: 'Strider', uuid: '', token: '', acc_type: '' };

async function installUpTo(loaderCall: string | null, loaderAnswer: string) {
  await answer('fetch_vanilla_versions', { versions: [{ id: '1.20.1', url: 'http://meta/1.20.1.json' }] });
  await answer('install_version', null);
  const loaderArgs = loaderCall ? await answer(loaderCall, loaderAnswer) : null;
  await answer('download_game_files', 'Файлы скачаны');
  await answer('extract_natives', 'ОК');
  return loaderArgs;
}

test.each([
  { loader: 'vanilla', loader_version: '', call: null, sent: null, versionId: '1.20.1' },
  {
    loader: 'fabric',
    loader_version: '   ',
    call: 'install_fabric',
    sent: { versionId: '1.20.1', loaderVersion: null },
    versionId: 'fabric-loader-0.16-1.20.1',
  },
  {
    loader: 'quilt',
    loader_version: ' 0.27.1',
    call: 'install_quilt',
    sent: { versionId: '1.20.1', loaderVersion: ' 0.27.1' },
    versionId: 'quilt-loader-0.27.1-1.20.1',
  },
  {
    loader: 'forge',
    loader_version: '   ',
    call: 'install_forge',
    sent: { instanceId: 'inst', gameVersion: '1.20.1', loaderVersion: '   ', loaderName: 'forge' },
    versionId: '1.20.1-forge-47',
  },
  {
    loader: 'neoforge',
    loader_version: undefined,
    call: 'install_forge',
    sent: { instanceId: 'inst', gameVersion: '1.20.1', loaderVersion: '', loaderName: 'neoforge' },
    versionId: 'neoforge-21',
  },
])('a $loader instance installs through $call and launches its version', async (row) => {
  const settled: string[] = [];
  const starter = new GameStarter(undefined, (id) => settled.push(id));
  const mark = host.posted.length;
  const done = starter.startOrStop(instance({ loader: row.loader, loader_version: row.loader_version }), {
    account: offline,
  });
  expect(starter.launching).toBe(true);
  expect(await installUpTo(row.call, row.versionId)).toEqual(row.sent);
  await expect.poll(() => starter.isRunning('inst')).toBe(true);
  const launched = await answer('launch_game', 'Игра запущена');
  await done;
  expect(launched).toEqual({
    instanceId: 'inst',
    versionId: row.versionId,
    username: 'Strider',
    uuid: '00000000-0000-0000-0000-000000000000',
    token: '0',
    accType: 'offline',
    serverIp: '',
    worldName: null,
  });
  expect(commandsFrom(mark).filter((command) => command.startsWith('install_'))).toEqual(
    row.call ? ['install_version', row.call] : ['install_version'],
  );
  expect([starter.launching, settled, toasts]).toEqual([false, ['inst'], ['Подготовка к запуску...']]);
  starter.exited('inst');
});

test('a running game is stopped without any account, and a failed stop keeps offering to stop it', async () => {
  const starter = new GameStarter();
  starter.running = ['inst'];
  const mark = host.posted.length;
  const failing = starter.startOrStop(instance());
  await answer('stop_instance', 'no such process', false);
  await failing;
  expect(starter.isRunning('inst')).toBe(true);
  const stopping = starter.startOrStop(instance());
  expect(await answer('stop_instance', null)).toEqual({ instanceId: 'inst' });
  await stopping;
  expect(starter.running).toEqual([]);
  expect(commandsFrom(mark)).toEqual(['stop_instance', 'stop_instance']);
  expect(toasts).toEqual([]);
});

test('without an active account nothing starts', async () => {
  const starter = new GameStarter();
  const mark = host.posted.length;
  const done = starter.startOrStop(instance());
  await answer('load_profiles', { accounts: [offline], active_account_id: 'gone' });
  await done;
  expect(commandsFrom(mark)).toEqual(['load_profiles']);
  expect(toasts).toEqual(['Выберите аккаунт в профиле!']);
});

test.each([
  {
    what: 'a version missing from the list',
    fail: () => answer('fetch_vanilla_versions', { versions: [{ id: '1.8.9', url: 'u' }] }),
    toast: 'Ошибка: Версия не найдена!',
  },
  {
    what: 'a failed download',
    fail: async () => {
      await answer('fetch_vanilla_versions', { versions: [{ id: '1.20.1', url: 'u' }] });
      await answer('install_version', null);
      await answer('download_game_files', 'IO error: connection reset', false);
    },
    toast: 'Ошибка: IO error: connection reset',
  },
  {
    what: 'a failed launch',
    fail: async () => {
      await installUpTo(null, '');
      await answer('launch_game', 'Custom: Java не найдена', false);
    },
    toast: 'Ошибка: Java не найдена',
  },
])('$what ends the start with its error, and the instance can be played again', async ({ fail, toast }) => {
  const settled: string[] = [];
  const starter = new GameStarter(undefined, (id) => settled.push(id));
  const done = starter.startOrStop(instance(), { account: offline });
  await fail();
  await done;
  expect([starter.launching, starter.running, settled]).toEqual([false, [], ['inst']]);
  expect(toasts).toEqual(['Подготовка к запуску...', toast]);
});

test('a Microsoft account is refreshed before the launch, and a stale session launches nothing', async () => {
  const microsoft: AccountInfo = { id: 'ms-1', username: 'Old', uuid: 'u-1', token: 'stale', acc_type: '' };
  const starter = new GameStarter();
  starter.account = microsoft;
  const done = starter.startOrStop(instance(), { serverIp: 'play.example' });
  await installUpTo(null, '');
  expect(await answer('update_server_last_played', null)).toEqual({
    ip: 'play.example',
    name: '',
    instanceId: 'inst',
  });
  expect(await answer('refresh_account_for_launch', { ...microsoft, username: 'New', token: 'fresh' })).toEqual({
    accountId: 'ms-1',
  });
  const launched = await answer('launch_game', 'Игра запущена');
  await done;
  expect(launched).toMatchObject({ username: 'Old', uuid: 'u-1', token: 'fresh', serverIp: 'play.example' });
  expect(starter.account?.token).toBe('fresh');
  starter.exited('inst');

  const mark = host.posted.length;
  const stale = starter.startOrStop(instance());
  await installUpTo(null, '');
  await answer('refresh_account_for_launch', 'Custom: refresh token expired', false);
  await stale;
  expect(commandsFrom(mark)).not.toContain('launch_game');
  expect(starter.running).toEqual([]);
  expect(toasts.at(-1)).toBe('Сессия Microsoft устарела: refresh token expired');
});

test('arriving with a server stamps it before starting, so a start that fails early still counts', async () => {
  const starter = new GameStarter();
  starter.account = offline;
  const mark = host.posted.length;
  const done = starter.arrive(instance(), { serverIp: 'play.example' });
  await answer('fetch_vanilla_versions', 'нет сети', false);
  await done;
  expect(commandsFrom(mark)).toEqual(['update_server_last_played', 'fetch_vanilla_versions']);
  expect(host.posted[mark]!.args).toEqual({ ip: 'play.example', name: '', instanceId: 'inst' });
});
