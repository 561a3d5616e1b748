import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { onPageEvent } from '../../lib/pageEvents';
import type { InstanceConfig } from '../../lib/types';
import { FakeHost } from '../../test/fakeHost';
import { CoreChoices } from './core.svelte';
import { PackState } from './pack.svelte';
import { saveDelayMs, SettingsForm } from './settingsForm.svelte';
import { sortVersionsDescending } from './versions';

// The bridge keeps the channel it met first, so the file shares one host.
const host = new FakeHost();
const calls = (command: string) => host.posted.filter((call) => call.command === command);
const toasts: string[] = [];
const stopToasts = onPageEvent('qv_toast', (text) => toasts.push(text));
afterEach(() => {
  toasts.length = 0;
  vi.useRealTimers();
});
void stopToasts;

const instance = (id: string, rest: Partial<InstanceConfig> = {}): InstanceConfig => ({
  id,
  name: id,
  game_version: '1.20.1',
  loader: 'fabric',
  loader_version: '0.15.0',
  ...rest,
});

/** Answers every call of `command` not yet answered, in order. */
function answerAll(command: string, value: unknown, from: number) {
  for (const call of calls(command).slice(from)) host.send({ kind: 'reply', id: call.id, ok: true, value });
}

beforeEach(() => {
  vi.useFakeTimers();
});

test('a slider dragged through four steps saves once, the last value, for the instance it was made for', async () => {
  const form = new SettingsForm();
  form.open(instance('a', { settings: { override_global: true, ram_mb: 4096, jvm_args: '' } }));
  const before = calls('save_instance_settings').length;
  for (const ram_mb of [4608, 5120, 5632, 6144]) {
    void form.change({ ram_mb });
    vi.advanceTimersByTime(saveDelayMs / 5);
  }
  expect(calls('save_instance_settings').length).toBe(before);
  vi.advanceTimersByTime(saveDelayMs);
  expect(
    calls('save_instance_settings')
      .slice(before)
      .map((call) => call.args),
  ).toEqual([
    {
      id: 'a',
      settings: { override_global: true, ram_mb: 6144, jvm_args: '', use_discrete_gpu: false, custom_java_path: '' },
    },
  ]);
  host.resolve('save_instance_settings', null);
  await vi.waitFor(() => expect(toasts).toEqual(['Настройки сохранены']));
});

test('a change still waiting is saved to its own instance when another opens or the view goes, and a failure tells', async () => {
  const form = new SettingsForm();
  form.open(instance('a'));
  const before = calls('save_instance_settings').length;
  void form.change({ jvm_args: '-Xss4M' });
  form.open(instance('b', { settings: { override_global: false, ram_mb: 2048, jvm_args: '-Dold' } }));
  expect(
    calls('save_instance_settings')
      .slice(before)
      .map((call) => call.args),
  ).toMatchObject([{ id: 'a', settings: { jvm_args: '-Xss4M' } }]);
  expect(form.settings.jvm_args).toBe('-Dold');
  vi.advanceTimersByTime(saveDelayMs * 2);
  expect(calls('save_instance_settings').length).toBe(before + 1);
  host.reject('save_instance_settings', 'IO error: disk full');
  await vi.waitFor(() => expect(toasts).toEqual(['Настройки не сохранены: IO error: disk full']));

  void form.change({ use_discrete_gpu: true });
  const flushed = form.flush();
  expect(calls('save_instance_settings').at(-1)!.args).toMatchObject({ id: 'b', settings: { use_discrete_gpu: true } });
  host.resolve('save_instance_settings', null);
  await flushed;
  vi.advanceTimersByTime(saveDelayMs * 2);
  expect(calls('save_instance_settings').length).toBe(before + 2);
});

