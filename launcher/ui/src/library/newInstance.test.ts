import { expect, test, vi } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { NewInstanceForm } from './newInstance.svelte';

// The bridge keeps the channel it met first, so the file shares one host.
const host = new FakeHost();
const called = (command: string) => host.posted.filter((call) => call.command === command).length;
const answered = new Set<number>();

/** Answers the oldest call of `command` not answered yet, once the form has made it; gives its arguments. */
async function answer(command: string, value: unknown, ok = true): Promise<Record<string, unknown>> {
  const call = await vi.waitFor(() => {
    const found = host.posted.find((posted) => posted.command === command && !answered.has(posted.id));
    expect(found, `a call of ${command}`).toBeDefined();
    return found!;
  });
  answered.add(call.id);
  host.send(ok ? { kind: 'reply', id: call.id, ok, value } : { kind: 'reply', id: call.id, ok, error: value });
  return call.args;
}

test('the versions offered are those of the chosen loader, and a loader version never outlives its list', async () => {
  const form = new NewInstanceForm();
  form.name = ' Выживание ';
  const listed = form.listGameVersions();
  expect(await answer('get_loader_versions', ['1.20.1', '1.21.1', '1.21'])).toEqual({
    loader: 'vanilla',
    includeSnapshots: false,
  });
  await listed;
  expect(form).toMatchObject({ gameVersions: ['1.21.1', '1.21', '1.20.1'], gameVersion: '1.21.1', ready: true });

  // Fabric has no 1.21.1 here: its newest game version and its newest loader version are chosen.
  form.loader = 'fabric';
  expect(form.ready).toBe(false);
  await answer('get_loader_versions', ['1.20.1', '1.19.4']);
  expect(await answer('get_specific_loader_versions', ['0.16.9', '0.15.0'])).toEqual({
    loader: 'fabric',
    gameVersion: '1.20.1',
  });
  await expect.poll(() => form.ready).toBe(true);
  expect(form.loaderVersion).toBe('0.16.9');
  form.loaderVersion = '0.15.0';

  // Quilt's list for 1.20.1 is late; until it comes, Fabric's choice is not Quilt's.
  form.loader = 'quilt';
  expect(form.loaderVersion).toBe('');
  await answer('get_loader_versions', ['1.20.1']);
  await answer('get_specific_loader_versions', ['0.27.1']);
  await expect.poll(() => form.ready).toBe(true);

  const creates = called('create_instance');
  const created = form.create();
  await expect.poll(() => called('create_instance')).toBe(creates + 1);
  expect(host.last('create_instance').args).toEqual({
    name: 'Выживание',
    gameVersion: '1.20.1',
    loader: 'quilt',
    loaderVersion: '0.27.1',
    icon: null,
  });
  host.resolve('create_instance', 'vyzhivanie');
  expect(await created).toBe('vyzhivanie');
});

test('without the lists the form offers 1.20.1 and leaves the loader version to the back end', async () => {
  const form = new NewInstanceForm();
  form.name = 'A';
  form.loader = 'forge';
  await answer('get_loader_versions', 'Request error: offline', false);
  await expect.poll(() => form.gameVersions).toEqual(['1.20.1']);
  await answer('get_specific_loader_versions', 'Request error: offline', false);
  await expect.poll(() => form.ready).toBe(true);
  expect(form).toMatchObject({ gameVersion: '1.20.1', loaderVersion: '', loaderVersions: [] });
});

test('answers for a loader no longer chosen are dropped, and never hold the form back', async () => {
  const form = new NewInstanceForm();
  form.name = 'A';
  form.loader = 'forge';
  form.loader = 'fabric';
  expect(await answer('get_loader_versions', ['1.12.2'])).toMatchObject({ loader: 'forge' });
  await answer('get_loader_versions', ['1.20.1']);
  await expect.poll(() => called('get_specific_loader_versions')).toBeGreaterThan(0);

  // Fabric's loader versions are still on their way when the player goes back to no loader.
  form.loader = 'vanilla';
  await answer('get_loader_versions', ['1.21.1']);
  await answer('get_specific_loader_versions', ['0.16.9']);
  await expect.poll(() => form.ready).toBe(true);
  expect(form).toMatchObject({ gameVersions: ['1.21.1'], gameVersion: '1.21.1', loaderVersion: '' });
});

test('a refused creation keeps the form and shows why', async () => {
  const form = new NewInstanceForm();
  form.name = 'A';
  const before = called('create_instance');
  const created = form.create();
  expect(form.busy).toBe(true);
  await expect.poll(() => called('create_instance')).toBe(before + 1);
  host.reject('create_instance', 'Custom: Сборка с таким именем уже есть');
  expect(await created).toBeNull();
  expect(form).toMatchObject({ busy: false, error: 'Сборка с таким именем уже есть', name: 'A' });
});
