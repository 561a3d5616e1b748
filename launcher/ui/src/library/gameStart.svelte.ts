// Starting and stopping a game from the pages. The back end keeps no installation state between
// commands, so the page walks the whole series itself: version record, loader, game files, natives,
// then the launch. Every report is a toast.

import { invoke } from '../lib/bridge';
import { showToast, toastError } from '../lib/toast';
import type { AccountInfo, InstanceConfig } from '../lib/types';

export interface StartTarget {
  serverIp?: string;
  worldName?: string;
  /** Given only by a caller that has just read the active account. */
  account?: AccountInfo;
}

const noUuid = '00000000-0000-0000-0000-000000000000';

export function isMicrosoft(account: AccountInfo): boolean {
  return account.acc_type === 'microsoft' || account.id.startsWith('ms-');
}

/** A failure the page words itself, shown after "Ошибка: " like the back end's own texts. */
class StartFailure extends Error {}

export class GameStarter {
  running = $state<string[]>([]);
  /** The instance whose start is under way; one at a time. */
  starting = $state<string | null>(null);
  /** The active account as last read; replaced by the refreshed one after a Microsoft refresh. */
  account = $state<AccountInfo | null>(null);

  /**
   * @param onBegin called once a start is under way, so that the instance's console can be shown empty.
   * @param onSettled called when a start has ended in any way, so that a busy mark left by a failed
   *   download is cleared and the play button is usable again.
   */
  constructor(
    private readonly onBegin: (instance: InstanceConfig) => void = () => {},
    private readonly onSettled: (instanceId: string) => void = () => {},
  ) {}

  get launching(): boolean {
    return this.starting !== null;
  }

  isRunning(instanceId: string): boolean {
    return this.running.includes(instanceId);
  }

  async loadRunning(): Promise<void> {
    try {
      this.running = await invoke<string[]>('get_running_instance_ids');
    } catch {
      // The buttons keep what they show.
    }
  }

  async loadAccount(): Promise<AccountInfo | null> {
    try {
      const profiles = await invoke('load_profiles');
      this.account = profiles.accounts.find((known) => known.id === profiles.active_account_id) ?? null;
    } catch {
      this.account = null;
    }
    return this.account;
  }

  /** The game has ended (the back end's `exit_`). */
  exited(instanceId: string): void {
    this.#forget(instanceId);
  }

  /**
   * Another page has led here to play: onto a server, which is stamped as played at once, so that a
   * start that fails early still counts, or into a world.
   */
  arrive(instance: InstanceConfig, target: StartTarget): Promise<void> {
    if (target.serverIp) this.#stampServer(instance, target.serverIp);
    return this.startOrStop(instance, target);
  }

  #stampServer(instance: InstanceConfig, ip: string): void {
    invoke('update_server_last_played', { ip, name: '', instanceId: instance.id }).catch(() => null);
  }

  async startOrStop(instance: InstanceConfig, target: StartTarget = {}): Promise<void> {
    // Stopping needs no account: a game must be stoppable after its account was removed.
    if (this.isRunning(instance.id)) {
      try {
        await invoke('stop_instance', { instanceId: instance.id });
        this.#forget(instance.id);
      } catch {
        // The game may still run; the button keeps offering to stop it.
      }
      return;
    }
    if (this.launching) return;
    const account = target.account ?? this.account ?? (await this.loadAccount());
    if (!account) {
      showToast('Выберите аккаунт в профиле!');
      return;
    }
    this.starting = instance.id;
    showToast('Подготовка к запуску...');
    this.onBegin(instance);
    try {
      await this.#start(instance, account, target);
    } catch (error) {
      this.#forget(instance.id);
      toastError(error instanceof StartFailure ? error.message : error);
    } finally {
      this.starting = null;
      this.onSettled(instance.id);
    }
  }

  async #start(instance: InstanceConfig, chosen: AccountInfo, target: StartTarget): Promise<void> {
    // The name as it is now: a refresh may bring a renamed profile, but the player chose this one.
    const username = chosen.username;
    const versionId = await this.#install(instance);
    this.running = [...this.running.filter((id) => id !== instance.id), instance.id];
    if (target.serverIp) this.#stampServer(instance, target.serverIp);

    let account = chosen;
    if (isMicrosoft(chosen)) {
      try {
        account = await invoke<AccountInfo>('refresh_account_for_launch', { accountId: chosen.id });
        this.account = account;
      } catch (error) {
        this.#forget(instance.id);
        toastError(error, 'Сессия Microsoft устарела: ');
        return;
      }
    }
    await invoke('launch_game', {
      instanceId: instance.id,
      versionId,
      username,
      uuid: account.uuid || noUuid,
      token: account.token || '0',
      accType: account.acc_type || 'offline',
      serverIp: target.serverIp ?? '',
      worldName: target.worldName ?? null,
    });
  }

  /** Puts the game's files in place and answers the version id to launch. */
  async #install(instance: InstanceConfig): Promise<string> {
    const gameVersion = instance.game_version;
    const manifest = await invoke<{ versions: { id: string; url: string }[] }>('fetch_vanilla_versions');
    const entry = manifest.versions.find((version) => version.id === gameVersion);
    if (!entry) throw new StartFailure('Версия не найдена!');
    await invoke('install_version', { versionId: gameVersion, url: entry.url });

    const loaderVersion = instance.loader_version ?? '';
    let versionId = gameVersion;
    if (instance.loader === 'fabric' || instance.loader === 'quilt') {
      versionId = await invoke<string>(`install_${instance.loader}`, {
        versionId: gameVersion,
        // A blank choice means the newest; a real one goes as the player typed it.
        loaderVersion: loaderVersion.trim() ? loaderVersion : null,
      });
    } else if (instance.loader === 'forge' || instance.loader === 'neoforge') {
      versionId = await invoke<string>('install_forge', {
        instanceId: instance.id,
        gameVersion,
        loaderVersion,
        loaderName: instance.loader,
      });
    }
    await invoke('download_game_files', { versionId, instanceId: instance.id });
    await invoke('extract_natives', { versionId });
    return versionId;
  }

  #forget(instanceId: string): void {
    this.running = this.running.filter((id) => id !== instanceId);
  }
}
