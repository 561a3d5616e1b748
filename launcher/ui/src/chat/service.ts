// The chat's web service and its token, for every window that talks to it: the chat client here,
// and the overlay's chat panel, which reads the same token and the conversation last opened.
//
//   const token = await loadChatToken();
//   const service = new ChatService(apiBaseUrl, () => token);
//   const answer = await service.get('/conversations');      // {ok, status, body}, never throws
//   lastOpenedConversation()

import { invoke } from '../lib/bridge';
import { readStorage, removeStorage, storageKeys, writeStorage } from '../lib/storage';
import { objectOf } from './records';

export interface Answer<T = Record<string, unknown>> {
  ok: boolean;
  status: number;
  /** The answer's JSON object; an empty object when the body is not one. */
  body: Partial<T> & { error?: string; detail?: string };
  /** Set when no answer came at all. */
  failure?: string;
}

export class ChatService {
  constructor(
    private readonly base: string | (() => string),
    private readonly token: () => string,
  ) {}

  get baseUrl(): string {
    return (typeof this.base === 'string' ? this.base : this.base()).replace(/\/$/, '');
  }

  get<T = Record<string, unknown>>(path: string): Promise<Answer<T>> {
    return this.request<T>('GET', path);
  }

  post<T = Record<string, unknown>>(path: string, body?: unknown): Promise<Answer<T>> {
    return this.request<T>('POST', path, body);
  }

  patch<T = Record<string, unknown>>(path: string, body: unknown): Promise<Answer<T>> {
    return this.request<T>('PATCH', path, body);
  }

  delete<T = Record<string, unknown>>(path: string): Promise<Answer<T>> {
    return this.request<T>('DELETE', path);
  }

  upload(file: Blob, name: string): Promise<Answer<{ url: string }>> {
    const form = new FormData();
    form.append('file', file, name);
    return this.request('POST', '/media', form);
  }

  /** Sign-in carries no bearer, whatever token is held. */
  signIn(username: string, password: string): Promise<Answer<{ access_token: string }>> {
    return this.request('POST', '/auth/login', { username, password }, false);
  }

  async request<T>(method: string, path: string, body?: unknown, withToken = true): Promise<Answer<T>> {
    const headers: Record<string, string> = {};
    const token = this.token();
    if (withToken && token) headers.Authorization = `Bearer ${token}`;
    let payload: BodyInit | undefined;
    if (body instanceof FormData) payload = body;
    else if (body !== undefined) {
      headers['Content-Type'] = 'application/json';
      payload = JSON.stringify(body);
    }
    let response: Response;
    try {
      response = await fetch(`${this.baseUrl}/api/v1${path}`, { method, headers, body: payload });
    } catch (error) {
      return { ok: false, status: 0, body: {}, failure: error instanceof Error ? error.message : String(error) };
    }
    let parsed: unknown = null;
    try {
      parsed = await response.json();
    } catch {
      // An unreadable body counts as an empty object.
    }
    const object: Record<string, unknown> = { ...objectOf(parsed) };
    // The reasons are shown as they are: only text will do.
    for (const key of ['error', 'detail']) if (typeof object[key] !== 'string') delete object[key];
    return { ok: response.ok, status: response.status, body: object as Answer<T>['body'] };
  }
}

/** Whether the service refused the token itself, as against a network that failed. */
export function refusesToken(answer: Answer<unknown>): boolean {
  return answer.status === 401 || answer.status === 403;
}

/** Ids and handles go into a path percent-encoded. */
export const segment = encodeURIComponent;

/**
 * The token from the protected store. A token that an earlier version left in the clear in local
 * storage is moved there first. Empty when none is kept or the store cannot be read.
 */
export async function loadChatToken(): Promise<string> {
  const legacy = readStorage(storageKeys.socialAccessToken)?.trim();
  if (legacy) {
    try {
      await invoke('set_chat_token', { token: legacy });
      removeStorage(storageKeys.socialAccessToken);
    } catch {
      return legacy;
    }
  }
  try {
    return await invoke('get_chat_token');
  } catch {
    return '';
  }
}

export async function storeChatToken(token: string): Promise<void> {
  await invoke('set_chat_token', { token });
}

/**
 * Ends the session on this launcher: the token goes, and so does the conversation last opened, so
 * that the overlay never asks the next account for a conversation of this one.
 */
export async function forgetChatSession(): Promise<void> {
  removeStorage(storageKeys.overlayChatActiveCid);
  await invoke('delete_chat_token').catch(() => null);
}

/** The conversation last opened in the main window, for the overlay; empty when none. */
export function lastOpenedConversation(): string {
  return readStorage(storageKeys.overlayChatActiveCid)?.trim() ?? '';
}

export function rememberOpenedConversation(id: string): void {
  if (id) writeStorage(storageKeys.overlayChatActiveCid, id);
}
