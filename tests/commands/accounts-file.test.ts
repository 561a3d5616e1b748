import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { afterEach, expect, test } from 'vitest';
import { bench, type AccountsBench } from '../support/accounts';
import { joinBackend, localPath, type Headless } from '../support/headless';

let current: AccountsBench | undefined;
afterEach(async () => {
  await current?.dispose();
  current = undefined;
});

async function profilesFile(launcher: Headless): Promise<string> {
  return localPath(joinBackend(await launcher.invoke<string>('get_data_dir'), 'profiles.json'));
}

test("the pages' save is compact with sorted keys and protected tokens, and loads back in the clear", async () => {
  current = await bench();
  const launcher = current.start();
  const account = {
    uuid: 'u1',
    username: 'Стив',
    token: 'game-token-in-the-clear',
    id: 'ms-u1',
    ms_refresh_token: 'refresh-token-in-the-clear',
    acc_type: 'microsoft',
    active_skin_id: '',
  };
  const profiles = { skin_presets: [], active_account_id: 'ms-u1', accounts: [account] };
  await launcher.invoke('save_profiles', { profiles });

  const stored = readFileSync(await profilesFile(launcher), 'utf8');
  expect(stored).toMatch(
    /^\{"accounts":\[\{"acc_type":"microsoft","active_skin_id":"","id":"ms-u1","ms_refresh_token":"[^"]+","token":"[^"]+","username":"Стив","uuid":"u1"\}\],"active_account_id":"ms-u1","skin_presets":\[\]\}$/,
  );
  expect(stored).not.toContain('in-the-clear');
  expect(await launcher.invoke('load_profiles')).toEqual(profiles);
});

test('load_profiles answers what the file holds, whatever its shape, and the empty object for no JSON', async () => {
  current = await bench();
  const launcher = current.start();
  const empty = { accounts: [], active_account_id: '', skin_presets: [] };
  expect(await launcher.invoke('load_profiles')).toEqual(empty);
  for (const value of [null, [], { other: 1 }]) {
    await launcher.invoke('save_profiles', { profiles: value });
    expect(await launcher.invoke('load_profiles')).toEqual(value);
  }
  writeFileSync(await profilesFile(launcher), '{"accounts": [] } trailing');
  expect(await launcher.invoke('load_profiles')).toEqual(empty);
  // One that is there and cannot be read is an error, so that the pages never save over it.
  writeFileSync(await profilesFile(launcher), Buffer.from([0x7b, 0xff, 0x7d]));
  expect(await launcher.error('load_profiles')).toMatch(/^IO error: /);
  rmSync(await profilesFile(launcher));
  mkdirSync(await profilesFile(launcher));
  expect(await launcher.error('load_profiles')).toMatch(/^IO error: /);
});
