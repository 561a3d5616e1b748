import { afterEach, expect, test } from 'vitest';
import { webBench, type WebBench } from '../support/web';

let bench: WebBench | undefined;
afterEach(async () => {
  await bench?.dispose();
  bench = undefined;
});

const item = (id: string, date: string, extra: Record<string, unknown> = {}) => ({
  id,
  title: `Заголовок ${id}`,
  body: '**текст**',
  date,
  ...extra,
});

test('answers the list pinned first, newest next, with every key written', async () => {
  bench = await webBench();
  bench.site.news = [
    item('old', '2024-01-01', { extra: 'ignored' }),
    item('pinned', '2023-01-01', { pinned: true, image: 'https://img/1.png', tag: 'release' }),
    item('new', '2024-06-01', { pinned: false }),
  ];
  const launcher = bench.start();
  expect(await launcher.invoke('fetch_launcher_news')).toEqual([
    { ...item('pinned', '2023-01-01'), image: 'https://img/1.png', tag: 'release', pinned: true },
    { ...item('new', '2024-06-01'), image: null, tag: null, pinned: false },
    { ...item('old', '2024-01-01'), image: null, tag: null, pinned: null },
  ]);
  // Nothing is kept: a second call asks the service again and shows what it has now.
  bench.site.news = [];
  expect(await launcher.invoke('fetch_launcher_news')).toEqual([]);
  expect(bench.site.requests).toEqual(['GET /launcher/news.json', 'GET /launcher/news.json']);
});

test('shows a valid list whatever the status, and names what is wrong with anything else', async () => {
  bench = await webBench();
  const launcher = bench.start();
  const decoding = 'Parse error: error decoding response body: ';

  bench.site.answer('/launcher/news.json', { status: 503, contentType: 'application/json', body: '[]' });
  expect(await launcher.invoke('fetch_launcher_news')).toEqual([]);

  const cases: [string, string, RegExp][] = [
    ['an error page', '<html>502 Bad Gateway</html>', /^invalid literal at line 1 column 1$/],
    ['an object', '{"id": "a"}', /^invalid type: map, expected a sequence at line 1 column 11$/],
    [
      'an item without a date',
      `[\n${JSON.stringify(item('a', 'd'))},\n{"id": "b", "title": "t", "body": "b"}\n]`,
      /^missing field `date` at line 3 column 38$/,
    ],
    // Of two faults the first in the text is named, not the first in the order of the keys.
    [
      'two faults',
      '[{"title": 5, "body": 6, "id": "b", "date": "d"}]',
      /^invalid type: integer `5`, expected a string at line 1 column 12$/,
    ],
    ['trailing characters', '[] []', /expected end of input/],
  ];
  for (const [name, body, complaint] of cases) {
    bench.site.answer('/launcher/news.json', { status: 502, body });
    const text = await launcher.error('fetch_launcher_news');
    expect(text.startsWith(decoding), name).toBe(true);
    expect(text.slice(decoding.length), name).toMatch(complaint);
  }
});

test('fails with a network error when the service cannot be reached', async () => {
  bench = await webBench();
  const closed = await bench.doubles.closedOrigin();
  const launcher = bench.start({ services: { web_service: closed } });
  expect(await launcher.error('fetch_launcher_news')).toMatch(
    new RegExp(`^Network error: error sending request for url \\(${closed}/launcher/news\\.json\\)`),
  );
});

test('an answer that breaks off is a parse error, not a network error', async () => {
  bench = await webBench();
  const body = JSON.stringify([item('a', '2024-01-01')]);
  const broken = bench.doubles.scenario({
    '/launcher/news.json': { body, contentType: 'application/json', fault: 'cut' },
  });
  const launcher = bench.start({ services: { web_service: broken.base } });
  expect(await launcher.error('fetch_launcher_news')).toMatch(
    new RegExp(`^Parse error: request or response body error for url \\(${broken.base}/launcher/news\\.json\\)`),
  );
});
