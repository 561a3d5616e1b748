import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { describe, expect, test } from '../support/fixtures';
import {
  backendPath,
  backendSystem,
  Headless,
  headlessUnderFileSizeLimit,
  joinBackend,
  localPath,
} from '../support/headless';
import { openerStandIn } from '../support/opener';
import { settledDataRoot } from '../support/packs';

interface Instance {
  id: string;
  name: string;
  game_version: string;
  loader: string;
  loader_version: string;
  icon: string;
  settings: Record<string, unknown> | null;
  playtime: number;
}

async function instancesFolder(launcher: Headless): Promise<string> {
  return joinBackend(await launcher.invoke<string>('get_data_dir'), 'instances');
}

function create(launcher: Headless, name: string, loader = 'vanilla'): Promise<string> {
  return launcher.invoke<string>('create_instance', {
    name,
    gameVersion: '1.20.1',
    loader,
    loaderVersion: loader === 'vanilla' ? '' : '0.15.7',
  });
}

/** Every file below `folder` (a local path) with its content, and every folder as "/". */
function tree(folder: string): Record<string, string> {
  const out: Record<string, string> = {};
  if (!existsSync(folder)) return out;
  for (const entry of readdirSync(folder, { recursive: true, encoding: 'utf8' })) {
    const full = path.join(folder, entry);
    out[entry] = statSync(full).isDirectory() ? '/' : readFileSync(full, 'utf8');
  }
  return out;
}

function archiveEntries(archive: string): string[] {
  return execFileSync('unzip', ['-Z1', archive], { encoding: 'utf8' }).split('\n').filter(Boolean).sort();
}

