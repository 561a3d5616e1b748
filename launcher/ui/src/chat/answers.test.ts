// The chat against a service that answers anything: entries that are null or not records, fields
// missing, null or of another type, ids missing or repeated, very long texts. Nothing may throw, in
// the state or in a template, and every good entry shows, also after an answer that was bad.

import fc from 'fast-check';
import { flushSync, mount, unmount, type Component } from 'svelte';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { propertyRuns, propertySeed } from '../../../../tests/support/properties';
import OverlayChatPanel from '../overlay/OverlayChatPanel.svelte';
import { FakeHost } from '../test/fakeHost';
import Guarded from '../test/Guarded.svelte';
import ChatList from './ChatList.svelte';
import { ChatState } from './chat.svelte';
import ConversationView from './ConversationView.svelte';
import FriendsTab from './FriendsTab.svelte';

const base = 'http://chat.test';
const host = new FakeHost();

/** What the service answers, by request; a test changes it between rounds. */
interface Answers {
  me: unknown;
  conversations: unknown;
  messages: unknown;
  friends: unknown;
}

function serve(answers: () => Answers) {
  vi.stubGlobal('fetch', async (url: string) => {
    const path = new URL(url).pathname.replace('/api/v1', '');
    const now = answers();
    const body =
      path === '/me'
        ? now.me
        : path === '/conversations'
          ? { conversations: now.conversations }
          : path === '/friends'
            ? now.friends
            : path.endsWith('/messages')
              ? { messages: now.messages }
              : {};
    return new Response(JSON.stringify(body));
  });
}

beforeEach(() => localStorage.clear());

/** A case takes a fraction of a second; a longer run gets the time its cases need. */
const caseTime = (runs: number) => Math.max(30_000, propertyRuns(runs) * 1000);
afterEach(() => vi.unstubAllGlobals());

/** Shows components the way the client does and collects what their templates throw. */
function show(parts: { component: Component<never>; props: Record<string, unknown> }[]) {
  const thrown: unknown[] = [];
  const shown = mount(Guarded, {
    target: document.body,
    props: { parts: parts as never, onerror: (error: unknown) => thrown.push(error) },
  });
  flushSync();
  return {
    thrown,
    text: () => document.body.textContent ?? '',
    async close() {
      await unmount(shown);
      document.body.innerHTML = '';
    },
  };
}

const peer = { user_id: 'peer', handle: 'peer', chat_primary_line: 'Пётр Собеседник' };
const goodConversation = { id: 'c-good', is_group: false, direct_peer: peer };
const goodMessage = (index: number) => ({
  id: `m-good-${index}`,
  sender_id: 'peer',
  sender: peer,
  kind: 'text',
  content: { text: `хорошее сообщение ${index}` },
  created_at: 1_700_000_000 + index,
});
const goodFriend = (index: number) => ({
  user_id: `friend-${index}`,
  handle: `friend${index}`,
  display_name: `Друг номер ${index}`,
  chat_primary_line: `Друг номер ${index}`,
});

/** The good entries of a list answer: what must show. */
interface Drawn {
  list: unknown;
  good: string[];
}

/** One round of answers and the texts that must show after it. */
interface Round {
  answers: Answers;
  messages: string[];
  friends: string[];
  conversation: boolean;
}

/** The chat's state shown in its list, conversation and friends tab, through rounds of answers. */
async function playRounds(rounds: Round[]): Promise<void> {
  let now = rounds[0]!.answers;
  serve(() => now);
  const chat = new ChatState({ apiBaseUrl: () => base, chromeVisible: () => true });
  chat.token = 'secret';
  const shown = show([
    { component: ChatList, props: { chat, onprofile: () => undefined } },
    {
      component: ConversationView,
      props: { chat, onprofile: () => undefined, oninvite: () => undefined, onacceptinvite: () => undefined },
    },
    { component: FriendsTab, props: { chat, onprofile: () => undefined } },
  ]);
  try {
    await chat.loadMe();
    for (const round of rounds) {
      now = round.answers;
      await chat.loadConversations();
      await chat.loadFriends();
      chat.activeConversationId = 'c-good';
      await chat.loadMessages('c-good');
      flushSync();
      expect(shown.thrown).toEqual([]);
      const text = shown.text();
      for (const wanted of [...round.messages, ...round.friends]) expect(text).toContain(wanted);
      if (round.conversation) expect(text).toContain(peer.chat_primary_line);
    }
  } finally {
    chat.stop();
    await shown.close();
  }
}

