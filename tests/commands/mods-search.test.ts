import { afterEach, expect, test } from 'vitest';
import { jar, platformBench, type PlatformBench } from '../support/platforms';

let current: PlatformBench | undefined;
afterEach(async () => {
  await current?.dispose();
  current = undefined;
});

const search = {
  query: 'sodium rubidium',
  projectType: 'mod',
  gameVersion: '1.20.1',
  loader: 'fabric',
  categories: ['optimization', 'utility'],
  page: 2,
  sort: 'popularity',
};

async function catalogueBench(): Promise<PlatformBench> {
  return platformBench({
    modrinth: [
      { id: 'AANobbMI', title: 'Sodium', author: 'b', versions: [] },
      { id: 'x/y z', title: 'Alpha', author: 'a', versions: [] },
    ],
    curseforge: [
      { id: 394468, name: 'sodium', files: [] },
      {
        id: 511,
        name: 'Rubidium',
        author: 'c',
        files: [
          {
            id: 1,
            fileName: 'r.jar',
            displayName: 'R 1',
            bytes: jar('r'),
            gameVersions: ['1.20.1', 'Forge', 'NeoForge', 'Client', 'Java 17'],
            dependencies: [
              { modId: 394468, relationType: 3 },
              { modId: 404, relationType: 2 },
              { modId: 394468, relationType: 5 },
            ],
          },
        ],
      },
    ],
  });
}

test('each platform is asked with the page, the filters and its own sort', async () => {
  current = await catalogueBench();
  const launcher = current.start();

  const modrinth = await launcher.invoke<{ hits: { title: string }[]; total_hits: number }>('search_modrinth', {
    ...search,
    sort: 'name',
    sortDesc: false,
  });
  expect(modrinth.hits.map((hit) => hit.title)).toEqual(['Alpha', 'Sodium']);
  await launcher.invoke('search_modrinth', search);
  const curseforge = await launcher.invoke<{ hits: Record<string, unknown>[]; total_hits: number }>(
    'search_curseforge',
    { ...search, sortDesc: false },
  );
  expect(curseforge.total_hits).toBe(10_000);
  expect(curseforge.hits[1]).toMatchObject({ project_id: '511', title: 'Rubidium', author: 'c', source: 'curseforge' });

  const [byName, byFollows, curse] = current.world.requests.map(
    (request) => new URL(request.split(' ')[1]!, 'http://x').searchParams,
  );
  expect(JSON.parse(byName!.get('facets')!)).toEqual([
    ['project_type:mod'],
    ['versions:1.20.1'],
    ['categories:fabric'],
    ['categories:optimization'],
    ['categories:utility'],
  ]);
  expect([byName!.get('index'), byFollows!.get('index'), byFollows!.get('offset'), byFollows!.get('query')]).toEqual([
    'relevance',
    'follows',
    '40',
    'sodium rubidium',
  ]);
  expect(Object.fromEntries(curse!)).toMatchObject({
    gameId: '432',
    classId: '6',
    modLoaderType: '4',
    sortField: '2',
    sortOrder: 'asc',
    index: '40',
    pageSize: '20',
    gameVersion: '1.20.1',
  });
  expect(curse!.has('categoryId')).toBe(false);
});

