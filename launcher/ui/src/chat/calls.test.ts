// The call engine's handling of signals, against a stand-in peer connection: what a real one does with
// descriptions and candidates is the browser's business; in which order they reach it is ours.

import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { startCall, type CallCallbacks } from './calls';
import { CallSession } from './callSession.svelte';
import type { Answer, ChatService } from './service';
import type { Signal } from './types';

class StandInConnection {
  static last: StandInConnection;
  readonly applied: string[] = [];
  remoteDescription: unknown = null;
  connectionState = 'new';
  iceConnectionState = 'new';
  onconnectionstatechange: (() => void) | null = null;
  onicecandidate: ((event: unknown) => void) | null = null;
  ontrack: ((event: unknown) => void) | null = null;

  constructor() {
    StandInConnection.last = this;
  }
  addTrack() {}
  getSenders() {
    return [];
  }
  createOffer() {
    return Promise.resolve({ type: 'offer', sdp: 'offer-sdp' });
  }
  createAnswer() {
    return Promise.resolve({ type: 'answer', sdp: 'answer-sdp' });
  }
  setLocalDescription() {
    return Promise.resolve();
  }
  setRemoteDescription(description: { type: string; sdp: string }) {
    this.remoteDescription = description;
    this.applied.push(`${description.type}:${description.sdp}`);
    return Promise.resolve();
  }
  addIceCandidate(candidate: { candidate: string }) {
    this.applied.push(`ice:${candidate.candidate}`);
    return Promise.resolve();
  }
  getStats() {
    return Promise.resolve(new Map());
  }
  close() {}
}

const track = { kind: 'audio', enabled: true, stop: vi.fn() };

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal('RTCPeerConnection', StandInConnection);
  vi.stubGlobal(
    'MediaStream',
    class {
      getTracks = () => [track];
      getAudioTracks = () => [track];
      getTrackById = () => null;
      addTrack() {}
    },
  );
  // No audio analysis in this view: the call goes on without levels.
  vi.stubGlobal('AudioContext', undefined);
  vi.stubGlobal('navigator', {
    mediaDevices: { getUserMedia: () => Promise.resolve({ getTracks: () => [track], getAudioTracks: () => [track] }) },
  });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  track.stop.mockClear();
});

/** A signals endpoint that answers each poll with the next batch, and records what is sent. */
function signalling(batches: Signal[][]) {
  const sent: { type: string; payload: unknown }[] = [];
  const asked: string[] = [];
  const answer = <T>(body: unknown): Promise<Answer<T>> =>
    Promise.resolve({ ok: true, status: 200, body: body as Answer<T>['body'] });
  const service = {
    get: <T>(path: string) => {
      asked.push(path.split('?')[1] ?? '');
      return answer<T>({ signals: batches.shift() ?? [] });
    },
    post: <T>(_path: string, body: { type: string; payload: unknown }) => {
      sent.push(body);
      return answer<T>({});
    },
  } as unknown as ChatService;
  return { service, sent, asked };
}

function callbacks(): CallCallbacks & { hungUp: number } {
  const result = {
    hungUp: 0,
    onRemoteStream: () => undefined,
    onPeerHangup: () => result.hungUp++,
    onLevels: () => undefined,
    onTelemetry: () => undefined,
    onSetupError: (text: string) => {
      throw new Error(text);
    },
    onConnectionState: () => undefined,
  };
  return result;
}

const ice = (id: number, candidate: string): Signal => ({ id, type: 'ice', payload: { candidate, sdpMid: '0' } });

async function polls(count: number) {
  for (let index = 0; index < count; index++) await vi.advanceTimersByTimeAsync(380);
}

test('a callee queues candidates that come before the offer, answers it once, and asks only for newer signals', async () => {
  const { service, sent, asked } = signalling([
    [ice(1, 'early')],
    [{ id: 2, type: 'offer', payload: { sdp: 'offer-sdp' } }, ice(3, 'late')],
    // An overlapping poll may bring the offer again.
    [{ id: 2, type: 'offer', payload: { sdp: 'other' } }],
  ]);
  const events = callbacks();
  const call = startCall({ ...events, service, conversationId: 'c', sessionId: 's', role: 'callee', stunServers: [] });
  await polls(3);

  expect(StandInConnection.last.applied).toEqual(['offer:offer-sdp', 'ice:early', 'ice:late']);
  expect(sent.filter((signal) => signal.type === 'answer')).toEqual([
    { type: 'answer', payload: { sdp: 'answer-sdp' } },
  ]);
  expect(asked.slice(0, 3)).toEqual(['after=0', 'after=1', 'after=3']);
  await call.hangup();
});

test('a hang-up in a poll ends the call before the rest of that answer is applied', async () => {
  const { service } = signalling([
    [
      { id: 1, type: 'answer', payload: { sdp: 'answer-sdp' } },
      { id: 2, type: 'hangup', payload: {} },
    ],
  ]);
  const events = callbacks();
  const call = startCall({ ...events, service, conversationId: 'c', sessionId: 's', role: 'caller', stunServers: [] });
  await polls(1);
  expect(events.hungUp).toBe(1);
  expect(StandInConnection.last.applied).toEqual([]);
  await call.hangup();
});

test('hanging up tells the peer once and lets go of the microphone', async () => {
  const { service, sent } = signalling([]);
  const call = startCall({
    ...callbacks(),
    service,
    conversationId: 'c',
    sessionId: 's',
    role: 'caller',
    stunServers: [],
  });
  await polls(1);
  expect(sent.map((signal) => signal.type)).toEqual(['offer']);
  await call.hangup();
  await call.hangup();
  expect(sent.map((signal) => signal.type)).toEqual(['offer', 'hangup']);
  expect(track.stop).toHaveBeenCalled();
});

test('a call whose microphone is refused at once leaves no call behind', async () => {
  vi.stubGlobal('navigator', {});
  const { service } = signalling([]);
  const session = new CallSession({
    service,
    token: () => 'token',
    activeConversation: () => null,
    isOwn: () => false,
    post: () => Promise.resolve({ id: 'm1' }),
    show: () => undefined,
    fail: () => undefined,
  });
  session.incoming = { conversationId: 'c1', messageId: 'm1', sessionId: 's1' };
  await session.accept();
  expect(session.active).toBe(false);
});
