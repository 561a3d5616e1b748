// What a component shows for a picture that may be a web texture, as its source changes.

import { textureSource } from './textures';

/** What a component shows for `source()` as it changes: the back end's copy of a web picture, '' until it has one. */
export function shownTexture(source: () => string): { readonly current: string } {
  let shown = $state('');
  $effect(() => {
    const wanted = source();
    let current = true;
    shown = '';
    void textureSource(wanted).then((found) => current && (shown = found));
    return () => (current = false);
  });
  return {
    get current() {
      return shown;
    },
  };
}
