// The secrets (the CurseForge key, the account tokens) through every order of what touches them: the
// key store going away and coming back, the pages loading and saving their copies, refreshes and
// sign-ins. A stored secret changes only when the user typed a new one or a service issued a new one.

import { createDecipheriv } from 'node:crypto';
import { existsSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import fc from 'fast-check';
import { afterEach, describe, expect, test } from 'vitest';
import { bench, profileId, type Account, type AccountsBench } from '../support/accounts';
import { backendSystem, localPath, type Headless } from '../support/headless';
import { propertyRuns, propertySeed } from '../support/properties';

let current: AccountsBench | undefined;
afterEach(async () => {
  await current?.dispose();
  current = undefined;
});

interface Profiles {
  accounts: Account[];
  active_account_id: string;
  skin_presets: unknown[];
}

type Settings = Record<string, unknown> & { curseforge_api_key: string; theme: string };

interface Secrets {
  key: string;
  msToken: string;
  msRefresh: string;
  elyToken: string;
}

const unreadableText = 'Не удаётся прочитать хранилище ключей';

/**
 * A launcher with a Microsoft and an Ely.by account and a CurseForge key, its refresh due after the
 * least active time. On Linux the key store is the key file in the state folder, which the test
 * can take away (a file where its folder was, as an unmounted folder gives) and read itself.
 */
class Place {
  readonly stateFolder: string;
  away = false;

  private constructor(
    readonly bench: AccountsBench,
    readonly launcher: Headless,
    readonly dataRoot: string,
    readonly ms: Account,
    readonly ely: Account,
  ) {
    this.stateFolder = path.join(launcher.home, '.local', 'state');
  }

  static async open(): Promise<Place> {
    const player = { id: profileId(), name: 'Steve' };
    const profile = { id: profileId(), name: 'Кузя' };
    current = await bench({ players: [player], elyUsers: [{ login: 'kuzya', password: 'пароль', profile }] });
    const launcher = current.start();
    const code = await launcher.invoke<{ device_code: string }>('ms_init_device_code');
    const ms = await launcher.invoke<Account>('ms_login_poll', { deviceCode: code.device_code, interval: 0 });
    const ely = await launcher.invoke<Account>('login_elyby', { email: 'kuzya', password: 'пароль' });
    await launcher.invoke('save_profiles', {
      profiles: { accounts: [ms, ely], active_account_id: ms.id, skin_presets: [] },
    });
    const settings = await launcher.invoke<Settings>('load_settings');
    await launcher.invoke('save_settings', {
      settings: { ...settings, curseforge_api_key: 'key-0', token_refresh_active_hours: 0.25 },
    });
    const dataRoot = localPath(await launcher.invoke<string>('get_data_dir'));
    return new Place(current, launcher, dataRoot, ms, ely);
  }

  takeStoreAway(): void {
    if (this.away) return;
    renameSync(path.join(this.stateFolder, 'pellisar'), path.join(this.stateFolder, 'pellisar-away'));
    writeFileSync(path.join(this.stateFolder, 'pellisar'), 'not mounted');
    this.away = true;
  }

  bringStoreBack(): void {
    if (!this.away) return;
    rmSync(path.join(this.stateFolder, 'pellisar'));
    renameSync(path.join(this.stateFolder, 'pellisar-away'), path.join(this.stateFolder, 'pellisar'));
    this.away = false;
  }

  /** The secrets as stored, turned back by the test itself wherever the key store is. */
  async stored(): Promise<Secrets> {
    if (backendSystem() === 'windows') return this.#loaded();
    const key = readFileSync(path.join(this.stateFolder, this.away ? 'pellisar-away' : 'pellisar', 'secrets.key'));
    const open = (stored: string): string => {
      const mark = 'protected:v1:';
      expect(stored === '' || stored.startsWith(mark), 'a secret in the clear').toBe(true);
      if (stored === '') return '';
      const sealed = Buffer.from(stored.slice(mark.length), 'base64');
      const decipher = createDecipheriv('aes-256-gcm', key, sealed.subarray(0, 12));
      decipher.setAuthTag(sealed.subarray(sealed.length - 16));
      return Buffer.concat([decipher.update(sealed.subarray(12, sealed.length - 16)), decipher.final()]).toString();
    };
    const settings = JSON.parse(readFileSync(path.join(this.dataRoot, 'settings.json'), 'utf8')) as Settings;
    const profiles = JSON.parse(readFileSync(path.join(this.dataRoot, 'profiles.json'), 'utf8')) as Profiles;
    const account = (id: string): Account => profiles.accounts.find((entry) => entry.id === id)!;
    return {
      key: open(settings.curseforge_api_key),
      msToken: open(account(this.ms.id).token),
      msRefresh: open(account(this.ms.id).ms_refresh_token),
      elyToken: open(account(this.ely.id).token),
    };
  }

  async #loaded(): Promise<Secrets> {
    const settings = await this.launcher.invoke<Settings>('load_settings');
    const profiles = await this.launcher.invoke<Profiles>('load_profiles');
    const account = (id: string): Account => profiles.accounts.find((entry) => entry.id === id)!;
    return {
      key: settings.curseforge_api_key,
      msToken: account(this.ms.id).token,
      msRefresh: account(this.ms.id).ms_refresh_token,
      elyToken: account(this.ely.id).token,
    };
  }
}

