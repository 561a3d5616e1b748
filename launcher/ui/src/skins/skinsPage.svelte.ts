// The wardrobe: skin presets kept in the accounts file, the preview of one, and wearing it.
//
// The accounts file has other writers (session refreshes, the account page, other windows), so every
// change here is applied to the file as it is at that moment, and touches only the presets and the
// active account's chosen skin.

import { editProfiles, accountKind, type AccountKind } from '../account/profiles';
import { invoke, openUrl } from '../lib/bridge';
import { skinImage } from '../lib/product';
import { errorText, showToast } from '../lib/toast';
import type { AccountInfo, Profiles, SkinPreset } from '../lib/types';
import type { ArmModel } from './frontView';

// Ely.by takes no skin from launchers: the player changes it on the account's own page.
const elybyAccountPage = 'https://account.ely.by/profile';

export type CapeKind = 'none' | 'url' | 'local';

export interface SkinTexture {
  url: string;
  slim?: boolean;
}

export interface Editor {
  /** The stored preset being edited, or null for a new one. */
  preset: SkinPreset | null;
  name: string;
  nickname: string;
  model: ArmModel;
  capeKind: CapeKind;
  capeSource: string;
}

export interface PendingImport {
  dataUrl: string;
  suggestedName: string;
}

export const nicknameDelayMs = 280;
export const sessionDelayMs = 220;

export const presetNickname = (preset: SkinPreset): string => (preset.skin_data || preset.username || '').trim();
const sameName = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();
const isOnline = (kind: AccountKind | null) => kind === 'microsoft' || kind === 'elyby';

type ProfilesChange = (profiles: Profiles) => Profiles;

export class SkinsPageState {
  profiles = $state<Profiles>({ accounts: [], active_account_id: '', skin_presets: [] });
  hovered = $state<SkinPreset | null>(null);
  editor = $state<Editor | null>(null);
  threeD = $state(false);
  pendingImport = $state<PendingImport | null>(null);
  importName = $state('');
  reading = $state(false);
  savingImport = $state(false);
  wearing = $state(false);
  /** Preset id to the texture found for its nickname. */
  tileTextures = $state<Record<string, string>>({});
  /** Lower-cased nickname to its texture, as last found. */
  nicknameSkins = $state<Record<string, SkinTexture>>({});
  sessionSkin = $state<SkinTexture | null>(null);
  /** The session skin found last for the active account, kept while a newer look-up is on its way. */
  lastSessionSkin = $state<SkinTexture | null>(null);
  /** A look-up of the preview's skin is waiting or on its way. */
  lookingUp = $state(false);
  #lastAccountId = '';
  #nicknameRequest = 0;
  #sessionRequest = 0;
  #pendingLookup: ReturnType<typeof setTimeout> | undefined;

  get presets(): SkinPreset[] {
    return this.profiles.skin_presets ?? [];
  }

  get account(): AccountInfo | null {
    return this.profiles.accounts.find((known) => known.id === this.profiles.active_account_id) ?? null;
  }

  get kind(): AccountKind | null {
    return this.account ? accountKind(this.account) : null;
  }

  get worn(): SkinPreset | null {
    const id = this.account?.active_skin_id;
    return (id && this.presets.find((preset) => preset.id === id)) || null;
  }

  /** What the preview shows: the editor's unsaved preset, a hovered tile, or the worn preset. */
  get preview(): SkinPreset | null {
    if (this.editor) return editedPreset(this.editor);
    return this.hovered ?? this.worn;
  }

  get previewNickname(): string {
    const preview = this.preview;
    return (preview ? presetNickname(preview) : '') || 'Steve';
  }

  /** The preview shows the account's own skin, which its session knows better than any lookup. */
  get isOwnSkin(): boolean {
    const preview = this.preview;
    return (
      preview !== null &&
      preview.skin_type !== 'local' &&
      this.account !== null &&
      sameName(this.previewNickname, this.account.username)
    );
  }

