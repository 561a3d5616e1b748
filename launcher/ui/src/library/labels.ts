import type { InstanceConfig } from '../lib/types';
import { loaders } from './newInstance.svelte';

export function loaderLabel(instance: InstanceConfig): string {
  const name = loaders.find((loader) => loader.id === instance.loader)?.label ?? instance.loader;
  return instance.loader === 'vanilla' || !instance.loader_version ? name : `${name} ${instance.loader_version}`;
}
