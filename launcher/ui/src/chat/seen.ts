// Which messages of each conversation the user has already been told about. The first load of a
// conversation only notes what is there, so that old messages never notify.

import type { ChatMessage } from './types';

export class SeenMessages {
  readonly #seen = new Map<string, Set<string>>();

  /** Notes the messages of one load and gives the first new one from someone else, if any. */
  take(conversationId: string, messages: ChatMessage[], isOwn: (message: ChatMessage) => boolean): ChatMessage | null {
    const seen = this.#seen.get(conversationId);
    this.#seen.set(conversationId, new Set(messages.flatMap((message) => (message.id ? [message.id] : []))));
    if (!seen) return null;
    return messages.find((message) => message.id && !seen.has(message.id) && !isOwn(message)) ?? null;
  }

  clear(): void {
    this.#seen.clear();
  }
}
