// The sign-in and skin services as one world per test: the Microsoft identity platform, Xbox Live user
// authentication and XSTS, the game services and Ely.by, under "ORIGIN/accounts/<id>". A world knows
// its players and every token it handed out, and refuses any token it did not issue.
//
//   const world = accountWorld(doubles.origin, { players: [steve] });
//   launcher env: { PELLISAR_SERVICES: world.servicesFile(folder) }
//   world.issued            every credential the world handed out (none may appear on disk in the clear)
//   world.uploads           the skins the game services received, bytes and variant
//
// Mounted by the doubles server at "/accounts".

import { randomBytes, randomUUID } from 'node:crypto';
import { EventEmitter } from 'node:events';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Routed } from './router.js';
import { sendText } from './router.js';
import { elybyHandler } from './elyby.js';
import { gameHandler } from './game.js';
import { microsoftHandler } from './microsoft.js';
import { xboxHandler } from './xbox.js';

export interface Player {
  id: string; // 32 hexadecimal digits, as the game services write profile ids
  name: string;
  skin?: { png: Buffer; slim: boolean };
  capes?: { id: string; alias: string }[];
}

export interface ElyUser {
  login: string;
  password: string;
  profile: { id: string; name: string };
  skin?: { png: Buffer; slim: boolean };
}

// What the Microsoft side does with a sign-in: the device code waits this many polls, then the user
// approves or declines; "slow_down" asks once for a longer interval first.
export interface MicrosoftBehaviour {
  pendingPolls: number;
  outcome: 'approve' | 'decline';
  slowDownFirst: boolean;
}

export interface WorldOptions {
  players?: Player[];
  elyUsers?: ElyUser[];
  // The player a Microsoft sign-in ends as; the first of `players` when left out.
  signsInAs?: string;
  microsoft?: Partial<MicrosoftBehaviour>;
  // An XSTS refusal with this XErr code instead of a token.
  xstsRefusal?: number;
  // A public avatar service of heads and skins by name ("/helm/NAME/SIZE.png", "/skin/NAME.png"), for
  // every name the world is asked about.
  avatars?: { head: (name: string, size: number) => Buffer; skin: (name: string) => Buffer };
  // Services that refuse every request, quoting back the secrets it carried, as some refusals do.
  echoesSecrets?: ('microsoft' | 'xsts' | 'elyby')[];
}

export interface Upload {
  playerId: string;
  variant: string;
  fileName: string;
  contentType: string;
  bytes: Buffer;
}

export interface Grant {
  kind: 'microsoft-access' | 'microsoft-refresh' | 'xbox-user' | 'xsts' | 'game' | 'elyby';
  playerId: string;
  valid: boolean;
}

export class AccountWorld {
  readonly base: string;
  readonly clientId = randomUUID();
  readonly players: Player[];
  readonly elyUsers: ElyUser[];
  readonly microsoft: MicrosoftBehaviour;
  readonly uploads: Upload[] = [];
  // Every request that reached the world, as "METHOD /family/path".
  readonly requests: string[] = [];
  // The client tokens Ely.by sign-ins sent, in order.
  readonly elyClientTokens: string[] = [];
  // Every secret a refusal quoted back.
  readonly echoed: string[] = [];
  readonly #grants = new Map<string, Grant>();
  readonly #arrivals = new EventEmitter();
  #held: Promise<void> | undefined;

  constructor(
    origin: string,
    readonly id: string,
    readonly options: WorldOptions,
  ) {
    this.base = `${origin}/accounts/${id}`;
    this.players = options.players ?? [];
    this.elyUsers = options.elyUsers ?? [];
    this.microsoft = { pendingPolls: 1, outcome: 'approve', slowDownFirst: false, ...options.microsoft };
  }

  // The text of a refusal that quotes `secrets` when `service` echoes them, else undefined.
  echo(service: 'microsoft' | 'xsts' | 'elyby', secrets: (string | null | undefined)[]): string | undefined {
    if (!this.options.echoesSecrets?.includes(service)) return undefined;
    const quoted = secrets.filter((secret): secret is string => !!secret);
    this.echoed.push(...quoted);
    return `refused: ${quoted.map((secret) => `'${secret}'`).join(', ')}`;
  }

