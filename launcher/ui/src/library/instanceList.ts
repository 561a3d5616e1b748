// Which instances the list shows: those of the chosen loader whose name holds the search text.

import type { InstanceConfig } from '../lib/types';

export type InstanceFilter = 'all' | 'vanilla' | 'fabric' | 'forge' | 'neoforge' | 'quilt';

export const instanceFilters: { value: InstanceFilter; label: string }[] = [
  { value: 'all', label: 'Все' },
  { value: 'vanilla', label: 'Vanilla' },
  { value: 'fabric', label: 'Fabric' },
  { value: 'forge', label: 'Forge' },
  { value: 'neoforge', label: 'NeoForge' },
  { value: 'quilt', label: 'Quilt' },
];

export function shownInstances(
  instances: readonly InstanceConfig[],
  filter: InstanceFilter,
  search: string,
): InstanceConfig[] {
  const needle = search.trim().toLowerCase();
  return instances.filter(
    (instance) =>
      (filter === 'all' || instance.loader === filter) && (!needle || instance.name.toLowerCase().includes(needle)),
  );
}
