// The picture of each stored account: its own local skin, else the skin its sign-in service holds,
// else the avatar service's head image of its name.

import { invoke } from '../lib/bridge';
import { helmImage } from '../lib/product';
import type { AccountInfo, Profiles } from '../lib/types';
import { accountKind } from './profiles';

export interface AccountPicture {
  /** An image address, or '' when there is none to show. */
  src: string;
  /** True for a whole skin texture, drawn as a face; false for a ready head image. */
  texture: boolean;
}

export const headImage = (account: AccountInfo, size = 48): AccountPicture => ({
  src: helmImage(account.username, size),
  texture: false,
});

/** The account's chosen preset when it is a local skin with its picture. */
export function localSkin(profiles: Profiles, account: AccountInfo): AccountPicture | null {
  const preset = account.active_skin_id
    ? profiles.skin_presets?.find((candidate) => candidate.id === account.active_skin_id)
    : undefined;
  return preset?.skin_type === 'local' && preset.skin_data ? { src: preset.skin_data, texture: true } : null;
}

/** What a row shows before the sign-in services have answered. */
export const firstPicture = (profiles: Profiles, account: AccountInfo): AccountPicture =>
  localSkin(profiles, account) ?? headImage(account);

export async function accountPicture(profiles: Profiles, account: AccountInfo): Promise<AccountPicture> {
  const local = localSkin(profiles, account);
  if (local) return local;
  const kind = accountKind(account);
  if ((kind === 'elyby' || kind === 'microsoft') && account.uuid.replaceAll('-', '').length === 32) {
    try {
      const found = await invoke('resolve_session_skin', {
        uuid: account.uuid,
        accountType: kind,
        username: account.username.trim(),
      });
      if (found?.url) return { src: found.url, texture: true };
    } catch {
      // The head image stands in.
    }
  }
  return headImage(account);
}

/** A web address with the reload counter appended, so that a changed skin is fetched again. */
export function withGeneration(source: string, generation: number): string {
  if (!/^https?:\/\//i.test(source)) return source;
  return `${source}${source.includes('?') ? '&' : '?'}_qvav=${generation}`;
}

/**
 * The shell's picture of the active account: its local skin, else the skin of the player its chosen
 * preset names, else the skin its sign-in service holds, else the head image.
 */
export async function shellPicture(
  profiles: Profiles,
  account: AccountInfo,
  generation: number,
): Promise<AccountPicture> {
  const local = localSkin(profiles, account);
  if (local) return local;
  const preset = account.active_skin_id
    ? profiles.skin_presets?.find((candidate) => candidate.id === account.active_skin_id)
    : undefined;
  const named = (preset?.skin_data || preset?.username || '').trim();
  if (named) {
    try {
      const found = await invoke('resolve_skin_texture_by_username', { username: named });
      if (found?.url) return { src: withGeneration(found.url, generation), texture: true };
    } catch {
      // The session's skin or the head image stands in.
    }
  }
  const picture = await accountPicture(profiles, { ...account, active_skin_id: null });
  return picture.texture ? { ...picture, src: withGeneration(picture.src, generation) } : headImage(account, 32);
}
