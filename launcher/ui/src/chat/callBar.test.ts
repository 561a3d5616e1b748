import { flushSync } from 'svelte';
import { expect, test, vi } from 'vitest';
import { showInBody } from '../test/mount';
import CallBar from './CallBar.svelte';
import type { ChatState } from './chat.svelte';

const device = (kind: MediaDeviceKind, deviceId: string, label: string) =>
  ({ kind, deviceId, label, groupId: '' }) as MediaDeviceInfo;

test('the input and output lists open one at a time, and a choice is kept and closes its list', () => {
  const call = {
    connectionState: 'connected',
    iceConnectionState: 'connected',
    rttMs: null,
    localLevel: 0,
    remoteLevel: 0,
    micMuted: false,
    inputs: [device('audioinput', 'usb-headset-microphone-0001', '')],
    outputs: [device('audiooutput', 'speakers', 'Колонки')],
    inputDeviceId: '',
    outputDeviceId: '',
    refreshDevices: vi.fn(() => Promise.resolve()),
  };
  const chat = { me: null, baseUrl: '', activeConversation: null, call };
  showInBody(CallBar, { chat: chat as unknown as ChatState });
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
