// Xbox Live user authentication and XSTS of an account world: each accepts only the token the step
// before it issued, with the relying parties and site name of the real services.

import type { AccountWorld } from './accounts.js';
import { jsonBody } from './accounts.js';
import type { Routed } from './router.js';
import { sendJson, sendText } from './router.js';

function userHashOf(playerId: string): string {
  return `uhs${playerId.slice(0, 8)}`;
}

function object(value: unknown): Record<string, unknown> {
  return typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
}

export function xboxHandler(world: AccountWorld, routed: Routed, path: string): void {
  if (routed.request.method !== 'POST') return sendText(routed.response, 405, 'method not allowed');
  const body = jsonBody(routed);
  if (!body || body.TokenType !== 'JWT') return sendText(routed.response, 400, '');
  const properties = object(body.Properties);
  if (path === '/user/authenticate') {
    const ticket = String(properties.RpsTicket ?? '');
    const grant = ticket.startsWith('d=') ? world.redeem('microsoft-access', ticket.slice(2)) : undefined;
    if (
      !grant ||
      properties.AuthMethod !== 'RPS' ||
      properties.SiteName !== 'user.auth.xboxlive.com' ||
      body.RelyingParty !== 'http://auth.xboxlive.com'
    )
      return sendText(routed.response, 401, '');
    return sendJson(routed.response, 200, {
      IssueInstant: new Date().toISOString(),
      Token: world.issue('xbox-user', grant.playerId),
      DisplayClaims: { xui: [{ uhs: userHashOf(grant.playerId) }] },
    });
  }
  if (path === '/xsts/authorize') {
    const tokens = Array.isArray(properties.UserTokens) ? properties.UserTokens : [];
    const grant = tokens.length === 1 ? world.redeem('xbox-user', String(tokens[0])) : undefined;
    if (!grant || properties.SandboxId !== 'RETAIL' || body.RelyingParty !== 'rp://api.minecraftservices.com/')
      return sendText(routed.response, 401, '');
    const echo = world.echo('xsts', [String(tokens[0])]);
    if (echo) return sendJson(routed.response, 401, { XErr: 2148916233, Message: echo });
    if (world.options.xstsRefusal !== undefined)
      return sendJson(routed.response, 401, {
        Identity: '0',
        XErr: world.options.xstsRefusal,
        Message: '',
        Redirect: 'https://start.ui.xboxlive.com/CreateAccount',
      });
    return sendJson(routed.response, 200, {
      Token: world.issue('xsts', grant.playerId),
      DisplayClaims: { xui: [{ uhs: userHashOf(grant.playerId) }] },
    });
  }
  sendText(routed.response, 404, `no endpoint ${path}`);
}

export { userHashOf };
