import { expect, test, vi } from 'vitest';
import type { Profiles } from '../lib/types';
import { FakeHost } from '../test/fakeHost';
import { nicknameDelayMs, SkinsPageState } from './skinsPage.svelte';

// Before the pages read it: the build names a public avatar service.
vi.hoisted(() => vi.stubEnv('VITE_PELLISAR_AVATAR_SERVICE', 'https://avatars.example/'));

// The bridge keeps the channel it met first, so the file shares one host.
const host = new FakeHost();
const answered = new Set<number>();
const waiting = (command: string) => host.posted.find((call) => call.command === command && !answered.has(call.id));

/** Answers the page's oldest unanswered call of `command`, once it has made one. */
async function answer(command: string, value: unknown): Promise<void> {
  await expect.poll(() => waiting(command)).toBeDefined();
  const call = waiting(command)!;
  answered.add(call.id);
  host.send({ kind: 'reply', id: call.id, ok: true, value });
}

const steve = {
  id: 'ms-1',
  username: 'Steve',
  uuid: 'u1',
  token: 't-old',
  acc_type: 'microsoft',
  active_skin_id: null,
};
const opened: Profiles = {
  accounts: [steve],
  active_account_id: 'ms-1',
  skin_presets: [{ id: 'preset_1', name: 'Старый', skin_type: 'local', skin_data: 'data:image/png;base64,AA' }],
};

test('wearing a preset changes only the presets and the chosen skin of the file as it is by then', async () => {
  const page = new SkinsPageState();
  const loading = page.load();
  await answer('load_profiles', opened);
  await loading;

  // Meanwhile a session refresh stored a new token, and another window added an account and a preset.
  const meanwhile: Profiles = {
    accounts: [
      { ...steve, token: 't-new' },
      { id: 'offline-2', username: 'Alex', uuid: 'u2', token: '' },
    ],
    active_account_id: 'ms-1',
    skin_presets: [
      ...opened.skin_presets!,
      { id: 'preset_2', name: 'Чужой', skin_type: 'nickname', skin_data: 'Alex' },
    ],
  };
  page.openEditor(page.presets[0]!);
  const wearing = page.wear();
  await answer('upload_skin_mojang_for_account', null);
  expect(host.last('upload_skin_mojang_for_account').args).toEqual({
    accountId: 'ms-1',
    pngBase64: 'data:image/png;base64,AA',
    slim: false,
  });
  await answer('load_profiles', meanwhile);
  await answer('save_profiles', null);
  expect(host.last('save_profiles').args.profiles).toEqual({
    ...meanwhile,
    accounts: [{ ...meanwhile.accounts[0], active_skin_id: 'preset_1' }, meanwhile.accounts[1]],
  });
  await answer('plugin:event|emit', null);
  await answer('load_profiles', meanwhile);
  await answer('resolve_skin_texture_by_username', null);
  await wearing;
  expect(page.editor).toBeNull();
});

test('deleting the worn preset takes it off only the active account', async () => {
  const page = new SkinsPageState();
  const worn: Profiles = {
    accounts: [
      { ...steve, active_skin_id: 'preset_1' },
      { id: 'elyby-2', username: 'Kuzya', uuid: 'u2', token: '', active_skin_id: 'preset_1' },
    ],
    active_account_id: 'ms-1',
    skin_presets: opened.skin_presets!,
  };
  const loading = page.load();
  await answer('load_profiles', worn);
  await loading;
  page.openEditor(page.presets[0]!);
  const removing = page.remove();
  await answer('load_profiles', worn);
  await answer('save_profiles', null);
  const saved = host.last('save_profiles').args.profiles as Profiles;
  expect(saved.skin_presets).toEqual([]);
  expect(saved.accounts.map((account) => account.active_skin_id)).toEqual([null, 'preset_1']);
  await answer('plugin:event|emit', null);
  await answer('load_profiles', saved);
  await removing;
});

test('typing a nickname asks for its skin once, a pause after the last key', async () => {
  vi.useFakeTimers();
  try {
    const page = new SkinsPageState();
    page.profiles = { ...opened, skin_presets: [] };
    page.openEditor(null);
    const before = host.posted.length;
    for (const typed of ['N', 'No', 'Not', 'Notc', 'Notch']) {
      page.editor!.nickname = typed;
      page.schedulePreviewLookup();
      vi.advanceTimersByTime(nicknameDelayMs - 100);
    }
    expect(host.posted.length).toBe(before);
    vi.advanceTimersByTime(100);
    await vi.waitFor(() => expect(host.posted.length).toBe(before + 1));
    expect(host.posted.at(-1)).toMatchObject({
      command: 'resolve_skin_texture_by_username',
      args: { username: 'Notch' },
    });
    await answer('resolve_skin_texture_by_username', { url: 'https://textures.example/notch', slim: true });
    await vi.waitFor(() => expect(page.textureSource).toBe('https://textures.example/notch'));
    expect(page.armModel).toBe('slim');
  } finally {
    vi.useRealTimers();
  }
});

test('a nickname no look-up finds shows the avatar service texture, in the preview and on its tile', async () => {
  vi.useFakeTimers();
  try {
    const page = new SkinsPageState();
    const preset = { id: 'preset_2', name: 'Чужой', skin_type: 'nickname', skin_data: 'Имя с пробелом' };
    page.profiles = {
      ...opened,
      accounts: [{ ...steve, active_skin_id: 'preset_2' }],
      skin_presets: [preset],
    };
    page.schedulePreviewLookup();
    expect(page.lookingUp).toBe(true);
    vi.advanceTimersByTime(nicknameDelayMs);
    await answer('resolve_skin_texture_by_username', null);
    await vi.waitFor(() => expect(page.lookingUp).toBe(false));
    const texture =
      'https://avatars.example/skin/%D0%98%D0%BC%D1%8F%20%D1%81%20%D0%BF%D1%80%D0%BE%D0%B1%D0%B5%D0%BB%D0%BE%D0%BC.png';
    expect(page.textureSource).toBe(texture);
    expect(page.tileSource(preset)).toBe(texture);
    page.editor = {
      preset: null,
      name: 'Новый скин',
      nickname: '',
      model: 'default',
      capeKind: 'none',
      capeSource: '',
    };
    expect(page.textureSource).toBe('https://avatars.example/skin/Steve.png');
  } finally {
    vi.useRealTimers();
  }
});
