// Text from outside (project descriptions, changelogs, server greetings) becomes markup only through
// here: it may carry scripts, frames or links meant to take the window elsewhere.

import DOMPurify from 'dompurify';
import { openUrl } from './bridge';

const descriptionTags = [
  'p', 'br', 'ul', 'ol', 'li', 'strong', 'em', 'b', 'i', 'a', 'h1', 'h2', 'h3', 'h4', 'img', 'div', 'span',
  'sup', 'code', 'pre', 'blockquote', 'hr', 'table', 'thead', 'tbody', 'tr', 'th', 'td',
]; // prettier-ignore
const descriptionAttributes = ['href', 'src', 'target', 'rel', 'alt'];

const openableSchemes = new Set(['http:', 'https:', 'mailto:', 'tel:']);

/** Only these addresses are handed to the system; anything else (javascript:, file:, relative) is not a link. */
export function isOpenableUrl(address: string): boolean {
  try {
    return openableSchemes.has(new URL(address).protocol);
  } catch {
    return false;
  }
}

const webAddress = /^https?:\/\//i;
const imageTag = /<img\b[^>]*>/gi;
const imageSource = /\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)')/i;

/** A picture whose source is not a web address (a relative path, a data address) would show nothing useful. */
function withoutLocalImages(html: string): string {
  return html.replace(imageTag, (tag) => {
    const source = imageSource.exec(tag);
    const address = source?.[1] ?? source?.[2] ?? '';
    return webAddress.test(address.trim()) ? tag : '';
  });
}

let hooked = false;

/** Links keep only addresses the system may open, and never aim at a frame or window of ours. */
function hookLinks(): void {
  if (hooked) return;
  hooked = true;
  DOMPurify.addHook('afterSanitizeAttributes', (node) => {
    if (node.tagName !== 'A') return;
    const href = node.getAttribute('href') ?? '';
    if (!isOpenableUrl(href)) node.removeAttribute('href');
    node.setAttribute('target', '_blank');
    node.setAttribute('rel', 'noopener noreferrer');
  });
}

/** Descriptions and changelogs that are already HTML, reduced to a small set of harmless tags. */
export function sanitizeDescription(html: unknown): string {
  if (typeof html !== 'string' || html === '') return '';
  hookLinks();
  return DOMPurify.sanitize(withoutLocalImages(html), {
    ALLOWED_TAGS: descriptionTags,
    ALLOWED_ATTR: descriptionAttributes,
    ADD_ATTR: ['target'],
  });
}

const htmlTag = /<\s*[a-z][^>]*>/i;

export function containsHtml(text: string): boolean {
  return htmlTag.test(text);
}

/**
 * A server's greeting: ordinary HTML only, no SVG or MathML. Where the greeting sits inside a button
 * its links would be controls inside a control, so `links: false` keeps only their text.
 */
export function sanitizeGreeting(html: string, options: { links?: boolean } = {}): string {
  hookLinks();
  const forbid = options.links === false ? ['a'] : [];
  return DOMPurify.sanitize(html, { USE_PROFILES: { html: true }, FORBID_TAGS: forbid });
}

/**
 * For a container of sanitised markup: a click on a link opens it in the system's handler when its
 * scheme allows it, and never navigates the window.
 */
export function openLinksOutside(event: MouseEvent): void {
  const link = (event.target as Element | null)?.closest?.('a');
  if (!link) return;
  event.preventDefault();
  const href = link.getAttribute('href') ?? '';
  if (isOpenableUrl(href)) openUrl(href).catch(() => null);
}
