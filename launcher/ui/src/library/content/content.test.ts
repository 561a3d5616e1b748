import { afterEach, expect, test, vi } from 'vitest';
import { onPageEvent } from '../../lib/pageEvents';
import type { ContentRow, InstanceConfig } from '../../lib/types';
import { FakeHost } from '../../test/fakeHost';
import { ExportForm } from '../export/exportForm.svelte';
import { ContentState, dropFolder } from './content.svelte';
import { DropGestures, droppedPaths, type DropSource } from './dropped';

// The bridge keeps the channel it met first, so the file shares one host.
const host = new FakeHost();
const calls = (command: string) => host.posted.filter((call) => call.command === command);
const toasts: string[] = [];
onPageEvent('qv_toast', (text) => toasts.push(text));
afterEach(() => {
  toasts.length = 0;
});

const instance: InstanceConfig = { id: 'a', name: 'A', game_version: '1.20.1', loader: 'fabric' };
const row = (filename: string, rest: Partial<ContentRow> = {}): ContentRow => ({
  filename,
  clean_name: filename.replace(/\.disabled$/, ''),
  enabled: !filename.endsWith('.disabled'),
  hash: '',
  title: '',
  icon_url: '',
  version_name: '',
  project_id: '',
  version_id: '',
  ...rest,
});

/** Answers each listing asked since `from` with the rows of its folder. */
function answerListings(from: number, rows: Partial<Record<string, ContentRow[]>>) {
  for (const call of calls('get_installed_content').slice(from))
    host.send({ kind: 'reply', id: call.id, ok: true, value: rows[call.args.folder as string] ?? [] });
}

/**
 * Runs `work`, answering every call it makes with `answer`, and tells which calls it made: the
 * command and its version or file name.
 */
async function drive(
  work: () => Promise<unknown>,
  answer: (call: { command: string }) => { ok: true; value: unknown } | { ok: false; error: string },
): Promise<string[]> {
  const from = host.posted.length;
  let done = false;
  void work().finally(() => (done = true));
  for (let answered = from; !done;) {
    for (; answered < host.posted.length; answered++) {
      const call = host.posted[answered]!;
      host.send({ kind: 'reply', id: call.id, ...answer(call) });
    }
    await new Promise((next) => setTimeout(next));
  }
  return host.posted
    .slice(from)
    .map((call) => [call.command, call.args.versionId ?? call.args.filename].filter(Boolean).join(' '));
}

async function opened(mods: ContentRow[]): Promise<ContentState> {
  const content = new ContentState();
  const at = calls('get_installed_content').length;
  const loading = content.open(instance);
  answerListings(at, { mods });
  await loading;
  return content;
}

test('the filter and the search combine, on title or file name, ignoring case', async () => {
  const content = await opened([
    row('sodium.jar', { title: 'Sodium' }),
    row('Lithium.jar.disabled', { title: 'Lithium' }),
    row('iris.jar.disabled', { title: 'Iris Shaders' }),
  ]);
  content.filter = 'disabled';
  content.search = 'LITH';
  expect(content.shown.map((shown) => shown.filename)).toEqual(['Lithium.jar.disabled']);
  content.search = 'iris.JAR';
  expect(content.shown.map((shown) => shown.filename)).toEqual(['iris.jar.disabled']);
  content.filter = 'enabled';
  content.search = '';
  expect(content.shown.map((shown) => shown.filename)).toEqual(['sodium.jar']);
});

test('the rows keep the order the back end listed them in, and a switched row its place', async () => {
  const listed = ['zeta.jar', 'Alpha.jar.disabled', 'mod-10.jar', 'mod-9.jar'];
  const content = await opened(listed.map((name) => row(name)));
  expect(content.shown.map((shown) => shown.filename)).toEqual(listed);
  // Renamed, the switched-off file comes first in the folder now; a new one has come meanwhile.
  const relisted = ['mod-10.jar.disabled', 'new.jar', 'zeta.jar', 'Alpha.jar.disabled', 'mod-9.jar'];
  await drive(
    () => content.toggle(content.content.mods[2]!),
    (call) => ({
      ok: true,
      value: call.command === 'get_installed_content' ? relisted.map((name) => row(name)) : null,
    }),
  );
  expect(content.shown.map((shown) => shown.filename)).toEqual([
    'zeta.jar',
    'Alpha.jar.disabled',
    'mod-10.jar.disabled',
    'mod-9.jar',
    'new.jar',
  ]);
});

