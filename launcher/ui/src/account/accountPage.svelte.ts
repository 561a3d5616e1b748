// The account page: the stored accounts, the active one, and adding an account of each kind. Every
// step of a sign-in ends in the one status line under the form.

import { invoke } from '../lib/bridge';
import type { Commands } from '../lib/commands';
import { errorText, toastError } from '../lib/toast';
import type { AccountInfo, DeviceCode, Profiles } from '../lib/types';
import { WebviewWindow } from '../lib/window';
import { accountPicture, firstPicture, type AccountPicture } from './avatars';
import { editProfiles, withActive, withoutAccount, withSignedIn, type AccountKind } from './profiles';

export const signInWindowLabel = 'velk-ms-oauth';
/** How often the page asks whether the sign-in window has finished. */
export const signInPollMs = 400;
/** A sign-in window left open this long is no longer waited for. */
export const signInGiveUpMs = 900_000;

export const addKinds: { id: AccountKind; label: string }[] = [
  { id: 'offline', label: 'Пиратка' },
  { id: 'elyby', label: 'Ely.by' },
  { id: 'microsoft', label: 'Microsoft' },
];

const failure = (error: unknown) => 'Ошибка: ' + errorText(error);

export class AccountPageState {
  profiles = $state<Profiles>({ accounts: [], active_account_id: '', skin_presets: [] });
  loaded = $state(false);
  loadError = $state('');
  kind = $state<AccountKind>('offline');
  status = $state('');
  nickname = $state('');
  login = $state('');
  password = $state('');
  deviceCode = $state<DeviceCode | null>(null);
  pictures = $state<Record<string, AccountPicture>>({});

  #poll: ReturnType<typeof setInterval> | undefined;
  #giveUp: ReturnType<typeof setTimeout> | undefined;
  #pictureGeneration = 0;
  #disposed = false;

  get polling(): boolean {
    return this.#poll !== undefined;
  }

  picture(account: AccountInfo): AccountPicture {
    return this.pictures[account.id] ?? firstPicture(this.profiles, account);
  }

  choose(kind: AccountKind): void {
    this.kind = kind;
    this.status = '';
  }

  async load(): Promise<void> {
    try {
      this.#show(await invoke('load_profiles'));
      this.loadError = '';
    } catch (error) {
      this.loadError = errorText(error);
    } finally {
      this.loaded = true;
    }
  }

  #show(profiles: Profiles): void {
    this.profiles = profiles;
    void this.#computePictures(profiles);
  }

  async #computePictures(profiles: Profiles): Promise<void> {
    const generation = ++this.#pictureGeneration;
    const pictures: Record<string, AccountPicture> = {};
    for (const account of profiles.accounts) pictures[account.id] = await accountPicture(profiles, account);
    if (generation === this.#pictureGeneration) this.pictures = pictures;
  }

  /** Stores a signed-in account as the active one; rejects when the save fails. */
  async #add(account: AccountInfo): Promise<void> {
    this.#show(await editProfiles((current) => withSignedIn(current, account)));
  }

  async activate(id: string): Promise<void> {
    try {
      this.#show(await editProfiles((current) => withActive(current, id)));
    } catch (error) {
      toastError(error);
    }
  }

  async remove(id: string): Promise<void> {
    try {
      this.#show(await editProfiles((current) => withoutAccount(current, id)));
    } catch (error) {
      toastError(error);
    }
  }

  async addOffline(): Promise<void> {
    if (!this.nickname.trim()) {
      this.status = 'Введите никнейм!';
      return;
    }
    this.status = 'Создание оффлайн аккаунта...';
    try {
      await this.#add(await invoke('login_offline', { username: this.nickname }));
      this.status = 'Аккаунт добавлен!';
      this.nickname = '';
    } catch (error) {
      this.status = failure(error);
    }
  }

  async addElyby(): Promise<void> {
    if (!this.login || !this.password) {
      this.status = 'Введите email и пароль!';
      return;
    }
    this.status = 'Авторизация в Ely.by...';
    try {
      await this.#add(await invoke('login_elyby', { email: this.login, password: this.password }));
      this.status = 'Успешный вход через Ely.by!';
      this.login = '';
      this.password = '';
    } catch (error) {
      this.status = failure(error);
    }
  }

  async signInInWindow(): Promise<void> {
    if (this.polling) {
      this.status = 'Вход уже выполняется в мини-окне.';
      return;
    }
    this.status = 'Открывается мини-браузер… Войдите в Microsoft.';
    try {
      const url = await invoke('ms_oauth_prepare_interactive');
      await (await WebviewWindow.getByLabel(signInWindowLabel))?.close();
      const window = new WebviewWindow(signInWindowLabel, {
        url,
        title: 'Вход Microsoft / Xbox',
        width: 520,
        height: 820,
        center: true,
      });
      // Whichever notice comes first settles the window; the other listener is dropped with it.
      const heard = [
        window.once('error', (notice) => {
          this.status = 'Ошибка окна: ' + notice.error;
          void stopListening();
        }),
        window.once('created', () => void stopListening()),
      ];
      const stopListening = async () => (await Promise.all(heard)).forEach((stop) => stop());
    } catch (error) {
      this.status = failure(error);
      return;
    }
    if (this.#disposed) return;
    this.#poll = setInterval(() => void this.#takeSignedIn(), signInPollMs);
    this.#giveUp = setTimeout(() => this.#stopPolling(), signInGiveUpMs);
  }

  async #takeSignedIn(): Promise<void> {
    let outcome: Commands['ms_oauth_try_take_account']['result'];
    try {
      outcome = await invoke('ms_oauth_try_take_account');
    } catch {
      return; // Asked again at the next tick.
    }
    if (!outcome || !this.polling) return;
    this.#stopPolling();
    if (!outcome.ok) {
      this.status = 'Ошибка: ' + (outcome.error || 'неизвестно');
      return;
    }
    try {
      await this.#add(outcome.account);
      this.status = 'Успешный вход через Microsoft!';
    } catch (error) {
      this.status = failure(error);
    }
  }

  #stopPolling(): void {
    clearInterval(this.#poll);
    clearTimeout(this.#giveUp);
    this.#poll = undefined;
    this.#giveUp = undefined;
  }

  async signInByCode(): Promise<void> {
    this.status = 'Связь с серверами Microsoft...';
    try {
      const code = await invoke('ms_init_device_code');
      this.deviceCode = code;
      this.status = 'Ожидание авторизации в браузере... Перейдите по ссылке и введите код!';
      const account = await invoke('ms_login_poll', { deviceCode: code.device_code, interval: code.interval });
      await this.#add(account);
      this.status = 'Успешный вход через Microsoft!';
    } catch (error) {
      this.status = failure(error);
    } finally {
      this.deviceCode = null;
    }
  }

  /** The page goes: a sign-in that finishes later is not taken here. */
  dispose(): void {
    this.#disposed = true;
    this.#stopPolling();
  }
}
