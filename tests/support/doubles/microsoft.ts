// The Microsoft identity platform of an account world: device codes, the sign-in page with PKCE, and
// the token endpoint's three grants. Every request must carry the world's client id and scope.

import { createHash, randomBytes } from 'node:crypto';
import type { AccountWorld } from './accounts.js';
import { formBody } from './accounts.js';
import type { Routed } from './router.js';
import { sendJson, sendText } from './router.js';

const scope = 'XboxLive.signin offline_access';
const deviceGrant = 'urn:ietf:params:oauth:grant-type:device_code';

interface DeviceCode {
  playerId: string;
  polls: number;
  slowedDown: boolean;
}

interface AuthorizationCode {
  playerId: string;
  challenge: string;
  redirectUri: string;
  used: boolean;
}

interface PlatformState {
  deviceCodes: Map<string, DeviceCode>;
  codes: Map<string, AuthorizationCode>;
}

const states = new WeakMap<AccountWorld, PlatformState>();

function stateOf(world: AccountWorld): PlatformState {
  let state = states.get(world);
  if (!state) {
    state = { deviceCodes: new Map(), codes: new Map() };
    states.set(world, state);
  }
  return state;
}

function refuse(routed: Routed, error: string, description: string, status = 400): void {
  sendJson(routed.response, status, { error, error_description: description });
}

function issueTokens(world: AccountWorld, playerId: string) {
  return {
    token_type: 'Bearer',
    scope,
    expires_in: 3600,
    access_token: world.issue('microsoft-access', playerId),
    refresh_token: world.issue('microsoft-refresh', playerId),
  };
}

function s256(verifier: string): string {
  return createHash('sha256').update(verifier, 'ascii').digest('base64url');
}

function isLoopbackRedirect(uri: string): boolean {
  return /^http:\/\/127\.0\.0\.1:\d+\/callback$/.test(uri);
}

export async function microsoftHandler(world: AccountWorld, routed: Routed, path: string): Promise<void> {
  const method = routed.request.method ?? 'GET';
  const url = new URL(path, 'http://double');
  if (method === 'GET' && url.pathname === '/consumers/oauth2/v2.0/authorize') return authorize(world, routed, url);
  if (method !== 'POST') return sendText(routed.response, 405, 'method not allowed');
  const form = formBody(routed);
  if (!form) return refuse(routed, 'invalid_request', 'the body must be form-encoded');
  if (form.get('client_id') !== world.clientId) return refuse(routed, 'unauthorized_client', 'unknown client id', 401);
  if (url.pathname === '/consumers/oauth2/v2.0/devicecode') return deviceCode(world, routed, form);
  if (url.pathname === '/consumers/oauth2/v2.0/token') {
    if (form.get('grant_type') === 'refresh_token') await world.refreshHeld();
    return token(world, routed, form);
  }
  sendText(routed.response, 404, `no endpoint ${url.pathname}`);
}

function deviceCode(world: AccountWorld, routed: Routed, form: URLSearchParams): void {
  if (form.get('scope') !== scope) return refuse(routed, 'invalid_scope', 'wrong scope');
  const code = randomBytes(24).toString('base64url');
  stateOf(world).deviceCodes.set(code, { playerId: world.signInPlayer().id, polls: 0, slowedDown: false });
  sendJson(routed.response, 200, {
    user_code: 'ABCD-EFGH',
    device_code: code,
    verification_uri: 'https://www.microsoft.com/link',
    expires_in: 900,
    interval: 0,
    message: 'Enter the code',
  });
}

