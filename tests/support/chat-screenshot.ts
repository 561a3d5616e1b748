// Pictures of the chat's screens, for looking at them:
// `npx tsx tests/support/chat-screenshot.ts [folder [screen-pattern]]`.
// Players against the chat service of the doubles, with friends, a friend of a long name, a conversation
// of every kind of message, a group, a running call and the overlay's chat panel; a long list of friends
// with a picture that does not load and odd requests, words longer than the pane, an answer with broken
// entries and the overlay's panel picker; each screen at the window's first size and maximised, in a
// dark and a light theme.

import { mkdirSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { animationsSettled, fakeMedia, launchChromium } from './browser';
import { chatBench, type ChatBench, type ChatPlayer } from './chat';

const sizes = [
  { name: '800x600', width: 800, height: 600 },
  { name: '1920x1080', width: 1920, height: 1080 },
];
const themes = ['velk-dark', 'purple-light'];

const picture = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAIAAACQkWg2AAAAKElEQVR42mNk+M9AEmAcVTCqYFTBqIJRBaMKRhWMKhhVMKpgVAEpAADmnx/xO3R3VgAAAABJRU5ErkJggg==',
  'base64',
);

async function openWith(player: ChatPlayer, name: string) {
  await player.page.getByRole('tab', { name: 'Чаты' }).click();
  await player.page.getByRole('complementary', { name: 'Чаты' }).getByRole('button', { name }).click();
  await player.page.getByLabel('Сообщение').waitFor();
}

// A conversation that a friend began is not in the list of chats yet: it opens from the friends' list.
async function openFromFriends(player: ChatPlayer, name: RegExp) {
  await player.page.getByRole('tab', { name: 'Друзья' }).click();
  await player.page.getByRole('list', { name: 'Друзья' }).getByRole('button', { name }).click();
  await player.page.getByLabel('Сообщение').waitFor();
}

// Ann's overlay over a stand-in for the game's picture, with the chat's panels on its board.
async function showOverlay(player: ChatPlayer): Promise<Page> {
  const overlay = await player.context.newPage();
  await overlay.setViewportSize(player.page.viewportSize()!);
  const widgets = ['chat_feed', 'friends_online', 'conversations_count', 'api_ping', 'game_session', 'clock_date'];
  const layout = { backdropStrength: 0.34, widgets: widgets.map((kind, index) => ({ id: `panel-${index}`, kind })) };
  await overlay.addInitScript((stored) => localStorage.setItem('qv_overlay_layout_v2', stored), JSON.stringify(layout));
  await overlay.goto(`${player.bridge.url}?overlay=1`);
  await overlay.addStyleTag({
    content: 'html { background: linear-gradient(#7fb2f0 0 45%, #5d9b3a 45% 60%, #7a5431 60%) !important; }',
  });
  await overlay.locator('[data-kind="chat_feed"] li').first().waitFor();
  return overlay;
}

const brokenAnswer = {
  messages: [
    null,
    { kind: 'text', content: { text: 'Сообщение без id' } },
    { id: null, kind: 'text', content: { text: 'И ещё одно без id' }, sender: { chat_primary_line: 5 } },
    { id: 'twin', kind: 'text', content: { text: 'Близнец 1' } },
    { id: 'twin', kind: 'text', content: { text: 'Близнец 2' }, created_at: 'вчера' },
    'не запись',
  ],
};

