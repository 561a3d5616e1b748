// One audio call between two launchers. The sound goes peer to peer; the web service only carries
// the signals (session descriptions, candidates, the hang-up), which both sides poll.

import { segment, type ChatService } from './service';
import type { Signal } from './types';

/** The two public STUN servers a call finds its way out through; no relay server is used. */
export const callStunServers = ['stun:stun.l.google.com:19302', 'stun:stun.cloudflare.com:3478'];

export interface CallCallbacks {
  onRemoteStream(stream: MediaStream): void;
  onPeerHangup(): void;
  onLevels(levels: { local: number; remote: number }): void;
  onTelemetry(telemetry: { rttMs: number | null; connectionState: string; iceConnectionState: string }): void;
  onSetupError(text: string): void;
  onConnectionState(state: string): void;
}

export interface CallOptions extends CallCallbacks {
  service: ChatService;
  conversationId: string;
  sessionId: string;
  role: 'caller' | 'callee';
  micDeviceId?: string;
  /** The public servers that tell each side its outside address; the services table names them. */
  stunServers: string[];
}

export interface CallControls {
  setMicMuted(muted: boolean): void;
  hangup(): Promise<void>;
}

const pollEvery = 380;
const failGrace = 1200;
const dropGrace = 1500;

/** Whether this view can hold a call at all; the WebKitGTK of some systems has no peer connections. */
export function callsSupported(): boolean {
  return typeof RTCPeerConnection === 'function';
}

export function startCall(options: CallOptions): CallControls {
  const session = new CallSession(options);
  void session.start();
  return { setMicMuted: (muted) => session.setMuted(muted), hangup: () => session.hangup() };
}

class CallSession {
  #closed = false;
  #lastSignalId = 0;
  #connection: RTCPeerConnection | null = null;
  #local: MediaStream | null = null;
  readonly #remote = new MediaStream();
  #muted = false;
  #remoteDescriptionSet = false;
  #queued: RTCIceCandidateInit[] = [];
  #wasConnected = false;
  #failTimer: ReturnType<typeof setTimeout> | undefined;
  #dropTimer: ReturnType<typeof setTimeout> | undefined;
  #pollTimer: ReturnType<typeof setInterval> | undefined;
  #statsTimer: ReturnType<typeof setInterval> | undefined;
  #frame = 0;
  #audio: AudioContext | null = null;
  #localLevel: AnalyserNode | null = null;
  #remoteLevel: { analyser: AnalyserNode; source: MediaStreamAudioSourceNode } | null = null;

  constructor(private readonly options: CallOptions) {}

