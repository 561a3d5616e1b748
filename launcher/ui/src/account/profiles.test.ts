import { expect, test } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import type { AccountInfo, Profiles } from '../lib/types';
import { accountKind, editProfiles, withSignedIn, withoutAccount } from './profiles';

const account = (id: string, extra: Partial<AccountInfo> = {}): AccountInfo => ({
  id,
  username: id,
  uuid: '0'.repeat(32),
  token: 'old',
  ...extra,
});

test('signing in again replaces the account in its place and keeps its chosen skin', () => {
  const before: Profiles = {
    accounts: [account('ms-1', { active_skin_id: 'cape' }), account('offline-2')],
    active_account_id: 'offline-2',
  };
  const after = withSignedIn(before, account('ms-1', { token: 'new', active_skin_id: '' }));
  expect(after.accounts).toEqual([account('ms-1', { token: 'new', active_skin_id: 'cape' }), account('offline-2')]);
  expect(after.active_account_id).toBe('ms-1');
  expect(withSignedIn(before, account('elyby-3')).accounts.map((a) => a.id)).toEqual(['ms-1', 'offline-2', 'elyby-3']);
});

test('removing the active account activates the first one left, or none', () => {
  const two: Profiles = { accounts: [account('a'), account('b')], active_account_id: 'b' };
  expect(withoutAccount(two, 'b').active_account_id).toBe('a');
  expect(withoutAccount(two, 'a').active_account_id).toBe('b');
  expect(withoutAccount({ accounts: [account('a')], active_account_id: 'a' }, 'a').active_account_id).toBe('');
});

test.each([
  ['ms-x', undefined, 'microsoft'],
  ['elyby-x', undefined, 'elyby'],
  ['elyby-x', ' ', 'elyby'],
  ['x', undefined, 'offline'],
  ['x', 'microsoft', 'microsoft'],
])('account %s of type %s is %s', (id, acc_type, kind) => {
  expect(accountKind(account(id, { acc_type }))).toBe(kind);
});

// The bridge keeps the channel it met first, so the file shares one host.
const host = new FakeHost();
const called = (command: string) => host.posted.filter((call) => call.command === command).length;

test('an edit applies to the file as it is now, and a failed save rejects', async () => {
  const edit = editProfiles((profiles) => withoutAccount(profiles, 'a'));
  await expect.poll(() => called('load_profiles')).toBe(1);
  host.resolve('load_profiles', { accounts: [account('a'), account('added-elsewhere')], active_account_id: 'a' });
  await expect.poll(() => called('save_profiles')).toBe(1);
  expect(host.last('save_profiles').args.profiles).toEqual({
    accounts: [account('added-elsewhere')],
    active_account_id: 'added-elsewhere',
  });
  host.reject('save_profiles', 'IO error: disk full');
  await expect(edit).rejects.toBe('IO error: disk full');
  expect(called('plugin:event|emit')).toBe(0);
});
