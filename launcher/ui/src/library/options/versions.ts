// Game and loader versions, newest first, in natural number order with letter case and accents
// ignored: "1.21.10" before "1.21.9", "1.20" before "1.9".

import { invoke } from '../../lib/bridge';

const natural = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

export function sortVersionsDescending(versions: readonly string[]): string[] {
  return [...versions].sort((a, b) => natural.compare(b, a));
}

/** The versions a listing command answers; anything in the answer that is not a version is left out. */
export async function listVersions(
  command: 'get_loader_versions' | 'get_specific_loader_versions',
  args: object,
): Promise<string[]> {
  const answer = await invoke<unknown>(command, args);
  return Array.isArray(answer) ? answer.filter((entry): entry is string => typeof entry === 'string') : [];
}
