// The chat of the launcher's web service, in memory, under "<site>/api/v1". It checks every bearer
// token, answers the pages' cross-origin requests (they come from the launcher's own pages, not
// from the site), and keeps what the pages need: users, friends, conversations, messages, media and
// the signals of calls.
//
//   const ann = site.chat.addUser({ handle: 'ann', password: 'secret', display_name: 'Анна' });
//   site.chat.befriend(ann, bob);                  // or let the pages send and accept the request
//   site.chat.revoke(token)                        // the next request with it is answered 401
//   site.chat.issued                               // every token handed out
//   site.chat.down = true                          // every request is cut: the network fails
//   site.chat.messages(conversationId)             // what the service holds, deleted ones included
//   site.chat.post(conversationId, ann, 'call_invite', {...}, createdAt)   // as if Ann had sent it then
//   site.chat.ask(bob, ann)                        // Bob asks Ann to be friends
//   site.chat.scripted.set('GET /friends', body)   // that route answers this body, whatever it holds
//
// Signals of a call are told to the other participant only, so neither side hears its own.

import { randomBytes, randomUUID } from 'node:crypto';
import type { IncomingMessage, ServerResponse } from 'node:http';

export interface ChatUser {
  id: string;
  handle: string;
  password: string;
  display_name: string;
  public_id: string;
  avatar_url: string | null;
  mc_nick: string | null;
  profile_bio: string | null;
  profile_banner_url: string | null;
  minecraft_server_host: string | null;
  last_active_at: number;
}

export interface ChatMessage {
  id: string;
  conversation_id: string;
  sender_id: string;
  kind: string;
  content: Record<string, unknown>;
  created_at: number;
  hidden_for: string[];
}

interface Conversation {
  id: string;
  is_group: boolean;
  title: string | null;
  member_ids: string[];
}

interface Signal {
  id: number;
  from: string;
  type: string;
  payload: unknown;
}

interface Media {
  name: string;
  type: string;
  bytes: Buffer;
}

type Reply = { status: number; body: unknown } | { status: number; bytes: Buffer; type: string };

const now = (): number => Date.now() / 1000;

function reply(status: number, body: unknown): Reply {
  return { status, body };
}

export class ChatService {
  readonly users: ChatUser[] = [];
  // Every request as "METHOD /api/v1/…" (query included), in order of arrival.
  readonly requests: string[] = [];
  readonly uploads: Media[] = [];
  // Every token handed out, for a look through the files the launcher wrote.
  readonly issued: string[] = [];
  down = false;
  // Bodies that a signed-in request of a route ("GET /conversations/<id>/messages") is answered with
  // instead of the service's own, for pages against answers of any shape.
  readonly scripted = new Map<string, unknown>();
  // Told of every message a user sends through the service, after it is kept.
  onMessage: ((message: ChatMessage, members: ChatUser[]) => void) | undefined;
  readonly #tokens = new Map<string, string>();
  readonly #friends = new Set<string>();
  readonly #requestsOfFriendship = new Set<string>();
  readonly #conversations: Conversation[] = [];
  readonly #messages: ChatMessage[] = [];
  readonly #signals = new Map<string, Signal[]>();
  readonly #media = new Map<string, Media>();

  constructor(private readonly base: string) {}

  addUser(fields: { handle: string; password: string; display_name?: string }): ChatUser {
    const user: ChatUser = {
      id: randomUUID(),
      handle: fields.handle,
      password: fields.password,
      display_name: fields.display_name ?? fields.handle,
      public_id: `P-${randomBytes(3).toString('hex').toUpperCase()}`,
      avatar_url: null,
      mc_nick: null,
      profile_bio: null,
      profile_banner_url: null,
      minecraft_server_host: null,
      last_active_at: Math.floor(now()),
    };
    this.users.push(user);
    return user;
  }

