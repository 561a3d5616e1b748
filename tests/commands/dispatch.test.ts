import os from 'node:os';
import { describe, expect, test } from '../support/fixtures';
import { backendSystem } from '../support/headless';

describe('command dispatch', () => {
  test.for(['Load_settings', 'load_settings ', 'plugin:event|emit', ''])(
    'answers an unknown name %j as not found, exactly as sent',
    async (name, { launcher }) => {
      expect(await launcher.error(name)).toBe(`Command ${name} not found`);
    },
  );

  test.for([
    ['a synchronous command', 'apply_data_root_override', 'path'],
    ['an asynchronous command', 'copy_background', 'sourcePath'],
    ['a JSON value argument', 'save_settings', 'settings'],
  ])('names the key and the command when %s misses its argument', async ([, command, key], { launcher }) => {
    expect(await launcher.error(command!, {})).toBe(
      `invalid args \`${key}\` for command \`${command}\`: command ${command} missing required key ${key}`,
    );
  });

  test('takes a snake_case key for an absent one', async ({ launcher }) => {
    expect(await launcher.error('list_data_subdir_entries', { rel_path: 'instances' })).toBe(
      'invalid args `relPath` for command `list_data_subdir_entries`: command list_data_subdir_entries missing required key relPath',
    );
  });

  test('describes an argument of the wrong kind', async ({ launcher }) => {
    expect(await launcher.error('list_data_subdir_entries', { relPath: 5 })).toBe(
      'invalid args `relPath` for command `list_data_subdir_entries`: invalid type: integer `5`, expected a string',
    );
    expect(await launcher.error('delete_background', { path: null })).toBe(
      'invalid args `path` for command `delete_background`: invalid type: null, expected a string',
    );
  });

  test('passes null to a JSON value argument, unlike an absent key', async ({ launcher }) => {
    expect(await launcher.error('save_settings', { settings: null })).toBe(
      'Invalid settings: invalid type: null, expected struct LauncherSettings',
    );
  });

  test('ignores keys a command does not name', async ({ launcher }) => {
    expect(await launcher.invoke('list_data_subdir_entries', { relPath: 'instances', extra: [1], path: '..' })).toEqual(
      [],
    );
    expect(await launcher.invoke('get_data_dir', { unused: true })).toBe(await launcher.invoke('get_data_dir'));
  });
});

describe('window and system commands without a window', () => {
  test('answer as a program without a main window', async ({ launcher }) => {
    for (const command of ['window_drag', 'window_minimize', 'window_maximize'])
      expect(await launcher.invoke(command), command).toBeNull();
    expect(await launcher.invoke('window_is_maximized')).toBe(false);
    expect(await launcher.invoke('runtime_os')).toBe(backendSystem());
  });

  test('report the machine memory in MiB', async ({ launcher }) => {
    const ram = await launcher.invoke<number>('get_system_ram');
    expect(Number.isInteger(ram)).toBe(true);
    // The back end and Node may round the system's figure apart; both read the same memory.
    expect(Math.abs(ram - os.totalmem() / 2 ** 20)).toBeLessThan(64);
  });

  test('window_close ends the program with code 0', async ({ launcher }) => {
    const answer = launcher.call('window_close');
    expect((await launcher.exited).code).toBe(0);
    // Whether the answer left before the exit is the host's affair; the call must not hang.
    await answer;
  });
});
