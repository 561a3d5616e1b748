// How the items of a list come in: each a little after the one before it, so that a long list is
// still all there within a fifth of a second.

import type { FlyParams } from 'svelte/transition';

export const stagger = (index: number): FlyParams => ({ y: 12, duration: 300, delay: Math.min(index * 40, 200) });