  // Every credential handed out so far, valid or not.
  get issued(): string[] {
    return [...this.#grants.keys()];
  }

  issue(kind: Grant['kind'], playerId: string): string {
    const token = `${kind}-${randomBytes(18).toString('base64url')}`;
    this.#grants.set(token, { kind, playerId, valid: true });
    return token;
  }

  // The grant behind a token of that kind, when the world issued it and it still holds.
  redeem(kind: Grant['kind'], token: string | undefined): Grant | undefined {
    const grant = token === undefined ? undefined : this.#grants.get(token);
    return grant && grant.kind === kind && grant.valid ? grant : undefined;
  }

  revoke(token: string): void {
    const grant = this.#grants.get(token);
    if (grant) grant.valid = false;
  }

  // Resolves once a request matching `pattern` ("METHOD /family/path") has arrived after the first `from`.
  waitForRequest(pattern: RegExp, from = 0): Promise<void> {
    if (this.requests.slice(from).some((request) => pattern.test(request))) return Promise.resolve();
    return new Promise((resolve) => {
      const check = (request: string): void => {
        if (!pattern.test(request)) return;
        this.#arrivals.off('request', check);
        resolve();
      };
      this.#arrivals.on('request', check);
    });
  }

  noteRequest(request: string): void {
    this.requests.push(request);
    this.#arrivals.emit('request', request);
  }

  // Refresh-token grants wait until the returned function is called, so a test can act meanwhile.
  holdRefreshes(): () => void {
    let release = (): void => {};
    this.#held = new Promise((resolve) => (release = resolve));
    return () => {
      this.#held = undefined;
      release();
    };
  }

  async refreshHeld(): Promise<void> {
    await this.#held;
  }

  player(id: string): Player | undefined {
    return this.players.find((player) => player.id === id);
  }

  signInPlayer(): Player {
    const player = this.options.signsInAs ? this.player(this.options.signsInAs) : this.players[0];
    if (!player) throw new Error('the world has no player to sign in');
    return player;
  }

  // The services.json override that points the launcher at this world.
  services(): Record<string, string> {
    return {
      microsoft_client_id: this.clientId,
      microsoft_login: `${this.base}/microsoft`,
      xbox_user_auth: `${this.base}/xbox`,
      xbox_xsts: `${this.base}/xsts`,
      game_services: `${this.base}/game`,
      game_name_lookup: `${this.base}/game`,
      game_session: `${this.base}/game`,
      elyby_auth: `${this.base}/elyby`,
      elyby_skins: `${this.base}/elyby-skins`,
      elyby_account: `${this.base}/elyby-account`,
      game_textures: `${this.base}/textures`,
      ...(this.options.avatars ? { avatar_service: `${this.base}/avatars` } : {}),
    };
  }

  servicesFile(folder: string): string {
    const file = join(folder, `services-${this.id}.json`);
    writeFileSync(file, JSON.stringify(this.services()));
    return file;
  }

  // A texture address the game and Ely.by session profiles point to.
  textureUrl(png: Buffer): string {
    const key = randomBytes(8).toString('hex');
    textures.set(key, png);
    return `${this.base}/textures/${key}`;
  }
}

const worlds = new Map<string, AccountWorld>();
const textures = new Map<string, Buffer>();
let count = 0;

export function accountWorld(origin: string, options: WorldOptions = {}): AccountWorld {
  const world = new AccountWorld(origin, `${++count}-${randomBytes(4).toString('hex')}`, options);
  worlds.set(world.id, world);
  return world;
}

export type FamilyHandler = (world: AccountWorld, routed: Routed, path: string) => void | Promise<void>;

const families: Record<string, FamilyHandler> = {
  microsoft: microsoftHandler,
  xbox: xboxHandler,
  xsts: xboxHandler,
  game: gameHandler,
  elyby: elybyHandler,
  'elyby-skins': elybyHandler,
};

export async function accountsHandler(routed: Routed): Promise<void> {
  const [, id, family, ...rest] = routed.rest.split('/');
  const world = worlds.get(id ?? '');
  if (!world || family === undefined) {
    sendText(routed.response, 404, `no account world at ${routed.rest}`);
    return;
  }
  const path = '/' + rest.join('/');
  world.noteRequest(`${routed.request.method ?? 'GET'} /${family}${path}`);
  if (family === 'textures') {
    // The pages' reload marker rides in the query, which the real service ignores too.
    const png = textures.get((rest[0] ?? '').split('?')[0]!);
    if (!png) sendText(routed.response, 404, 'no such texture');
    else routed.response.writeHead(200, { 'content-type': 'image/png', 'content-length': png.length }).end(png);
    return;
  }
  if (family === 'avatars' && world.options.avatars) {
    const png = avatarPicture(world.options.avatars, path.split('?')[0]!);
    if (!png) sendText(routed.response, 404, 'no such picture');
    else routed.response.writeHead(200, { 'content-type': 'image/png', 'content-length': png.length }).end(png);
    return;
  }
  const handler = families[family];
  if (!handler) {
    sendText(routed.response, 404, `no service ${family}`);
    return;
  }
  await handler(world, routed, path);
}

function avatarPicture(avatars: NonNullable<WorldOptions['avatars']>, path: string): Buffer | undefined {
  const head = /^\/helm\/([^/]+)\/(\d+)\.png$/.exec(path);
  if (head) return avatars.head(decodeURIComponent(head[1]!), Math.min(512, Number(head[2])));
  const skin = /^\/skin\/([^/]+)\.png$/.exec(path);
  return skin ? avatars.skin(decodeURIComponent(skin[1]!)) : undefined;
}

// Helpers the families share.

export function bearer(routed: Routed): string | undefined {
  const header = routed.request.headers.authorization ?? '';
  return header.startsWith('Bearer ') ? header.slice('Bearer '.length) : undefined;
}

export function jsonBody(routed: Routed): Record<string, unknown> | undefined {
  if (!(routed.request.headers['content-type'] ?? '').startsWith('application/json')) return undefined;
  try {
    const value: unknown = JSON.parse(routed.body.toString('utf8'));
    return typeof value === 'object' && value !== null && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : undefined;
  } catch {
    return undefined;
  }
}

export function formBody(routed: Routed): URLSearchParams | undefined {
  if (!(routed.request.headers['content-type'] ?? '').startsWith('application/x-www-form-urlencoded')) return undefined;
  return new URLSearchParams(routed.body.toString('utf8'));
}

// A session profile with the skin of `skin` in its "textures" property.
export function sessionProfile(world: AccountWorld, id: string, name: string, skin?: { png: Buffer; slim: boolean }) {
  const textures = skin
    ? {
        SKIN: {
          url: world.textureUrl(skin.png),
          ...(skin.slim ? { metadata: { model: 'slim' } } : {}),
        },
      }
    : {};
  const value = Buffer.from(JSON.stringify({ timestamp: Date.now(), profileId: id, profileName: name, textures }));
  return { id, name, properties: [{ name: 'textures', value: value.toString('base64'), signature: 'c2lnbmVk' }] };
}
