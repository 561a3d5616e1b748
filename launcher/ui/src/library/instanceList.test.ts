import { expect, test } from 'vitest';
import type { InstanceConfig } from '../lib/types';
import { shownInstances, type InstanceFilter } from './instanceList';

const instance = (name: string, loader: string): InstanceConfig => ({ id: name, name, game_version: '1.20.1', loader });
const all = [instance('Skyblock', 'fabric'), instance('Выживание', 'forge'), instance('SkyFactory', 'forge')];

test.each<[InstanceFilter, string, string[]]>([
  ['all', '', ['Skyblock', 'Выживание', 'SkyFactory']],
  ['all', '  sky ', ['Skyblock', 'SkyFactory']],
  ['forge', 'sky', ['SkyFactory']],
  ['forge', 'ВЫЖ', ['Выживание']],
  ['quilt', '', []],
])('filter %s with search %j shows %j', (filter, search, names) => {
  expect(shownInstances(all, filter, search).map((shown) => shown.name)).toEqual(names);
});