// The sign-in page: the user signs in at once, and the browser goes back to the loopback address.
function authorize(world: AccountWorld, routed: Routed, url: URL): void {
  const query = url.searchParams;
  const redirectUri = query.get('redirect_uri') ?? '';
  const fault =
    query.get('client_id') !== world.clientId
      ? 'unknown client id'
      : query.get('response_type') !== 'code'
        ? 'response_type must be code'
        : query.get('scope') !== scope
          ? 'wrong scope'
          : !isLoopbackRedirect(redirectUri)
            ? 'redirect_uri is not a loopback callback'
            : query.get('code_challenge_method') !== 'S256' ||
                !/^[A-Za-z0-9_-]{43}$/.test(query.get('code_challenge') ?? '')
              ? 'a S256 code challenge is required'
              : !query.get('state')
                ? 'state is required'
                : '';
  if (fault) return sendText(routed.response, 400, fault);
  const back = new URL(redirectUri);
  back.searchParams.set('state', query.get('state') ?? '');
  if (world.microsoft.outcome === 'decline') {
    back.searchParams.set('error', 'access_denied');
    back.searchParams.set(
      'error_description',
      'The user has denied access to the scope requested by the client application.',
    );
  } else {
    const code = randomBytes(24).toString('base64url');
    stateOf(world).codes.set(code, {
      playerId: world.signInPlayer().id,
      challenge: query.get('code_challenge') ?? '',
      redirectUri,
      used: false,
    });
    back.searchParams.set('code', code);
  }
  routed.response.writeHead(302, { location: back.toString(), 'content-length': 0 }).end();
}

function token(world: AccountWorld, routed: Routed, form: URLSearchParams): void {
  const echo = world.echo(
    'microsoft',
    ['refresh_token', 'code', 'code_verifier', 'device_code'].map((name) => form.get(name)),
  );
  if (echo) return refuse(routed, `invalid_grant ${echo}`, `AADSTS70000: ${echo}`);
  const grant = form.get('grant_type');
  if (grant === deviceGrant) return deviceToken(world, routed, form);
  if (form.get('scope') !== scope) return refuse(routed, 'invalid_scope', 'wrong scope');
  if (grant === 'authorization_code') return codeToken(world, routed, form);
  if (grant === 'refresh_token') return refreshToken(world, routed, form);
  refuse(routed, 'unsupported_grant_type', `grant ${grant ?? ''}`);
}

function deviceToken(world: AccountWorld, routed: Routed, form: URLSearchParams): void {
  const entry = stateOf(world).deviceCodes.get(form.get('device_code') ?? '');
  if (!entry) return refuse(routed, 'invalid_grant', 'unknown device code');
  entry.polls += 1;
  if (world.microsoft.slowDownFirst && !entry.slowedDown) {
    entry.slowedDown = true;
    return refuse(routed, 'slow_down', 'poll less often');
  }
  if (entry.polls <= world.microsoft.pendingPolls)
    return refuse(routed, 'authorization_pending', 'waiting for the user');
  stateOf(world).deviceCodes.delete(form.get('device_code') ?? '');
  if (world.microsoft.outcome === 'decline') return refuse(routed, 'authorization_declined', 'the user declined');
  sendJson(routed.response, 200, issueTokens(world, entry.playerId));
}

function codeToken(world: AccountWorld, routed: Routed, form: URLSearchParams): void {
  const entry = stateOf(world).codes.get(form.get('code') ?? '');
  if (!entry || entry.used) return refuse(routed, 'invalid_grant', 'unknown or used authorization code');
  entry.used = true;
  if (form.get('redirect_uri') !== entry.redirectUri) return refuse(routed, 'invalid_grant', 'redirect_uri differs');
  if (s256(form.get('code_verifier') ?? '') !== entry.challenge)
    return refuse(routed, 'invalid_grant', 'the code verifier does not match the challenge');
  sendJson(routed.response, 200, issueTokens(world, entry.playerId));
}

function refreshToken(world: AccountWorld, routed: Routed, form: URLSearchParams): void {
  const presented = form.get('refresh_token') ?? '';
  const grant = world.redeem('microsoft-refresh', presented);
  if (!grant) return refuse(routed, 'invalid_grant', 'AADSTS70000: the refresh token is not valid');
  // Refresh tokens rotate: the one presented is spent.
  world.revoke(presented);
  sendJson(routed.response, 200, issueTokens(world, grant.playerId));
}