  /** What decides which skin the preview must look up; typing a preset's name changes none of it. */
  readonly lookupKey = $derived.by(() => {
    const preview = this.preview;
    return preview ? `${preview.skin_type}|${this.previewNickname}|${this.isOwnSkin}|${this.kind}` : '';
  });

  get textureSource(): string {
    const preview = this.preview;
    if (!preview) return '';
    if (preview.skin_type === 'local') return preview.skin_data ?? '';
    if (this.isOwnSkin && isOnline(this.kind)) {
      const session = this.sessionSkin ?? this.lastSessionSkin;
      if (session) return session.url;
    }
    // The nickname's last known skin, else what the public avatar service has for it.
    return this.nicknameSkins[this.previewNickname.toLowerCase()]?.url ?? skinImage(this.previewNickname);
  }

  /** A tile's picture: a local preset's own texture, else its nickname's skin as far as it is known. */
  tileSource(preset: SkinPreset): string {
    if (preset.skin_type === 'local') return preset.skin_data ?? '';
    return this.tileTextures[preset.id] ?? skinImage(presetNickname(preset));
  }

  get armModel(): ArmModel {
    const preview = this.preview;
    if (!preview) return 'default';
    if (preview.skin_type !== 'local') {
      const session = this.isOwnSkin && isOnline(this.kind) ? (this.sessionSkin ?? this.lastSessionSkin) : null;
      const found = session ?? this.nicknameSkins[this.previewNickname.toLowerCase()];
      if (found && found.slim !== undefined) return found.slim ? 'slim' : 'default';
    }
    return preview.model === 'slim' ? 'slim' : 'default';
  }

  async load(): Promise<void> {
    let loaded: Profiles;
    try {
      loaded = await invoke('load_profiles');
    } catch {
      return;
    }
    this.profiles = { ...loaded, skin_presets: loaded.skin_presets ?? [] };
    if (this.profiles.active_account_id !== this.#lastAccountId) {
      this.#lastAccountId = this.profiles.active_account_id;
      this.sessionSkin = null;
      this.lastSessionSkin = null;
    }
    await this.resolveTiles();
  }

  /** Nickname presets show the skin their player wears now. */
  private async resolveTiles(): Promise<void> {
    const textures: Record<string, string> = {};
    await Promise.all(
      this.presets
        .filter((preset) => preset.skin_type !== 'local' && presetNickname(preset))
        .map(async (preset) => {
          const nickname = presetNickname(preset);
          const session = this.lastSessionSkin;
          if (session && this.account && sameName(nickname, this.account.username)) {
            textures[preset.id] = session.url;
            return;
          }
          const found = await invoke<SkinTexture | null>('resolve_skin_texture_by_username', {
            username: nickname,
          }).catch(() => null);
          if (found?.url) {
            textures[preset.id] = found.url;
            this.nicknameSkins = { ...this.nicknameSkins, [nickname.toLowerCase()]: found };
          }
        }),
    );
    this.tileTextures = textures;
  }