  get #signalsPath(): string {
    return `/conversations/${segment(this.options.conversationId)}/calls/${segment(this.options.sessionId)}/signals`;
  }

  async start(): Promise<void> {
    if (!navigator.mediaDevices?.getUserMedia) {
      this.#closed = true;
      this.options.onSetupError('Браузер не отдаёт доступ к микрофону (mediaDevices).');
      return;
    }
    try {
      this.#local = await this.#capture();
      if (this.#closed) {
        this.#local.getTracks().forEach((track) => track.stop());
        return;
      }
      this.setMuted(this.#muted);
      await this.#startLevels();
      const connection = new RTCPeerConnection({
        iceServers: this.options.stunServers.map((urls) => ({ urls })),
      });
      this.#connection = connection;
      connection.onconnectionstatechange = () => this.#stateChanged();
      for (const track of this.#local.getTracks()) connection.addTrack(track, this.#local);
      connection.onicecandidate = (event) => {
        if (event.candidate && !this.#closed) void this.#send('ice', event.candidate.toJSON());
      };
      connection.ontrack = (event) => this.#remoteTrack(event.track);
      if (this.options.role === 'caller') {
        const offer = await connection.createOffer({ offerToReceiveAudio: true });
        await connection.setLocalDescription(offer);
        await this.#send('offer', { sdp: offer.sdp });
      }
    } catch (error) {
      this.#closed = true;
      this.#local?.getTracks().forEach((track) => track.stop());
      const text = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
      this.options.onSetupError(text || 'Не удалось открыть микрофон');
      return;
    }
    void this.#poll();
    this.#pollTimer = setInterval(() => void this.#poll(), pollEvery);
    this.#statsTimer = setInterval(() => void this.#readStats(), 1000);
    const animate = () => {
      if (this.#closed) return;
      this.options.onLevels({ local: level(this.#localLevel), remote: level(this.#remoteLevel?.analyser ?? null) });
      this.#frame = requestAnimationFrame(animate);
    };
    this.#frame = requestAnimationFrame(animate);
  }

  async #capture(): Promise<MediaStream> {
    const device = this.options.micDeviceId;
    if (device) {
      try {
        return await navigator.mediaDevices.getUserMedia({ audio: { deviceId: device }, video: false });
      } catch {
        // The chosen microphone is gone: the default one will do.
      }
    }
    return navigator.mediaDevices.getUserMedia({ audio: true, video: false });
  }

  async #startLevels(): Promise<void> {
    try {
      this.#audio = new AudioContext();
      await this.#audio.resume();
      this.#localLevel = analyser(this.#audio);
      this.#audio.createMediaStreamSource(this.#local!).connect(this.#localLevel);
    } catch {
      // Without levels the call goes on; only the rings around the avatars stay still.
      this.#localLevel = null;
    }
  }

  #stateChanged(): void {
    const connection = this.#connection;
    if (!connection || this.#closed) return;
    const state = connection.connectionState;
    this.options.onTelemetry({
      rttMs: null,
      connectionState: state,
      iceConnectionState: connection.iceConnectionState,
    });
    if (state === 'connected') {
      this.#wasConnected = true;
      clearTimeout(this.#dropTimer);
    }
    if (state === 'connecting' || state === 'connected') clearTimeout(this.#failTimer);
    if (state === 'failed') {
      clearTimeout(this.#failTimer);
      this.#failTimer = setTimeout(() => {
        const ice = connection.iceConnectionState;
        if (connection.connectionState === 'failed' && (ice === 'failed' || ice === 'disconnected'))
          this.options.onConnectionState('failed');
      }, failGrace);
    }
    const lost = (value: string) => value === 'disconnected' || value === 'closed' || value === 'failed';
    if (this.#wasConnected && lost(state)) {
      clearTimeout(this.#dropTimer);
      this.#dropTimer = setTimeout(() => {
        if (lost(connection.connectionState)) this.#peerHungUp();
      }, dropGrace);
    }
  }

  #remoteTrack(track: MediaStreamTrack): void {
    if (track.kind !== 'audio' || this.#remote.getTrackById(track.id)) return;
    this.#remote.addTrack(track);
    track.enabled = true;
    if (this.#audio) {
      this.#releaseRemoteLevel();
      const copy = new MediaStream(this.#remote.getAudioTracks());
      const source = this.#audio.createMediaStreamSource(copy);
      const remote = analyser(this.#audio);
      source.connect(remote);
      this.#remoteLevel = { analyser: remote, source };
    }
    this.options.onRemoteStream(this.#remote);
  }

  async #poll(): Promise<void> {
    if (this.#closed) return;
    try {
      const answer = await this.options.service.get<{ signals: Signal[] }>(
        `${this.#signalsPath}?after=${this.#lastSignalId}`,
      );
      if (!answer.ok || this.#closed) return;
      const signals = Array.isArray(answer.body.signals) ? answer.body.signals : [];
      for (const signal of signals) this.#lastSignalId = Math.max(this.#lastSignalId, Number(signal.id) || 0);
      if (signals.some((signal) => signal.type === 'hangup')) {
        this.#peerHungUp();
        return;
      }
      await this.#applyDescription(signals);
      for (const signal of signals) if (signal.type === 'ice') await this.#addCandidate(signal.payload);
    } catch {
      // The next tick asks again.
    }
  }

  async #applyDescription(signals: Signal[]): Promise<void> {
    const connection = this.#connection;
    if (!connection) return;
    const wanted = this.options.role === 'caller' ? 'answer' : 'offer';
    const signal = signals.find((candidate) => candidate.type === wanted);
    const sdp = (signal?.payload as { sdp?: unknown } | undefined)?.sdp;
    // Overlapping polls may bring the same description twice.
    if (typeof sdp !== 'string' || this.#remoteDescriptionSet || connection.remoteDescription) return;
    this.#remoteDescriptionSet = true;
    await connection.setRemoteDescription({ type: wanted, sdp });
    for (const queued of this.#queued.splice(0)) await connection.addIceCandidate(queued).catch(() => null);
    if (wanted === 'offer') {
      const answer = await connection.createAnswer();
      await connection.setLocalDescription(answer);
      await this.#send('answer', { sdp: answer.sdp });
    }
  }

  async #addCandidate(payload: unknown): Promise<void> {
    if (typeof payload !== 'object' || payload === null) return;
    const fields = payload as Record<string, unknown>;
    if (typeof fields.candidate !== 'string' || !fields.candidate) return;
    const candidate: RTCIceCandidateInit = { candidate: fields.candidate };
    if (typeof fields.sdpMid === 'string') candidate.sdpMid = fields.sdpMid;
    if (typeof fields.sdpMLineIndex === 'number') candidate.sdpMLineIndex = fields.sdpMLineIndex;
    if (typeof fields.usernameFragment === 'string') candidate.usernameFragment = fields.usernameFragment;
    if (!this.#remoteDescriptionSet) this.#queued.push(candidate);
    else await this.#connection?.addIceCandidate(candidate).catch(() => null);
  }

  async #readStats(): Promise<void> {
    const connection = this.#connection;
    if (this.#closed || !connection) return;
    try {
      const reports = await connection.getStats();
      let rtt: number | null = null;
      reports.forEach((report: Record<string, unknown>) => {
        if (report.type === 'remote-inbound-rtp' && Number(report.roundTripTime) > 0)
          rtt = Number(report.roundTripTime) * 1000;
        const state = report.state;
        const usable =
          state === 'succeeded' || ((state === 'in-progress' || state === 'inprogress') && report.nominated);
        if (report.type === 'candidate-pair' && usable && Number(report.currentRoundTripTime) > 0) {
          const value = Number(report.currentRoundTripTime) * 1000;
          if (rtt === null || value < rtt) rtt = value;
        }
      });
      if (!this.#closed)
        this.options.onTelemetry({
          rttMs: rtt,
          connectionState: connection.connectionState,
          iceConnectionState: connection.iceConnectionState,
        });
    } catch {
      // Statistics are a nicety.
    }
  }

  async #send(type: string, payload: unknown): Promise<void> {
    await this.options.service.post(this.#signalsPath, { type, payload });
  }

  #peerHungUp(): void {
    if (!this.#closed) this.options.onPeerHangup();
  }

  setMuted(muted: boolean): void {
    this.#muted = muted;
    // Disabled tracks send silence; the connection is not renegotiated.
    for (const track of this.#local?.getAudioTracks() ?? []) track.enabled = !muted;
    for (const sender of this.#connection?.getSenders() ?? []) if (sender.track) sender.track.enabled = !muted;
  }

  async hangup(): Promise<void> {
    if (this.#closed) return;
    this.#closed = true;
    clearTimeout(this.#failTimer);
    clearTimeout(this.#dropTimer);
    clearInterval(this.#pollTimer);
    clearInterval(this.#statsTimer);
    cancelAnimationFrame(this.#frame);
    const connection = this.#connection;
    if (connection) connection.onconnectionstatechange = null;
    this.#releaseRemoteLevel();
    this.#localLevel?.disconnect();
    void this.#audio?.close().catch(() => null);
    for (const sender of connection?.getSenders() ?? []) sender.track?.stop();
    this.#local?.getTracks().forEach((track) => track.stop());
    this.#remote.getTracks().forEach((track) => track.stop());
    connection?.close();
    await this.#send('hangup', {}).catch(() => null);
  }

  #releaseRemoteLevel(): void {
    if (!this.#remoteLevel) return;
    this.#remoteLevel.source.disconnect();
    this.#remoteLevel.analyser.disconnect();
    // The copy shares its tracks with the remote stream, which stops them itself at the end.
    this.#remoteLevel = null;
  }
}

function analyser(audio: AudioContext): AnalyserNode {
  const node = audio.createAnalyser();
  node.fftSize = 256;
  node.smoothingTimeConstant = 0.35;
  return node;
}

function level(node: AnalyserNode | null): number {
  if (!node) return 0;
  const data = new Uint8Array(node.frequencyBinCount);
  node.getByteFrequencyData(data);
  const mean = data.reduce((sum, value) => sum + value, 0) / (data.length || 1);
  return Math.min(1, (mean / 255) * 2.2);
}
