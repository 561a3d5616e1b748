// Addresses the pages show that the product itself decides; every other outside address is the back
// end's (services.json). A distributor building the pages names the launcher's own game server in
// VITE_PELLISAR_GAME_SERVER; without it the home page offers no such server.

import { pageAddress } from './bridge';

export const ownGameServer: string = (import.meta.env.VITE_PELLISAR_GAME_SERVER ?? '').trim();

/** Where a player gets a CurseForge API key of their own. */
export const curseforgeConsole = 'https://console.curseforge.com';

/** The public avatar service the pages name unless the build or the back end names another. */
export const defaultAvatarService = 'https://minotar.net';

/**
 * A public service of players' head images (`/helm/{name}/{size}.png`) and skin textures (`/skin/{name}.png`):
 * the one VITE_PELLISAR_AVATAR_SERVICE names at page build time, else the back end's `avatar_service`
 * (which a services file may point elsewhere, as the demo's does). Built empty, it leaves an account
 * without a skin of its own with its initial.
 */
export function avatarService(): string {
  const named = import.meta.env.VITE_PELLISAR_AVATAR_SERVICE ?? (pageAddress('avatar_service') || defaultAvatarService);
  return named.trim().replace(/\/+$/, '');
}

/** The head image of a player by name ("Steve" for none), or '' when no avatar service is set. */
export function helmImage(username: string, size: number): string {
  const service = avatarService();
  if (!service) return '';
  return `${service}/helm/${encodeURIComponent(username.trim() || 'Steve')}/${size}.png`;
}

/** The skin texture a player wears by name ("Steve" for none), or '' when no avatar service is set. */
export function skinImage(username: string): string {
  const service = avatarService();
  if (!service) return '';
  return `${service}/skin/${encodeURIComponent(username.trim() || 'Steve')}.png`;
}
