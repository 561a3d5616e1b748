// Two players of the chat against the in-memory service: friends, messages and their edits, and
// what survives a restart.

import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect, test } from 'vitest';
import { launchChromium } from '../support/browser';
import { chatBench, type ChatBench, type ChatPlayer } from '../support/chat';
import { gameWorld } from '../support/doubles/game-files';
import { joinBackend, localPath } from '../support/headless';
import { standInJar } from '../support/stand-in-game';

let browser: Browser;
let place: ChatBench | undefined;

beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser.close();
});
afterEach(async () => {
  await place?.dispose();
  place = undefined;
});

// A tiny PNG: one red pixel.
const picture = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
  'base64',
);

function messages(page: Page) {
  return page.getByTestId('message');
}

async function messageMenu(page: Page, text: string) {
  // The first: a reply further down quotes the text it answers.
  const message = messages(page).filter({ hasText: text }).first();
  await message.hover();
  await message.getByRole('button', { name: 'Меню сообщения' }).click();
  return page.getByRole('menu', { name: 'Действия с сообщением' });
}

async function choose(page: Page, text: string, action: string) {
  await (await messageMenu(page, text)).getByRole('menuitem', { name: action }).click();
}

async function befriend(ann: ChatPlayer, bob: ChatPlayer) {
  await ann.page.getByRole('tab', { name: 'Друзья' }).click();
  await ann.page.getByLabel('Ник друга').fill('@bob');
  await ann.page.getByRole('button', { name: 'Добавить в друзья' }).click();
  await ann.page.getByRole('list', { name: 'Ожидают ответа' }).getByText('Боб').waitFor();

  await bob.page.getByRole('tab', { name: 'Друзья' }).click();
  await bob.page.getByRole('button', { name: 'Принять Анна' }).click();
  await bob.page.getByRole('list', { name: 'Друзья' }).getByText('Анна').waitFor();
}

function filesUnder(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const file = path.join(folder, name);
    return statSync(file).isDirectory() ? filesUnder(file) : [file];
  });
}

test('two players befriend, then send, reply, edit, delete and upload', async () => {
  place = await chatBench(browser);
  const ann = await place.player('ann', 'Анна');
  const bob = await place.player('bob', 'Боб');
  await ann.signIn();
  await bob.signIn();
  await befriend(ann, bob);

  // A click on a friend opens the conversation with her.
  await bob.page.getByRole('list', { name: 'Друзья' }).getByRole('button', { name: /Анна/ }).click();
  await bob.page.getByLabel('Сообщение').fill('Привет, Анна!');
  await bob.page.getByLabel('Сообщение').press('Enter');
  await messages(bob.page).filter({ hasText: 'Привет, Анна!' }).waitFor();
  await expect.poll(() => bob.page.getByLabel('Сообщение').inputValue()).toBe('');

  await ann.page.getByRole('tab', { name: 'Чаты' }).click();
  await ann.page.getByRole('complementary', { name: 'Чаты' }).getByRole('button', { name: /Боб/ }).click();
  const greeting = messages(ann.page).filter({ hasText: 'Привет, Анна!' });
  await greeting.waitFor();

  await choose(ann.page, 'Привет, Анна!', 'Ответить');
  await ann.page.getByText('Ответ @bob').waitFor();
  await ann.page.getByLabel('Сообщение').fill('Привет, Боб!');
  await ann.page.getByRole('button', { name: 'Отправить' }).click();
  // Bob's poll brings her answer, quoting his message.
  const answer = messages(bob.page).filter({ hasText: 'Привет, Боб!' });
  await answer.waitFor();
  await expect.poll(() => answer.textContent()).toContain('@bob');

  // Only one's own messages can be edited or deleted for everyone.
  const foreign = await messageMenu(ann.page, 'Привет, Анна!');
  await expect.poll(() => foreign.getByRole('menuitem').allTextContents()).not.toContain('Редактировать');
  await ann.page.keyboard.press('Escape');

  await choose(bob.page, 'Привет, Анна!', 'Редактировать');
  await bob.page.getByLabel('Текст сообщения').fill('Привет, Анна! Сыграем?');
  await bob.page.getByLabel('Текст сообщения').press('Control+Enter');
  await messages(ann.page).filter({ hasText: 'Сыграем?' }).waitFor();

  // A forward needs no words of its own.
  await choose(ann.page, 'Сыграем?', 'Переслать');
  await ann.page.getByText('Пересылка · @bob').waitFor();
  await ann.page.getByRole('button', { name: 'Отправить' }).click();
  await messages(bob.page).filter({ hasText: '↩ Переслано' }).filter({ hasText: 'Переслано · @bob' }).waitFor();

  await choose(ann.page, 'Привет, Боб!', 'Удалить у всех');
  await messages(bob.page).filter({ hasText: 'Сообщение удалено' }).waitFor();
  await expect.poll(() => messages(bob.page).filter({ hasText: 'Привет, Боб!' }).count()).toBe(0);

  await bob.page.getByTestId('chat-file').setInputFiles({ name: 'screen.png', mimeType: 'image/png', buffer: picture });
  const shown = messages(ann.page).locator('img[alt="Изображение"]');
  await shown.waitFor();
  expect(await shown.getAttribute('src')).toContain('/api/v1/media/');
  expect(place.site.chat.uploads.map((upload) => [upload.name, upload.bytes.equals(picture)])).toEqual([
    ['screen.png', true],
  ]);
  await expect.poll(() => shown.evaluate((image: HTMLImageElement) => image.naturalWidth)).toBe(1);
});