// ---- what the service may send

const longText = 'ы'.repeat(6000);
const junk = fc.oneof(
  fc.constant(null),
  fc.boolean(),
  fc.integer(),
  fc.double(),
  fc.string({ maxLength: 6 }),
  fc.constant(longText),
  fc.array(fc.oneof(fc.constant(null), fc.integer()), { maxLength: 2 }),
  fc.dictionary(fc.string({ maxLength: 3 }), fc.oneof(fc.constant(null), fc.integer()), { maxKeys: 2 }),
);
/** A field: missing, junk, or one of a few values that matter. */
const field = (...values: unknown[]) => (values.length ? fc.oneof(junk, fc.constantFrom(...values)) : junk);
const record = <T extends Record<string, fc.Arbitrary<unknown>>>(fields: T) => fc.record(fields, { requiredKeys: [] });

const person = record({
  user_id: field('peer', 'friend-0', ''),
  handle: field('@@asker', '@', ''),
  display_name: field(''),
  chat_primary_line: field(''),
  chat_secondary_line: field('@x', ''),
  avatar_url: field('/a.png', ''),
  last_active_at: field(1_700_000_000),
  public_id: field(),
});
const content = record({
  text: field('', longText),
  reply_to: fc.oneof(junk, record({ label: field(), preview: field(), message_id: field() })),
  forwarded_from: fc.oneof(junk, record({ author_label: field(), text: field(), message_id: field() })),
  url: field('/m.png'),
  session_id: field('s'),
  title: field(),
  server_ip: field(),
  velkpack_url: field(),
  game_version: field(),
  instance_label: field(),
  to_handle: field(),
});
const strayMessage = fc.oneof(
  junk,
  record({
    id: field('m-good-0', 'twin', ''),
    sender_id: field('peer', 'me'),
    sender: fc.oneof(junk, person),
    kind: field('text', 'deleted', 'voice', 'image', 'video', 'call_invite', 'server_invite', 'friend_invite', 'zz'),
    content: fc.oneof(junk, content),
    created_at: field(1_700_000_000),
  }),
);
const strayConversation = fc.oneof(
  junk,
  record({
    id: field('c-good', 'c-twin', ''),
    is_group: field(0, 1, true),
    title: field(),
    direct_peer: fc.oneof(junk, person),
  }),
);

/** A list of stray entries with good ones among them, or no list at all. */
function listOf(stray: fc.Arbitrary<unknown>, good: (index: number) => unknown, shownAs: (index: number) => string) {
  const entries = fc
    .array(fc.oneof({ arbitrary: stray, weight: 3 }, { arbitrary: fc.constant('good'), weight: 1 }), { maxLength: 8 })
    .map((drawn): Drawn => {
      let count = 0;
      const shown: string[] = [];
      const list = drawn.map((entry) => {
        if (entry !== 'good') return entry;
        shown.push(shownAs(count));
        return good(count++);
      });
      return { list, good: shown };
    });
  return fc.oneof(
    { arbitrary: entries, weight: 4 },
    { arbitrary: junk.map((list): Drawn => ({ list, good: [] })), weight: 1 },
  );
}

const messages = listOf(strayMessage, goodMessage, (index) => goodMessage(index).content.text);
const people = listOf(fc.oneof(junk, person), goodFriend, (index) => goodFriend(index).display_name);
const conversations = fc
  .tuple(fc.array(strayConversation, { maxLength: 4 }), fc.nat(4), fc.boolean())
  .map(([stray, at, present]) => {
    const list = [...stray];
    if (present) list.splice(at, 0, goodConversation);
    return { list, present };
  });
const me = fc.oneof(record({ id: fc.constant('me'), handle: field(), display_name: field() }), junk);