test('a refused switch says why and the row shows what is on disk', async () => {
  const content = await opened([row('sodium.jar', { title: 'Sodium' })]);
  const made = await drive(
    () => content.toggle(content.content.mods[0]!),
    (call) =>
      call.command === 'toggle_mod'
        ? { ok: false, error: 'IO error: file in use' }
        : { ok: true, value: [row('sodium.jar', { title: 'Sodium' })] },
  );
  expect(made).toEqual(['toggle_mod sodium.jar', 'get_installed_content']);
  expect(toasts).toEqual(['Не удалось отключить: IO error: file in use']);
  expect(content.content.mods[0]!.enabled).toBe(true);
});

test('an update check of mods without files to hash asks nothing and says why', async () => {
  const content = await opened([]);
  const before = calls('check_mod_updates').length;
  const check = content.checkUpdates();
  host.resolve('get_installed_content', [row('folder-mod', { hash: '' })]);
  await check;
  expect(calls('check_mod_updates').length).toBe(before);
  expect(toasts).toEqual(['Нет jar для проверки (или мода только что добавили — обновите список)']);
  expect(content.checking).toBe(false);
});

test('an update installs the new version first and removes the old file only once that worked', async () => {
  const content = await opened([]);
  // The check finds newer versions of two mods; one is already the newest.
  const check = content.checkUpdates();
  const rows = [
    row('sodium-0.5.jar', { hash: 'h1', version_id: 'old' }),
    row('lithium.jar', { hash: 'h2', version_id: 'old' }),
    row('iris.jar', { hash: 'h3', version_id: 'newest' }),
  ];
  host.resolve('get_installed_content', rows);
  await vi.waitFor(() => expect(calls('check_mod_updates').length).toBe(1));
  host.resolve('check_mod_updates', {
    h1: { id: 'new1', files: [{ filename: 'sodium-0.6.jar', url: '', primary: true }] },
    h2: { id: 'new2', files: [{ filename: 'lithium.jar', url: '' }] },
    h3: { id: 'newest' },
  });
  await check;
  expect(Object.keys(content.updates)).toEqual(['h1', 'h2']);
  expect(toasts).toContain('Найдено обновлений: 2');

  // Listings ask for no digests; what the check found stays with the rows, also after another instance.
  for (const id of ['b', 'a']) {
    const at = calls('get_installed_content').length;
    const reopened = content.open({ ...instance, id });
    answerListings(at, { mods: id === 'a' ? rows.map((listed) => ({ ...listed, hash: '' })) : [] });
    await reopened;
  }
  expect(content.content.mods.map((listed) => listed.hash)).toEqual(['h1', 'h2', 'h3']);
  const mod = (name: string) => content.content.mods.find((candidate) => candidate.filename === name)!;
  const [sodium, lithium] = [mod('sodium-0.5.jar'), mod('lithium.jar')];
  const updating = (mod: ContentRow, install: 'fails' | 'works') =>
    drive(
      () => content.update(mod),
      (call) =>
        call.command === 'install_mod_with_dependencies' && install === 'fails'
          ? { ok: false, error: 'HTTP 503' }
          : { ok: true, value: call.command === 'get_installed_content' ? content.content.mods : null },
    );
  expect(await updating(sodium!, 'fails')).toEqual(['install_mod_with_dependencies new1', 'get_installed_content']);
  expect(content.updates.h1).toBeDefined();
  expect(toasts).toContain('Ошибка обновления: HTTP 503');
  expect(await updating(sodium!, 'works')).toEqual([
    'install_mod_with_dependencies new1',
    'delete_mod sodium-0.5.jar',
    'get_installed_content',
  ]);
  // The new file has the old one's name, so the install has replaced it and nothing is deleted.
  expect(await updating(lithium!, 'works')).toEqual(['install_mod_with_dependencies new2', 'get_installed_content']);
  expect(content.updates).toEqual({});
});

