import { expect, test, vi } from 'vitest';
import { FakeHost } from '../test/fakeHost';
import { ServerList } from './servers.svelte';

// The bridge keeps the channel it met first, so the file shares one host.
const host = new FakeHost();

const calls = (command: string, from: number) => host.posted.slice(from).filter((call) => call.command === command);
function reply(command: string, from: number, answer: { value: unknown } | { error: string }) {
  const id = calls(command, from)[0]!.id;
  host.send(
    'value' in answer
      ? { kind: 'reply', id, ok: true, value: answer.value }
      : { kind: 'reply', id, ok: false, error: answer.error },
  );
}

// Our own server stands in for an empty or unreadable list only when the build names its address.
test.each([
  { servers: [], address: 'mc.example.net', pinged: true, rows: ['mc.example.net Pellisar Main: Сервер выключен'] },
  { servers: [], address: '  ', pinged: false, rows: [] },
  { servers: null, address: 'mc.example.net', pinged: false, rows: ['mc.example.net Pellisar Main: Ошибка загрузки'] },
  { servers: null, address: '', pinged: false, rows: [] },
])('servers $servers with our address "$address"', async ({ servers, address, pinged, rows }) => {
  const from = host.posted.length;
  const list = new ServerList(address);
  const loaded = list.load();
  reply('load_servers', from, servers ? { value: servers } : { error: 'IO error: отказано' });
  if (pinged) {
    await vi.waitFor(() => expect(calls('ping_server', from)).toHaveLength(1));
    reply('ping_server', from, { value: { online: false } });
  }
  await loaded;

  expect(list.rows.map((row) => `${row.ip} ${row.name}: ${row.motd}`)).toEqual(rows);
  expect(calls('ping_server', from).map((call) => call.args)).toEqual(pinged ? [{ ip: address }] : []);
  expect(list.failed).toBe(servers === null);
});
