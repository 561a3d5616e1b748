import { flushSync, mount, unmount } from 'svelte';
import { expect, test, vi } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { showInBody } from '../test/mount';
import AppShell from './AppShell.svelte';

// The bridge keeps the channel it met first, so the file shares one host.
const host = new FakeHost();

const tabNames = () =>
  [...document.querySelectorAll('[role="tablist"][aria-label="Разделы"] [role="tab"]')].map((tab) =>
    tab.textContent?.trim(),
  );
const accountButton = () => document.querySelector<HTMLButtonElement>('button[aria-label^="Аккаунт"]')!;

async function showShell(settings: Record<string, unknown>, profiles: unknown): Promise<void> {
  showInBody(AppShell, {});
  // The home page reads the settings too; both get the same.
  for (let read = 0; read < 2; read++)
    await host.answerNext('load_settings', { theme: 'velk-dark', background: '', ...settings });
  await host.answerNext('refresh_microsoft_sessions_startup', null);
  await host.answerNext('load_profiles', profiles);
}

const noAccounts = { accounts: [], active_account_id: '', skin_presets: [] };

test('with every tab on, they stand in their order, and the chat comes up on the default address', async () => {
  await showShell({ show_friends_chat_tab: true, show_advanced_tab: true, pellisar_api_base_url: '' }, noAccounts);
  await vi.waitFor(() =>
    expect(tabNames()).toEqual(['Главная', 'Новости', 'Сборки', 'Скины', 'Чат', 'Браузер', 'Расширенные', 'Настройки']),
  );
  // The chat's code comes in when it is first shown.
  await vi.waitFor(() => expect(document.querySelector('.chat-root')).not.toBeNull(), { timeout: 20_000 });
});

test.for([
  ['no account', noAccounts, ['Offline', '...']],
  [
    'an account',
    {
      accounts: [{ id: 'elyby-1', username: 'Strider', uuid: 'u', token: 't', acc_type: 'elyby' }],
      active_account_id: 'elyby-1',
      skin_presets: [],
    },
    ['Strider', 'elyby'],
  ],
] as const)('the account button with %s shows its name and kind as stored', async ([, profiles, texts]) => {
  await showShell({}, profiles);
  await vi.waitFor(() =>
    expect([
      accountButton().querySelector('[data-testid="account-name"]')?.textContent?.trim(),
      accountButton().querySelector('[data-testid="account-type"]')?.textContent?.trim(),
    ]).toEqual(texts),
  );
});

test('taken down, the shell asks to drop every global shortcut', async () => {
  const shell = mount(AppShell, { target: document.body, props: {} });
  flushSync();
  await unmount(shell);
  await vi.waitFor(() => expect(host.last('plugin:global-shortcut|unregister_all')).toBeDefined());
});