type Step =
  | { kind: 'away' | 'back' | 'loadSettings' | 'loadAccounts' | 'refresh' | 'signIn' }
  | { kind: 'saveSettings'; change: 'none' | 'theme' | 'typed' | 'cleared' }
  | { kind: 'saveAccounts'; change: 'none' | 'switched' }
  | { kind: 'activeTime'; deltaMs: 0 | 60_000 | 900_000 };

// The key store's steps and the pages' loads and saves weigh most: the roads that lost secrets are
// a load while the store is away and a save once it is back.
const storeSteps: fc.WeightedArbitrary<Step>[] =
  backendSystem() === 'windows'
    ? []
    : [
        { arbitrary: fc.constant<Step>({ kind: 'away' }), weight: 3 },
        { arbitrary: fc.constant<Step>({ kind: 'back' }), weight: 3 },
      ];

const step: fc.Arbitrary<Step> = fc.oneof(
  ...storeSteps,
  { arbitrary: fc.constant<Step>({ kind: 'loadSettings' }), weight: 3 },
  { arbitrary: fc.constant<Step>({ kind: 'loadAccounts' }), weight: 3 },
  { arbitrary: fc.constant<Step>({ kind: 'refresh' }), weight: 1 },
  { arbitrary: fc.constant<Step>({ kind: 'signIn' }), weight: 1 },
  {
    arbitrary: fc.record({
      kind: fc.constant('saveSettings' as const),
      change: fc.constantFrom('none', 'theme', 'typed', 'cleared'),
    }),
    weight: 4,
  },
  {
    arbitrary: fc.record({ kind: fc.constant('saveAccounts' as const), change: fc.constantFrom('none', 'switched') }),
    weight: 3,
  },
  {
    arbitrary: fc.record({ kind: fc.constant('activeTime' as const), deltaMs: fc.constantFrom(0, 60_000, 900_000) }),
    weight: 1,
  },
);

/** The threshold of a refresh at the least active time, 0.25 hours. */
const refreshDueMs = 900_000;

/**
 * Runs the steps against a fresh launcher and, after each, compares the stored secrets with the
 * model: what the user typed and what the services issued, nothing else.
 */