test('a message that cannot be sent shows why and keeps its text', async () => {
  place = await chatBench(browser);
  const ann = await place.player('ann', 'Анна');
  const bob = await place.player('bob', 'Боб');
  place.site.chat.befriend(ann.user, bob.user);
  await ann.signIn();
  await ann.page.getByRole('tab', { name: 'Друзья' }).click();
  await ann.page.getByRole('list', { name: 'Друзья' }).getByRole('button', { name: /Боб/ }).click();
  await ann.page.getByLabel('Сообщение').waitFor();

  place.site.chat.down = true;
  await ann.page.getByLabel('Сообщение').fill('Не пропади');
  await ann.page.getByLabel('Сообщение').press('Enter');
  await ann.page.getByRole('alert').filter({ hasText: 'Не отправилось' }).waitFor();
  expect(await ann.page.getByLabel('Сообщение').inputValue()).toBe('Не пропади');

  place.site.chat.down = false;
  await ann.page.getByLabel('Сообщение').press('Enter');
  await messages(ann.page).filter({ hasText: 'Не пропади' }).waitFor();
  await expect.poll(() => ann.page.getByLabel('Сообщение').inputValue()).toBe('');
});

test('a restart stays signed in with no token in the clear; only a refusal signs out', async () => {
  place = await chatBench(browser);
  const ann = await place.player('ann', 'Анна');
  await ann.signIn();

  // A network that fails at the start is no reason to forget the token.
  place.site.chat.down = true;
  await ann.restart();
  await ann.page.getByRole('alert').waitFor();
  expect(await ann.launcher.invoke('get_chat_token')).not.toBe('');

  place.site.chat.down = false;
  await ann.restart();
  await ann.page.getByRole('button', { name: 'Выйти' }).waitFor();
  const [token] = place.site.chat.issued;
  expect(token).toBeDefined();
  const leaks = filesUnder(ann.home).filter((file) => readFileSync(file).toString('latin1').includes(token!));
  expect(leaks).toEqual([]);

  // A token that an earlier version left in local storage moves into the protected store.
  const second = place.site.chat.issueToken(ann.user);
  await ann.launcher.invoke('delete_chat_token');
  await ann.page.evaluate((text) => localStorage.setItem('qv_social_access_token', text), second);
  await ann.page.reload();
  await ann.page.getByRole('tab', { name: 'Чат' }).click();
  await ann.page.getByRole('button', { name: 'Выйти' }).waitFor();
  expect(await ann.page.evaluate(() => localStorage.getItem('qv_social_access_token'))).toBeNull();
  expect(await ann.launcher.invoke('get_chat_token')).toBe(second);

  place.site.chat.revoke(second);
  await ann.restart();
  await ann.page.getByRole('alert').filter({ hasText: 'Error: HTTP 401' }).waitFor();
  await ann.page.getByRole('form', { name: 'Вход' }).waitFor();
  expect(await ann.launcher.invoke('get_chat_token')).toBe('');
});