// Each screen shows on Ann's page unless it gives another one to take.
type Players = { ann: ChatPlayer; bob: ChatPlayer; guest: ChatPlayer; place: ChatBench };
const screens: { name: string; show: (players: Players) => Promise<Page | void> }[] = [
  { name: 'chat-sign-in', show: async ({ guest }) => guest.page },
  { name: 'chat-conversation', show: ({ ann }) => openWith(ann, 'Боб') },
  {
    name: 'chat-menu',
    show: async ({ ann }) => {
      await openWith(ann, 'Боб');
      await ann.page.getByTestId('message').filter({ hasText: 'Сыграем' }).first().click({ button: 'right' });
    },
  },
  {
    name: 'chat-conversation-received',
    show: async ({ bob }) => {
      await openWith(bob, 'Анна');
      return bob.page;
    },
  },
  { name: 'chat-group', show: ({ ann }) => openWith(ann, 'Клан') },
  {
    name: 'chat-long-words',
    show: async ({ ann }) => {
      await openFromFriends(ann, /Александра/);
      await ann.page.getByTestId('message').filter({ hasText: 'Заходи вечером' }).waitFor();
    },
  },
  {
    name: 'chat-broken-answer',
    show: async ({ ann, place }) => {
      const [conversation] = place.site.chat.conversationsOf(ann.user);
      place.site.chat.scripted.set(`GET /conversations/${conversation}/messages`, brokenAnswer);
      await openWith(ann, 'Боб');
      await ann.page.getByTestId('message').filter({ hasText: 'Близнец 2' }).waitFor();
    },
  },
  { name: 'chat-friends', show: ({ ann }) => ann.page.getByRole('tab', { name: 'Друзья' }).click() },
  { name: 'chat-profile', show: ({ ann }) => ann.page.getByRole('tab', { name: 'Профиль' }).click() },
  { name: 'chat-site', show: ({ ann }) => ann.page.getByRole('tab', { name: 'Сайт' }).click() },
  {
    name: 'chat-profile-card',
    show: async ({ ann }) => {
      await ann.page.getByRole('tab', { name: 'Друзья' }).click();
      await ann.page.getByRole('list', { name: 'Друзья' }).getByRole('button').first().click({ button: 'right' });
      await ann.page
        .getByRole('dialog', { name: 'Профиль' })
        .getByText(/^Публичный ID:/)
        .waitFor();
    },
  },
  {
    name: 'chat-invitation',
    show: async ({ ann }) => {
      await openWith(ann, 'Боб');
      await ann.page.getByRole('button', { name: 'Сервер' }).click();
    },
  },
  {
    name: 'chat-call',
    show: async ({ ann, bob }) => {
      await openWith(ann, 'Боб');
      await openWith(bob, 'Анна');
      await ann.page.getByRole('button', { name: 'Аудиозвонок' }).click();
      // Ann's invitation to a server in the same conversation has a "Принять" of its own.
      await bob.page.getByRole('dialog', { name: 'Входящий звонок' }).getByRole('button', { name: 'Принять' }).click();
      await ann.page.getByTestId('call-state').filter({ hasText: 'connected' }).waitFor();
    },
  },
  {
    name: 'chat-incoming-call',
    show: async ({ ann, bob }) => {
      await openWith(ann, 'Боб');
      await openWith(bob, 'Анна');
      await ann.page.getByRole('button', { name: 'Аудиозвонок' }).click();
      await bob.page.getByRole('dialog', { name: 'Входящий звонок' }).waitFor();
      return bob.page;
    },
  },
  {
    name: 'overlay-chat',
    show: async ({ ann }) => {
      await openWith(ann, 'Боб');
      return showOverlay(ann);
    },
  },
  {
    name: 'overlay-picker',
    show: async ({ ann }) => {
      const overlay = await showOverlay(ann);
      await overlay.getByRole('button', { name: 'Панели' }).click();
      await overlay.getByRole('region', { name: 'Добавить панель' }).waitFor();
      return overlay;
    },
  },
  {
    name: 'overlay-chat-long-name',
    show: async ({ ann }) => {
      await openFromFriends(ann, /Александра/);
      return showOverlay(ann);
    },
  },
];

async function settle(page: Page) {
  await page.evaluate(() => document.fonts.ready);
  await page.waitForFunction(animationsSettled);
}

