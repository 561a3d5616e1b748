// The game services of an account world: the Xbox login, the profile, skin uploads, the name lookup
// and the session profile. The login accepts only an XSTS token the world issued, with its user hash.

import type { AccountWorld } from './accounts.js';
import { bearer, jsonBody, sessionProfile } from './accounts.js';
import type { Routed } from './router.js';
import { sendJson, sendText } from './router.js';
import { userHashOf } from './xbox.js';

interface Part {
  name: string;
  fileName?: string;
  contentType?: string;
  bytes: Buffer;
}

// A multipart/form-data body, taken apart without decoding the file bytes.
export function multipartParts(contentType: string, body: Buffer): Part[] | undefined {
  const boundary = /boundary=(?:"([^"]+)"|([^;]+))/.exec(contentType);
  const marker = boundary?.[1] ?? boundary?.[2];
  if (!contentType.startsWith('multipart/form-data') || !marker) return undefined;
  const delimiter = Buffer.from(`--${marker}`);
  const parts: Part[] = [];
  let at = body.indexOf(delimiter);
  while (at >= 0) {
    const start = at + delimiter.length;
    if (body.subarray(start, start + 2).toString() === '--') return parts;
    const next = body.indexOf(delimiter, start);
    if (next < 0) return undefined;
    const chunk = body.subarray(start + 2, next - 2); // after CRLF, before the CRLF that ends the part
    const split = chunk.indexOf('\r\n\r\n');
    if (split < 0) return undefined;
    const head = chunk.subarray(0, split).toString('utf8');
    const disposition = /content-disposition: form-data; name="([^"]*)"(?:; filename="([^"]*)")?/i.exec(head);
    if (!disposition) return undefined;
    parts.push({
      name: disposition[1] ?? '',
      fileName: disposition[2],
      contentType: /content-type: ([^\r\n]+)/i.exec(head)?.[1],
      bytes: chunk.subarray(split + 4),
    });
    at = next;
  }
  return undefined;
}

function unauthorized(routed: Routed, path: string): void {
  sendJson(routed.response, 401, { path, errorType: 'UnauthorizedOperationException', errorMessage: 'Unauthorized' });
}

export function gameHandler(world: AccountWorld, routed: Routed, path: string): void {
  const method = routed.request.method ?? 'GET';
  const url = new URL(path, 'http://double');

  if (method === 'POST' && url.pathname === '/authentication/login_with_xbox') {
    const identity = /^XBL3\.0 x=([^;]+);(.+)$/.exec(String(jsonBody(routed)?.identityToken ?? ''));
    const grant = identity ? world.redeem('xsts', identity[2]) : undefined;
    if (!grant || identity?.[1] !== userHashOf(grant.playerId)) return unauthorized(routed, url.pathname);
    return sendJson(routed.response, 200, {
      username: grant.playerId,
      roles: [],
      access_token: world.issue('game', grant.playerId),
      token_type: 'Bearer',
      expires_in: 86400,
    });
  }

  if (url.pathname === '/minecraft/profile' || url.pathname === '/minecraft/profile/skins') {
    const grant = world.redeem('game', bearer(routed));
    const player = grant ? world.player(grant.playerId) : undefined;
    if (!player) return unauthorized(routed, url.pathname);
    if (method === 'GET' && url.pathname === '/minecraft/profile')
      return sendJson(routed.response, 200, {
        id: player.id,
        name: player.name,
        skins: player.skin ? [{ id: 's1', state: 'ACTIVE', variant: player.skin.slim ? 'SLIM' : 'CLASSIC' }] : [],
        capes: (player.capes ?? []).map((cape) => ({ ...cape, state: 'ACTIVE' })),
      });
    if (method === 'POST' && url.pathname === '/minecraft/profile/skins') {
      const parts = multipartParts(routed.request.headers['content-type'] ?? '', routed.body);
      const variant = parts?.[0];
      const file = parts?.[1];
      if (parts?.length !== 2 || variant?.name !== 'variant' || file?.name !== 'file')
        return sendJson(routed.response, 400, { errorMessage: 'expected the parts variant and file' });
      const variantText = variant.bytes.toString('utf8');
      if (variantText !== 'classic' && variantText !== 'slim')
        return sendJson(routed.response, 400, { errorMessage: `unknown variant ${variantText}` });
      world.uploads.push({
        playerId: player.id,
        variant: variantText,
        fileName: file.fileName ?? '',
        contentType: file.contentType ?? '',
        bytes: Buffer.from(file.bytes),
      });
      player.skin = { png: Buffer.from(file.bytes), slim: variantText === 'slim' };
      return sendJson(routed.response, 200, { id: player.id, name: player.name });
    }
  }

  const byName = /^\/users\/profiles\/minecraft\/([^/]+)$/.exec(url.pathname);
  if (method === 'GET' && byName) {
    const name = decodeURIComponent(byName[1] ?? '');
    const player = world.players.find((candidate) => candidate.name.toLowerCase() === name.toLowerCase());
    if (!player)
      return sendJson(routed.response, 404, {
        path: url.pathname,
        errorMessage: `Couldn't find any profile with name ${name}`,
      });
    return sendJson(routed.response, 200, { id: player.id, name: player.name });
  }

  const session = /^\/session\/minecraft\/profile\/([0-9a-f]{32})$/.exec(url.pathname);
  if (method === 'GET' && session && url.searchParams.get('unsigned') === 'false') {
    const player = world.player(session[1] ?? '');
    if (!player) return sendText(routed.response, 204, '');
    return sendJson(routed.response, 200, sessionProfile(world, player.id, player.name, player.skin));
  }

  sendText(routed.response, 404, `no endpoint ${method} ${url.pathname}`);
}
