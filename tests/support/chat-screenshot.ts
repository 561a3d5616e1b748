// Pictures of the chat's screens, for looking at them: `npx tsx tests/support/chat-screenshot.ts [folder]`.
// Two players against the chat service of the doubles, with friends, a conversation of every kind of
// message, a group and a running call; each screen at the window's first size and maximised, in a
// dark and a light theme.

import { mkdirSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { fakeMedia, launchChromium } from './browser';
import { chatBench, type ChatPlayer } from './chat';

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

// Each screen shows on Ann's page unless it gives another one to take.
type Players = { ann: ChatPlayer; bob: ChatPlayer; guest: ChatPlayer };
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
  { name: 'chat-group', show: ({ ann }) => openWith(ann, 'Клан') },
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
      await bob.page.getByRole('button', { name: 'Принять' }).click();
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
];

async function settle(page: Page) {
  await page.evaluate(() => document.fonts.ready);
  await page.waitForFunction(() => document.getAnimations().every((animation) => animation.playState !== 'running'));
}

async function main(folder: string): Promise<void> {
  mkdirSync(folder, { recursive: true });
  const browser = await launchChromium(fakeMedia);
  const place = await chatBench(browser);
  try {
    const ann = await place.player('ann', 'Анна');
    const bob = await place.player('bob', 'Боб');
    const guest = await place.player('cat', 'Кот Учёный');
    place.site.chat.befriend(ann.user, bob.user);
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

    for (const theme of themes) {
      for (const size of sizes) {
        for (const player of [ann, bob, guest]) {
          const settings = await player.launcher.invoke<object>('load_settings');
          await player.launcher.invoke('save_settings', { settings: { ...settings, theme } });
          await player.page.setViewportSize({ width: size.width, height: size.height });
        }
        for (const screen of screens) {
          await ann.page.keyboard.press('Escape');
          const page = (await screen.show({ ann, bob, guest })) ?? ann.page;
          await settle(page);
          const file = path.join(folder, `${screen.name}-${theme}-${size.name}.png`);
          await page.screenshot({ path: file });
          console.log(file);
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

await main(path.resolve(process.argv[2] ?? 'test-results/screenshots'));
