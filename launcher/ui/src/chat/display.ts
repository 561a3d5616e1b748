// How the chat names people, conversations and messages. Pure, so every screen says the same.

import type { ChatMessage, Conversation, MediaKind, UserSummary } from './types';

type Person = Pick<UserSummary, 'handle' | 'chat_secondary_line' | 'chat_primary_line' | 'display_name'>;

const trimmed = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

/** The handle without "@"; else the first "@word" of the second line, else that line. */
export function handleOf(user: Person | null | undefined): string {
  const own = trimmed(user?.handle).replace(/^@+/, '').trim();
  if (own) return own;
  const line = trimmed(user?.chat_secondary_line);
  if (!line) return '';
  const word = /@([^\s@]+)/.exec(line);
  if (word?.[1]) return word[1];
  return line.replace(/^@+/, '').trim();
}

export function authorLabel(user: Person | null | undefined): string {
  if (!user) return '—';
  const handle = handleOf(user);
  if (handle) return `@${handle}`;
  const secondary = trimmed(user.chat_secondary_line);
  if (secondary) return secondary.startsWith('@') ? secondary : `@${secondary}`;
  return trimmed(user.chat_primary_line) || '—';
}

export function isGroup(conversation: Pick<Conversation, 'is_group'>): boolean {
  const flag = conversation.is_group;
  return flag === true || (typeof flag === 'number' && flag !== 0);
}

export function peerName(peer: Person | null | undefined): string {
  const bare = trimmed(peer?.handle).replace(/^@+/, '');
  const name = (trimmed(peer?.chat_primary_line) || trimmed(peer?.display_name) || (bare ? `@${bare}` : '')).trim();
  return name || handleOf(peer);
}

export function shortText(text: string, limit = 140): string {
  const flat = text.replace(/\s+/g, ' ').trim();
  return flat.length > limit ? `${flat.slice(0, limit - 1)}…` : flat;
}

export function lastSeen(at: unknown, nowSeconds = Date.now() / 1000): string {
  if (typeof at !== 'number' || !Number.isFinite(at)) return 'нет данных';
  const age = nowSeconds - at;
  if (age < 120) return 'в сети';
  if (age < 3600) return `был(а) ${Math.floor(age / 60)} мин назад`;
  if (age < 86400) return `был(а) ${Math.floor(age / 3600)} ч назад`;
  if (age < 604800) return `был(а) ${Math.floor(age / 86400)} дн. назад`;
  return 'давно не в сети';
}

/** Avatars and banners may come as paths of the service; null when there is nothing to show. */
export function mediaUrl(value: unknown, apiBaseUrl: string): string | null {
  const url = trimmed(value);
  if (!url) return null;
  if (/^(https?:|blob:|data:)/i.test(url)) return url;
  if (url.startsWith('//')) return `https:${url}`;
  return `${apiBaseUrl.replace(/\/+$/, '')}/${url.replace(/^\/+/, '')}`;
}

export function messagePreview(message: ChatMessage): string {
  const content = message.content ?? {};
  switch (message.kind) {
    case 'text':
      return String(content.text ?? '').slice(0, 160);
    case 'deleted':
      return 'Сообщение удалено';
    case 'call_invite':
      return 'Входящий звонок в чате';
    case 'server_invite':
      return trimmed(content.title).slice(0, 120) || trimmed(content.server_ip) || 'Сервер';
    case 'voice':
      return 'Голосовое сообщение';
    case 'image':
    case 'gif':
      return 'Изображение';
    case 'video':
      return 'Видео';
    default:
      return 'Новое сообщение';
  }
}

export function uploadName(name: string, kind: MediaKind): string {
  if (name && name !== 'blob') return name;
  return { voice: 'voice.webm', video: 'clip.mp4', gif: 'image.gif', image: 'image.png' }[kind];
}

export function mediaKindOf(file: { type: string; name: string }): MediaKind {
  if (file.type.startsWith('video/')) return 'video';
  if (file.type === 'image/gif' || file.name.toLowerCase().endsWith('.gif')) return 'gif';
  return 'image';
}

export function sameId(a: unknown, b: unknown): boolean {
  return a != null && b != null && String(a).toLowerCase() === String(b).toLowerCase();
}

/** Sort key of a direct conversation in the list. */
export function directSortKey(conversation: Conversation): string {
  const peer = conversation.direct_peer;
  return (
    trimmed(peer?.chat_primary_line) ||
    trimmed(peer?.display_name) ||
    trimmed(peer?.handle) ||
    handleOf(peer)
  ).toLowerCase();
}