  // A token as the sign-in would give it, for a test that starts signed in.
  issueToken(user: ChatUser): string {
    const token = `tok-${randomBytes(16).toString('hex')}`;
    this.#tokens.set(token, user.id);
    this.issued.push(token);
    return token;
  }

  revoke(token: string): void {
    this.#tokens.delete(token);
  }

  befriend(a: ChatUser, b: ChatUser): void {
    this.#friends.add(pair(a.id, b.id));
  }

  ask(from: ChatUser, to: ChatUser): void {
    this.#requestsOfFriendship.add(`${from.id}>${to.id}`);
  }

  // A message as if a user had sent it at `created_at` (Unix seconds), for invitations of the past.
  post(
    conversationId: string,
    sender: ChatUser,
    kind: string,
    content: Record<string, unknown>,
    createdAt = now(),
  ): ChatMessage {
    const message: ChatMessage = {
      id: randomUUID(),
      conversation_id: conversationId,
      sender_id: sender.id,
      kind,
      content,
      created_at: createdAt,
      hidden_for: [],
    };
    this.#messages.push(message);
    return message;
  }

  messages(conversationId: string): ChatMessage[] {
    return this.#messages.filter((message) => message.conversation_id === conversationId);
  }

  conversationsOf(user: ChatUser): string[] {
    return this.#conversations.filter((c) => c.member_ids.includes(user.id)).map((c) => c.id);
  }

  handle(request: IncomingMessage, response: ServerResponse, path: string, query: URLSearchParams, body: Buffer): void {
    const method = request.method ?? 'GET';
    const search = query.toString();
    this.requests.push(`${method} ${path}${search ? `?${search}` : ''}`);
    const cors = {
      'access-control-allow-origin': '*',
      'access-control-allow-headers': 'authorization, content-type',
      'access-control-allow-methods': 'GET, POST, PATCH, DELETE, OPTIONS',
    };
    if (method === 'OPTIONS') {
      response.writeHead(204, cors);
      response.end();
      return;
    }
    if (this.down) {
      response.destroy();
      return;
    }
    const answer = this.#answer(method, path, query, request.headers, body);
    if ('bytes' in answer) {
      response.writeHead(answer.status, {
        ...cors,
        'content-type': answer.type,
        'content-length': answer.bytes.length,
      });
      response.end(answer.bytes);
      return;
    }
    const text = Buffer.from(JSON.stringify(answer.body ?? {}));
    response.writeHead(answer.status, { ...cors, 'content-type': 'application/json', 'content-length': text.length });
    response.end(text);
  }

