import { mkdirSync, writeFileSync } from 'node:fs';
import { afterEach, expect, test } from 'vitest';
import { backendSystem, joinBackend, localPath } from '../support/headless';
import { webBench, type WebBench } from '../support/web';

let bench: WebBench | undefined;
afterEach(async () => {
  await bench?.dispose();
  bench = undefined;
});

const current = '1.0.9-beta.7';
const entry = { url: 'https://downloads.invalid/pellisar-2.exe', size: 1234, sha256: 'ab'.repeat(32) };

test('offers a newer build for this system with its notes and release', async () => {
  bench = await webBench();
  const launcher = bench.start();
  // The settings' address of the web service is for the pages' chat; updates never follow it.
  const dataDir = await launcher.invoke<string>('get_data_dir');
  const elsewhere = await bench.doubles.closedOrigin();
  mkdirSync(localPath(dataDir), { recursive: true });
  writeFileSync(localPath(joinBackend(dataDir, 'settings.json')), JSON.stringify({ pellisar_api_base_url: elsewhere }));

  bench.site.manifest = {
    version: '1.0.9',
    changelog: 'Исправления',
    release_date: null,
    platforms: { [backendSystem()]: entry, other: { url: 'u', size: 1 } },
  };
  expect(await launcher.invoke('check_launcher_update')).toEqual({
    available: true,
    changelog: 'Исправления',
    current,
    latest: '1.0.9',
    release: entry,
  });

  const { sha256: _, ...withoutDigest } = entry;
  bench.site.manifest = { version: 'v2', platforms: { [backendSystem()]: withoutDigest } };
  expect(await launcher.invoke('check_launcher_update')).toEqual({
    available: true,
    changelog: null,
    current,
    latest: 'v2',
    release: { ...withoutDigest, sha256: null },
  });
  expect(bench.site.requests).toEqual(['GET /launcher/version.json', 'GET /launcher/version.json']);
});

test('offers nothing for an older or equal version, or without an entry for this system', async () => {
  bench = await webBench();
  const launcher = bench.start();
  const system = backendSystem();
  const manifests = [
    { version: current, platforms: { [system]: entry } },
    { version: '1.0.8-rc1', platforms: { [system]: entry } },
    { version: '1.0', platforms: { [system]: entry } },
    { version: '2.0.0', platforms: { [system.toUpperCase()]: entry, elsewhere: entry } },
  ];
  for (const manifest of manifests) {
    bench.site.manifest = manifest;
    expect(await launcher.invoke('check_launcher_update'), manifest.version).toEqual({ available: false, current });
  }
});

test('names what is wrong with a manifest, and an unreachable service', async () => {
  bench = await webBench();
  const launcher = bench.start();
  const decoding = 'Parse error: error decoding response body: ';
  const cases: [unknown, RegExp][] = [
    [{ platforms: {} }, /^missing field `version` at line 1 column \d+$/],
    [{ version: '2.0.0' }, /^missing field `platforms` at line 1 column \d+$/],
    [{ version: '2.0.0', platforms: { other: { url: 'u', size: -1 } } }, /invalid/],
  ];
  for (const [manifest, complaint] of cases) {
    bench.site.manifest = manifest;
    const text = await launcher.error('check_launcher_update');
    expect(text.startsWith(decoding), text).toBe(true);
    expect(text.slice(decoding.length)).toMatch(complaint);
  }
  bench.site.answer('/launcher/version.json', { status: 404, body: '<html>Not Found</html>' });
  expect((await launcher.error('check_launcher_update')).startsWith(decoding)).toBe(true);

  const closed = await bench.doubles.closedOrigin();
  const unreachable = bench.start({ services: { web_service: closed } });
  expect(await unreachable.error('check_launcher_update')).toMatch(/^Network error: error sending request for url/);
  expect(await unreachable.error('download_and_apply_update')).toMatch(/^Network error: error sending request/);
});
