import { describe, expect, test } from 'vitest';
import { avatarCrop } from './avatarCrop';
import { authorLabel, handleOf, lastSeen, mediaUrl, messagePreview, peerName, shortText, uploadName } from './display';
import { SeenMessages } from './seen';

describe('names of people', () => {
  test.each([
    [{ handle: ' @ann ' }, 'ann', '@ann'],
    [{ chat_secondary_line: 'Анна @ann_42 · игрок' }, 'ann_42', '@ann_42'],
    [{ chat_secondary_line: 'просто строка' }, 'просто строка', '@просто строка'],
    [{ chat_primary_line: ' Анна ' }, '', 'Анна'],
    [{}, '', '—'],
  ])('%o has the handle %j and the label %j', (user, handle, label) => {
    expect(handleOf(user)).toBe(handle);
    expect(authorLabel(user)).toBe(label);
  });

  test('a direct conversation is named by its peer, down to the handle', () => {
    expect(peerName({ chat_primary_line: 'Анна', display_name: 'ann' })).toBe('Анна');
    expect(peerName({ display_name: 'Ann' })).toBe('Ann');
    expect(peerName({ handle: '@ann' })).toBe('@ann');
    expect(peerName({ chat_secondary_line: 'x @ann' })).toBe('ann');
    expect(peerName(null)).toBe('');
  });
});

test.each([
  [undefined, 'нет данных'],
  [1000 - 119, 'в сети'],
  [1000 - 120, 'был(а) 2 мин назад'],
  [1000 - 3600, 'был(а) 1 ч назад'],
  [1000 - 86400 * 3 - 5, 'был(а) 3 дн. назад'],
  [1000 - 604800, 'давно не в сети'],
])('seen at %j means %j', (at, text) => {
  expect(lastSeen(at, 1000)).toBe(text);
});

test('pictures of the service resolve against its base, others stay as they are', () => {
  const base = 'https://chat.example/';
  expect(mediaUrl('', base)).toBeNull();
  expect(mediaUrl('https://cdn.example/a.png', base)).toBe('https://cdn.example/a.png');
  expect(mediaUrl('data:image/png;base64,AA', base)).toBe('data:image/png;base64,AA');
  expect(mediaUrl('//cdn.example/a.png', base)).toBe('https://cdn.example/a.png');
  expect(mediaUrl('/media/a.png', base)).toBe('https://chat.example/media/a.png');
  expect(mediaUrl('media/a.png', base)).toBe('https://chat.example/media/a.png');
});

test('short texts fold white space and end in an ellipsis', () => {
  expect(shortText('  a \n\n b  ')).toBe('a b');
  expect(shortText('abcdef', 4)).toBe('abc…');
  expect(shortText('abcd', 4)).toBe('abcd');
});

test.each([
  ['text', { text: 'x'.repeat(200) }, 'x'.repeat(160)],
  ['deleted', {}, 'Сообщение удалено'],
  ['call_invite', { session_id: 's' }, 'Входящий звонок в чате'],
  ['server_invite', { server_ip: 'mc.example' }, 'mc.example'],
  ['server_invite', {}, 'Сервер'],
  ['voice', {}, 'Голосовое сообщение'],
  ['gif', {}, 'Изображение'],
  ['video', {}, 'Видео'],
  ['sticker', {}, 'Новое сообщение'],
])('a %s message previews as %j', (kind, content, preview) => {
  expect(messagePreview({ kind, content })).toBe(preview);
});

test('a pasted file without a name gets one by its kind', () => {
  expect(uploadName('blob', 'voice')).toBe('voice.webm');
  expect(uploadName('', 'video')).toBe('clip.mp4');
  expect(uploadName('', 'image')).toBe('image.png');
  expect(uploadName('кот.gif', 'gif')).toBe('кот.gif');
});

test('the first load of a conversation only primes it; later, one new message of another notifies once', () => {
  const seen = new SeenMessages();
  const own = (message: { sender_id?: string | null }) => message.sender_id === 'me';
  const old = [{ id: '1', sender_id: 'ann' }];
  expect(seen.take('c', old, own)).toBeNull();
  expect(seen.take('c', [...old, { id: '2', sender_id: 'me' }], own)).toBeNull();
  const fresh = { id: '3', sender_id: 'ann' };
  expect(seen.take('c', [...old, { id: '2', sender_id: 'me' }, fresh], own)).toBe(fresh);
  expect(seen.take('c', [...old, fresh], own)).toBeNull();
  expect(seen.take('other', [fresh], own)).toBeNull();
});

test.each([
  // Zoom 3 on 300 x 200: a square of 66.67 in the middle.
  [300, 200, 3, 0, 0, { side: 200 / 3, left: 150 - 100 / 3, top: 100 - 100 / 3 }],
  // Panned far away, the square stops at the picture's edge.
  [300, 200, 1, 1000, -1000, { side: 200, left: 100, top: 0 }],
  // A tiny picture still gives at least 24 pixels, from its corner.
  [20, 20, 3, 0, 0, { side: 24, left: 0, top: 0 }],
])('the avatar of %ix%i at zoom %d, pan %d,%d', (width, height, zoom, panX, panY, crop) => {
  const found = avatarCrop(width, height, zoom, panX, panY);
  expect(found.side).toBeCloseTo(crop.side);
  expect(found.left).toBeCloseTo(crop.left);
  expect(found.top).toBeCloseTo(crop.top);
});
