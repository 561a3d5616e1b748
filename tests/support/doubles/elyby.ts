// Ely.by of an account world: the authentication server (authenticate, refresh, session profiles) and
// the skin system. Only the world's users with their passwords sign in.

import type { AccountWorld, ElyUser } from './accounts.js';
import { jsonBody, sessionProfile } from './accounts.js';
import type { Routed } from './router.js';
import { sendJson, sendText } from './router.js';

function forbidden(routed: Routed, message: string): void {
  sendJson(routed.response, 401, { error: 'ForbiddenOperationException', errorMessage: message });
}

function userByProfile(world: AccountWorld, matches: (user: ElyUser) => boolean): ElyUser | undefined {
  return world.elyUsers.find(matches);
}

export function elybyHandler(world: AccountWorld, routed: Routed, path: string): void {
  const method = routed.request.method ?? 'GET';
  const url = new URL(path, 'http://double');

  if (method === 'POST' && url.pathname === '/auth/authenticate') {
    const body = jsonBody(routed);
    const agent = body?.agent as { name?: unknown; version?: unknown } | undefined;
    if (!body || agent?.name !== 'Minecraft' || agent.version !== 1 || typeof body.clientToken !== 'string')
      return sendJson(routed.response, 400, { error: 'IllegalArgumentException', errorMessage: 'bad request' });
    world.elyClientTokens.push(body.clientToken);
    const echo = world.echo('elyby', [String(body.password)]);
    if (echo) return forbidden(routed, `Invalid credentials: ${echo}`);
    const user = userByProfile(world, (candidate) => candidate.login === body.username);
    if (!user || user.password !== body.password)
      return forbidden(routed, 'Invalid credentials. Invalid nickname or password.');
    return sendJson(routed.response, 200, {
      accessToken: world.issue('elyby', user.profile.id),
      clientToken: body.clientToken,
      availableProfiles: [user.profile],
      selectedProfile: user.profile,
      ...(body.requestUser === true ? { user: { id: user.profile.id, username: user.login, properties: [] } } : {}),
    });
  }

  if (method === 'POST' && url.pathname === '/auth/refresh') {
    const body = jsonBody(routed);
    const presented = typeof body?.accessToken === 'string' ? body.accessToken : '';
    const grant = world.redeem('elyby', presented);
    if (!grant || typeof body?.clientToken !== 'string') return forbidden(routed, 'Token does not exist.');
    world.revoke(presented);
    const user = userByProfile(world, (candidate) => candidate.profile.id === grant.playerId);
    return sendJson(routed.response, 200, {
      accessToken: world.issue('elyby', grant.playerId),
      clientToken: body.clientToken,
      selectedProfile: user?.profile,
    });
  }

  const session = /^\/session\/profile\/([0-9a-f]{32})$/.exec(url.pathname);
  if (method === 'GET' && session && url.searchParams.get('unsigned') === 'false') {
    const user = userByProfile(world, (candidate) => candidate.profile.id.replaceAll('-', '') === session[1]);
    if (!user) return sendText(routed.response, 204, '');
    return sendJson(routed.response, 200, sessionProfile(world, user.profile.id, user.profile.name, user.skin));
  }

  const skins = /^\/profile\/([^/]+)$/.exec(url.pathname);
  if (method === 'GET' && skins && url.searchParams.get('unsigned') === 'false') {
    const name = decodeURIComponent(skins[1] ?? '');
    const user = userByProfile(world, (candidate) => candidate.profile.name.toLowerCase() === name.toLowerCase());
    if (!user) return sendText(routed.response, 204, '');
    return sendJson(routed.response, 200, sessionProfile(world, user.profile.id, user.profile.name, user.skin));
  }

  sendText(routed.response, 404, `no endpoint ${method} ${url.pathname}`);
}
