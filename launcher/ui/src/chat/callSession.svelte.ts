// The voice call of the chat: starting one in the open conversation, ringing when the other side
// invites, the running call's telemetry and microphone, and the audio devices to choose from. The
// media itself is `calls.ts`; this keeps the state the components show.

import { showToast } from '../lib/toast';
import { callStunServers, callsSupported, startCall, type CallControls } from './calls';
import { isGroup } from './display';
import type { Answer, ChatService } from './service';
import type { ChatMessage, Conversation, MessageContent } from './types';

/** How far a call invitation's time may lie from now, in seconds, for it still to ring. */
const ringWindow = { before: 30, after: 180 };

/** What a call needs of the chat around it. */
export interface CallHost {
  readonly service: ChatService;
  token(): string;
  activeConversation(): Conversation | null;
  isOwn(message: ChatMessage): boolean;
  /** Posts into the open conversation; the id on success, else the answer. */
  post(kind: string, content: MessageContent): Promise<{ id: string } | { failed: Answer<{ id: string }> }>;
  /** Opens a conversation and leaves the call as it is. */
  show(conversationId: string): void;
  /** Shows a failure above the conversation. */
  fail(text: string): void;
}

const unsupported = 'Звонки недоступны: встроенный браузер этой системы не поддерживает WebRTC';

export class CallSession {
  controls = $state<CallControls | null>(null);
  micMuted = $state(false);
  remoteStream = $state<MediaStream | null>(null);
  localLevel = $state(0);
  remoteLevel = $state(0);
  rttMs = $state<number | null>(null);
  connectionState = $state('');
  iceConnectionState = $state('');
  incoming = $state<{ conversationId: string; messageId: string; sessionId: string } | null>(null);
  starting = $state(false);
  inputDeviceId = $state('');
  outputDeviceId = $state('');
  inputs = $state<MediaDeviceInfo[]>([]);
  outputs = $state<MediaDeviceInfo[]>([]);

  /** Invitations that were answered or declined, for the life of the view. */
  #dismissed: string[] = [];

  constructor(private readonly host: CallHost) {}

  get active(): boolean {
    return this.controls !== null;
  }

  /** Calls the other person of the open conversation. */
  async start(): Promise<void> {
    const conversation = this.host.activeConversation();
    if (!conversation?.id || this.starting) return;
    if (isGroup(conversation)) {
      showToast('Аудиозвонок доступен только в личных чатах');
      return;
    }
    if (!callsSupported()) {
      showToast(unsupported);
      return;
    }
    const sessionId = crypto.randomUUID();
    this.starting = true;
    try {
      const sent = await this.host.post('call_invite', { v: 2, session_id: sessionId });
      if ('failed' in sent) {
        this.host.fail(sent.failed.body.error || 'Не удалось отправить звонок');
        return;
      }
      showToast('Звонок… подключение');
      await this.#connect(conversation.id, sessionId, 'caller');
    } finally {
      this.starting = false;
    }
  }

  async accept(): Promise<void> {
    const incoming = this.incoming;
    if (!incoming || !this.host.token()) return;
    this.#dismissed.push(incoming.messageId);
    this.incoming = null;
    await this.end();
    this.host.show(incoming.conversationId);
    if (!callsSupported()) {
      showToast(unsupported);
      return;
    }
    await this.#connect(incoming.conversationId, incoming.sessionId, 'callee');
  }

  decline(): void {
    if (this.incoming) this.#dismissed.push(this.incoming.messageId);
    this.incoming = null;
  }

  /** Rings for the newest recent invitation of the other side among a conversation's messages. */
  ringFor(conversationId: string, messages: ChatMessage[]): void {
    if (this.controls) return;
    const now = Date.now() / 1000;
    for (const message of [...messages].reverse()) {
      const session = message.content?.session_id;
      if (message.kind !== 'call_invite' || this.host.isOwn(message) || typeof session !== 'string' || !session)
        continue;
      if (!message.id || this.#dismissed.includes(message.id)) continue;
      const age = now - Number(message.created_at);
      if (age < -ringWindow.before || age > ringWindow.after) continue;
      this.incoming = { conversationId, messageId: message.id, sessionId: session };
      return;
    }
  }

  toggleMute(): void {
    this.micMuted = !this.micMuted;
    this.controls?.setMicMuted(this.micMuted);
  }

  /** Hangs up, releasing the microphone; nothing happens without a call. */
  async end(): Promise<void> {
    const controls = this.controls;
    this.controls = null;
    this.remoteStream = null;
    this.micMuted = false;
    this.localLevel = this.remoteLevel = 0;
    this.rttMs = null;
    this.connectionState = this.iceConnectionState = '';
    await controls?.hangup();
  }

  async refreshDevices(): Promise<void> {
    try {
      const devices = await navigator.mediaDevices.enumerateDevices();
      this.inputs = devices.filter((device) => device.kind === 'audioinput');
      this.outputs = devices.filter((device) => device.kind === 'audiooutput');
    } catch {
      this.inputs = [];
      this.outputs = [];
    }
  }

  async #connect(conversationId: string, sessionId: string, role: 'caller' | 'callee'): Promise<void> {
    if (!this.host.token()) return;
    await this.end();
    // A set-up failure may be told before startCall has even returned: that call is over already.
    let failed = false;
    const controls = startCall({
      service: this.host.service,
      conversationId,
      sessionId,
      role,
      micDeviceId: this.inputDeviceId || undefined,
      stunServers: callStunServers,
      onRemoteStream: (stream) => (this.remoteStream = new MediaStream(stream.getAudioTracks())),
      onPeerHangup: () => {
        showToast('Собеседник завершил звонок');
        void this.end();
      },
      onLevels: ({ local, remote }) => {
        this.localLevel = local;
        this.remoteLevel = remote;
      },
      onTelemetry: ({ rttMs, connectionState, iceConnectionState }) => {
        this.rttMs = rttMs;
        this.connectionState = connectionState;
        this.iceConnectionState = iceConnectionState;
      },
      onSetupError: (text) => {
        failed = true;
        showToast(`Микрофон: ${text}`);
        void this.end();
      },
      onConnectionState: (state) => state === 'failed' && void this.end(),
    });
    if (failed) return;
    this.controls = controls;
    this.micMuted = false;
    controls.setMicMuted(false);
  }
}
