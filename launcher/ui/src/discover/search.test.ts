import { expect, test } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { DiscoverSearch } from './search.svelte';

// The bridge keeps the channel it met first, so the file shares one host.
const host = new FakeHost();
const searches = () => host.posted.filter((call) => call.command.startsWith('search_'));

function answer(id: number, hits: string[], total = hits.length, error?: string) {
  host.send({
    kind: 'reply',
    id,
    ok: true,
    value: { hits: hits.map((title) => ({ project_id: title, title, author: 'someone' })), total_hits: total, error },
  });
}

test('the answer to an older search never replaces a newer one', async () => {
  const search = new DiscoverSearch();
  const first = search.run();
  search.query = 'sodium';
  const second = search.run();
  const [older, newer] = searches().slice(-2);
  answer(newer!.id, ['Sodium']);
  await second;
  expect(search.searching).toBe(false);
  answer(older!.id, ['Everything'], 900);
  await first;
  expect(search.hits.map((hit) => hit.title)).toEqual(['Sodium']);
  expect(search.total).toBe(1);
});

test('CurseForge hits are kept only when they name the query, and then count themselves', async () => {
  const search = new DiscoverSearch();
  search.provider = 'curseforge';
  search.query = '  Jei ';
  const done = search.run();
  const call = searches().at(-1)!;
  expect(call.command).toBe('search_curseforge');
  expect(call.args).toMatchObject({ query: 'Jei', page: 0, projectType: 'mod' });
  answer(call.id, ['JEI', 'Just Enough Items', 'Other'], 25_000, 'curseforge_forbidden');
  await done;
  expect(search.hits.map((hit) => hit.title)).toEqual(['JEI']);
  expect(search.total).toBe(1);
  expect(search.keyProblem).toBe('curseforge_forbidden');
});

test.each([
  ['7', 6],
  ['0', 0],
  ['abc', 0],
  ['99', 9],
])('the page field %s moves to page index %i of ten', (typed, expected) => {
  const search = new DiscoverSearch();
  search.total = 200;
  search.pageField = typed;
  search.submitPageField();
  expect(search.page).toBe(expected);
  expect(search.pageField).toBe(String(expected + 1));
});

test("an instance's loader is the filter for mods, not for shaders, and comes back with mods", () => {
  const search = new DiscoverSearch();
  search.setInstance({ id: 'a', name: 'A', game_version: '1.20.1', loader: 'fabric' });
  expect([search.gameVersion, search.loader]).toEqual(['1.20.1', 'fabric']);
  search.setType('shader');
  expect(search.loader).toBe('');
  search.setType('mod');
  expect(search.loader).toBe('fabric');
  search.setType('modpack');
  expect(search.type).toBe('mod');

  const alone = new DiscoverSearch();
  alone.setType('shader');
  alone.setType('mod');
  expect(alone.loader).toBe('');
  const vanilla = new DiscoverSearch();
  vanilla.setInstance({ id: 'v', name: 'V', game_version: '1.21', loader: 'vanilla' });
  expect(vanilla.loader).toBe('');
});