test("the overlay's chat panel follows the open conversation, and forgets it with the account", async () => {
  place = await chatBench(browser);
  const ann = await place.player('ann', 'Анна');
  const bob = await place.player('bob', 'Боб');
  const cat = await place.player('cat', 'Кот');
  place.site.chat.befriend(ann.user, bob.user);
  await ann.signIn();
  await ann.page.getByRole('tab', { name: 'Друзья' }).click();
  await ann.page.getByRole('list', { name: 'Друзья' }).getByRole('button').click();
  await ann.page.getByLabel('Сообщение').fill('Я в игре');
  await ann.page.getByLabel('Сообщение').press('Enter');

  const overlay = await ann.context.newPage();
  await overlay.goto(`${ann.bridge.url}?overlay=1`);
  const panel = overlay.locator('[data-kind="chat_feed"]');
  await panel.getByRole('listitem').filter({ hasText: 'Я в игре' }).waitFor();

  // Ann's personal access token is hers alone.
  await ann.page.getByRole('tab', { name: 'Профиль' }).click();
  await ann.page.getByRole('button', { name: 'PAT' }).click();
  const shown = ann.page.locator('code');
  await shown.waitFor();
  const personal = (await shown.textContent())!;
  expect(personal).toBe(place.site.chat.issued.at(-1));

  // Another player signs in on the same launcher: the panel must not ask for Ann's conversation.
  await ann.page.getByRole('button', { name: 'Выйти' }).click();
  await panel.getByText('Войдите во вкладке «Чат» в лаунчере.').waitFor();
  const form = ann.page.getByRole('form', { name: 'Вход' });
  await form.getByLabel('Логин').fill(cat.user.handle);
  await form.getByLabel('Пароль').fill(cat.password);
  await form.getByRole('button', { name: 'Войти' }).click();
  await panel.getByText('Нет бесед — откройте чат в лаунчере.').waitFor();
  await ann.page.getByRole('tab', { name: 'Профиль' }).click();
  await ann.page.getByRole('button', { name: 'PAT' }).waitFor();
  expect(await ann.page.getByText(personal).count()).toBe(0);
  expect(await ann.page.locator('code').count()).toBe(0);
});

test('a new message notifies once while another tab is in front, never while the chat is shown', async () => {
  place = await chatBench(browser);
  const ann = await place.player('ann', 'Анна');
  const bob = await place.player('bob', 'Боб');
  place.site.chat.befriend(ann.user, bob.user);
  await bob.page.addInitScript(() => {
    const shown: { title: string; body?: string; tag?: string }[] = [];
    (window as unknown as { __notified: typeof shown }).__notified = shown;
    window.Notification = class {
      static permission = 'granted';
      static requestPermission = () => Promise.resolve('granted');
      constructor(title: string, options: NotificationOptions = {}) {
        shown.push({ title, body: options.body, tag: options.tag });
      }
    } as unknown as typeof Notification;
  });
  await bob.page.reload();
  await bob.page.getByRole('tab', { name: 'Чат' }).click();
  for (const player of [ann, bob]) {
    await player.signIn();
    await player.page.getByRole('tab', { name: 'Друзья' }).click();
    await player.page.getByRole('list', { name: 'Друзья' }).getByRole('button').click();
    await player.page.getByLabel('Сообщение').waitFor();
  }
  const notified = () => bob.page.evaluate(() => (window as unknown as { __notified: unknown[] }).__notified);

  async function send(text: string) {
    await ann.page.getByLabel('Сообщение').fill(text);
    await ann.page.getByLabel('Сообщение').press('Enter');
    await messages(bob.page).filter({ hasText: text }).waitFor({ state: 'attached' });
  }
  await send('Ты тут?');
  await bob.page.getByRole('tab', { name: 'Сборки' }).click();
  await send('Заходи играть');
  await expect
    .poll(notified)
    .toEqual([{ title: 'Чат — Pellisar', body: '@ann: Заходи играть', tag: expect.stringMatching(/^qv-msg-/) }]);
});

