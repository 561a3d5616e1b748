import { expect, test } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { NewInstanceForm } from './newInstance.svelte';

// The bridge keeps the channel it met first, so the file shares one host.
const host = new FakeHost();
const called = (command: string) => host.posted.filter((call) => call.command === command).length;

test('a loader version chosen for one loader is never sent for another', async () => {
  const form = new NewInstanceForm();
  form.name = ' Выживание ';
  form.loader = 'fabric';
  form.loaderVersion = '0.16.9';
  form.loader = 'quilt';
  expect(form.loaderVersion).toBe('');
  form.loader = 'quilt';
  form.loaderVersion = '0.27.1';
  form.loader = 'quilt';
  expect(form.loaderVersion).toBe('0.27.1');

  const before = called('create_instance');
  const created = form.create();
  await expect.poll(() => called('create_instance')).toBe(before + 1);
  expect(host.last('create_instance').args).toEqual({
    name: 'Выживание',
    gameVersion: '1.21.1',
    loader: 'quilt',
    loaderVersion: '0.27.1',
    icon: null,
  });
  host.resolve('create_instance', 'vyzhivanie');
  expect(await created).toBe('vyzhivanie');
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
  expect(form).toMatchObject({ busy: false, error: 'Custom: Сборка с таким именем уже есть', name: 'A' });
});
