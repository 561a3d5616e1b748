import { readFileSync, writeFileSync } from 'node:fs';
import { describe, expect, test } from '../support/fixtures';
import { Headless, joinBackend, localPath } from '../support/headless';

async function tokenFile(launcher: Headless): Promise<string> {
  return localPath(joinBackend(await launcher.invoke<string>('get_data_dir'), 'chat_token.json'));
}

describe('the chat token', () => {
  test('is kept protected across a restart and gone once deleted', async ({ launcher }) => {
    const token = 'tok-секрет-0123456789abcdef';
    expect(await launcher.invoke('get_chat_token')).toBe('');
    await launcher.invoke('set_chat_token', { token });
    const file = await tokenFile(launcher);
    const stored = readFileSync(file, 'utf8');
    expect(stored).not.toContain('tok-');
    expect(JSON.parse(stored)).toEqual({ token: expect.stringMatching(/^protected:v1:/) });

    // Its home outlives it, as a user's does.
    await launcher.kill();
    const again = Headless.start({ home: launcher.home });
    try {
      expect(await again.invoke('get_chat_token')).toBe(token);
      await again.invoke('delete_chat_token');
      expect(await again.invoke('get_chat_token')).toBe('');
      // Deleting what is not there is no failure.
      await again.invoke('delete_chat_token');
    } finally {
      await again.dispose();
    }
  });

  test('reads as none from a damaged file, which the next save keeps aside', async ({ launcher }) => {
    await launcher.invoke('set_chat_token', { token: 'first' });
    const file = await tokenFile(launcher);
    writeFileSync(file, '{"token": ');
    expect(await launcher.invoke('get_chat_token')).toBe('');
    await launcher.invoke('set_chat_token', { token: 'second' });
    expect(readFileSync(`${file}.damaged`, 'utf8')).toBe('{"token": ');
    expect(await launcher.invoke('get_chat_token')).toBe('second');
  });

  test('an empty token deletes the one kept', async ({ launcher }) => {
    await launcher.invoke('set_chat_token', { token: 'kept' });
    await launcher.invoke('set_chat_token', { token: '' });
    expect(await launcher.invoke('get_chat_token')).toBe('');
  });
});
