import { expect, test } from 'vitest';
import type { AccountInfo, Profiles } from '../lib/types';
import { FakeHost } from '../test/fakeHost';
import { shellPicture, withGeneration } from './avatars';

const host = new FakeHost();

test.each([
  ['https://skins.example/a.png', 'https://skins.example/a.png?_qvav=3'],
  ['https://skins.example/a.png?size=64', 'https://skins.example/a.png?size=64&_qvav=3'],
  ['data:image/png;base64,AAAA', 'data:image/png;base64,AAAA'],
])('%s is fetched again as %s', (source, marked) => {
  expect(withGeneration(source, 3)).toBe(marked);
});

const account: AccountInfo = {
  id: 'elyby-1',
  username: 'Kuzya',
  uuid: '0123456789abcdef0123456789abcdef',
  token: 't',
  active_skin_id: 'worn',
};
const profiles = (skinType: string): Profiles => ({
  accounts: [account],
  active_account_id: account.id,
  skin_presets: [{ id: 'worn', name: 'Notch', skin_type: skinType, username: ' Notch ' }],
});

test("the shell shows the skin of the player its preset names, else the account's own", async () => {
  let picture = shellPicture(profiles('username'), account, 2);
  await host.answerNext('resolve_skin_texture_by_username', { url: 'https://skins.example/notch.png' });
  expect(host.last('resolve_skin_texture_by_username').args).toEqual({ username: 'Notch' });
  expect(await picture).toEqual({ src: 'https://skins.example/notch.png?_qvav=2', texture: true });

  picture = shellPicture(profiles('username'), account, 2);
  await host.answerNext('resolve_skin_texture_by_username', 'Request error: refused', false);
  await host.answerNext('resolve_session_skin', { url: 'https://skins.example/kuzya.png' });
  expect(await picture).toEqual({ src: 'https://skins.example/kuzya.png?_qvav=2', texture: true });
});