test('the combined search merges by title and passes on what CurseForge said', async () => {
  current = await catalogueBench();
  const launcher = current.start();
  const hybrid = await launcher.invoke<{ hits: Record<string, unknown>[]; total_hits: number; error?: string }>(
    'search_hybrid',
    search,
  );
  expect(hybrid.hits.map((hit) => [hit.title, hit.source, hit.modrinth_id, hit.curseforge_id])).toEqual([
    ['Sodium', 'modrinth', 'AANobbMI', '394468'],
    ['Alpha', 'modrinth', 'x/y z', undefined],
    ['Rubidium', 'curseforge', undefined, '511'],
  ]);
  // Three merged hits, though the platforms count 2 and 25 000.
  expect(hybrid.total_hits).toBe(3);
  expect(hybrid.error).toBeUndefined();

  // A side that fails adds nothing; the other's hits still show.
  const modrinthDown = current.start({ services: { modrinth_api: 'http://127.0.0.1:9' } });
  expect(await modrinthDown.invoke('search_hybrid', search)).toMatchObject({
    hits: [expect.objectContaining({ title: 'sodium' }), expect.objectContaining({ title: 'Rubidium' })],
    total_hits: 2,
  });
  // Modrinth is filtered by project type: no mod shows among the modpacks.
  expect(await launcher.invoke('search_modrinth', { ...search, projectType: 'modpack' })).toMatchObject({
    hits: [],
  });

  const refused = current.start({ services: { curseforge_api_key: 'not this one' } });
  expect(await refused.invoke('search_curseforge', search)).toEqual({
    hits: [],
    total_hits: 0,
    error: 'curseforge_forbidden',
  });
  const keyless = current.start({ curseforgeKey: false });
  expect(await keyless.invoke('search_curseforge', search)).toEqual({ error: 'curseforge_no_api_key' });
  const merged = await keyless.invoke<{ hits: unknown[]; error: string }>('search_hybrid', search);
  expect([merged.hits.length, merged.error]).toEqual([2, 'curseforge_no_api_key']);
});

test('ids are percent-encoded in paths, and CurseForge files read as Modrinth versions', async () => {
  current = await catalogueBench();
  const launcher = current.start();
  expect(await launcher.invoke('get_modrinth_project', { id: 'x/y z' })).toMatchObject({ title: 'Alpha' });
  expect(current.world.requests).toContain('GET /modrinth/v2/project/x%2Fy%20z');
  expect(await launcher.error('get_modrinth_project', { id: 'nothing' })).toContain('HTTP 404');

  const versions = await launcher.invoke<Record<string, unknown>[]>('get_hybrid_versions', { curseforgeId: '511' });
  expect(versions).toEqual([
    expect.objectContaining({
      _source: 'curseforge',
      id: '1',
      name: 'R 1',
      game_versions: ['1.20.1'],
      loaders: ['forge', 'neoforge'],
      files: [
        expect.objectContaining({ filename: 'r.jar', primary: true, url: expect.stringContaining('/files/1/r.jar') }),
      ],
    }),
  ]);
  for (const [modId, fileId, error] of [
    ['5x', '1', 'Custom: Некорректный CurseForge mod id'],
    ['511', '', 'Custom: Некорректный CurseForge file id'],
  ])
    expect(await launcher.error('get_curseforge_file_details', { modId, fileId })).toBe(error);
  expect(await launcher.invoke('get_curseforge_file_details', { modId: '511', fileId: '1' })).toMatchObject({
    _source: 'curseforge',
    file_name: 'r.jar',
    changelog_html: '<p>R 1</p>',
    // A mod CurseForge does not know is named by its id.
    required_dependencies: [{ mod_id: '394468', title: 'sodium', relation_type: 3 }],
    optional_dependencies: [{ mod_id: '404', title: '404', relation_type: 2 }],
    other_dependencies: [{ mod_id: '394468', title: 'sodium', relation_type: 5 }],
  });
  expect(await launcher.error('get_curseforge_file_details', { modId: '511', fileId: '2' })).toBe(
    'Custom: CurseForge файл 511:2 — HTTP 404 Not Found',
  );
});

test('an update check fails on an error status instead of reading as all up to date', async () => {
  current = await platformBench({});
  const scenario = current.doubles.scenario({
    'POST /v2/version_files/update': [
      { status: 500, body: '{"error":"busy"}', contentType: 'application/json' },
      { body: '<html>proxy</html>' },
      { body: '{}' },
    ],
  });
  const launcher = current.start({ services: { modrinth_api: scenario.url('') } });
  const check = { hashes: ['0123'], loader: 'fabric', gameVersion: '1.20.1' };
  expect(await launcher.error('check_mod_updates', check)).toContain('500');
  expect(await launcher.error('check_mod_updates', check)).toMatch(/^Request error: /);
  expect(await launcher.invoke('check_mod_updates', check)).toEqual({});
  expect(JSON.parse(scenario.log[1]!.body)).toEqual({
    hashes: ['0123'],
    algorithm: 'sha1',
    loaders: ['fabric'],
    game_versions: ['1.20.1'],
  });
});
