import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { OverlayBoard } from './board.svelte';
import { ChatFeed, messageLine } from './chatFeed.svelte';

const host = new FakeHost('qv-overlay');
const base = 'http://127.0.0.1:9';

/** A web service of fixed answers by path, which notes every request with its bearer. */
function service(answers: Record<string, { status?: number; body: unknown }>) {
  const requests: { path: string; authorization: string | null }[] = [];
  vi.stubGlobal('fetch', async (url: string, init: RequestInit = {}) => {
    const path = url.slice(base.length);
    requests.push({ path, authorization: new Headers(init.headers).get('Authorization') });
    const answer = answers[path];
    if (!answer) throw new TypeError('Failed to fetch');
    return new Response(JSON.stringify(answer.body), { status: answer.status ?? 200 });
  });
  return requests;
}

const giveToken = (token: string | null) => host.answerNext('get_chat_token', token);

/** A chat panel, with the chat tab on, once it has refreshed with `token` as the stored one. */
async function refreshedFeed(token: string | null): Promise<ChatFeed> {
  const feed = new ChatFeed(
    () => base,
    () => true,
  );
  const refreshing = feed.refresh();
  await giveToken(token);
  await refreshing;
  return feed;
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.unstubAllGlobals());

test('the chat panel with the chat switched off shows nothing and asks nobody', async () => {
  const requests = service({});
  const feed = new ChatFeed(
    () => base,
    () => false,
  );
  await feed.refresh();
  expect([feed.messages, feed.errorText, requests]).toEqual([[], '', []]);
});

test('the chat panel shows the last 18 messages of the first conversation when none was opened', async () => {
  const messages = Array.from({ length: 25 }, (_, index) => ({ id: `m${index}`, content: { text: `#${index}` } }));
  const requests = service({
    '/api/v1/conversations': { body: { conversations: [{ id: 'conversation-1' }, { id: 'other' }] } },
    '/api/v1/conversations/conversation-1/messages?limit=40': { body: { messages } },
  });
  const feed = await refreshedFeed('secret');
  expect(feed.messages.map((message) => message.id)).toEqual(messages.slice(7).map((message) => message.id));
  expect(feed.conversationLabel).toBe('conversa…');
  expect(requests.every((request) => request.authorization === 'Bearer secret')).toBe(true);
  expect(localStorage.getItem('qv_overlay_chat_active_cid')).toBeNull();
});

test('the chat panel follows the conversation last opened in the main window', async () => {
  const requests = service({
    '/api/v1/conversations/opened/messages?limit=40': { body: [{ id: 'm1', content: { text: 'привет' } }] },
  });
  localStorage.setItem('qv_overlay_chat_active_cid', ' opened ');
  const feed = await refreshedFeed('secret');
  expect(feed.messages.map(messageLine)).toEqual(['привет']);
  expect(requests.map((request) => request.path)).toEqual(['/api/v1/conversations/opened/messages?limit=40']);
});

test.each([
  ['no token', null, {}, 'Войдите во вкладке «Чат» в лаунчере.'],
  ['no conversation', 'secret', { '/api/v1/conversations': { body: [] } }, 'Нет бесед — откройте чат в лаунчере.'],
  ['a refused list', 'secret', { '/api/v1/conversations': { status: 401, body: {} } }, 'conversations 401'],
])('the chat panel with %s says so', async (_, token, answers, text) => {
  service(answers);
  const feed = await refreshedFeed(token);
  expect([feed.messages, feed.errorText]).toEqual([[], text]);
});

test('the probe times the service without credentials while the chat is off, and counts nothing', async () => {
  const requests = service({
    '/api/v1/me': { status: 401, body: {} },
    '/api/v1/friends': { body: { friends: [1, 2] } },
  });
  const board = new OverlayBoard({ place: async () => {} });
  board.apiBase = base;
  const probing = board.probeWebService();
  await giveToken('secret');
  await host.answerNext(
    'get_instances',
    Array.from({ length: 10 }, (_, index) => ({ id: `i${index}`, name: '' })),
  );
  await probing;
  expect(requests).toEqual([{ path: '/api/v1/me', authorization: null }]);
  expect(board.apiPingMs).toBeTypeOf('number');
  expect([board.friendsCount, board.conversationsCount, board.instances.length]).toEqual([0, 0, 8]);
});

test('the probe signed in with the chat on counts friends and conversations; a failed request forgets the ping', async () => {
  service({
    '/api/v1/me': { body: { id: 'me' } },
    '/api/v1/friends': { body: { friends: [1, 2, 3] } },
    '/api/v1/conversations': { body: [{ id: 'a' }] },
  });
  const board = new OverlayBoard({ place: async () => {} });
  board.apiBase = base;
  board.chatTabEnabled = true;
  let probing = board.probeWebService();
  await giveToken('secret');
  await host.answerNext('get_instances', 'IO error: gone', false);
  await probing;
  expect([board.friendsCount, board.conversationsCount, board.instances]).toEqual([3, 1, []]);

  service({});
  probing = board.probeWebService();
  await giveToken('secret');
  await host.answerNext('get_instances', []);
  await probing;
  expect([board.apiPingMs, board.friendsCount, board.conversationsCount]).toEqual([null, 3, 1]);
});
