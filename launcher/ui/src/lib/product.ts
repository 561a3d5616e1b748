// Addresses the pages show that the product itself decides; every other outside address is the back
// end's (services.json). A distributor building the pages names the launcher's own game server in
// VITE_PELLISAR_GAME_SERVER; without it the home page offers no such server.

export const ownGameServer: string = (import.meta.env.VITE_PELLISAR_GAME_SERVER ?? '').trim();

/** Where a player gets a CurseForge API key of their own. */
export const curseforgeConsole = 'https://console.curseforge.com';