  /**
   * Looks up the preview's skin a moment after its nickname last changed, so that typing asks once per
   * pause; an answer to an older request is dropped.
   */
  schedulePreviewLookup(): void {
    const preview = this.preview;
    const nickname = this.previewNickname;
    const account = this.account;
    const kind = this.kind;
    const sessionTicket = ++this.#sessionRequest;
    const nicknameTicket = ++this.#nicknameRequest;
    clearTimeout(this.#pendingLookup);
    this.lookingUp = false;
    if (!preview || preview.skin_type === 'local') return;
    this.lookingUp = true;
    if (this.isOwnSkin && account && isOnline(kind) && account.uuid) {
      this.#after(sessionDelayMs, async () => {
        const found = await invoke<SkinTexture | null>('resolve_session_skin', {
          uuid: account.uuid,
          accountType: kind!,
          username: account.username.trim(),
        }).catch(() => null);
        if (sessionTicket !== this.#sessionRequest) return;
        this.lookingUp = false;
        this.sessionSkin = found?.url ? found : null;
        if (found?.url) {
          this.lastSessionSkin = found;
          const own = this.presets.filter((known) => sameName(presetNickname(known), account.username));
          this.tileTextures = {
            ...this.tileTextures,
            ...Object.fromEntries(own.map((known) => [known.id, found.url])),
          };
        }
      });
      return;
    }
    this.#after(nicknameDelayMs, async () => {
      const found = await invoke<SkinTexture | null>('resolve_skin_texture_by_username', {
        username: nickname,
      }).catch(() => null);
      if (nicknameTicket !== this.#nicknameRequest) return;
      this.lookingUp = false;
      if (!found?.url) return;
      this.nicknameSkins = { ...this.nicknameSkins, [nickname.toLowerCase()]: found };
    });
  }

  /** Only the latest lookup waits: a newer one takes the place of the one not yet asked. */
  #after(delay: number, task: () => Promise<void>): void {
    clearTimeout(this.#pendingLookup);
    this.#pendingLookup = setTimeout(() => void task(), delay);
  }

  dispose(): void {
    clearTimeout(this.#pendingLookup);
    this.#sessionRequest++;
    this.#nicknameRequest++;
  }

  openEditor(preset: SkinPreset | null): void {
    if (this.kind === 'offline') {
      showToast('Редактор скинов для офлайн-аккаунта отключён.');
      return;
    }
    this.editor = preset
      ? {
          preset,
          name: preset.name,
          nickname: presetNickname(preset),
          model: preset.model === 'slim' ? 'slim' : 'default',
          capeKind: capeKindOf(preset.cape_type),
          capeSource: preset.cape_url ?? '',
        }
      : { preset: null, name: 'Новый скин', nickname: 'Vekko', model: 'default', capeKind: 'none', capeSource: '' };
  }

  async closeEditor(): Promise<void> {
    this.editor = null;
    await this.load();
  }

  /** Stores the editor's preset; a failure keeps the editor open. */
  async saveEditor(): Promise<void> {
    const editor = this.editor;
    if (!editor) return;
    const name = editor.name.trim();
    const local = editor.preset?.skin_type === 'local';
    const nickname = editor.nickname.trim();
    if (!name || (!local && !nickname)) return;
    const cape_url = editor.capeKind === 'none' ? '' : editor.capeSource;
    const fields = { name, model: editor.model, cape_url, cape_type: editor.capeKind };
    const existing = editor.preset;
    const change: ProfilesChange = existing
      ? (profiles) =>
          withPresets(profiles, (presets) =>
            presets.map((preset) =>
              preset.id === existing.id
                ? { ...preset, ...fields, skin_data: local ? preset.skin_data : nickname }
                : preset,
            ),
          )
      : (profiles) =>
          withPresets(profiles, (presets) => [
            ...presets,
            { id: newPresetId(), skin_type: 'nickname', skin_data: nickname, ...fields },
          ]);
    try {
      await this.store(change);
    } catch {
      return;
    }
    await this.closeEditor();
  }

  /** A PNG chosen or dropped in the editor; its name is asked for before it is stored. */
  async importFile(file: File): Promise<void> {
    if (this.kind === 'offline') {
      showToast('Для офлайн-аккаунта загрузка скина недоступна.');
      return;
    }
    if (!file.name.toLowerCase().endsWith('.png') && !file.type.includes('png')) {
      showToast('Нужен файл PNG скина');
      return;
    }
    this.reading = true;
    try {
      const dataUrl = await readAsDataUrl(file);
      const suggestedName = file.name.replace(/\.png$/i, '') || 'Скин';
      this.pendingImport = { dataUrl, suggestedName };
      this.importName = suggestedName;
    } catch {
      showToast('Не удалось прочитать файл');
    } finally {
      this.reading = false;
    }
  }

  cancelImport(): void {
    this.pendingImport = null;
  }

  async confirmImport(): Promise<void> {
    const pending = this.pendingImport;
    if (!pending || this.savingImport) return;
    this.savingImport = true;
    const preset: SkinPreset = {
      id: newPresetId(),
      name: this.importName.trim() || pending.suggestedName,
      skin_type: 'local',
      skin_data: pending.dataUrl,
      model: 'default',
    };
    try {
      await this.store((profiles) => withPresets(profiles, (presets) => [...presets, preset]));
      this.pendingImport = null;
      await this.closeEditor();
    } catch (error) {
      showToast(errorText(error));
    } finally {
      this.savingImport = false;
    }
  }

  /** Puts the edited preset on the active account and records it as the one worn. */
  async wear(): Promise<void> {
    const preset = this.editor?.preset;
    const account = this.account;
    if (!preset || !account || this.wearing) return;
    const kind = accountKind(account);
    if (kind === 'offline') {
      showToast('Для офлайн-аккаунта скин в Minecraft не меняется через лаунчер.');
      return;
    }
    this.wearing = true;
    try {
      const nickname = presetNickname(preset);
      const slim = preset.model === 'slim';
      if (kind === 'elyby') {
        await openUrl(elybyAccountPage);
        showToast(
          'Ely.by: смена скина только на сайте (открыта страница аккаунта). В лаунчере сохранён выбранный пресет для превью.',
        );
      } else if (preset.skin_type === 'local') {
        await invoke('upload_skin_mojang_for_account', {
          accountId: account.id,
          pngBase64: preset.skin_data ?? '',
          slim,
        });
        showToast('Скин отправлен в профиль Minecraft');
      } else if (nickname) {
        await invoke('upload_skin_from_remote_username_for_account', {
          accountId: account.id,
          username: nickname,
          slim,
        });
        showToast('Скин с ника загружен в профиль Minecraft');
      }
      await this.store((profiles) => withWorn(profiles, account.id, preset.id));
      await this.closeEditor();
    } catch (error) {
      showToast(errorText(error));
    } finally {
      this.wearing = false;
    }
  }

  /** No confirmation; an account wearing the preset wears nothing afterwards. */
  async remove(): Promise<void> {
    const preset = this.editor?.preset;
    if (!preset) return;
    const accountId = this.profiles.active_account_id;
    try {
      await this.store((profiles) => {
        const without = withPresets(profiles, (presets) => presets.filter((known) => known.id !== preset.id));
        const wearer = without.accounts.find((known) => known.id === accountId);
        return wearer?.active_skin_id === preset.id ? withWorn(without, accountId, null) : without;
      });
    } catch {
      return;
    }
    await this.closeEditor();
  }

  private async store(change: ProfilesChange): Promise<void> {
    const stored = await editProfiles(change);
    this.profiles = { ...stored, skin_presets: stored.skin_presets ?? [] };
  }
}

function withPresets(profiles: Profiles, change: (presets: SkinPreset[]) => SkinPreset[]): Profiles {
  return { ...profiles, skin_presets: change(profiles.skin_presets ?? []) };
}

function withWorn(profiles: Profiles, accountId: string, presetId: string | null): Profiles {
  return {
    ...profiles,
    accounts: profiles.accounts.map((account) =>
      account.id === accountId ? { ...account, active_skin_id: presetId } : account,
    ),
  };
}

function editedPreset(editor: Editor): SkinPreset {
  const cape_url = editor.capeKind === 'none' ? '' : editor.capeSource;
  if (editor.preset?.skin_type === 'local') return { ...editor.preset, model: editor.model, cape_url };
  return {
    id: editor.preset?.id ?? 'new',
    name: editor.name,
    skin_type: 'nickname',
    skin_data: editor.nickname.trim() || 'Steve',
    model: editor.model,
    cape_url,
  };
}

function capeKindOf(text: string | undefined): CapeKind {
  return text === 'url' || text === 'local' ? text : 'none';
}

function newPresetId(): string {
  return `preset_${Date.now()}`;
}

export function readAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('read failed'));
    reader.readAsDataURL(file);
  });
}