async function walk(steps: Step[]): Promise<void> {
  const place = await Place.open();
  const { launcher, ms, ely } = place;
  const world = place.bench.world;
  const model: Secrets = { key: 'key-0', msToken: ms.token, msRefresh: ms.ms_refresh_token, elyToken: ely.token };
  let activeMs = 0;
  let settingsCopy: Settings | undefined;
  let accountsCopy: Profiles | undefined;
  let typed = 0;

  const loadAccounts = async (): Promise<Profiles> => {
    const loaded = await launcher.invoke<Profiles>('load_profiles');
    const tokens = loaded.accounts.map((account) => [account.token, account.ms_refresh_token]);
    expect(tokens).toEqual(
      place.away
        ? [
            ['', ''],
            ['', ''],
          ]
        : [
            [model.msToken, model.msRefresh],
            [model.elyToken, ''],
          ],
    );
    return loaded;
  };

  for (const [index, next] of steps.entries()) {
    const from = launcher.events.items.length;
    const label = `step ${index} ${JSON.stringify(next)}`;
    switch (next.kind) {
      case 'away':
        place.takeStoreAway();
        break;
      case 'back':
        place.bringStoreBack();
        break;
      case 'loadSettings':
        settingsCopy = await launcher.invoke<Settings>('load_settings');
        expect(settingsCopy.curseforge_api_key, label).toBe(place.away ? '' : model.key);
        break;
      case 'loadAccounts':
        accountsCopy = await loadAccounts();
        break;
      case 'saveSettings': {
        if (!settingsCopy) break;
        // As the settings pages do: their own fields laid over the record as it is now, and an
        // emptied key said to be emptied only when the page had shown one.
        let clearCurseforgeKey = false;
        if (next.change === 'theme')
          settingsCopy.theme = settingsCopy.theme === 'velk-light' ? 'velk-dark' : 'velk-light';
        if (next.change === 'typed') settingsCopy.curseforge_api_key = `key-${++typed}`;
        if (next.change === 'cleared' && settingsCopy.curseforge_api_key !== '') {
          settingsCopy.curseforge_api_key = '';
          clearCurseforgeKey = true;
        }
        const fresh = await launcher.invoke<Settings>('load_settings');
        const settings = { ...fresh, theme: settingsCopy.theme, curseforge_api_key: settingsCopy.curseforge_api_key };
        const saved = await launcher.call(
          'save_settings',
          clearCurseforgeKey ? { settings, clearCurseforgeKey } : { settings },
        );
        // A key to seal needs the key store; nothing else does.
        const sealing = settings.curseforge_api_key !== '';
        expect(saved.ok, `${label}: ${JSON.stringify(saved)}`).toBe(!(place.away && sealing));
        // The copy's key is the one it was shown or one typed (perhaps by a save that failed before):
        // stored as it is, while an empty one is stored only when emptied on purpose.
        if (saved.ok && (sealing || clearCurseforgeKey)) model.key = settings.curseforge_api_key;
        break;
      }
      case 'saveAccounts': {
        if (!accountsCopy) break;
        if (next.change === 'switched')
          accountsCopy.active_account_id = accountsCopy.active_account_id === ms.id ? ely.id : ms.id;
        const saved = await launcher.call('save_profiles', { profiles: accountsCopy });
        const sealing = accountsCopy.accounts.some(
          (account) => account.token !== '' || account.ms_refresh_token !== '',
        );
        expect(saved.ok, `${label}: ${JSON.stringify(saved)}`).toBe(!(place.away && sealing));
        break;
      }
      case 'refresh': {
        const answer = await launcher.call('refresh_account_for_launch', { accountId: ms.id });
        if (place.away) {
          expect(answer.ok ? '' : answer.error, label).toContain(unreadableText);
        } else {
          expect(answer.ok, `${label}: ${JSON.stringify(answer)}`).toBe(true);
          const refreshed = (answer as { value: Account }).value;
          expect(world.redeem('game', refreshed.token), label).toBeDefined();
          model.msToken = refreshed.token;
          model.msRefresh = refreshed.ms_refresh_token;
        }
        break;
      }
      case 'activeTime': {
        await launcher.invoke('add_launcher_active_ms', { deltaMs: next.deltaMs });
        activeMs += next.deltaMs;
        if (activeMs < refreshDueMs) break;
        activeMs = 0;
        if (place.away) break;
        // The refresh of every account ran: the Microsoft one holds what the services issued now.
        const stored = await place.stored();
        expect(world.redeem('game', stored.msToken), label).toBeDefined();
        expect(world.redeem('microsoft-refresh', stored.msRefresh), label).toBeDefined();
        model.msToken = stored.msToken;
        model.msRefresh = stored.msRefresh;
        break;
      }
      case 'signIn': {
        // As the account page does: sign in, put the account in place of its entry, save the file.
        const account = await launcher.invoke<Account>('login_elyby', { email: 'kuzya', password: 'пароль' });
        const profiles = await launcher.invoke<Profiles>('load_profiles');
        const accounts = profiles.accounts.map((entry) => (entry.id === account.id ? account : entry));
        const saved = await launcher.call('save_profiles', { profiles: { ...profiles, accounts } });
        expect(saved.ok, `${label}: ${JSON.stringify(saved)}`).toBe(!place.away);
        if (saved.ok) {
          model.elyToken = account.token;
          if (accountsCopy) accountsCopy = await loadAccounts();
        }
        break;
      }
    }
    // The pages load the accounts again whenever the back end says it changed them.
    if (accountsCopy && launcher.events.items.slice(from).some((event) => event.event === 'profiles_updated'))
      accountsCopy = await loadAccounts();
    expect(await place.stored(), label).toEqual(model);
  }
  place.bringStoreBack();
  expect(await place.stored()).toEqual(model);
  await launcher.close();
  expect(place.bench.leakedInFiles()).toEqual([]);
  expect(existsSync(path.join(place.stateFolder, 'pellisar-away'))).toBe(false);
}

