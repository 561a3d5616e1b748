import { expect, test } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { AdvancedPageState } from './advancedPage.svelte';

const host = new FakeHost();

const record = (key: string) => ({ theme: 'velk-dark', background: '', ram_mb: 4096, curseforge_api_key: key });

// A key that could not be read comes to the page as empty, and must stay stored; one the page showed
// and the user emptied is cleared.
test.each([
  { shown: 'shown-key', typed: '', clears: true },
  { shown: '', typed: '', clears: false },
  { shown: 'shown-key', typed: 'new-key', clears: false },
])('a key shown as "$shown" and saved as "$typed" is cleared: $clears', async ({ shown, typed, clears }) => {
  const page = new AdvancedPageState();
  const loading = page.load();
  await host.answerNext('load_settings', record(shown));
  await host.answerNext('get_data_dir', '/data');
  await host.answerNext('get_default_data_dir_path', '/data');
  await host.answerNext('get_data_root_override_path_json', null);
  await loading;

  page.settings.curseforge_api_key = typed;
  const saving = page.save();
  await host.answerNext('load_settings', record(shown));
  await host.answerNext('save_settings', null);
  await saving;
  const sent = host.last('save_settings').args as {
    settings: { curseforge_api_key: string };
    clearCurseforgeKey?: boolean;
  };
  expect(sent.settings.curseforge_api_key).toBe(typed);
  expect(sent.clearCurseforgeKey ?? false).toBe(clears);
});
