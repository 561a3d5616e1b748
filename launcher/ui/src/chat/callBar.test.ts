import { flushSync } from 'svelte';
import { expect, test, vi } from 'vitest';
import { showInBody } from '../test/mount';
import CallBar from './CallBar.svelte';
import type { ChatState } from './chat.svelte';

const device = (kind: MediaDeviceKind, deviceId: string, label: string) =>
  ({ kind, deviceId, label, groupId: '' }) as MediaDeviceInfo;

/** A running call with these devices, shown in the bar. */
function showCall(inputs: MediaDeviceInfo[], outputs: MediaDeviceInfo[]) {
  const call = {
    connectionState: 'connected',
    iceConnectionState: 'connected',
    rttMs: null,
    localLevel: 0,
    remoteLevel: 0,
    micMuted: false,
    inputs,
    outputs,
    inputDeviceId: '',
    outputDeviceId: '',
    refreshDevices: vi.fn(() => Promise.resolve()),
  };
  const chat = { me: null, baseUrl: '', activeConversation: null, call };
  showInBody(CallBar, { chat: chat as unknown as ChatState });
  return call;
}

test('the input and output lists open one at a time, and a choice is kept and closes its list', () => {
  const call = showCall(
    [device('audioinput', 'usb-headset-microphone-0001', '')],
    [device('audiooutput', 'speakers', 'Колонки')],
  );
  const press = (name: string) => {
    document.body.querySelector<HTMLButtonElement>(`button[aria-label="${name}"]`)!.click();
    flushSync();
  };
  const menus = () => [...document.body.querySelectorAll('[role=menu]')].map((menu) => menu.getAttribute('aria-label'));
  const items = () => [...document.body.querySelectorAll<HTMLButtonElement>('[role=menuitem]')];

  press('Устройство ввода');
  expect(menus()).toEqual(['Устройство (следующий звонок)']);
  expect(items().map((item) => item.textContent?.trim())).toEqual(['По умолчанию', 'usb-headset-mi…']);
  press('Динамики');
  expect(menus()).toEqual(['Выход звука (звонок)']);
  items()[1]!.click();
  flushSync();
  expect(call.outputDeviceId).toBe('speakers');
  expect(menus()).toEqual([]);

  press('Устройство ввода');
  items()[1]!.click();
  flushSync();
  expect(call.inputDeviceId).toBe('usb-headset-microphone-0001');
  expect(call.refreshDevices).toHaveBeenCalledTimes(3);
});

test('an open device list closes on a press outside it and on Escape, not on a press inside', () => {
  showCall([device('audioinput', 'mic', 'Микрофон')], []);
  const open = () => {
    document.body.querySelector<HTMLButtonElement>('button[aria-label="Устройство ввода"]')!.click();
    flushSync();
  };
  const menu = () => document.body.querySelector('[role=menu]');
  const press = (target: Element) => {
    target.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    flushSync();
  };

  open();
  press(menu()!.querySelector('span')!);
  expect(menu()).not.toBeNull();
  press(document.body);
  expect(menu()).toBeNull();
  open();
  document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
  flushSync();
  expect(menu()).toBeNull();
});
