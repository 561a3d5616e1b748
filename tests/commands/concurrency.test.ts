import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { describe, expect, test } from '../support/fixtures';
import { Headless, joinBackend, localPath } from '../support/headless';

/** A whole record whose fields tell which call wrote it. */
function recordNumber(n: number) {
  return {
    ram_mb: 1000 + n,
    jvm_args: `-Dwriter=${n} ${'-XX:+AlwaysPreTouch '.repeat(200)}`,
    wrapper: `wrapper-${n}`,
    close_on_launch: n % 2 === 0,
    custom_java_path: '',
    theme: `theme-${n}`,
  };
}

/** The writer of a stored record, after checking that all of its fields come from that one writer. */
function writerOf(stored: Record<string, unknown>): number {
  const n = Number(stored.ram_mb) - 1000;
  expect(stored).toMatchObject(recordNumber(n));
  return n;
}

describe('a stalled asynchronous command', () => {
  test('blocks no other command while its dialog waits', async ({ launcher }) => {
    const picking = launcher.call('pick_image_file');
    const dialog = await launcher.nextDialog();
    expect(dialog).toMatchObject({
      kind: 'open',
      title: 'Выберите изображение для фона',
      filters: [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'webp', 'gif'] }],
    });

    // Synchronous and asynchronous commands alike answer while the dialog is open.
    expect(await launcher.invoke('runtime_os')).toBeTypeOf('string');
    expect(await launcher.invoke('load_settings')).toMatchObject({
      ram_mb: 4096,
    });
    const folder = launcher.call('pick_data_root_folder');
    const second = await launcher.nextDialog(launcher.dialogs.items.length);
    expect(second).toMatchObject({
      kind: 'folder',
      title: 'Каталог данных лаунчера',
    });

    const chosen = joinBackend(await launcher.invoke<string>('get_data_dir'), 'небо.png');
    launcher.answerDialog(second.dialog, null);
    expect(await folder).toEqual({ ok: true, value: null });
    launcher.answerDialog(dialog.dialog, chosen);
    expect(await picking).toEqual({ ok: true, value: chosen });
  });

  test('is answered, cancelled, when the input ends', async ({ launcher }) => {
    const picking = launcher.call('pick_data_root_folder');
    await launcher.nextDialog();
    expect(await launcher.close()).toBe(0);
    expect(await picking).toEqual({ ok: true, value: null });
  });
});

describe('concurrent saves', () => {
  test('always leave one whole record', async ({ launcher }) => {
    const writers = Array.from({ length: 24 }, (_, n) => n);
    await Promise.all(writers.map((n) => launcher.invoke('save_settings', { settings: recordNumber(n) })));

    const file = localPath(joinBackend(await launcher.invoke<string>('get_data_dir'), 'settings.json'));
    const stored = JSON.parse(readFileSync(file, 'utf8')) as Record<string, unknown>;
    const writer = writerOf(stored);
    expect(writers).toContain(writer);
    expect(await launcher.invoke('load_settings')).toMatchObject(recordNumber(writer));
  });

  test('never show a load half a record, nor the defaults in its place', async ({ launcher }) => {
    await launcher.invoke('save_settings', { settings: recordNumber(0) });
    const calls: Promise<unknown>[] = [];
    for (let n = 1; n <= 20; n++) {
      calls.push(launcher.invoke('save_settings', { settings: recordNumber(n) }));
      calls.push(launcher.invoke('load_settings'));
    }
    const loads = (await Promise.all(calls)).filter((answer) => answer !== null) as Record<string, unknown>[];
    expect(loads).toHaveLength(20);
    for (const loaded of loads) expect(writerOf(loaded)).toBeLessThanOrEqual(20);
  });
});

describe('a program killed while saving', () => {
  test('leaves one whole record each time', async ({ onTestFinished }) => {
    const home = mkdtempSync(path.join(tmpdir(), 'pellisar-home-'));
    onTestFinished(() => rmSync(home, { recursive: true, force: true }));

    for (let round = 0; round < 16; round++) {
      const launcher = Headless.start({ home });
      // Eight saves stay in flight, each answer sending the next, so the kill lands among writes.
      const answered: number[] = [];
      let next = round * 1000;
      const killAfter = 2 + round;
      const writer = async (): Promise<void> => {
        while (answered.length < killAfter) {
          const n = next++;
          const answer = await launcher.call('save_settings', { settings: recordNumber(n) });
          if (!answer.ok) return;
          answered.push(n);
        }
      };
      await Promise.race(Array.from({ length: 8 }, writer));
      await launcher.kill();

      const check = Headless.start({ home });
      const file = localPath(joinBackend(await check.invoke<string>('get_data_dir'), 'settings.json'));
      const stored = JSON.parse(readFileSync(file, 'utf8')) as Record<string, unknown>;
      // Some save of this round was answered, so the file holds one of this round's records.
      const written = writerOf(stored);
      expect(written).toBeGreaterThanOrEqual(round * 1000);
      expect(written).toBeLessThan(next);
      expect(await check.invoke('load_settings')).toMatchObject(stored);
      await check.close();
    }
  });
});