const round = fc
  .record({ me, conversations, messages, friends: people, pendingFrom: people, pendingTo: people })
  .map((drawn): Round => ({
    answers: {
      me: drawn.me,
      conversations: drawn.conversations.list,
      messages: drawn.messages.list,
      friends: { friends: drawn.friends.list, pending_from: drawn.pendingFrom.list, pending_to: drawn.pendingTo.list },
    },
    messages: drawn.messages.good,
    friends: [...drawn.friends.good, ...drawn.pendingFrom.good, ...drawn.pendingTo.good],
    // The list shows the good conversation when "me" came and the answer held it.
    conversation: drawn.conversations.present,
  }));

/** A round of answers: the good ones but for what a row changes. */
function answered(changed: Partial<Answers>, shows: string[] = []): Round {
  return {
    answers: {
      me: { id: 'me' },
      conversations: [goodConversation],
      messages: [],
      friends: { friends: [], pending_from: [], pending_to: [] },
      ...changed,
    },
    messages: shows,
    friends: [],
    conversation: true,
  };
}

const text = (value: string, fields: Record<string, unknown> = {}) => ({
  kind: 'text',
  content: { text: value },
  ...fields,
});

test.each([
  ['a null message', [answered({ messages: [null, goodMessage(0)] }, ['хорошее сообщение 0'])]],
  // Twice: the second answer is a poll that finds the list shown.
  [
    'messages without an id, polled',
    Array(2).fill(
      answered(
        { messages: [text('без id'), text('и этот'), text('null', { id: null }), text('и этот null', { id: null })] },
        ['без id', 'и этот', 'и этот null'],
      ),
    ),
  ],
  [
    'a group message whose sender is all numbers',
    [
      {
        ...answered(
          {
            conversations: [{ id: 'c-good', is_group: 1, title: 'Клан' }],
            messages: [text('номер семь', { id: 7, sender: { chat_primary_line: 5, chat_secondary_line: 6 } })],
          },
          ['номер семь', 'Клан'],
        ),
        conversation: false,
      },
    ],
  ],
  [
    'a null conversation',
    [answered({ conversations: [null, goodConversation], messages: [goodMessage(1)] }, ['хорошее сообщение 1'])],
  ],
  [
    'a null friend, then the friends',
    [answered({ friends: { friends: [null] } }), answered({ friends: { friends: [goodFriend(0)] } }, ['Друг номер 0'])],
  ],
  ['a friend twice', [answered({ friends: { friends: [goodFriend(0), goodFriend(0)] } }, ['Друг номер 0'])]],
  ['two requests without a user', [answered({ friends: { pending_from: [{}, ''] } })]],
])('the chat holds against %s', async (_, rounds) => {
  await playRounds(rounds);
});

test(
  'the chat shows the good entries of any answer and throws nothing, also after a bad one',
  async () => {
    await fc.assert(
      fc.asyncProperty(fc.array(round, { minLength: 1, maxLength: 2 }), (rounds) => playRounds(rounds)),
      { seed: propertySeed, numRuns: propertyRuns(40) },
    );
  },
  caseTime(40),
);

/** The overlay's chat panel after one refresh against an answer of these messages. */
async function playPanel(drawn: Drawn): Promise<void> {
  serve(() => ({ me: {}, conversations: [], messages: drawn.list, friends: {} }));
  localStorage.setItem('qv_overlay_chat_active_cid', 'c-good');
  const shown = show([{ component: OverlayChatPanel, props: { apiBase: base, chatTabEnabled: true } }]);
  try {
    await host.answerNext('get_chat_token', 'secret');
    await vi.waitFor(() => expect(shown.thrown.length || shown.text().includes('c-good…')).toBeTruthy());
    flushSync();
    expect(shown.thrown).toEqual([]);
    for (const wanted of drawn.good) expect(shown.text()).toContain(wanted);
  } finally {
    await shown.close();
  }
}

test.each([
  ['a null message', [null, goodMessage(0)]],
  ['a message twice', [{ id: 'm-good-0' }, goodMessage(0)]],
])("the overlay's chat panel holds against %s", async (_, list) => {
  await playPanel({ list, good: ['хорошее сообщение 0'] });
});

test(
  "the overlay's chat panel shows the good lines of any answer and throws nothing",
  async () => {
    await fc.assert(
      fc.asyncProperty(messages, (drawn) => playPanel(drawn)),
      { seed: propertySeed, numRuns: propertyRuns(40) },
    );
  },
  caseTime(40),
);
