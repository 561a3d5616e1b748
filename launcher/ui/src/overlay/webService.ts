// What the overlay reads from the launcher's web service, with the chat's bearer token. The token
// itself is kept by the back end in the user's protected storage; the chat tab stores it there.

import { invoke } from '../lib/bridge';

export const defaultWebServiceBase = 'https://pellisar.example';

/** The configured base address without its trailing "/", or the service's own when none is set. */
export function webServiceBase(configured: string | undefined): string {
  const base = (configured ?? '').trim().replace(/\/$/, '');
  return base || defaultWebServiceBase;
}

/** The chat's bearer token; empty when signed out or when it cannot be read. */
export async function readChatToken(): Promise<string> {
  try {
    return (await invoke<string | null>('get_chat_token')) ?? '';
  } catch {
    return '';
  }
}

export function bearer(token: string): HeadersInit {
  return { Authorization: `Bearer ${token}` };
}

/** The list under `key`, or the answer itself when the service answers with a bare list. */
export function listIn(answer: unknown, key: string): unknown[] {
  if (Array.isArray(answer)) return answer;
  const inner = (answer as Record<string, unknown> | null)?.[key];
  return Array.isArray(inner) ? inner : [];
}
