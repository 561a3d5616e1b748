// Skin, cape and head pictures of the web reach the pages through the back end, which fetches them
// from the known texture hosts alone: the game's texture service allows no cross-origin reads, and the
// pages draw textures on canvases. A page then reads its copy from our own asset origin.

import { convertFileSrc, invoke } from './bridge';

const isWebAddress = (source: string) => /^https?:\/\//i.test(source);

// One fetch per address for the page's life; a failed one is asked again next time.
const kept = new Map<string, Promise<string>>();

/** Where a page can load `source`: itself unless it is a web address, else the back end's copy, or '' when there is none. */
export function textureSource(source: string): Promise<string> {
  if (!isWebAddress(source)) return Promise.resolve(source);
  let found = kept.get(source);
  if (!found) {
    found = invoke('fetch_texture', { url: source }).then(convertFileSrc, (error: unknown) => {
      console.warn('[textures]', source, error);
      kept.delete(source);
      return '';
    });
    kept.set(source, found);
  }
  return found;
}
