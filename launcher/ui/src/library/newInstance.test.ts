import { expect, test } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { NewInstanceForm } from './newInstance.svelte';

// The bridge keeps the channel it met first, so the file shares one host.
const host = new FakeHost();
const called = (command: string) => host.posted.filter((call) => call.command === command).length;

test("opening lists the loader's game versions newest first, then the loader versions of the chosen one", async () => {
  const form = new NewInstanceForm();
  const opening = form.open();
  expect(form.ready).toBe(false);
  await host.answerNext('get_loader_versions', ['1.20.1', '1.21.1', '1.19.4']);
  expect(host.last('get_loader_versions').args).toEqual({ loader: 'fabric', includeSnapshots: false });
  await expect.poll(() => form.gameVersions).toEqual(['1.21.1', '1.20.1', '1.19.4']);
  expect(form.gameVersion).toBe('1.20.1'); // still on offer, so kept
  await host.answerNext('get_specific_loader_versions', ['0.16.9', '0.16.8']);
  await opening;
  expect(host.last('get_specific_loader_versions').args).toEqual({ loader: 'fabric', gameVersion: '1.20.1' });
  expect(form.loaderVersion).toBe('0.16.9');

  const switching = form.chooseSnapshots(true);
  await host.answerNext('get_loader_versions', ['24w14a', '1.21.1']);
  expect(host.last('get_loader_versions').args).toEqual({ loader: 'fabric', includeSnapshots: true });
  await host.answerNext('get_specific_loader_versions', []);
  await switching;
  expect(form.gameVersion).toBe('24w14a'); // 1.20.1 is no longer on offer: the first of the list
  expect(form.loaderVersions).toEqual([]);
});

test('without the game versions only 1.20.1 is offered', async () => {
  const form = new NewInstanceForm();
  const opening = form.open();
  await host.answerNext('get_loader_versions', 'Request error: refused', false);
  await host.answerNext('get_specific_loader_versions', ['0.16.9']);
  await opening;
  expect([form.gameVersions, form.gameVersion]).toEqual([['1.20.1'], '1.20.1']);
});

test('a loader version chosen for one loader is never sent for another, and vanilla sends none', async () => {
  const form = new NewInstanceForm();
  form.name = ' Выживание ';
  form.loaderVersion = '0.16.9';
  const toQuilt = form.chooseLoader('quilt');
  expect(form.loaderVersion).toBe('');
  await host.answerNext('get_loader_versions', ['1.20.1']);
  await host.answerNext('get_specific_loader_versions', 'Request error: refused', false);
  await toQuilt;
  expect(form.loaderVersion).toBe('');

  const toVanilla = form.chooseLoader('vanilla');
  await host.answerNext('get_loader_versions', ['1.20.1']);
  await toVanilla;
  form.loaderVersion = 'stray';
  const before = called('create_instance');
  const created = form.create();
  await expect.poll(() => called('create_instance')).toBe(before + 1);
  expect(host.last('create_instance').args).toEqual({
    name: ' Выживание ',
    gameVersion: '1.20.1',
    loader: 'vanilla',
    loaderVersion: '',
    icon: null,
  });
  await host.answerNext('create_instance', 'vyzhivanie');
  expect(await created).toBe('vyzhivanie');
});

test('a picked icon is sent with the instance; a cancelled pick keeps the one before', async () => {
  const form = new NewInstanceForm();
  form.name = 'A';
  let picking = form.pickIcon();
  await host.answerNext('pick_image_file', '/home/p/Картинки/icon.png');
  await picking;
  picking = form.pickIcon();
  await host.answerNext('pick_image_file', null);
  await picking;
  const created = form.create();
  await host.answerNext('create_instance', 'a');
  await created;
  expect(host.last('create_instance').args.icon).toBe('/home/p/Картинки/icon.png');
});

test('a refused creation keeps the form and shows why', async () => {
  const form = new NewInstanceForm();
  form.name = 'A';
  const before = called('create_instance');
  const created = form.create();
  expect(form.busy).toBe(true);
  await host.answerNext('create_instance', 'Custom: Сборка с таким именем уже есть', false);
  expect(called('create_instance')).toBe(before + 1);
  expect(await created).toBeNull();
  expect(form).toMatchObject({ busy: false, error: 'Custom: Сборка с таким именем уже есть', name: 'A' });
});