  #answer(
    method: string,
    path: string,
    query: URLSearchParams,
    headers: IncomingMessage['headers'],
    body: Buffer,
  ): Reply {
    const parts = path.split('/').slice(3).map(decodeURIComponent); // after "/api/v1"
    const route = `${method} /${parts.join('/')}`;
    if (route === 'POST /auth/login') return this.#login(json(body));
    if (method === 'GET' && parts[0] === 'media' && parts[1]) {
      const media = this.#media.get(parts[1]);
      return media ? { status: 200, bytes: media.bytes, type: media.type } : reply(404, { error: 'нет файла' });
    }

    const token = /^Bearer (.+)$/.exec(headers.authorization ?? '')?.[1] ?? '';
    const me = this.users.find((user) => user.id === this.#tokens.get(token));
    if (!me) return reply(401, { error: 'unauthorized' });
    me.last_active_at = Math.floor(now());
    if (this.scripted.has(route)) return reply(200, this.scripted.get(route));
    const input = json(body);

    switch (route) {
      case 'GET /me':
        return reply(200, this.#me(me));
      case 'PATCH /me':
        return this.#editMe(me, input);
      case 'POST /auth/access-tokens':
        return reply(200, { access_token: this.issueToken(me) });
      case 'POST /media':
        return this.#upload(headers['content-type'] ?? '', body);
      case 'GET /friends':
        return reply(200, this.#friendsOf(me));
      case 'POST /friends/request-by-handle':
        return this.#requestFriendship(me, String(input.handle ?? ''));
      case 'POST /friends/accept':
        return this.#accept(me, String(input.from_user_id ?? ''));
      case 'GET /conversations':
        return reply(200, { conversations: this.#conversationsOf(me) });
      case 'POST /conversations':
        return this.#createGroup(me, input);
      case 'POST /conversations/direct':
        return this.#direct(me, String(input.user_id ?? ''));
    }
    if (parts[0] === 'users' && parts[1] === 'by-handle' && parts[2] && method === 'GET') {
      const user = this.#byHandle(parts[2]);
      return user ? reply(200, summary(user)) : reply(404, { error: 'Пользователь не найден' });
    }
    if (parts[0] === 'users' && parts[2] === 'profile' && method === 'GET') {
      const user = this.users.find((known) => known.id === parts[1]);
      return user ? reply(200, profile(user)) : reply(404, { error: 'Профиль не найден' });
    }
    if (parts[0] === 'conversations' && parts[1]) {
      const conversation = this.#conversations.find((known) => known.id === parts[1]);
      if (!conversation || !conversation.member_ids.includes(me.id)) return reply(404, { error: 'Чат не найден' });
      if (parts[2] === 'messages') return this.#messagesRoute(me, conversation, method, parts[3], query, input);
      if (parts[2] === 'calls' && parts[3] && parts[4] === 'signals')
        return this.#signalsRoute(me, conversation, parts[3], method, query, input);
    }
    return reply(404, { error: `нет ${route}` });
  }

  #login(input: Record<string, unknown>): Reply {
    const user = this.users.find((known) => known.handle === input.username && known.password === input.password);
    if (!user) return reply(401, { detail: 'Неверный логин или пароль' });
    return reply(200, { access_token: this.issueToken(user) });
  }

  #me(user: ChatUser): Record<string, unknown> {
    return {
      ...summary(user),
      id: user.id,
      mc_nick: user.mc_nick,
      profile_bio: user.profile_bio,
      profile_banner_url: user.profile_banner_url,
      profile_banner_allowed: false,
      minecraft_server_host: user.minecraft_server_host,
    };
  }

  #editMe(user: ChatUser, input: Record<string, unknown>): Reply {
    const editable = ['mc_nick', 'profile_bio', 'minecraft_server_host', 'avatar_url'] as const;
    for (const key of editable) {
      if (!(key in input)) continue;
      const value = input[key];
      if (value !== null && typeof value !== 'string') return reply(400, { error: `${key}: ожидается текст` });
      if (key === 'profile_bio' && typeof value === 'string' && value.length > 500)
        return reply(400, { error: 'Описание длиннее 500 символов' });
      user[key] = value;
    }
    return reply(200, this.#me(user));
  }

  #upload(contentType: string, body: Buffer): Reply {
    const file = multipartFile(contentType, body);
    if (!file) return reply(400, { error: 'Нет файла' });
    const id = randomUUID();
    this.#media.set(id, file);
    this.uploads.push(file);
    return reply(200, { url: `${this.base}/api/v1/media/${id}/${encodeURIComponent(file.name)}` });
  }

  #byHandle(handle: string): ChatUser | undefined {
    const wanted = handle.replace(/^@/, '').toLowerCase();
    return this.users.find((user) => user.handle.toLowerCase() === wanted);
  }

  #friendsOf(me: ChatUser): Record<string, unknown> {
    const others = this.users.filter((user) => user.id !== me.id);
    return {
      friends: others.filter((user) => this.#friends.has(pair(me.id, user.id))).map(summary),
      pending_from: others.filter((user) => this.#requestsOfFriendship.has(`${user.id}>${me.id}`)).map(summary),
      pending_to: others.filter((user) => this.#requestsOfFriendship.has(`${me.id}>${user.id}`)).map(summary),
    };
  }

  #requestFriendship(me: ChatUser, handle: string): Reply {
    const user = this.#byHandle(handle);
    if (!user) return reply(404, { error: 'Пользователь не найден' });
    if (user.id === me.id) return reply(400, { error: 'Нельзя добавить себя' });
    if (this.#friends.has(pair(me.id, user.id))) return reply(409, { error: 'Уже в друзьях' });
    if (this.#requestsOfFriendship.delete(`${user.id}>${me.id}`)) this.#friends.add(pair(me.id, user.id));
    else this.#requestsOfFriendship.add(`${me.id}>${user.id}`);
    return reply(200, { ok: true });
  }

  #accept(me: ChatUser, from: string): Reply {
    if (!this.#requestsOfFriendship.delete(`${from}>${me.id}`)) return reply(404, { error: 'Нет запроса' });
    this.#friends.add(pair(me.id, from));
    return reply(200, { ok: true });
  }

  #conversationsOf(me: ChatUser): Record<string, unknown>[] {
    return this.#conversations
      .filter((conversation) => conversation.member_ids.includes(me.id))
      .map((conversation) => {
        const peer = this.users.find((user) => conversation.member_ids.includes(user.id) && user.id !== me.id);
        return {
          id: conversation.id,
          is_group: conversation.is_group,
          title: conversation.title,
          direct_peer: conversation.is_group || !peer ? null : summary(peer),
        };
      });
  }

  #createGroup(me: ChatUser, input: Record<string, unknown>): Reply {
    const title = typeof input.title === 'string' ? input.title.trim() : '';
    if (!title) return reply(400, { error: 'Нет названия' });
    const members = Array.isArray(input.member_ids) ? input.member_ids.map(String) : [];
    if (members.some((id) => !this.users.some((user) => user.id === id)))
      return reply(400, { error: 'Неизвестный участник' });
    const conversation = { id: randomUUID(), is_group: true, title, member_ids: [me.id, ...members] };
    this.#conversations.push(conversation);
    return reply(200, { id: conversation.id });
  }

  #direct(me: ChatUser, userId: string): Reply {
    if (!this.users.some((user) => user.id === userId) || userId === me.id)
      return reply(404, { error: 'Пользователь не найден' });
    let conversation = this.#conversations.find(
      (known) => !known.is_group && known.member_ids.includes(me.id) && known.member_ids.includes(userId),
    );
    if (!conversation) {
      conversation = { id: randomUUID(), is_group: false, title: null, member_ids: [me.id, userId] };
      this.#conversations.push(conversation);
    }
    return reply(200, { id: conversation.id });
  }

  #messagesRoute(
    me: ChatUser,
    conversation: Conversation,
    method: string,
    messageId: string | undefined,
    query: URLSearchParams,
    input: Record<string, unknown>,
  ): Reply {
    if (method === 'GET' && !messageId) {
      const visible = this.messages(conversation.id).filter((message) => !message.hidden_for.includes(me.id));
      const limit = Number(query.get('limit') ?? visible.length);
      return reply(200, { messages: visible.slice(-limit).map((message) => this.#shown(message)) });
    }
    if (method === 'POST' && !messageId) {
      const kind = typeof input.kind === 'string' ? input.kind : '';
      const content = input.content;
      if (!kind || typeof content !== 'object' || content === null) return reply(400, { error: 'Пустое сообщение' });
      if (kind === 'text' && typeof (content as { text?: unknown }).text !== 'string')
        return reply(400, { error: 'Нет текста' });
      const message = this.post(conversation.id, me, kind, content as Record<string, unknown>);
      this.onMessage?.(
        message,
        this.users.filter((user) => conversation.member_ids.includes(user.id)),
      );
      return reply(200, { id: message.id });
    }
    const message = this.#messages.find((known) => known.id === messageId && known.conversation_id === conversation.id);
    if (!message) return reply(404, { error: 'Сообщение не найдено' });
    if (method === 'PATCH') {
      if (message.sender_id !== me.id || message.kind !== 'text') return reply(403, { error: 'Чужое сообщение' });
      const text = typeof input.text === 'string' ? input.text.trim() : '';
      if (!text) return reply(400, { error: 'Пустой текст' });
      message.content = { ...message.content, text, edited: true };
      return reply(200, { ok: true });
    }
    if (method === 'DELETE') {
      const scope = query.get('scope');
      if (scope === 'me') message.hidden_for.push(me.id);
      else if (scope === 'all' && message.sender_id === me.id) {
        message.kind = 'deleted';
        message.content = {};
      } else return reply(403, { error: 'Нельзя удалить' });
      return reply(200, { ok: true });
    }
    return reply(405, { error: 'method' });
  }

  #shown(message: ChatMessage): Record<string, unknown> {
    const sender = this.users.find((user) => user.id === message.sender_id);
    return {
      id: message.id,
      sender_id: message.sender_id,
      sender: sender ? summary(sender) : null,
      kind: message.kind,
      content: message.content,
      created_at: message.created_at,
    };
  }

  #signalsRoute(
    me: ChatUser,
    conversation: Conversation,
    session: string,
    method: string,
    query: URLSearchParams,
    input: Record<string, unknown>,
  ): Reply {
    const key = `${conversation.id}/${session}`;
    const signals = this.#signals.get(key) ?? [];
    this.#signals.set(key, signals);
    if (method === 'POST') {
      if (typeof input.type !== 'string') return reply(400, { error: 'Нет типа' });
      signals.push({ id: signals.length + 1, from: me.id, type: input.type, payload: input.payload ?? {} });
      return reply(200, { ok: true });
    }
    const after = Number(query.get('after') ?? 0);
    return reply(200, {
      signals: signals
        .filter((signal) => signal.id > after && signal.from !== me.id)
        .map(({ id, type, payload }) => ({ id, type, payload })),
    });
  }
}

