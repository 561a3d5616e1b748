import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { describe, expect, test } from '../support/fixtures';
import { backendPath, joinBackend, localPath, type Headless } from '../support/headless';

type Settings = Record<string, unknown>;

const requiredOnly = {
  ram_mb: 2048,
  jvm_args: '-Xss2m',
  wrapper: '',
  close_on_launch: false,
  custom_java_path: '',
};

async function settingsFile(launcher: Headless): Promise<string> {
  return localPath(joinBackend(await launcher.invoke<string>('get_data_dir'), 'settings.json'));
}

describe('load_settings', () => {
  test('answers the defaults without creating settings.json', async ({ launcher }) => {
    const settings = await launcher.invoke<Settings>('load_settings');
    expect(settings).toMatchObject({
      theme: 'velk-dark',
      mod_provider: 'modrinth',
      ram_mb: 4096,
      jvm_args: '-XX:+UseG1GC -XX:+UnlockExperimentalVMOptions',
      close_on_launch: true,
      last_world: null,
      recent_servers: [],
      token_refresh_active_hours: 22,
      ingame_overlay_hotkey: 'Alt+Backquote',
    });
    expect(Object.keys(settings)).toHaveLength(34);
    expect(Object.keys(settings)).toEqual(Object.keys(settings).sort());
    expect(existsSync(await settingsFile(launcher))).toBe(false);
  });

  test('fails with the read error for a file that is not UTF-8', async ({ launcher }) => {
    const file = await settingsFile(launcher);
    mkdirSync(localPath(joinBackend(file, '..')), { recursive: true });
    writeFileSync(file, Buffer.from([0x7b, 0xff, 0xfe, 0x7d]));
    expect(await launcher.error('load_settings')).toBe('IO error: stream did not contain valid UTF-8');
  });
});

