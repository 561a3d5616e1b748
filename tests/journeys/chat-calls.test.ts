// An audio call between two players, in Chromium with fake microphones that play a tone. The pages'
// peer connections and captured streams are watched from outside, as a listener would hear them.

import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect, test } from 'vitest';
import { fakeMedia, launchChromium } from '../support/browser';
import { chatBench, type ChatBench, type ChatPlayer } from '../support/chat';

let browser: Browser;
let place: ChatBench | undefined;

beforeAll(async () => {
  browser = await launchChromium(fakeMedia);
});
afterAll(async () => {
  await browser.close();
});
afterEach(async () => {
  await place?.dispose();
  place = undefined;
});

interface Watched {
  __peers: RTCPeerConnection[];
  __captured: MediaStream[];
}

// Runs in the page before its own scripts.
function watchMedia() {
  const watched = window as unknown as Watched;
  watched.__peers = [];
  watched.__captured = [];
  const Original = window.RTCPeerConnection;
  window.RTCPeerConnection = class extends Original {
    constructor(configuration?: RTCConfiguration) {
      super(configuration);
      watched.__peers.push(this);
    }
  };
  const capture = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
  navigator.mediaDevices.getUserMedia = async (constraints) => {
    const stream = await capture(constraints);
    watched.__captured.push(stream);
    return stream;
  };
}

/** Bytes of sound the page's last connection has received so far. */
function audioReceived(page: Page): Promise<number> {
  return page.evaluate(async () => {
    const peer = (window as unknown as Watched).__peers.at(-1);
    if (!peer) return 0;
    let bytes = 0;
    (await peer.getStats()).forEach((report: { type: string; kind?: string; bytesReceived?: number }) => {
      if (report.type === 'inbound-rtp' && report.kind === 'audio') bytes += report.bytesReceived ?? 0;
    });
    return bytes;
  });
}

/** The state of every microphone track the page has captured. */
function microphones(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    (window as unknown as Watched).__captured.flatMap((stream) => stream.getTracks().map((track) => track.readyState)),
  );
}

async function openConversation(player: ChatPlayer, peer: string) {
  await player.page.getByRole('tab', { name: 'Друзья' }).click();
  await player.page
    .getByRole('list', { name: 'Друзья' })
    .getByRole('button', { name: new RegExp(peer) })
    .click();
  await player.page.getByLabel('Сообщение').waitFor();
}

async function twoFriends(): Promise<[ChatPlayer, ChatPlayer]> {
  place = await chatBench(browser);
  const ann = await place.player('ann', 'Анна');
  const bob = await place.player('bob', 'Боб');
  place.site.chat.befriend(ann.user, bob.user);
  for (const player of [ann, bob]) {
    await player.page.addInitScript(watchMedia);
    await player.page.reload();
    await player.page.getByRole('tab', { name: 'Чат' }).click();
    await player.signIn();
  }
  await openConversation(ann, 'Боб');
  await openConversation(bob, 'Анна');
  return [ann, bob];
}

