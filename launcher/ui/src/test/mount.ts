// A component shown in the page's body for one test, taken down again after it.

import { flushSync, mount, unmount, type Component } from 'svelte';
import { afterEach } from 'vitest';

const shown: ReturnType<typeof mount>[] = [];

afterEach(async () => {
  for (const component of shown.splice(0)) await unmount(component);
  document.body.innerHTML = '';
});

export function showInBody<Props extends Record<string, unknown>>(component: Component<Props>, props: Props): void {
  shown.push(mount(component, { target: document.body, props }));
  flushSync();
}