test('profiles, cards, groups and an invitation without a pack', async () => {
  place = await chatBench(browser);
  const ann = await place.player('ann', 'Анна');
  const bob = await place.player('bob', 'Боб');
  place.site.chat.befriend(ann.user, bob.user);
  await ann.signIn();
  await bob.signIn();

  await ann.page.getByRole('tab', { name: 'Профиль' }).click();
  await ann.page.getByLabel('О себе').fill('Строю замки');
  await ann.page.getByRole('button', { name: 'Сохранить профиль' }).click();
  await expect.poll(() => ann.user.profile_bio).toBe('Строю замки');
  await ann.page.getByRole('button', { name: 'PAT' }).click();
  await expect.poll(() => place!.site.chat.issued.length).toBe(3);
  await ann.page.getByText(place.site.chat.issued[2]!).waitFor();

  await bob.page.getByRole('tab', { name: 'Друзья' }).click();
  await bob.page.getByRole('list', { name: 'Друзья' }).getByRole('button').click({ button: 'right' });
  const card = bob.page.getByRole('dialog', { name: 'Профиль' });
  await card.getByText('Строю замки').waitFor();
  await card.getByText(`Публичный ID: ${ann.user.public_id}`).waitFor();
  await card.getByRole('button', { name: 'Написать' }).click();
  await bob.page.getByLabel('Сообщение').waitFor();

  await ann.page.getByRole('tab', { name: 'Чаты' }).click();
  await ann.page.getByLabel('Название группы').fill('Клан');
  await ann.page.getByLabel('Участники').fill('@bob, nobody');
  await ann.page.getByRole('button', { name: 'Создать группу' }).click();
  await ann.page.getByRole('alert').filter({ hasText: 'Не найден: nobody' }).waitFor();
  await ann.page.getByLabel('Участники').fill('@bob');
  await ann.page.getByRole('button', { name: 'Создать группу' }).click();
  await ann.page.getByRole('button', { name: 'Клан' }).waitFor();
  // The call button is for direct conversations only.
  expect(await ann.page.getByRole('button', { name: 'Аудиозвонок' }).isDisabled()).toBe(true);

  await ann.page.getByRole('complementary', { name: 'Чаты' }).getByRole('button', { name: /Боб/ }).click();
  await ann.page.getByRole('button', { name: 'Сервер' }).click();
  const dialog = ann.page.getByRole('dialog', { name: 'Приглашение на сервер' });
  await dialog.getByRole('button', { name: 'Только версия MC' }).click();
  await dialog.getByRole('button', { name: 'Отправить' }).click();
  await dialog.getByRole('alert').filter({ hasText: 'Укажите адрес сервера и название приглашения' }).waitFor();
  await dialog.getByLabel('Адрес сервера').fill('mc.example.org');
  await dialog.getByLabel('Название приглашения').fill('Ванилла');
  await dialog.getByLabel('Версия Minecraft').fill('1.20.1');
  await dialog.getByRole('button', { name: 'Отправить' }).click();
  await dialog.waitFor({ state: 'detached' });

  const invitation = messages(bob.page).filter({ hasText: 'Ванилла' });
  await invitation.getByText('Версия MC: 1.20.1').waitFor();
  await invitation.getByRole('button', { name: 'Принять и зайти' }).click();
  await bob.page.getByText('В приглашении нет файла .velkpack. Версия для ручной сборки: 1.20.1.').waitFor();
  await expect.poll(() => bob.page.getByRole('tab', { name: 'Сборки' }).getAttribute('aria-selected')).toBe('true');
});