test('a call connects with sound both ways, mutes, and hangs up releasing the microphone', async () => {
  const [ann, bob] = await twoFriends();

  await ann.page.getByRole('button', { name: 'Аудиозвонок' }).click();
  const ringing = bob.page.getByRole('dialog', { name: 'Входящий звонок' });
  await ringing.getByRole('button', { name: 'Принять' }).click();

  for (const player of [ann, bob])
    await expect
      .poll(() => player.page.getByTestId('call-state').textContent(), { timeout: 20_000 })
      .toContain('connected');
  // Sound keeps arriving on both sides.
  for (const player of [ann, bob]) {
    const before = await audioReceived(player.page);
    await expect.poll(() => audioReceived(player.page)).toBeGreaterThan(before + 500);
  }

  await ann.page.getByRole('button', { name: 'Микрофон', exact: true }).click();
  await expect
    .poll(() =>
      ann.page.evaluate(() =>
        (window as unknown as Watched).__peers
          .at(-1)!
          .getSenders()
          .map((sender) => sender.track?.enabled),
      ),
    )
    .toEqual([false]);
  // Muting sends silence over the same connection.
  expect(await ann.page.getByTestId('call-state').textContent()).toContain('connected');
  await ann.page.getByRole('button', { name: 'Микрофон', exact: true }).click();

  await ann.page.getByRole('button', { name: 'Завершить звонок' }).click();
  await ann.page.getByTestId('call-bar').waitFor({ state: 'detached' });
  await expect.poll(() => microphones(ann.page)).toEqual(['ended']);
  // The other side hears the hang-up and lets go of its microphone too.
  await bob.page.getByTestId('call-bar').waitFor({ state: 'detached' });
  await expect.poll(() => bob.page.getByText('Собеседник завершил звонок').count()).toBeGreaterThan(0);
  await expect.poll(() => microphones(bob.page)).toEqual(['ended']);
});

test('a view without peer connections says so and sends no invitation', async () => {
  const [ann] = await twoFriends();
  await ann.page.evaluate(() => {
    // As in a browser view that was built without them.
    delete (window as { RTCPeerConnection?: unknown }).RTCPeerConnection;
  });
  await ann.page.getByRole('button', { name: 'Аудиозвонок' }).click();
  await ann.page.getByText('Звонки недоступны').waitFor();
  const [conversation] = place!.site.chat.conversationsOf(ann.user);
  expect(place!.site.chat.messages(conversation!).map((message) => message.kind)).toEqual([]);
});

test('a voice note is recorded from the microphone and arrives as sound', async () => {
  const [ann, bob] = await twoFriends();
  const record = ann.page.getByRole('button', { name: 'Запись' });
  await record.click();
  await expect.poll(() => record.getAttribute('aria-pressed')).toBe('true');
  await record.click();
  await expect.poll(() => record.getAttribute('aria-pressed')).toBe('false');

  const note = bob.page.getByTestId('message').and(bob.page.locator('[data-kind="voice"]')).locator('audio');
  await note.waitFor({ state: 'attached' });
  expect(await note.getAttribute('src')).toMatch(/\/api\/v1\/media\/.+\/voice-\d+\.webm$/);
  const [upload] = place!.site.chat.uploads;
  expect([upload?.type, (upload?.bytes.length ?? 0) > 0]).toEqual(['audio/webm', true]);
  await expect.poll(() => microphones(ann.page)).toEqual(['ended']);
});

test('an invitation to a call rings only while fresh, and once declined stays quiet', async () => {
  const [ann, bob] = await twoFriends();
  const [conversation] = place!.site.chat.conversationsOf(ann.user);
  const now = Date.now() / 1000;
  const invite = (age: number) =>
    place!.site.chat.post(conversation!, ann.user, 'call_invite', { v: 2, session_id: `s-${age}` }, now - age);
  invite(300);
  invite(-60);
  const polled = () => place!.site.chat.requests.filter((request) => request.startsWith('GET /api/v1/conversations/'));
  // A poll of Bob's open conversation has brought both once the next one is asked, and neither rang.
  const before = polled().length;
  await expect.poll(() => polled().length, { timeout: 10_000 }).toBeGreaterThanOrEqual(before + 2);
  expect(await bob.page.getByRole('dialog', { name: 'Входящий звонок' }).count()).toBe(0);

  invite(10);
  const ringing = bob.page.getByRole('dialog', { name: 'Входящий звонок' });
  await ringing.getByRole('button', { name: 'Отклонить' }).click();
  const after = polled().length;
  await expect.poll(() => polled().length, { timeout: 10_000 }).toBeGreaterThanOrEqual(after + 2);
  expect(await ringing.count()).toBe(0);
  // Declining sends the caller nothing.
  expect(place!.site.chat.requests.filter((request) => request.includes('/signals'))).toEqual([]);
});