async function main(folder: string, wanted: RegExp): Promise<void> {
  mkdirSync(folder, { recursive: true });
  const browser = await launchChromium(fakeMedia);
  const place = await chatBench(browser);
  try {
    const ann = await place.player('ann', 'Анна');
    const bob = await place.player('bob', 'Боб');
    const guest = await place.player('cat', 'Кот Учёный');
    const long = await place.player(
      'aleksandra_konstantinovna',
      'Александра Константиновна Преображенская-Длинноимённая',
    );
    place.site.chat.befriend(ann.user, bob.user);
    place.site.chat.befriend(ann.user, long.user);
    // Nine friends fill the friends' list past the window's first height; one has a picture that is gone.
    for (const [index, name] of ['Вика', 'Гена', 'Даша', 'Егор', 'Жанна', 'Зоя', 'Игорь'].entries()) {
      const friend = place.site.chat.addUser({ handle: `friend${index}`, password: 'x', display_name: name });
      if (index === 0) friend.avatar_url = 'api/v1/media/missing/face.png';
      place.site.chat.befriend(ann.user, friend);
    }
    place.site.chat.ask(place.site.chat.addUser({ handle: '', password: 'x', display_name: '' }), ann.user);
    place.site.chat.ask(
      place.site.chat.addUser({ handle: '@@asker', password: 'x', display_name: 'Спрашивает' }),
      ann.user,
    );
    ann.user.profile_bio = 'Строю замки и фермы.';
    await ann.signIn();
    await bob.signIn();
    await bob.page.getByRole('tab', { name: 'Друзья' }).click();
    await bob.page.getByLabel('Ник друга').fill('cat');
    await bob.page.getByRole('button', { name: 'Добавить в друзья' }).click();
    await bob.page.getByRole('list', { name: 'Друзья' }).getByRole('button').click();
    const send = async (text: string) => {
      await bob.page.getByLabel('Сообщение').fill(text);
      await bob.page.getByLabel('Сообщение').press('Enter');
    };
    await send('Привет! Сыграем сегодня вечером?');
    await send('Я построил новую базу у реки, приходи посмотреть 🙂');
    await bob.page.getByTestId('chat-file').setInputFiles({ name: 'база.png', mimeType: 'image/png', buffer: picture });
    const record = bob.page.getByRole('button', { name: 'Запись' });
    await record.click();
    await bob.page.getByRole('button', { name: 'Запись', pressed: true }).waitFor();
    await record.click();
    await bob.page.getByTestId('message').and(bob.page.locator('[data-kind="voice"]')).waitFor();
    await ann.page.getByLabel('Название группы').fill('Клан');
    await ann.page.getByLabel('Участники').fill('bob');
    await ann.page.getByRole('button', { name: 'Создать группу' }).click();
    await ann.page.getByLabel('Сообщение').fill('Всем привет в клане!');
    await ann.page.getByLabel('Сообщение').press('Enter');
    await openWith(ann, 'Боб');
    await ann.page.getByTestId('message').filter({ hasText: 'Сыграем' }).first().click({ button: 'right' });
    await ann.page.getByRole('menuitem', { name: 'Ответить' }).click();
    await ann.page.getByLabel('Сообщение').fill('Конечно, в восемь!');
    await ann.page.getByLabel('Сообщение').press('Enter');
    await ann.page.getByRole('button', { name: 'Сервер' }).click();
    const invitation = ann.page.getByRole('dialog', { name: 'Приглашение на сервер' });
    await invitation.getByRole('button', { name: 'Только версия MC' }).click();
    await invitation.getByLabel('Адрес сервера').fill('play.example.org:25565');
    await invitation.getByLabel('Название приглашения').fill('Вечерний сервер с очень длинным названием для проверки');
    await invitation.getByLabel('Версия Minecraft').fill('1.20.1');
    await invitation.getByRole('button', { name: 'Отправить' }).click();
    await invitation.waitFor({ state: 'detached' });
    // Ann has not read these yet.
    await long.signIn();
    await long.page.getByRole('tab', { name: 'Друзья' }).click();
    await long.page.getByRole('list', { name: 'Друзья' }).getByRole('button').click();
    for (const text of [
      'Привет! Держи ссылку на карту: https://maps.example.org/world/overworld/very-long-path-without-any-breaks-at-all',
      'Ааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааа!!!',
      'Заходи вечером, покажу ферму.',
    ]) {
      await long.page.getByLabel('Сообщение').fill(text);
      await long.page.getByLabel('Сообщение').press('Enter');
    }

    for (const theme of themes) {
      for (const size of sizes) {
        for (const player of [ann, bob, guest, long]) {
          const settings = await player.launcher.invoke<object>('load_settings');
          await player.launcher.invoke('save_settings', { settings: { ...settings, theme } });
          await player.page.setViewportSize({ width: size.width, height: size.height });
        }
        for (const screen of screens.filter(({ name }) => wanted.test(name))) {
          await ann.page.keyboard.press('Escape');
          const page = (await screen.show({ ann, bob, guest, place })) ?? ann.page;
          await settle(page);
          const file = path.join(folder, `${screen.name}-${theme}-${size.name}.png`);
          await page.screenshot({ path: file });
          console.log(file);
          if (screen.name.startsWith('overlay')) await page.close();
          if (screen.name === 'chat-broken-answer') place.site.chat.scripted.clear();
          if (screen.name === 'chat-call') await ann.page.getByRole('button', { name: 'Завершить звонок' }).click();
          if (screen.name === 'chat-incoming-call') {
            await bob.page.getByRole('button', { name: 'Отклонить' }).click();
            await ann.page.getByRole('button', { name: 'Завершить звонок' }).click();
          }
        }
      }
    }
  } finally {
    await place.dispose();
    await browser.close();
  }
}

await main(path.resolve(process.argv[2] ?? 'test-results/screenshots'), new RegExp(process.argv[3] ?? ''));