test('an invitation carries an instance as a pack, which the friend installs and plays on its server', async () => {
  // The game prints what it was asked to join, and plays until it is stopped (or a minute is up,
  // should the test fail before it stops the game).
  const game = standInJar(
    'net.minecraft.client.main.Main',
    `
    System.out.println("ARGS " + String.join(" ", args));
    Thread.sleep(60000);`,
  );
  place = await chatBench(browser, { game: gameWorld({ '1.20.1': game }) });
  const ann = await place.player('ann', 'Анна');
  const bob = await place.player('bob', 'Боб');
  place.site.chat.befriend(ann.user, bob.user);
  const account = await bob.launcher.invoke<{ id: string }>('login_offline', { username: 'Bobby' });
  await bob.launcher.invoke('save_profiles', { profiles: { accounts: [account], active_account_id: account.id } });
  const id = await ann.launcher.invoke<string>('create_instance', {
    name: 'Выживание',
    gameVersion: '1.20.1',
    loader: 'vanilla',
    loaderVersion: '',
    icon: null,
  });
  const folder = localPath(joinBackend(await ann.launcher.invoke<string>('get_data_dir'), 'instances', id));
  mkdirSync(path.join(folder, 'config'), { recursive: true });
  writeFileSync(path.join(folder, 'config', 'пример.toml'), 'key = 1\n');
  for (const player of [ann, bob]) {
    await player.signIn();
    await player.page.getByRole('tab', { name: 'Друзья' }).click();
    await player.page.getByRole('list', { name: 'Друзья' }).getByRole('button').click();
    await player.page.getByLabel('Сообщение').waitFor();
  }

  await ann.page.getByRole('button', { name: 'Сервер' }).click();
  const dialog = ann.page.getByRole('dialog', { name: 'Приглашение на сервер' });
  await dialog.getByLabel('Адрес сервера').fill('mc.example.org:25565');
  await dialog.getByLabel('Название приглашения').fill('Наш сервер');
  await expect.poll(() => dialog.getByLabel('Конфигурация').isChecked()).toBe(true);
  await dialog.getByRole('button', { name: 'Отправить' }).click();
  await dialog.waitFor({ state: 'detached' });
  expect(place.site.chat.uploads.map((upload) => upload.name)).toEqual(['invite.velkpack']);

  const invitation = messages(bob.page).filter({ hasText: 'Наш сервер' });
  await invitation.getByText('Сборка: Выживание').waitFor();
  bob.page.once('dialog', (question) => void question.accept());
  await invitation.getByRole('button', { name: 'Принять и зайти' }).click();
  await bob.page.getByTestId('instance-title').filter({ hasText: 'Выживание' }).waitFor();
  const [installed] = await bob.launcher.invoke<{ id: string; game_version: string }[]>('get_instances');
  expect(installed?.game_version).toBe('1.20.1');
  const copied = localPath(
    joinBackend(await bob.launcher.invoke<string>('get_data_dir'), 'instances', installed!.id, 'config', 'пример.toml'),
  );
  expect(readFileSync(copied, 'utf8')).toBe('key = 1\n');

  // The pack's game starts at once and joins the invitation's server.
  const started = bob.page.getByRole('log').getByText(/^ARGS /);
  await started.waitFor();
  const args = (await started.textContent())!.split(' ');
  expect(args.slice(args.indexOf('--server'), args.indexOf('--server') + 4)).toEqual([
    '--server',
    'mc.example.org',
    '--port',
    '25565',
  ]);
  expect(args[args.indexOf('--username') + 1]).toBe('Bobby');
  expect(await bob.launcher.invoke('get_running_instance_ids')).toEqual([installed!.id]);

  // The server is now the last one played, with the pack it was played with.
  await bob.page.getByRole('tab', { name: 'Главная' }).click();
  const server = bob.page.getByRole('list', { name: 'Серверы' }).getByRole('listitem').first();
  await server.getByText('mc.example.org:25565').waitFor();
  await server.getByText('Играл недавно').waitFor();
  await server.getByText('Сборка: Выживание').waitFor();
  await bob.launcher.invoke('stop_instance', { instanceId: installed!.id });
});

