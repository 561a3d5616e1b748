// Descriptions written in Markdown. Apart from the markup helpers, since only the catalogue's pages read
// Markdown and the parser is larger than all of the home page.

import { marked } from 'marked';
import { containsHtml, sanitizeDescription } from './markup';

/** A description as shown: HTML is sanitised as it is, anything else is read as Markdown first. */
export function renderDescription(text: string): string {
  if (containsHtml(text)) return sanitizeDescription(text);
  try {
    return sanitizeDescription(marked.parse(text, { gfm: true, breaks: false, async: false }));
  } catch {
    return '';
  }
}
