// The player's status in the chat program: a listener on the local socket where that program waits
// takes the place of it, and sees the handshake, the running instance and the clearing at its end.

import { mkdtempSync, rmSync } from 'node:fs';
import { createServer, type Server, type Socket } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { gameWorld } from '../support/doubles/game-files.js';
import { startDoubles, type Doubles } from '../support/doubles/server.js';
import { installGame, readVersion, startGameSession, type SessionOptions } from '../support/game';
import { backendSystem, headlessUnderMemoryLimit } from '../support/headless';
import { installStandIn, useTestJava } from '../support/stand-in-game';

let doubles: Doubles;
beforeAll(async () => (doubles = await startDoubles()));
afterAll(() => doubles.close());

interface Frame {
  opcode: number;
  message: { [key: string]: unknown };
}

// Reads framed messages (opcode and length, little-endian, then JSON) and answers each one, as the
// program does, so that the launcher sends its next.
function presenceListener(socketPath: string) {
  const frames: Frame[] = [];
  const waiting: { count: number; resolve: () => void }[] = [];
  const server: Server = createServer((socket: Socket) => {
    let buffered = Buffer.alloc(0);
    // The launcher may drop its connection at any moment, as the chat program's clients do.
    socket.on('error', () => {});
    socket.on('data', (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      while (buffered.length >= 8 && buffered.length >= 8 + buffered.readUInt32LE(4)) {
        const length = buffered.readUInt32LE(4);
        const message = JSON.parse(buffered.subarray(8, 8 + length).toString('utf8')) as Frame['message'];
        frames.push({ opcode: buffered.readUInt32LE(0), message });
        buffered = buffered.subarray(8 + length);
        const answer = Buffer.from(JSON.stringify({ cmd: message.cmd ?? 'DISPATCH', evt: 'READY' }));
        const header = Buffer.alloc(8);
        header.writeUInt32LE(1, 0);
        header.writeUInt32LE(answer.length, 4);
        socket.write(Buffer.concat([header, answer]));
        for (const wait of waiting.filter((entry) => frames.length >= entry.count)) wait.resolve();
      }
    });
  });
  return {
    frames,
    listening: new Promise<void>((resolve) => server.listen(socketPath, resolve)),
    received: (count: number) =>
      new Promise<void>((resolve) => {
        if (frames.length >= count) resolve();
        else waiting.push({ count, resolve });
      }),
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

// A session whose program looks for the chat program in `runtime`, with one vanilla instance whose
// stand-in game runs `game`; `launch` starts it and answers the launch's own answer.
async function gameWithPresence(runtime: string, name: string, game: string, options: SessionOptions = {}) {
  const world = gameWorld();
  const session = await startGameSession(doubles, world, world.routes, {
    services: { discord_application_id: '123456789' },
    env: { XDG_RUNTIME_DIR: runtime },
    ...options,
  });
  const { launcher } = session;
  const instanceId = await launcher.invoke<string>('create_instance', {
    name,
    gameVersion: '1.20.1',
    loader: 'vanilla',
    loaderVersion: '',
    icon: null,
  });
  const versionId = await installGame(launcher, '1.20.1', undefined, instanceId);
  const record = readVersion(session, versionId) as { mainClass: string };
  installStandIn(session, '1.20.1', record.mainClass, game);
  await useTestJava(session);
  const launch = () =>
    launcher.invoke('launch_game', {
      instanceId,
      versionId,
      username: 'Игрок',
      uuid: '00000000-0000-0000-0000-000000000001',
      token: 'token',
      accType: 'offline',
      serverIp: '',
      worldName: null,
    });
  return { session, launcher, instanceId, launch };
}

// Under Wine the program speaks through a named pipe, which no listener of this process can offer.
describe.skipIf(backendSystem() === 'windows')('presence while a game runs', () => {
  test('shows the instance and its start, and clears it after the game', async () => {
    const runtime = mkdtempSync(path.join(tmpdir(), 'pellisar-runtime-'));
    const listener = presenceListener(path.join(runtime, 'discord-ipc-0'));
    await listener.listening;
    const game = await gameWithPresence(runtime, 'Тихий мир', 'System.out.println("READY");');
    try {
      const exited = game.launcher.nextEvent(`exit_${game.instanceId}`);
      const before = Math.floor(Date.now() / 1000);
      await game.launch();
      await exited;
      await listener.received(3);

      const [handshake, shown, cleared] = listener.frames as [Frame, Frame, Frame];
      expect(handshake).toEqual({ opcode: 0, message: { v: 1, client_id: '123456789' } });
      expect(shown.message).toMatchObject({
        cmd: 'SET_ACTIVITY',
        args: { activity: { details: 'Тихий мир' } },
      });
      const activity = (shown.message.args as { activity: { timestamps: { start: number } } }).activity;
      expect(activity.timestamps.start).toBeGreaterThanOrEqual(before - 1);
      expect(cleared.message).toMatchObject({ cmd: 'SET_ACTIVITY', args: { activity: null } });
      expect(shown.message.nonce).not.toEqual(cleared.message.nonce);
    } finally {
      await game.session.dispose();
      await listener.close();
      rmSync(runtime, { recursive: true, force: true });
    }
  });

  test('a peer that announces a frame of gigabytes loses its connection, and the game runs on', async () => {
    const runtime = mkdtempSync(path.join(tmpdir(), 'pellisar-runtime-'));
    let dropped!: () => void;
    const ended = new Promise<void>((resolve) => (dropped = resolve));
    const boastful = createServer((socket) => {
      socket.on('error', () => {});
      socket.on('close', () => dropped());
      socket.once('data', () => {
        const header = Buffer.alloc(8);
        header.writeUInt32LE(1, 0);
        header.writeUInt32LE(0xffff_fff0, 4);
        socket.write(header);
      });
    });
    await new Promise<void>((resolve) => boastful.listen(path.join(runtime, 'discord-ipc-0'), resolve));
    const game = await gameWithPresence(runtime, 'Хвастун', 'System.out.println("READY");', {
      command: headlessUnderMemoryLimit(1536 * 1024 * 1024),
    });
    try {
      const exited = game.launcher.nextEvent(`exit_${game.instanceId}`);
      await game.launch();
      await Promise.all([ended, exited]);
      expect(await game.launcher.invoke('is_game_session_running')).toBe(false);
    } finally {
      await game.session.dispose();
      await new Promise<void>((resolve) => boastful.close(() => resolve()));
      rmSync(runtime, { recursive: true, force: true });
    }
  });

  test('a listener that accepts and never answers holds up neither the launch, nor the stop, nor later commands', async () => {
    const runtime = mkdtempSync(path.join(tmpdir(), 'pellisar-runtime-'));
    const held: Socket[] = [];
    let accepted!: () => void;
    const connected = new Promise<void>((resolve) => (accepted = resolve));
    const silent = createServer((socket) => {
      socket.on('error', () => {});
      held.push(socket);
      accepted();
    });
    await new Promise<void>((resolve) => silent.listen(path.join(runtime, 'discord-ipc-0'), resolve));
    const game = await gameWithPresence(
      runtime,
      'Молчун',
      'System.out.println("READY"); for (;;) Thread.sleep(60000);',
    );
    try {
      const { launcher, instanceId } = game;
      const ready = launcher.events.next((event) => event.event === `log_${instanceId}` && event.payload === 'READY');
      await game.launch();
      await Promise.all([ready, connected]);
      const exited = launcher.nextEvent(`exit_${instanceId}`);
      expect(await launcher.invoke('stop_instance', { instanceId })).toBeNull();
      await exited;
      expect(await launcher.invoke('is_game_session_running')).toBe(false);
      expect(await launcher.invoke('get_running_instance_ids')).toEqual([]);
    } finally {
      await game.session.dispose();
      for (const socket of held) socket.destroy();
      await new Promise<void>((resolve) => silent.close(() => resolve()));
      rmSync(runtime, { recursive: true, force: true });
    }
  });
});
