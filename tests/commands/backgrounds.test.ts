import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { describe, expect, test } from '../support/fixtures';
import { backendPath, backendSystem, joinBackend, localPath, type Headless } from '../support/headless';

async function backgroundsFolder(launcher: Headless): Promise<string> {
  return joinBackend(await launcher.invoke<string>('get_data_dir'), 'backgrounds');
}

/** Files to choose from, in a folder outside the data root. */
function pictures(onTestFinished: (fn: () => void) => void, files: Record<string, string>): string {
  const folder = mkdtempSync(path.join(tmpdir(), 'pellisar-pictures-'));
  onTestFinished(() => rmSync(folder, { recursive: true, force: true }));
  for (const [name, content] of Object.entries(files)) {
    mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    writeFileSync(path.join(folder, name), content);
  }
  return folder;
}

describe('get_backgrounds', () => {
  test('creates the folder and lists nothing in it', async ({ launcher }) => {
    expect(await launcher.invoke('get_backgrounds')).toEqual([]);
    expect(existsSync(localPath(await backgroundsFolder(launcher)))).toBe(true);
  });

  test('lists pictures by extension, in any letter case', async ({ launcher }) => {
    const folder = await backgroundsFolder(launcher);
    mkdirSync(localPath(joinBackend(folder, 'f.gif')), { recursive: true });
    for (const name of ['a.PNG', 'b.Jpeg', 'c.webp', 'g.jpg', 'd.bmp', 'e.png.txt', '.png', 'noextension', 'h.'])
      writeFileSync(localPath(joinBackend(folder, name)), 'x');
    const listed = await launcher.invoke<string[]>('get_backgrounds');
    expect(listed.sort()).toEqual(['a.PNG', 'b.Jpeg', 'c.webp', 'f.gif', 'g.jpg'].map((n) => joinBackend(folder, n)));
  });

  test('passes over a picture whose name is no text, which no page could ask for', async ({ launcher }) => {
    if (backendSystem() !== 'linux') return; // Windows keeps every name as text
    const folder = localPath(await backgroundsFolder(launcher));
    mkdirSync(folder, { recursive: true });
    writeFileSync(Buffer.concat([Buffer.from(`${folder}/`), Buffer.from([0xff, 0xfe]), Buffer.from('.png')]), 'x');
    writeFileSync(path.join(folder, 'небо.png'), 'x');
    expect(await launcher.invoke('get_backgrounds')).toEqual([path.join(folder, 'небо.png')]);
  });
});

describe('copy_background', () => {
  test('copies into the folder, replacing a picture of the same name', async ({ launcher, onTestFinished }) => {
    const source = pictures(onTestFinished, { 'one/небо.jpg': 'first', 'two/небо.jpg': 'second' });
    const folder = await backgroundsFolder(launcher);
    const first = await launcher.invoke('copy_background', {
      sourcePath: backendPath(path.join(source, 'one/небо.jpg')),
    });
    expect(first).toBe(joinBackend(folder, 'небо.jpg'));
    // A file of the user's beside it, named as a half copy might be, stays; two copies at once both land.
    writeFileSync(localPath(joinBackend(folder, 'небо.jpg.part')), 'the user keeps this');
    const copies = await Promise.all(
      ['two', 'two'].map((from) =>
        launcher.call('copy_background', { sourcePath: backendPath(path.join(source, from, 'небо.jpg')) }),
      ),
    );
    expect(copies.map((copy) => copy.ok)).toEqual([true, true]);
    expect(readFileSync(localPath(joinBackend(folder, 'небо.jpg')), 'utf8')).toBe('second');
    expect(readFileSync(localPath(joinBackend(folder, 'небо.jpg.part')), 'utf8')).toBe('the user keeps this');
    expect(await launcher.invoke('get_backgrounds')).toEqual([joinBackend(folder, 'небо.jpg')]);
  });

  test('refuses a path without a file name', async ({ launcher, onTestFinished }) => {
    const source = pictures(onTestFinished, {});
    // Written out, since joining would resolve the `..` away.
    for (const sourcePath of ['', `${backendPath(source)}/x/..`])
      expect(await launcher.error('copy_background', { sourcePath }), sourcePath).toBe('invalid filename');
    expect(await launcher.invoke('get_backgrounds')).toEqual([]);
  });

  // The system's own words for what failed, as it gives them, and nothing of the copy's own making.
  test.for([
    { name: 'a source that does not exist', make: () => {}, linux: 'No such file or directory' },
    { name: 'a folder', make: (at: string) => mkdirSync(at), linux: 'Is a directory' },
  ])('reports $name in the system words', async ({ make, linux }, { launcher, onTestFinished }) => {
    const source = pictures(onTestFinished, {});
    const chosen = path.join(source, 'sky.png');
    make(chosen);
    const text = await launcher.error('copy_background', { sourcePath: backendPath(chosen) });
    if (backendSystem() === 'linux') expect(text).toBe(`Copy failed: ${linux}`);
    else expect(text).toMatch(/^Copy failed: [^()]+$/);
    expect(await launcher.invoke('get_backgrounds')).toEqual([]);
  });
});

describe('delete_background', () => {
  test('removes a picture, and answers null for one already gone', async ({ launcher, onTestFinished }) => {
    const source = pictures(onTestFinished, { 'sky.png': 'x' });
    const copy = await launcher.invoke<string>('copy_background', {
      sourcePath: backendPath(path.join(source, 'sky.png')),
    });
    expect(await launcher.invoke('delete_background', { path: copy })).toBeNull();
    expect(existsSync(localPath(copy))).toBe(false);
    expect(await launcher.invoke('delete_background', { path: copy })).toBeNull();
  });

  test('refuses anything not directly in the backgrounds folder', async ({ launcher, onTestFinished }) => {
    const outside = pictures(onTestFinished, { 'keep.png': 'x' });
    const folder = await backgroundsFolder(launcher);
    await launcher.invoke('get_backgrounds');
    const dataDir = await launcher.invoke<string>('get_data_dir');
    writeFileSync(localPath(joinBackend(dataDir, 'settings.png')), 'x');

    const refused = [
      backendPath(path.join(outside, 'keep.png')),
      folder,
      joinBackend(folder, '..', 'settings.png'),
      `${folder}/../settings.png`,
      joinBackend(folder, 'nested', 'x.png'),
    ];
    for (const target of refused) {
      const answer = await launcher.call('delete_background', { path: target });
      expect(answer.ok, target).toBe(false);
    }
    expect(existsSync(path.join(outside, 'keep.png'))).toBe(true);
    expect(existsSync(localPath(folder))).toBe(true);
    expect(existsSync(localPath(joinBackend(dataDir, 'settings.png')))).toBe(true);
  });
});