function pair(a: string, b: string): string {
  return [a, b].sort().join('+');
}

function summary(user: ChatUser): Record<string, unknown> {
  return {
    user_id: user.id,
    handle: user.handle,
    display_name: user.display_name,
    chat_primary_line: user.display_name,
    chat_secondary_line: `@${user.handle}`,
    avatar_url: user.avatar_url,
    last_active_at: user.last_active_at,
    public_id: user.public_id,
  };
}

function profile(user: ChatUser): Record<string, unknown> {
  return {
    ...summary(user),
    id: user.id,
    profile_role_label: null,
    profile_bio: user.profile_bio,
    profile_banner_url: user.profile_banner_url,
    minecraft_server_host: user.minecraft_server_host,
  };
}

function json(body: Buffer): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(body.toString('utf8'));
    return typeof value === 'object' && value !== null && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : {};
  } catch {
    return {};
  }
}

// The one field "file" of a multipart form, with its name and type.
function multipartFile(contentType: string, body: Buffer): Media | null {
  const boundary = /boundary=(?:"([^"]+)"|([^;]+))/.exec(contentType);
  if (!boundary) return null;
  const marker = Buffer.from(`--${boundary[1] ?? boundary[2]}`);
  let start = body.indexOf(marker);
  while (start >= 0) {
    const headersEnd = body.indexOf('\r\n\r\n', start);
    const next = body.indexOf(marker, start + marker.length);
    if (headersEnd < 0 || next < 0) return null;
    const headers = body.subarray(start + marker.length, headersEnd).toString('utf8');
    if (/name="file"/.test(headers)) {
      return {
        name: /filename="([^"]*)"/.exec(headers)?.[1] ?? '',
        type: /content-type:\s*([^\r\n]+)/i.exec(headers)?.[1]?.trim() ?? 'application/octet-stream',
        bytes: Buffer.from(body.subarray(headersEnd + 4, next - 2)),
      };
    }
    start = next;
  }
  return null;
}