test('a new loader or game version is never applied with the loader version of the old one', async () => {
  vi.useRealTimers();
  const core = new CoreChoices();
  const opened = core.open(instance('a'));
  answerAll('fetch_vanilla_versions', { versions: [{ id: '1.20.1' }, { id: '1.21.1' }] }, 0);
  await vi.waitFor(() => expect(calls('get_loader_versions').length).toBeGreaterThan(0));
  answerAll('get_loader_versions', ['1.20.1', '1.21.1'], 0);
  answerAll('get_specific_loader_versions', ['0.16.9', '0.15.0'], 0);
  await opened;
  expect(core.apply()).toEqual({ id: 'a', gameVersion: '1.20.1', loader: 'fabric', loaderVersion: '0.15.0' });

  // Quilt lists no versions for this game version: nothing to send but "the newest".
  let at = calls('get_specific_loader_versions').length;
  const quilt = core.chooseLoader('quilt');
  answerAll('get_loader_versions', ['1.21.1', '1.20.1'], calls('get_loader_versions').length - 1);
  await vi.waitFor(() => expect(calls('get_specific_loader_versions').length).toBe(at + 1));
  answerAll('get_specific_loader_versions', [], at);
  await quilt;
  expect(core.apply()).toEqual({ id: 'a', gameVersion: '1.20.1', loader: 'quilt', loaderVersion: '' });

  at = calls('get_specific_loader_versions').length;
  const game = core.chooseGameVersion('1.21.1');
  answerAll('get_specific_loader_versions', ['0.27.1'], at);
  await game;
  expect(core.apply()).toEqual({ id: 'a', gameVersion: '1.21.1', loader: 'quilt', loaderVersion: '0.27.1' });

  const vanilla = core.chooseLoader('vanilla');
  answerAll('get_loader_versions', [], calls('get_loader_versions').length - 1);
  await vanilla;
  expect(core.apply()).toMatchObject({ loader: 'vanilla', loaderVersion: '' });
});

test('versions sort descending in natural number order, ignoring case, leaving the input as it was', () => {
  const given = ['1.20.1', '1.21-pre1', '1.9', '1.21', '1.21.10', '1.21.9', '1.20', 'b1.7-Beta2', 'b1.7-beta10'];
  expect(sortVersionsDescending(given)).toEqual([
    'b1.7-beta10',
    'b1.7-Beta2',
    '1.21.10',
    '1.21.9',
    '1.21-pre1',
    '1.21',
    '1.20.1',
    '1.20',
    '1.9',
  ]);
  expect(given[0]).toBe('1.20.1');
});

test('a pack source answer for an instance no longer open is dropped; a version without .mrpack changes nothing', async () => {
  vi.useRealTimers();
  const pack = new PackState();
  const at = calls('get_pack_source_info').length;
  void pack.load('a');
  void pack.load('b');
  const [forA, forB] = calls('get_pack_source_info').slice(at);
  host.send({
    kind: 'reply',
    id: forB!.id,
    ok: true,
    value: { source: 'curseforge', project_id: '42', version_id: 'f1' },
  });
  host.send({
    kind: 'reply',
    id: forA!.id,
    ok: true,
    value: { source: 'modrinth', project_id: 'AA', version_id: 'm1' },
  });
  await vi.waitFor(() => expect(calls('get_curseforge_versions').length).toBeGreaterThan(0));
  expect(calls('get_modrinth_versions')).toEqual([]);
  host.resolve('get_curseforge_versions', [
    { id: 'f1', files: [{ filename: 'pack-1.zip', url: 'http://127.0.0.1/1.zip' }] },
    { id: 'f2', files: [{ filename: 'pack-2.mrpack', url: 'http://127.0.0.1/2.mrpack' }] },
  ]);
  await vi.waitFor(() => expect(pack.versions.length).toBe(2));
  expect(pack.source).toMatchObject({ source: 'curseforge', project_id: '42' });
  expect(pack.target).toBe('f1');

  expect(await pack.change(instance('b'), () => Promise.resolve())).toBe(false);
  expect(toasts).toEqual(['Нет .mrpack для этой версии']);
  expect(calls('update_modpack')).toEqual([]);
});