describe('save_settings', () => {
  test('stores what load_settings gives back, and tells every window', async ({ launcher }) => {
    const settings = await launcher.invoke<Settings>('load_settings');
    const changed = {
      ...settings,
      theme: 'velk-light',
      ram_mb: 0,
      jvm_args: '',
      background: 'C:\\Картинки\\небо.png',
      recent_servers: [
        {
          ip: 'play.example',
          name: 'Сервер',
          last_played: 1700000000,
          playtime_hours: 1.5,
          last_instance_id: 'vanilla',
          last_instance_name: null,
        },
      ],
      java_major_default_subdir: { '17': 'temurin-17', '21': 'zulu-21' },
      custom_themes: [{ id: 'custom-1', name: 'Мой', isLight: false, colors: { bg: '#000' } }],
    };
    const eventsBefore = launcher.events.items.length;
    const updated = launcher.nextEvent('settings_updated', eventsBefore);
    expect(await launcher.invoke('save_settings', { settings: changed })).toBeNull();
    expect((await updated).payload).toBeNull();
    expect(await launcher.invoke<Settings>('load_settings')).toEqual(changed);
    // The file holds every key in declaration order, starting with ram_mb.
    const text = readFileSync(await settingsFile(launcher), 'utf8');
    expect(text.split('\n')[1]).toBe('  "ram_mb": 0,');
    expect(JSON.parse(text)).toMatchObject({ theme: 'velk-light' });
  });

  test('gives keys the page leaves out their key-missing values, and drops unknown keys', async ({ launcher }) => {
    await launcher.invoke('save_settings', { settings: { ...requiredOnly, Theme: 'upper-case key' } });
    const loaded = await launcher.invoke<Settings>('load_settings');
    expect(loaded).toMatchObject({
      ...requiredOnly,
      theme: '',
      mod_provider: '',
      recent_servers: [],
      last_world: null,
      token_refresh_active_hours: 22,
      ingame_overlay_hotkey: 'Alt+Backquote',
      java_download_provider: 'adoptium',
      show_news: true,
    });
    expect(readFileSync(await settingsFile(launcher), 'utf8')).not.toContain('Theme');
  });

  test('keeps the CurseForge key out of the file in the clear', async ({ launcher }) => {
    const key = '$2a$10$private-curseforge-key';
    await launcher.invoke('save_settings', { settings: { ...requiredOnly, curseforge_api_key: key } });
    expect(readFileSync(await settingsFile(launcher), 'utf8')).not.toContain('private-curseforge-key');
    expect(await launcher.invoke<Settings>('load_settings')).toMatchObject({ curseforge_api_key: key });
  });

  test('keeps a file that does not parse as settings.json.damaged before replacing it', async ({ launcher }) => {
    const file = await settingsFile(launcher);
    mkdirSync(localPath(joinBackend(file, '..')), { recursive: true });
    writeFileSync(file, '{"ram_mb": 8192, "theme": ');
    expect(await launcher.invoke<Settings>('load_settings')).toMatchObject({ ram_mb: 4096, theme: 'velk-dark' });
    expect(existsSync(`${file}.damaged`)).toBe(false);

    await launcher.invoke('save_settings', { settings: requiredOnly });
    expect(readFileSync(`${file}.damaged`, 'utf8')).toBe('{"ram_mb": 8192, "theme": ');
    expect(JSON.parse(readFileSync(file, 'utf8'))).toMatchObject(requiredOnly);
  });

  test('reports a data root that cannot be created, and tells nobody', async ({ launcher, onTestFinished }) => {
    // A folder below a plain file can never be made.
    const blocker = mkdtempSync(path.join(tmpdir(), 'pellisar-blocked-'));
    onTestFinished(() => rmSync(blocker, { recursive: true, force: true }));
    writeFileSync(path.join(blocker, 'file'), '');
    await launcher.invoke('apply_data_root_override', { path: backendPath(path.join(blocker, 'file', 'root')) });
    const eventsBefore = launcher.events.items.length;

    expect(await launcher.error('save_settings', { settings: requiredOnly })).toMatch(/^IO error: \S/);

    await launcher.invoke('clear_data_root_override');
    await launcher.invoke('save_settings', { settings: requiredOnly });
    await launcher.nextEvent('settings_updated', eventsBefore);
    expect(launcher.events.items.slice(eventsBefore).filter((e) => e.event === 'settings_updated')).toHaveLength(1);
  });

  const refusals: [string, unknown, string][] = [
    ['no ram_mb', { ...requiredOnly, ram_mb: undefined }, 'missing field `ram_mb`'],
    [
      'neither wrapper nor custom_java_path',
      { ...requiredOnly, wrapper: undefined, custom_java_path: undefined },
      'missing field `wrapper`',
    ],
    [
      'a wrongly typed key before a missing one',
      { ...requiredOnly, ram_mb: undefined, theme: 5 },
      'invalid type: integer `5`, expected a string',
    ],
    [
      'two wrongly typed keys: the first in byte order',
      { ...requiredOnly, ram_mb: '4096', close_on_launch: 'yes' },
      'invalid type: string "yes", expected a boolean',
    ],
    ['a cleared number', { ...requiredOnly, token_refresh_active_hours: null }, 'invalid type: null, expected f64'],
    ['a negative ram_mb', { ...requiredOnly, ram_mb: -1 }, 'invalid value: integer `-1`, expected u32'],
    [
      'a ram_mb past 32 bits',
      { ...requiredOnly, ram_mb: 4294967296 },
      'invalid value: integer `4294967296`, expected u32',
    ],
    ['a fractional ram_mb', { ...requiredOnly, ram_mb: 4096.5 }, 'invalid type: floating point `4096.5`, expected u32'],
    [
      'a recent server without its address',
      { ...requiredOnly, recent_servers: [{ name: 'x', last_played: 1 }] },
      'missing field `ip`',
    ],
    ['null', null, 'invalid type: null, expected struct LauncherSettings'],
    ['a string', 'settings', 'invalid type: string "settings", expected struct LauncherSettings'],
    ['a number', 7, 'invalid type: integer `7`, expected struct LauncherSettings'],
    ['a list', [requiredOnly], 'invalid type: sequence, expected struct LauncherSettings'],
  ];

  test.for(refusals)('refuses %s, changing nothing', async ([, settings, description], { launcher }) => {
    await launcher.invoke('save_settings', { settings: { ...requiredOnly, theme: 'kept' } });
    const file = await settingsFile(launcher);
    const before = readFileSync(file, 'utf8');
    const eventsBefore = launcher.events.items.length;

    expect(await launcher.error('save_settings', { settings })).toBe(`Invalid settings: ${description}`);

    expect(readFileSync(file, 'utf8')).toBe(before);
    // A later save's event is the first one to arrive: the refusal sent none.
    await launcher.invoke('save_settings', { settings: requiredOnly });
    await launcher.nextEvent('settings_updated', eventsBefore);
    expect(launcher.events.items.slice(eventsBefore).filter((e) => e.event === 'settings_updated')).toHaveLength(1);
  });
});
