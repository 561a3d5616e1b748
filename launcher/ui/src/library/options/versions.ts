// Game and loader versions, newest first: "1.21.10" after "1.21.9", releases before their
// pre-releases and snapshots ("1.21" before "1.21-pre1").

import { invoke } from '../../lib/bridge';

const parts = (version: string) => version.split(/[.\-+ _]/).map((part) => (/^\d+$/.test(part) ? Number(part) : part));

function compareAscending(a: string, b: string): number {
  const left = parts(a);
  const right = parts(b);
  for (let at = 0; at < Math.max(left.length, right.length); at++) {
    const x = left[at];
    const y = right[at];
    if (x === y) continue;
    // A version that ends here is the release the other one's suffix leads up to.
    if (x === undefined) return typeof y === 'number' ? -1 : 1;
    if (y === undefined) return typeof x === 'number' ? 1 : -1;
    if (typeof x === 'number' && typeof y === 'number') return x - y;
    if (typeof x === 'number') return 1;
    if (typeof y === 'number') return -1;
    return x.localeCompare(y);
  }
  return 0;
}

export function sortVersionsDescending(versions: readonly string[]): string[] {
  return [...versions].sort((a, b) => compareAscending(b, a));
}

/** The versions a listing command answers; anything in the answer that is not a version is left out. */
export async function listVersions(
  command: 'get_loader_versions' | 'get_specific_loader_versions',
  args: object,
): Promise<string[]> {
  const answer = await invoke<unknown>(command, args);
  return Array.isArray(answer) ? answer.filter((entry): entry is string => typeof entry === 'string') : [];
}