test.each([
  ['A.JAR.disabled', 'resourcepacks', 'mods'],
  ['B.zip', 'resourcepacks', 'resourcepacks'],
  ['C.ZIP', 'shaderpacks', 'shaderpacks'],
  ['d.jar', 'shaderpacks', 'mods'],
  ['C.txt', 'mods', null],
] as const)('a dropped %s while %s is shown goes to %s', (name, shown, folder) => {
  expect(dropFolder(`/home/игрок/Загрузки/${name}`, shown)).toBe(folder);
});

test('dropped files are copied one by one, a skipped or failing one telling why', async () => {
  const content = await opened([]);
  const at = calls('install_dropped_content_file').length;
  const dropping = content.drop(['C:\\Users\\Игрок\\notes.txt', '/tmp/a.jar', '/tmp/b.jar']);
  await vi.waitFor(() => expect(calls('install_dropped_content_file').length).toBe(at + 1));
  host.reject('install_dropped_content_file', 'IO error: no space');
  await vi.waitFor(() => expect(calls('install_dropped_content_file').length).toBe(at + 2));
  host.resolve('install_dropped_content_file', null);
  const listed = calls('get_installed_content').length;
  await vi.waitFor(() => expect(calls('get_installed_content').length).toBe(listed + 3));
  answerListings(listed, { mods: [row('b.jar')] });
  await dropping;
  expect(toasts).toEqual([
    'Пропуск: не .jar и не .zip — notes.txt',
    'Ошибка установки: IO error: no space',
    'Файл добавлен в сборку',
  ]);
  expect(content.content.mods.map((mod) => mod.filename)).toEqual(['b.jar']);
});

test('dropped file addresses become paths on either system; other dragged text is no file', () => {
  const transfer = (list: string) => ({ getData: () => list }) as unknown as DataTransfer;
  expect(
    droppedPaths(
      transfer(
        '# comment\r\nfile:///home/%D0%B8%D0%B3%D1%80%D0%BE%D0%BA/a%20b.jar\r\nfile:///C:/Games/c.zip\r\nfile://nas/Общие/d.jar\r\nhttps://example.org/x.jar',
      ),
    ),
  ).toEqual(['/home/игрок/a b.jar', 'C:/Games/c.zip', '//nas/Общие/d.jar']);
  expect(droppedPaths(null)).toEqual([]);
});

// Each arrival is its source and the paths it gave, or a drag entering the window.
test.each([
  ['the view, then the host', ['view /a.jar /b.jar', 'host /b.jar /a.jar'], [true, false]],
  ['the host, then the view', ['host /a.jar', 'view /a.jar'], [true, false]],
  ['two drops the host alone told', ['host /a.jar', 'host /a.jar'], [true, true]],
  [
    'two drops each told twice',
    ['view /a.jar', 'host /a.jar', 'view /a.jar', 'host /a.jar'],
    [true, false, true, false],
  ],
  ['a new drag between them', ['view /a.jar', 'enter', 'host /a.jar'], [true, true]],
  ['other files', ['view /a.jar', 'host /b.jar'], [true, true]],
  ['no files', ['view'], [false]],
])('one drop is installed once: %s', (_, arrivals, taken) => {
  const gestures = new DropGestures();
  const outcomes: boolean[] = [];
  for (const arrival of arrivals) {
    const [source, ...paths] = arrival.split(' ');
    if (source === 'enter') gestures.begin();
    else outcomes.push(gestures.take(source as DropSource, paths));
  }
  expect(outcomes).toEqual(taken);
});

test('the export starts with the main folders but the worlds, in the order the back end listed them', async () => {
  const form = new ExportForm('a');
  const loading = form.load();
  host.resolve('list_instance_folders', ['config', 'mods', 'saves', 'screenshots']);
  await loading;
  expect(form.main).toEqual(['mods', 'config', 'saves']);
  expect(form.further).toEqual(['screenshots']);
  expect(form.selected).toEqual(['config', 'mods']);
  form.includeAll(false);
  expect(form.selected).toEqual([]);
  form.folders.saves = true;
  form.format = 'mrpack';
  const running = form.run();
  expect(host.last('export_mrpack').args).toEqual({ id: 'a', selectedFolders: ['saves'] });
  host.reject('export_mrpack', 'Отменено');
  await expect(running).rejects.toThrow('Ошибка экспорта: Отменено');
  expect(form.exporting).toBe(false);
});