describe('instances through their commands', () => {
  test('are created, edited and listed with Cyrillic and colliding names', async ({ launcher }) => {
    expect(await launcher.invoke('get_instances')).toEqual([]);
    const ids = [await create(launcher, 'Сборка 1.20'), await create(launcher, 'Сборка 1.20', 'fabric')];
    ids.push(await create(launcher, 'Сборка 1.20!'));
    expect(ids).toEqual(['Сборка_120', 'Сборка_120_2', 'Сборка_120_3']);

    await launcher.invoke('rename_instance', { id: 'Сборка_120_2', newName: 'Ёлка' });
    await launcher.invoke('update_instance_core', {
      id: 'Сборка_120_2',
      gameVersion: '1.21.4',
      loader: 'quilt',
      loaderVersion: '0.27',
    });
    await launcher.invoke('save_instance_settings', {
      id: 'Сборка_120_2',
      settings: { override_global: true, ram_mb: 6144, jvm_args: '-Xss2m' },
    });

    const listed = await launcher.invoke<Instance[]>('get_instances');
    expect(listed.map((instance) => instance.id).sort()).toEqual([...ids].sort());
    expect(listed.find((instance) => instance.id === 'Сборка_120_2')).toEqual({
      id: 'Сборка_120_2',
      name: 'Ёлка',
      game_version: '1.21.4',
      loader: 'quilt',
      loader_version: '0.27',
      icon: '',
      settings: {
        override_global: true,
        ram_mb: 6144,
        jvm_args: '-Xss2m',
        use_discrete_gpu: false,
        custom_java_path: '',
      },
      playtime: 0,
    });
    expect(listed.find((instance) => instance.id === 'Сборка_120')?.name).toBe('Сборка 1.20');
  });

  test('answer a missing instance and bad settings in their words', async ({ launcher }) => {
    expect(await launcher.error('rename_instance', { id: 'нет', newName: 'x' })).toBe('Custom: Сборка не найдена');
    expect(await launcher.error('save_instance_settings', { id: 'нет', settings: { ram_mb: 1 } })).toBe(
      'invalid args `settings` for command `save_instance_settings`: missing field `override_global`',
    );
    expect(await launcher.error('update_instance_core', { id: 'нет', gameVersion: '1', loader: 'v' })).toBe(
      'invalid args `loaderVersion` for command `update_instance_core`: command update_instance_core missing required key loaderVersion',
    );
    expect(await launcher.invoke('list_instance_folders', { id: 'нет' })).toEqual([]);

    // A folder that cannot be made is told in the system's words alone.
    const root = localPath(await launcher.invoke<string>('get_data_dir'));
    mkdirSync(root, { recursive: true });
    writeFileSync(path.join(root, 'instances'), 'a file where the folder should be');
    for (const [command, args] of [
      ['get_instances', {}],
      ['create_instance', { name: 'x', gameVersion: '1.20.1', loader: 'vanilla', loaderVersion: '', icon: null }],
    ] as const)
      expect(await launcher.error(command, args)).toMatch(/^IO error: [^(/\\]+$/);
  });

  test('are backed up through the save dialog', async ({ launcher, onTestFinished }) => {
    const id = await create(launcher, 'Мир и моды');
    const folder = joinBackend(await instancesFolder(launcher), id);
    mkdirSync(localPath(joinBackend(folder, 'saves', 'Мой мир')), { recursive: true });
    writeFileSync(localPath(joinBackend(folder, 'saves', 'Мой мир', 'level.dat')), 'мир');
    writeFileSync(localPath(joinBackend(folder, 'options.txt')), 'fov:90');
    const outside = mkdtempSync(path.join(tmpdir(), 'pellisar-backups-'));
    onTestFinished(() => rmSync(outside, { recursive: true, force: true }));
    const target = path.join(outside, `${id}-backup.zip`);

    const backing = launcher.call('backup_instance_zip', { instanceId: id });
    const dialog = await launcher.nextDialog();
    expect(dialog).toMatchObject({
      kind: 'save',
      title: 'Сохранить резервную копию сборки',
      defaultName: 'Мир_и_моды-backup.zip',
    });
    launcher.answerDialog(dialog.dialog, backendPath(target));
    expect(await backing).toEqual({ ok: true, value: backendPath(target) });
    expect(archiveEntries(target)).toEqual([
      'Мир_и_моды/instance.json',
      'Мир_и_моды/options.txt',
      'Мир_и_моды/saves/Мой мир/level.dat',
    ]);

    const cancelled = launcher.call('backup_instance_zip', { instanceId: id });
    launcher.answerDialog((await launcher.nextDialog(launcher.dialogs.items.length)).dialog, null);
    expect(await cancelled).toEqual({ ok: false, error: 'Отменено' });
    const missing = launcher.call('backup_instance_zip', { instanceId: 'нет' });
    launcher.answerDialog((await launcher.nextDialog(launcher.dialogs.items.length)).dialog, backendPath(target));
    expect(await missing).toEqual({ ok: false, error: 'Сборка не найдена' });
    expect(archiveEntries(target)).toHaveLength(3);
  });

  test.skipIf(backendSystem() === 'windows')(
    "a backup that cannot be written says the system's reason",
    async ({ onTestFinished }) => {
      const limited = Headless.start({ command: headlessUnderFileSizeLimit(2 ** 20) });
      onTestFinished(() => limited.dispose());
      const id = await create(limited, 'Большой мир');
      const saves = localPath(joinBackend(await instancesFolder(limited), id, 'saves'));
      mkdirSync(saves, { recursive: true });
      writeFileSync(path.join(saves, 'region.mca'), randomBytes(2 * 2 ** 20));
      const backing = limited.call('backup_instance_zip', { instanceId: id });
      limited.answerDialog((await limited.nextDialog()).dialog, backendPath(path.join(limited.home, 'b.zip')));
      expect(await backing).toEqual({ ok: false, error: `cannot write ${id}/saves/region.mca: File too large` });
    },
  );

  test('are deleted with everything in them and nothing else', async ({ launcher }) => {
    const kept = await create(launcher, 'Оставить');
    const doomed = await create(launcher, 'Удалить');
    const folder = joinBackend(await instancesFolder(launcher), doomed);
    mkdirSync(localPath(joinBackend(folder, 'mods')), { recursive: true });
    writeFileSync(localPath(joinBackend(folder, 'mods', 'a.jar')), 'jar');
    // A read-only file, as a game or an archive tool may leave one.
    writeFileSync(localPath(joinBackend(folder, 'options.txt')), 'fov:70');
    chmodSync(localPath(joinBackend(folder, 'options.txt')), 0o444);

    expect(await launcher.invoke('delete_instance', { id: doomed })).toBeNull();
    expect(existsSync(localPath(folder))).toBe(false);
    expect((await launcher.invoke<Instance[]>('get_instances')).map((instance) => instance.id)).toEqual([kept]);
    expect(await launcher.invoke('delete_instance', { id: doomed })).toBeNull();
  });

  test.skipIf(backendSystem() === 'windows')(
    'are deleted without following a link out of them',
    async ({ launcher, onTestFinished }) => {
      const id = await create(launcher, 'Ссылки');
      const folder = localPath(joinBackend(await instancesFolder(launcher), id));
      const outside = mkdtempSync(path.join(tmpdir(), 'pellisar-outside-'));
      onTestFinished(() => rmSync(outside, { recursive: true, force: true }));
      mkdirSync(path.join(outside, 'world'));
      writeFileSync(path.join(outside, 'world', 'level.dat'), 'precious');
      mkdirSync(path.join(folder, 'saves'));
      symlinkSync(path.join(outside, 'world'), path.join(folder, 'saves', 'linked'));
      symlinkSync(path.join(outside, 'world', 'level.dat'), path.join(folder, 'linked.dat'));

      expect(await launcher.invoke('list_worlds', { instanceId: id })).toEqual([]);
      await launcher.invoke('delete_instance', { id });
      expect(existsSync(folder)).toBe(false);
      expect(readFileSync(path.join(outside, 'world', 'level.dat'), 'utf8')).toBe('precious');
    },
  );

  test('hostile ids change nothing outside instances', async ({ launcher }) => {
    const victim = await create(launcher, 'victim');
    const home = launcher.home;
    mkdirSync(path.join(home, 'outside'), { recursive: true });
    writeFileSync(path.join(home, 'outside', 'pack_source.json'), '{}');
    writeFileSync(
      path.join(home, 'outside', 'instance.json'),
      JSON.stringify({ id: 'x', name: 'out', game_version: '1', loader: 'vanilla' }),
    );
    await settledDataRoot(launcher);
    const before = tree(home);

    const hostile = [
      '..',
      '.',
      '',
      ' ',
      'a/b',
      'a\\b',
      'C:x',
      'CON',
      '../..',
      '..\\..',
      '/',
      '...',
      // Windows drops a trailing dot or blank, which would make these the victim itself.
      `${victim}.`,
      `${victim} `,
      backendPath(path.join(home, 'outside')),
    ];
    // All at once: each deletion waits a second for a stopped game before it looks.
    const answers = await Promise.all(
      hostile.map((id) =>
        Promise.all([
          launcher.call('rename_instance', { id, newName: 'pwned' }),
          launcher.call('update_instance_core', { id, gameVersion: '1', loader: 'v', loaderVersion: '' }),
          launcher.call('unlink_modpack', { id }),
          launcher.call('delete_instance', { id }),
          launcher.call('repair_core', { id }),
          launcher.call('list_worlds', { instanceId: id }),
          launcher.call('list_instance_folders', { id }),
        ]),
      ),
    );
    hostile.forEach((id, i) => {
      expect(answers[i]![0], id).toEqual({ ok: false, error: 'Custom: Сборка не найдена' });
      expect(answers[i]![4], id).toEqual({ ok: false, error: 'Custom: Ошибка чтения сборки' });
      expect(answers[i]![5], id).toEqual({ ok: true, value: [] });
    });
    const after = tree(home);
    // Settings are the launcher's own to write; everything else stays exactly as it was.
    for (const name of Object.keys(after)) if (name.endsWith('settings.json')) delete after[name];
    expect(after).toEqual(before);
    expect((await launcher.invoke<Instance[]>('get_instances')).map((instance) => instance.id)).toEqual([victim]);
  });

  test.skipIf(backendSystem() === 'windows')(
    "opens an instance's folder in the file browser, and tells when the system cannot",
    async () => {
      const opener = openerStandIn(mkdtempSync(path.join(tmpdir(), 'pellisar-opener-')));
      const launcher = Headless.start({ env: opener.env });
      try {
        const id = await create(launcher, 'Открыть');
        const folder = joinBackend(await instancesFolder(launcher), id);
        expect(await launcher.invoke('open_folder', { id })).toBeNull();
        expect(opener.opened()).toBe(folder);

        rmSync(localPath(folder), { recursive: true });
        expect(await launcher.error('open_folder', { id })).toBe(`xdg-open ${folder}: no such file or folder`);
        expect(existsSync(localPath(folder))).toBe(false);
      } finally {
        await launcher.dispose();
      }
    },
  );
});

describe('servers and worlds through their commands', () => {
  test('joining a server from an instance shows on the instance and on the home page', async ({ launcher }) => {
    const id = await create(launcher, 'Сервер');
    await launcher.invoke('add_recent_server', { ip: ' play.example.org ', name: ' Песочница ', instanceId: id });
    await launcher.invoke('update_server_last_played', { ip: 'play.example.org', name: '', instanceId: id });

    const inInstance = await launcher.invoke<Record<string, unknown>[]>('load_servers', { instanceId: id });
    expect(inInstance).toHaveLength(1);
    expect(inInstance[0]).toMatchObject({
      ip: 'play.example.org',
      name: 'Песочница',
      source: 'settings',
      icon: null,
      last_instance_id: id,
      last_instance_name: 'Сервер',
    });
    expect(inInstance[0]!.last_played).toBeGreaterThan(0);
    const onHome = await launcher.invoke<Record<string, unknown>[]>('load_servers', { instanceId: null });
    expect(onHome).toHaveLength(1);
    expect(onHome[0]).toMatchObject({ ip: 'play.example.org', last_instance_id: id });

    await launcher.invoke('update_last_world', { instanceId: id, worldName: 'Мой мир' });
    const world = { instance_id: id, instance_name: 'Сервер', world_name: 'Мой мир' };
    const last = await launcher.invoke<Record<string, unknown>>('get_last_world', { instanceId: id });
    expect(last).toMatchObject(world);
    // This answer is the record's JSON value, whose keys come sorted.
    expect(Object.keys(last)).toEqual(['instance_id', 'instance_name', 'last_played', 'world_name']);
    expect(await launcher.invoke('get_last_world', {})).toMatchObject(world);
    expect(await launcher.error('add_recent_server', { ip: '  ', name: 'x' })).toBe('IP не может быть пустым');
  });
});
