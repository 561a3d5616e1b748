// Changes to the stored accounts. Each one reads the file afresh, changes it and saves it whole, so
// that an edit never writes back a copy that another window or a session refresh has since replaced.

import { emit, invoke } from '../lib/bridge';
import type { AccountInfo, Profiles } from '../lib/types';

export type AccountKind = 'microsoft' | 'elyby' | 'offline';

export function accountKind(account: AccountInfo): AccountKind {
  const stored = account.acc_type?.trim();
  if (stored === 'microsoft' || stored === 'elyby' || stored === 'offline') return stored;
  if (account.id.startsWith('ms-')) return 'microsoft';
  if (account.id.startsWith('elyby-')) return 'elyby';
  return 'offline';
}

export const kindLabels: Record<AccountKind, string> = {
  microsoft: 'Microsoft',
  elyby: 'Ely.by',
  offline: 'Офлайн',
};

/**
 * A signed-in account joins the list and becomes active. Signing in again with the same id replaces
 * the old entry in its place, with fresh tokens but the skin the player chose before: a sign-in
 * answers with no skin chosen, as an empty text.
 */
export function withSignedIn(profiles: Profiles, account: AccountInfo): Profiles {
  const at = profiles.accounts.findIndex((known) => known.id === account.id);
  const accounts = [...profiles.accounts];
  const known = accounts[at];
  if (!known) accounts.push(account);
  else accounts[at] = { ...account, active_skin_id: account.active_skin_id || known.active_skin_id };
  return { ...profiles, accounts, active_account_id: account.id };
}

export function withoutAccount(profiles: Profiles, id: string): Profiles {
  const accounts = profiles.accounts.filter((account) => account.id !== id);
  const active = profiles.active_account_id === id ? (accounts[0]?.id ?? '') : profiles.active_account_id;
  return { ...profiles, accounts, active_account_id: active };
}

export function withActive(profiles: Profiles, id: string): Profiles {
  return { ...profiles, active_account_id: id };
}

/** Applies one change to the freshly loaded file and stores the result; rejects when either step fails. */
export async function editProfiles(change: (profiles: Profiles) => Profiles): Promise<Profiles> {
  const changed = change(await invoke('load_profiles'));
  await invoke('save_profiles', { profiles: changed });
  // Every window that shows an account reloads it; the back end announces only its own changes.
  await emit('profiles_updated');
  return changed;
}