describe('secrets through drawn sequences of saves, refreshes and a key store that comes and goes', () => {
  test('a stored secret changes only when the user typed one or a service issued one', async () => {
    await fc.assert(
      fc.asyncProperty(fc.array(step, { minLength: 1, maxLength: 16, size: 'max' }), async (steps) => {
        try {
          await walk(steps);
        } finally {
          await current?.dispose();
          current = undefined;
        }
      }),
      { seed: propertySeed, numRuns: propertyRuns(backendSystem() === 'windows' ? 12 : 25) },
    );
  }, 600_000);
});

describe('secrets on the roads that lost them', () => {
  const rows: { name: string; steps: Step[]; linuxOnly?: boolean }[] = [
    {
      name: 'copies loaded while the key store was away, saved after it came back',
      linuxOnly: true,
      steps: [
        { kind: 'away' },
        { kind: 'loadSettings' },
        { kind: 'loadAccounts' },
        { kind: 'back' },
        { kind: 'saveSettings', change: 'theme' },
        { kind: 'saveAccounts', change: 'switched' },
      ],
    },
    {
      name: 'a launch refresh and the active time while the key store is away',
      linuxOnly: true,
      steps: [
        { kind: 'away' },
        { kind: 'refresh' },
        { kind: 'activeTime', deltaMs: 900_000 },
        { kind: 'back' },
        { kind: 'refresh' },
      ],
    },
    {
      name: 'a key the user empties while the key store is away is cleared all the same',
      linuxOnly: true,
      steps: [{ kind: 'loadSettings' }, { kind: 'away' }, { kind: 'saveSettings', change: 'cleared' }],
    },
    {
      name: 'a key the user empties is cleared, and one typed is kept',
      steps: [
        { kind: 'loadSettings' },
        { kind: 'saveSettings', change: 'cleared' },
        { kind: 'saveSettings', change: 'typed' },
        { kind: 'saveSettings', change: 'none' },
      ],
    },
  ];
  for (const row of rows)
    test.skipIf(row.linuxOnly === true && backendSystem() === 'windows')(row.name, async () => {
      await walk(row.steps);
    });
});
