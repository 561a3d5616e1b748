// The chat reads every record of the service's answers here, once, before anything shows it. The
// service may leave out any field, send null or a value of another type, or put null in a list;
// what comes out has the types of types.ts, so that no answer can stop a screen.
//
//   const messages = readList(answer.body.messages, readMessage, (message) => message.id);
//   {#each messages as message (message.key)}

import type { ChatMessage, Conversation, Me, MessageContent, UserProfile, UserSummary } from './types';

/** A record of a list with a key of its own, unique in that list and the same at the next answer. */
export type Keyed<T> = T & { key: string };

type Fields = Record<string, unknown>;

export function objectOf(value: unknown): Fields | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Fields) : null;
}

const textOf = (value: unknown): string | null => (typeof value === 'string' ? value : null);

const numberOf = (value: unknown): number | null =>
  typeof value === 'number' && Number.isFinite(value) ? value : null;

/** Ids are text; a service that numbers its records gives the number as text. */
export function idOf(value: unknown): string | null {
  if (typeof value === 'string') return value || null;
  return numberOf(value) === null ? null : String(value);
}

function texts<K extends string>(fields: Fields, keys: readonly K[]): Record<K, string | null> {
  return Object.fromEntries(keys.map((key) => [key, textOf(fields[key])])) as Record<K, string | null>;
}

const summaryTexts = [
  'handle',
  'display_name',
  'chat_primary_line',
  'chat_secondary_line',
  'avatar_url',
  'public_id',
] as const;

export function readUser(value: unknown): UserSummary | null {
  const fields = objectOf(value);
  if (!fields) return null;
  return {
    user_id: idOf(fields.user_id),
    ...texts(fields, summaryTexts),
    last_active_at: numberOf(fields.last_active_at),
  };
}

export function readProfile(value: unknown): UserProfile | null {
  const fields = objectOf(value);
  if (!fields) return null;
  return {
    ...readUser(fields),
    id: idOf(fields.id),
    ...texts(fields, ['profile_role_label', 'profile_bio', 'profile_banner_url', 'minecraft_server_host']),
  };
}

export function readMe(value: unknown): Me | null {
  const fields = objectOf(value);
  if (!fields) return null;
  return {
    id: idOf(fields.id),
    ...texts(fields, [
      ...summaryTexts,
      'mc_nick',
      'profile_bio',
      'profile_banner_url',
      'minecraft_server_host',
    ] as const),
    profile_banner_allowed: fields.profile_banner_allowed === true,
  };
}

export function readConversation(value: unknown): Conversation | null {
  const fields = objectOf(value);
  if (!fields) return null;
  const flag = fields.is_group;
  return {
    id: idOf(fields.id),
    is_group: typeof flag === 'boolean' || numberOf(flag) !== null ? (flag as boolean | number) : null,
    title: textOf(fields.title),
    direct_peer: readUser(fields.direct_peer),
  };
}

const contentTexts = [
  'text',
  'url',
  'session_id',
  'title',
  'server_ip',
  'velkpack_url',
  'game_version',
  'instance_label',
  'to_handle',
] as const;

/** The content keeps every key for kinds the pages do not know; the known ones have their types or go. */
export function readContent(value: unknown): MessageContent | null {
  const fields = objectOf(value);
  if (!fields) return null;
  const content: MessageContent = { ...fields };
  for (const key of contentTexts) if (typeof fields[key] !== 'string') delete content[key];
  if (numberOf(fields.v) === null) delete content.v;
  const reply = objectOf(fields.reply_to);
  if (reply)
    content.reply_to = { message_id: idOf(reply.message_id) ?? '', ...quoteTexts(reply, ['preview', 'label']) };
  else delete content.reply_to;
  const forward = objectOf(fields.forwarded_from);
  if (forward)
    content.forwarded_from = {
      message_id: idOf(forward.message_id) ?? '',
      ...quoteTexts(forward, ['author_label', 'text']),
    };
  else delete content.forwarded_from;
  return content;
}

function quoteTexts<K extends string>(fields: Fields, keys: readonly K[]): Record<K, string> {
  return Object.fromEntries(keys.map((key) => [key, textOf(fields[key]) ?? ''])) as Record<K, string>;
}

export function readMessage(value: unknown): ChatMessage | null {
  const fields = objectOf(value);
  if (!fields) return null;
  return {
    id: idOf(fields.id),
    sender_id: idOf(fields.sender_id),
    sender: readUser(fields.sender),
    kind: textOf(fields.kind),
    content: readContent(fields.content),
    created_at: numberOf(fields.created_at),
  };
}

/**
 * The records of a list answer, in order: what is not a record is dropped. Each has a key: its id,
 * or for a record without one a digest of what it holds; a key met before gets its count behind it.
 */
export function readList<T extends object>(
  value: unknown,
  read: (entry: unknown) => T | null,
  identify: (record: T) => string | null | undefined,
): Keyed<T>[] {
  if (!Array.isArray(value)) return [];
  return withKeys(
    value.flatMap((entry) => read(entry) ?? []),
    identify,
  );
}

export function withKeys<T extends object>(
  records: T[],
  identify: (record: T) => string | null | undefined,
): Keyed<T>[] {
  const seen = new Map<string, number>();
  return records.map((record) => {
    const id = identify(record);
    const base = id ? `id:${id}` : `digest:${digest(JSON.stringify({ ...record, key: undefined }))}`;
    const count = (seen.get(base) ?? 0) + 1;
    seen.set(base, count);
    return { ...record, key: count === 1 ? base : `${base}#${count}` };
  });
}

// FNV-1a: a key, not a secret.
function digest(text: string): string {
  let hash = 0x811c9dc5;
  for (let index = 0; index < text.length; index++) {
    hash ^= text.charCodeAt(index);
    hash = Math.imul(hash, 0x01000193);
  }
  return (hash >>> 0).toString(36);
}