test('a malformed answer, long words, many friends, broken avatars and odd handles keep the chat whole', async () => {
  place = await chatBench(browser);
  const ann = await place.player('ann', 'Анна');
  const bob = await place.player('bob', 'Боб');
  place.site.chat.befriend(ann.user, bob.user);
  for (let index = 1; index <= 8; index++) {
    const friend = place.site.chat.addUser({ handle: `friend${index}`, password: 'x', display_name: `Друг ${index}` });
    place.site.chat.befriend(ann.user, friend);
  }
  const faceless = place.site.chat.users.find((user) => user.handle === 'friend1')!;
  faceless.avatar_url = 'api/v1/media/missing/face.png';
  place.site.chat.ask(place.site.chat.addUser({ handle: '', password: 'x', display_name: '' }), ann.user);
  place.site.chat.ask(
    place.site.chat.addUser({ handle: '@@asker', password: 'x', display_name: 'Спрашивает' }),
    ann.user,
  );
  // The first answer of the friends holds a null; the chat shows the next one.
  place.site.chat.scripted.set('GET /friends', { friends: [null], pending_from: [null, {}, {}] });
  await ann.signIn();
  const page = ann.page;
  await page.getByRole('tab', { name: 'Друзья' }).click();
  const requests = page.getByRole('list', { name: 'Входящие' }).getByRole('listitem');
  // What the chat shows comes with its requests and its poll every two seconds, past the second that
  // expect.poll waits by default on a busy machine.
  await expect
    .poll(() => requests.allInnerTexts(), { timeout: 15_000 })
    .toEqual([expect.stringMatching(/—$/), expect.stringMatching(/—$/)]);
  place.site.chat.scripted.delete('GET /friends');
  await page.getByRole('tab', { name: 'Чаты' }).click();
  await page.getByRole('tab', { name: 'Друзья' }).click();
  const friends = page.getByRole('list', { name: 'Друзья' });
  await expect.poll(() => friends.getByRole('listitem').count(), { timeout: 15_000 }).toBe(9);

  // At 800x600 the search keeps the height of the field above it.
  const height = (label: string) => page.getByLabel(label).evaluate((field) => field.getBoundingClientRect().height);
  expect(await height('Поиск среди друзей')).toBe(await height('Ник друга'));
  // An avatar that does not load gives way to the initial.
  const row = friends.getByRole('listitem').filter({ hasText: 'Друг 1' }).first();
  await expect.poll(() => row.locator('img').count(), { timeout: 15_000 }).toBe(0);
  expect(await row.getByText('Д', { exact: true }).count()).toBe(1);
  // A request names its handle once, without a bare "@" when there is none.
  const incoming = await page.getByRole('list', { name: 'Входящие' }).getByRole('listitem').allInnerTexts();
  expect(incoming.map((text) => text.split('\n').map((line) => line.trim()))).toEqual(
    expect.arrayContaining([
      expect.arrayContaining(['Спрашивает', expect.stringMatching(/^@asker( ·|$)/)]),
      expect.not.arrayContaining(['@']),
    ]),
  );
  expect(incoming.join('\n')).not.toMatch(/@@|@(\s|$)/m);

  // A word or a link longer than the pane stays inside it, in her bubbles and in his.
  await friends.getByRole('button', { name: /Боб/ }).click();
  const long = ['Ж'.repeat(60), `https://maps.example.org/${'long-path-'.repeat(12)}`];
  for (const text of long) {
    await page.getByLabel('Сообщение').fill(text);
    await page.getByLabel('Сообщение').press('Enter');
  }
  const conversationId = place.site.chat.conversationsOf(ann.user)[0]!;
  for (const text of long) place.site.chat.post(conversationId, bob.user, 'text', { text: `${text}!` });
  await expect.poll(() => messages(page).count(), { timeout: 15_000 }).toBe(4);
  const pane = page.getByTestId('messages');
  const outside = () =>
    pane.evaluate((list) => {
      const edges = list.getBoundingClientRect();
      const bubbles = Array.from(list.querySelectorAll('[data-testid="message"] .bubble'), (bubble) =>
        bubble.getBoundingClientRect(),
      );
      return {
        scrolls: list.scrollWidth > list.clientWidth,
        past: bubbles.filter((box) => box.left < edges.left || box.right > edges.right).length,
      };
    });
  expect(await outside()).toEqual({ scrolls: false, past: 0 });

  // A poll whose answer holds a null and two messages without an id shows what it can, and the next
  // answer as it comes.
  place.site.chat.scripted.set(`GET /conversations/${conversationId}/messages`, {
    messages: [
      null,
      { kind: 'text', content: { text: 'без id' } },
      { id: null, kind: 'text', content: { text: 'и этот' } },
    ],
  });
  await messages(page).filter({ hasText: 'и этот' }).waitFor();
  await expect.poll(() => messages(page).count(), { timeout: 15_000 }).toBe(2);
  place.site.chat.scripted.delete(`GET /conversations/${conversationId}/messages`);
  await bob.signIn();
  await bob.page.getByRole('tab', { name: 'Друзья' }).click();
  await bob.page.getByRole('list', { name: 'Друзья' }).getByRole('button').click();
  await bob.page.getByLabel('Сообщение').fill('Снова на связи');
  await bob.page.getByLabel('Сообщение').press('Enter');
  await messages(page).filter({ hasText: 'Снова на связи' }).waitFor();
});
