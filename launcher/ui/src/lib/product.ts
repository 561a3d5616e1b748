// Addresses the pages show that the product itself decides; every other outside address is the back
// end's (services.json). A distributor building the pages names the launcher's own game server in
// VITE_PELLISAR_GAME_SERVER; without it the home page offers no such server.

export const ownGameServer: string = (import.meta.env.VITE_PELLISAR_GAME_SERVER ?? '').trim();

/** Where a player gets a CurseForge API key of their own. */
export const curseforgeConsole = 'https://console.curseforge.com';

/** The public avatar service the pages name unless the build names another. */
export const defaultAvatarService = 'https://minotar.net';

/**
 * A public service of players' head images (`/helm/{name}/{size}.png`) and skin textures (`/skin/{name}.png`), named by VITE_PELLISAR_AVATAR_SERVICE
 * at page build time. Set empty, it leaves an account without a skin of its own with its initial.
 */
export const avatarService: string = (import.meta.env.VITE_PELLISAR_AVATAR_SERVICE ?? defaultAvatarService)
  .trim()
  .replace(/\/+$/, '');

/** The head image of a player by name ("Steve" for none), or '' when no avatar service is set. */
export function helmImage(username: string, size: number): string {
  if (!avatarService) return '';
  return `${avatarService}/helm/${encodeURIComponent(username.trim() || 'Steve')}/${size}.png`;
}

/** The skin texture a player wears by name ("Steve" for none), or '' when no avatar service is set. */
export function skinImage(username: string): string {
  if (!avatarService) return '';
  return `${avatarService}/skin/${encodeURIComponent(username.trim() || 'Steve')}.png`;
}
