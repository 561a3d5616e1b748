import { sendPageEvent } from './pageEvents';

const ownMessage = 'Custom: ';

/** Shows a short message in the shell's toast area. */
export function showToast(text: string): void {
  sendPageEvent('qv_toast', text);
}

/**
 * The text of a failure, whether a rejected command (its error text) or a thrown error. The back end
 * marks its own messages with an English "Custom: "; they are written for the player already, so the
 * mark is left out. The other marks stay, as they say whose words follow (the system's, a service's).
 */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error.startsWith(ownMessage) ? error.slice(ownMessage.length) : error;
  if (error instanceof Error) return error.message;
  return JSON.stringify(error) ?? String(error);
}

/** The one way a page reports a failed operation: "Ошибка: " and the error text. */
export function toastError(error: unknown, prefix = 'Ошибка: '): void {
  showToast(prefix + errorText(error));
}
