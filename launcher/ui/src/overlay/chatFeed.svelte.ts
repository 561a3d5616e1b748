// The overlay's chat panel: a read-only view of the conversation last opened in the main window's
// chat, refreshed every few seconds straight from the web service.

import { readConversation, readList, readMessage, type Keyed } from '../chat/records';
import { lastOpenedConversation } from '../chat/service';
import type { ChatMessage } from '../chat/types';
import { bearer, listIn, readChatToken } from './webService';

export const shownMessages = 18;

/** One line of the feed: calls show as such, text as itself, anything else by its kind. */
export function messageLine(message: Pick<ChatMessage, 'kind' | 'content'>): string {
  const kind = message.kind || 'text';
  if (kind === 'call_invite') return '📞 Звонок';
  const text = typeof message.content?.text === 'string' ? message.content.text.trim() : '';
  return text || `(${kind})`;
}

class Refused extends Error {}

export class ChatFeed {
  messages = $state<Keyed<ChatMessage>[]>([]);
  conversationLabel = $state('');
  errorText = $state('');

  constructor(
    private readonly apiBase: () => string,
    private readonly chatTabEnabled: () => boolean,
  ) {}

  async refresh(): Promise<void> {
    if (!this.chatTabEnabled()) return this.#show([], '');
    try {
      const token = await readChatToken();
      if (!token) return this.#show([], 'Войдите во вкладке «Чат» в лаунчере.');
      const conversation = lastOpenedConversation() || (await this.#firstConversation(token));
      if (!conversation) return this.#show([], 'Нет бесед — откройте чат в лаунчере.');
      const answer = await this.#get(
        `/api/v1/conversations/${encodeURIComponent(conversation)}/messages?limit=40`,
        token,
        'messages',
      );
      this.conversationLabel = `${conversation.slice(0, 8)}…`;
      const messages = readList(listIn(answer, 'messages'), readMessage, (message) => message.id);
      this.#show(messages.slice(-shownMessages), '');
    } catch (error) {
      this.#show([], error instanceof Error ? error.message : String(error));
    }
  }

  async #firstConversation(token: string): Promise<string> {
    const answer = await this.#get('/api/v1/conversations', token, 'conversations');
    const [first] = readList(listIn(answer, 'conversations'), readConversation, (conversation) => conversation.id);
    return first?.id ?? '';
  }

  async #get(path: string, token: string, what: string): Promise<unknown> {
    const answer = await fetch(`${this.apiBase()}${path}`, { headers: bearer(token) });
    if (!answer.ok) throw new Refused(`${what} ${answer.status}`);
    return answer.json();
  }

  #show(messages: Keyed<ChatMessage>[], errorText: string): void {
    this.messages = messages;
    this.errorText = errorText;
  }
}
