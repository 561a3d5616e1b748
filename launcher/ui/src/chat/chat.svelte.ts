// The chat client's state and every step it takes against the web service. The components only
// show it and hand the user's actions here.

import { invoke } from '../lib/bridge';
import { errorText as textOf, showToast } from '../lib/toast';
import type { InstanceConfig } from '../lib/types';
import { CallSession } from './callSession.svelte';
import {
  authorLabel,
  directSortKey,
  isGroup,
  mediaKindOf,
  messagePreview,
  peerName,
  sameId,
  shortText,
  uploadName,
} from './display';
import {
  ChatService,
  forgetChatSession,
  loadChatToken,
  refusesToken,
  rememberOpenedConversation,
  segment,
  storeChatToken,
  type Answer,
} from './service';
import {
  idOf,
  readConversation,
  readList,
  readMe,
  readMessage,
  readProfile,
  readUser,
  withKeys,
  type Keyed,
} from './records';
import { SeenMessages } from './seen';
import type { ChatMessage, Conversation, MediaKind, Me, MessageContent, UserProfile, UserSummary } from './types';

export type ChatTab = 'chats' | 'site' | 'friends' | 'profile';

export interface ChatOptions {
  apiBaseUrl: () => string;
  chromeVisible: () => boolean;
}

const pollEvery = 2000;

export class ChatState {
  token = $state('');
  me = $state<Me | null>(null);
  tab = $state<ChatTab>('chats');
  conversations = $state<Keyed<Conversation>[]>([]);
  activeConversationId = $state<string | null>(null);
  messages = $state<Keyed<ChatMessage>[]>([]);
  composerText = $state('');
  sending = $state(false);
  replyTarget = $state<{ id: string; preview: string; label: string } | null>(null);
  forwardSource = $state<{ messageId: string; label: string; text: string } | null>(null);
  editing = $state<{ id: string; text: string } | null>(null);
  errorText = $state('');
  signingIn = $state(false);
  recording = $state(false);

  friends = $state<Keyed<UserSummary>[]>([]);
  pendingFrom = $state<Keyed<UserSummary>[]>([]);
  pendingTo = $state<Keyed<UserSummary>[]>([]);
  friendsBusy = $state(false);
  instances = $state<InstanceConfig[]>([]);

  profileForm = $state({ mcNick: '', bannerUrl: '', bio: '', serverHost: '' });
  savingProfile = $state(false);
  accessTokenShown = $state('');

  acceptingInvite = $state(false);

  readonly service: ChatService;
  readonly call: CallSession;
  readonly #seen = new SeenMessages();
  #poll: ReturnType<typeof setInterval> | undefined;
  #notificationAsked = false;
  #recorder: MediaRecorder | null = null;
  /** Told when new messages came, so that the list can keep to its end. */
  onMessagesLoaded: (scrollToEnd: boolean) => void = () => undefined;

  constructor(private readonly options: ChatOptions) {
    this.service = new ChatService(options.apiBaseUrl, () => this.token);
    this.call = new CallSession({
      service: this.service,
      token: () => this.token,
      activeConversation: () => this.activeConversation,
      isOwn: (message) => this.isOwn(message),
      post: (kind, content) => this.#post(kind, content),
      show: (conversationId) => this.#openWithoutEndingCall(conversationId),
      fail: (text) => (this.errorText = text),
    });
  }

  get baseUrl(): string {
    return this.service.baseUrl;
  }

  get activeConversation(): Keyed<Conversation> | null {
    const open = this.activeConversationId;
    return (open && this.conversations.find((conversation) => conversation.id === open)) || null;
  }

  get directConversations(): Keyed<Conversation>[] {
    const collator = new Intl.Collator('ru');
    return this.conversations
      .filter((conversation) => !isGroup(conversation))
      .sort((a, b) => collator.compare(directSortKey(a), directSortKey(b)));
  }

  get groupConversations(): Keyed<Conversation>[] {
    return this.conversations.filter(isGroup);
  }

  isOwn(message: ChatMessage): boolean {
    return sameId(message.sender_id, this.me?.id);
  }

  // ---- start, sign-in and sign-out

  async start(): Promise<void> {
    this.token = await loadChatToken();
    await this.loadMe();
    if (this.token) await this.#afterSignIn();
    void this.call.refreshDevices();
  }

  stop(): void {
    this.#stopPoll();
    void this.call.end();
    this.#recorder?.stop();
  }

  async #afterSignIn(): Promise<void> {
    this.#askNotificationPermission();
    await Promise.all([this.loadFriends(), this.loadConversations(), this.loadInstances()]);
  }

  async loadMe(): Promise<void> {
    this.errorText = '';
    this.me = null;
    if (!this.token) return;
    const answer = await this.service.get<Me>('/me');
    if (answer.ok) {
      this.me = readMe(answer.body);
      this.#fillProfileForm();
      if (this.conversations.length) void this.#fillPeers();
      return;
    }
    this.errorText = answer.failure ?? `Error: HTTP ${answer.status}`;
    // Only a refusal ends the session: a network that failed leaves the token for the next start.
    if (refusesToken(answer)) {
      this.token = '';
      await forgetChatSession();
      this.#stopPoll();
      this.#forgetAccount();
    }
  }

  async signIn(login: string, password: string): Promise<void> {
    this.signingIn = true;
    this.errorText = '';
    try {
      const answer = await this.service.signIn(login.trim(), password);
      if (!answer.ok) {
        this.errorText = `Error: ${answer.body.detail || answer.body.error || answer.failure || `HTTP ${answer.status}`}`;
        return;
      }
      const token = typeof answer.body.access_token === 'string' ? answer.body.access_token : '';
      if (!token) return;
      this.token = token;
      try {
        await storeChatToken(token);
      } catch (error) {
        showToast(`Токен не сохранён: ${textOf(error)}`);
      }
      await this.loadMe();
      if (this.me) await this.#afterSignIn();
    } finally {
      this.signingIn = false;
    }
  }

  async signOut(): Promise<void> {
    await this.call.end();
    this.token = '';
    await forgetChatSession();
    this.#stopPoll();
    this.#forgetAccount();
  }

  /** Whatever the signed-in account had, so that the next one to sign in here sees none of it. */
  #forgetAccount(): void {
    this.me = null;
    this.activeConversationId = null;
    this.conversations = [];
    this.messages = [];
    this.composerText = '';
    this.replyTarget = null;
    this.forwardSource = null;
    this.editing = null;
    this.friends = [];
    this.pendingFrom = [];
    this.pendingTo = [];
    this.profileForm = { mcNick: '', bannerUrl: '', bio: '', serverHost: '' };
    this.accessTokenShown = '';
    this.#seen.clear();
  }

  // ---- conversations and messages

  async loadConversations(): Promise<void> {
    const answer = await this.service.get<{ conversations: unknown }>('/conversations');
    if (!answer.ok) return;
    this.conversations = readList(answer.body.conversations, readConversation, (conversation) => conversation.id);
    void this.#fillPeers();
  }

  async #fillPeers(): Promise<void> {
    if (!this.token || !this.me?.id) return;
    const nameless = this.conversations.flatMap((conversation) =>
      conversation.id && !isGroup(conversation) && !peerName(conversation.direct_peer) ? [conversation.id] : [],
    );
    await Promise.all(
      nameless.map(async (conversationId) => {
        const answer = await this.service.get<{ messages: unknown }>(
          `/conversations/${segment(conversationId)}/messages?limit=100`,
        );
        if (answer.ok) this.#fillPeer(conversationId, readList(answer.body.messages, readMessage, messageId));
      }),
    );
  }

  #fillPeer(conversationId: string, messages: ChatMessage[]): void {
    const index = this.conversations.findIndex((conversation) => conversation.id === conversationId);
    const conversation = this.conversations[index];
    if (!conversation || isGroup(conversation)) return;
    const myId = this.me?.id;
    const other = messages.find((message) => message.sender_id && (!myId || !sameId(message.sender_id, myId)));
    const sender = other?.sender;
    if (!sender?.user_id) return;
    const old = conversation.direct_peer ?? {};
    const pick = <K extends keyof UserSummary>(key: K) => old[key] ?? sender[key] ?? null;
    const peer: UserSummary = {
      user_id: pick('user_id'),
      handle: pick('handle'),
      avatar_url: pick('avatar_url'),
      chat_primary_line: pick('chat_primary_line'),
      chat_secondary_line: pick('chat_secondary_line'),
      last_active_at: pick('last_active_at'),
      public_id: pick('public_id'),
      display_name: old.display_name ?? null,
    };
    if (JSON.stringify(peer) === JSON.stringify(conversation.direct_peer ?? null)) return;
    this.conversations[index] = { ...conversation, direct_peer: peer };
  }

  /** A click in the list; it ends a running call, unlike the other ways of opening a conversation. */
  async open(conversationId: string): Promise<void> {
    this.editing = null;
    this.replyTarget = null;
    this.forwardSource = null;
    await this.call.end();
    this.#openWithoutEndingCall(conversationId);
  }

  #openWithoutEndingCall(conversationId: string): void {
    if (this.activeConversationId !== conversationId) this.messages = [];
    this.activeConversationId = conversationId;
    rememberOpenedConversation(conversationId);
    void this.loadMessages(conversationId, true);
    this.#stopPoll();
    this.#poll = setInterval(() => void this.loadMessages(conversationId), pollEvery);
  }

  #stopPoll(): void {
    clearInterval(this.#poll);
    this.#poll = undefined;
  }

  async loadMessages(conversationId: string, scrollToEnd = false): Promise<void> {
    const answer = await this.service.get<{ messages: unknown }>(`/conversations/${segment(conversationId)}/messages`);
    if (!answer.ok) return;
    const messages = readList(answer.body.messages, readMessage, messageId);
    this.#noticeNew(conversationId, messages);
    this.#fillPeer(conversationId, messages);
    if (conversationId !== this.activeConversationId) return;
    this.messages = messages;
    if (this.me) this.call.ringFor(conversationId, messages);
    this.onMessagesLoaded(scrollToEnd);
  }

  #noticeNew(conversationId: string, messages: ChatMessage[]): void {
    const fresh = this.#seen.take(conversationId, messages, (message) => this.isOwn(message));
    if (fresh && this.me && this.token) this.#notify(conversationId, fresh);
  }

  #askNotificationPermission(): void {
    if (this.#notificationAsked || typeof Notification === 'undefined') return;
    this.#notificationAsked = true;
    if (Notification.permission === 'default') void Notification.requestPermission().catch(() => null);
  }

  #notify(conversationId: string, message: ChatMessage): void {
    if (typeof Notification === 'undefined' || Notification.permission !== 'granted') return;
    if (document.visibilityState !== 'hidden' && this.options.chromeVisible()) return;
    const label = authorLabel(message.sender);
    const title =
      message.kind === 'call_invite'
        ? 'Звонок — Pellisar'
        : message.kind === 'server_invite'
          ? 'Приглашение на сервер'
          : 'Чат — Pellisar';
    const body = message.kind === 'call_invite' ? `${label} звонит` : `${label}: ${messagePreview(message)}`;
    try {
      new Notification(title, {
        body: body.slice(0, 500),
        tag: `qv-msg-${conversationId}-${message.id}`,
        silent: false,
      });
    } catch {
      // A notification that cannot be shown is no loss.
    }
  }

  #echo(id: string, kind: string, content: MessageContent): void {
    // A poll that came back first already shows the message.
    if (this.messages.some((message) => message.id === id)) return;
    const me = this.me ?? {};
    this.messages = withKeys(
      [
        ...this.messages,
        {
          id,
          sender_id: me.id ?? null,
          kind,
          content,
          created_at: Date.now() / 1000,
          sender: {
            avatar_url: me.avatar_url,
            chat_primary_line: me.chat_primary_line,
            chat_secondary_line: me.chat_secondary_line,
          },
        },
      ],
      messageId,
    );
    this.onMessagesLoaded(true);
  }

  /** Posts a message into the open conversation; the id on success, else the answer. */
  async #post(kind: string, content: MessageContent): Promise<{ id: string } | { failed: Answer<{ id: string }> }> {
    const conversationId = this.activeConversationId;
    if (!conversationId) return { failed: { ok: false, status: 0, body: {} } };
    const answer = await this.service.post<{ id: string }>(`/conversations/${segment(conversationId)}/messages`, {
      kind,
      content,
    });
    const id = idOf(answer.body.id);
    if (!answer.ok || !id) return { failed: answer };
    this.#echo(id, kind, content);
    void this.loadMessages(conversationId);
    return { id };
  }

  async sendText(): Promise<void> {
    if (!this.activeConversationId || this.sending) return;
    const text = this.composerText.trim();
    if (!text && !this.forwardSource) return;
    const content: MessageContent = { text: text || '↩ Переслано' };
    if (this.replyTarget)
      content.reply_to = {
        message_id: this.replyTarget.id,
        preview: this.replyTarget.preview,
        label: this.replyTarget.label,
      };
    if (this.forwardSource)
      content.forwarded_from = {
        message_id: this.forwardSource.messageId,
        author_label: this.forwardSource.label,
        text: this.forwardSource.text,
      };
    this.sending = true;
    try {
      const sent = await this.#post('text', content);
      if ('id' in sent) {
        this.composerText = '';
        this.replyTarget = null;
        this.forwardSource = null;
      } else {
        // The text stays in the composer to be sent again.
        this.errorText = `Не отправилось: ${sent.failed.body.error || sent.failed.failure || `HTTP ${sent.failed.status}`}`;
      }
    } finally {
      this.sending = false;
    }
  }

  replyTo(message: ChatMessage): void {
    this.replyTarget = {
      id: String(message.id),
      preview: shortText(String(message.content?.text ?? ''), 160),
      label: authorLabel(message.sender),
    };
    this.forwardSource = null;
  }

  forward(message: ChatMessage): void {
    this.forwardSource = {
      messageId: String(message.id),
      label: authorLabel(message.sender),
      text: String(message.content?.text ?? ''),
    };
    this.replyTarget = null;
  }

  mention(message: ChatMessage): void {
    const handle = (message.sender?.handle ?? '').replace(/^@+/, '').trim();
    if (!handle || this.composerText.includes(`@${handle}`)) return;
    this.composerText = `${this.composerText}${this.composerText ? ' ' : ''}@${handle} `;
  }

  async copyText(message: ChatMessage): Promise<void> {
    try {
      await navigator.clipboard.writeText(String(message.content?.text ?? ''));
      showToast('Текст скопирован');
    } catch {
      showToast('Не удалось скопировать');
    }
  }

  async saveEdit(): Promise<void> {
    const editing = this.editing;
    const conversationId = this.activeConversationId;
    if (!editing || !conversationId) return;
    const text = editing.text.trim();
    if (!text) return;
    const answer = await this.service.patch(
      `/conversations/${segment(conversationId)}/messages/${segment(editing.id)}`,
      { text },
    );
    if (!answer.ok) {
      showToast(answer.body.error || 'Не удалось сохранить');
      return;
    }
    this.editing = null;
    await this.loadMessages(conversationId);
  }

  async deleteMessage(message: ChatMessage, scope: 'me' | 'all'): Promise<void> {
    const conversationId = this.activeConversationId;
    if (!conversationId || !message.id) return;
    const answer = await this.service.delete(
      `/conversations/${segment(conversationId)}/messages/${segment(message.id)}?scope=${scope}`,
    );
    if (answer.ok) await this.loadMessages(conversationId);
    else showToast('Не удалось удалить сообщение');
  }

  async sendFile(file: File, kind: MediaKind = mediaKindOf(file)): Promise<void> {
    if (!this.token || !this.activeConversationId) return;
    const uploaded = await this.service.upload(file, uploadName(file.name, kind));
    if (!uploaded.ok || typeof uploaded.body.url !== 'string' || !uploaded.body.url) {
      this.errorText = uploaded.body.error || uploaded.failure || 'upload';
      return;
    }
    await this.#post(kind, { url: uploaded.body.url });
  }

  async toggleRecording(): Promise<void> {
    if (this.recording) {
      this.#recorder?.stop();
      return;
    }
    try {
      const stream = await navigator.mediaDevices.getUserMedia({
        audio: this.call.inputDeviceId ? { deviceId: { exact: this.call.inputDeviceId } } : true,
      });
      void this.call.refreshDevices();
      const recorder = new MediaRecorder(stream);
      const chunks: Blob[] = [];
      recorder.ondataavailable = (event) => event.data.size > 0 && chunks.push(event.data);
      recorder.onstop = () => {
        stream.getTracks().forEach((track) => track.stop());
        this.recording = false;
        this.#recorder = null;
        const file = new File(chunks, `voice-${Date.now()}.webm`, { type: 'audio/webm' });
        void this.sendFile(file, 'voice');
      };
      recorder.start();
      this.#recorder = recorder;
      this.recording = true;
    } catch (error) {
      this.errorText = textOf(error);
    }
  }

  async createGroup(title: string, handles: string): Promise<boolean> {
    const name = title.trim();
    if (!name) return false;
    const wanted = handles
      .split(/[\s,]+/)
      .map((handle) => handle.replace(/^@+/, ''))
      .filter(Boolean);
    const memberIds: string[] = [];
    for (const handle of wanted) {
      const found = await this.service.get<{ user_id: unknown }>(`/users/by-handle/${segment(handle)}`);
      const userId = idOf(found.body.user_id);
      if (!found.ok || !userId) {
        this.errorText = `Не найден: ${handle}`;
        return false;
      }
      memberIds.push(userId);
    }
    const created = await this.service.post<{ id: unknown }>('/conversations', {
      is_group: true,
      title: name,
      member_ids: memberIds,
    });
    const id = idOf(created.body.id);
    if (!created.ok || !id) {
      this.errorText = created.body.error || 'group';
      return false;
    }
    this.#openWithoutEndingCall(id);
    await this.loadConversations();
    return true;
  }

  async openDirect(userId: string): Promise<void> {
    const answer = await this.service.post<{ id: unknown }>('/conversations/direct', { user_id: userId });
    const id = idOf(answer.body.id);
    if (!answer.ok || !id) {
      this.errorText = answer.body.error || 'direct';
      return;
    }
    this.#openWithoutEndingCall(id);
    this.tab = 'chats';
    await this.loadConversations();
  }

  // ---- friends and profile

  async loadFriends(): Promise<void> {
    if (!this.token) return;
    this.friendsBusy = true;
    const answer = await this.service.get<Record<'friends' | 'pending_from' | 'pending_to', unknown>>('/friends');
    if (answer.ok) {
      this.friends = people(answer.body.friends);
      this.pendingFrom = people(answer.body.pending_from);
      this.pendingTo = people(answer.body.pending_to);
    }
    this.friendsBusy = false;
  }

  async requestFriend(handle: string): Promise<boolean> {
    const wanted = handle.trim();
    if (!wanted) return false;
    this.friendsBusy = true;
    this.errorText = '';
    const answer = await this.service.post('/friends/request-by-handle', { handle: wanted });
    this.friendsBusy = false;
    if (!answer.ok) {
      this.errorText = `Error: ${answer.body.error || answer.failure || `HTTP ${answer.status}`}`;
      return false;
    }
    await this.loadFriends();
    return true;
  }

  async acceptFriend(user: UserSummary): Promise<void> {
    this.friendsBusy = true;
    await this.service.post('/friends/accept', { from_user_id: user.user_id });
    this.friendsBusy = false;
    await this.loadFriends();
  }

  #fillProfileForm(): void {
    const me = this.me ?? {};
    this.profileForm = {
      mcNick: me.mc_nick ?? '',
      bannerUrl: me.profile_banner_url ?? '',
      bio: me.profile_bio ?? '',
      serverHost: me.minecraft_server_host ?? '',
    };
  }

  async saveProfile(): Promise<void> {
    if (!this.token) return;
    this.savingProfile = true;
    this.errorText = '';
    const orNull = (text: string) => text.trim() || null;
    const body: Record<string, string | null> = {
      mc_nick: orNull(this.profileForm.mcNick),
      profile_bio: orNull(this.profileForm.bio),
      minecraft_server_host: orNull(this.profileForm.serverHost),
    };
    if (this.me?.profile_banner_allowed) body.profile_banner_url = orNull(this.profileForm.bannerUrl);
    const answer = await this.service.patch<Me>('/me', body);
    if (answer.ok) this.me = readMe(answer.body);
    else this.errorText = `Error: ${answer.body.error || answer.failure || `HTTP ${answer.status}`}`;
    this.savingProfile = false;
  }

  async saveAvatar(png: Blob): Promise<boolean> {
    this.errorText = '';
    const uploaded = await this.service.upload(png, 'avatar.png');
    if (!uploaded.ok || typeof uploaded.body.url !== 'string' || !uploaded.body.url) {
      this.errorText = uploaded.body.error || 'upload';
      return false;
    }
    const answer = await this.service.patch<Me>('/me', { avatar_url: uploaded.body.url });
    if (!answer.ok) {
      this.errorText = `Error: ${answer.body.error || `HTTP ${answer.status}`}`;
      return false;
    }
    this.me = readMe(answer.body);
    return true;
  }

  async makeAccessToken(): Promise<void> {
    const answer = await this.service.post<{ access_token: string }>('/auth/access-tokens', { name: 'launcher' });
    if (answer.ok && typeof answer.body.access_token === 'string') this.accessTokenShown = answer.body.access_token;
  }

  async loadProfile(userId: string): Promise<UserProfile | null> {
    const answer = await this.service.get<UserProfile>(`/users/${segment(userId)}/profile`);
    if (answer.ok) return readProfile(answer.body);
    showToast(answer.body.error || 'Профиль недоступен');
    return null;
  }

  async loadInstances(): Promise<void> {
    try {
      this.instances = await invoke('get_instances');
    } catch {
      this.instances = [];
    }
  }

  // ---- invitations

  async sendFriendInvite(handle: string): Promise<void> {
    const wanted = handle.trim().replace(/^@+/, '');
    if (!this.activeConversationId || !wanted) return;
    await this.#post('friend_invite', { to_handle: wanted });
  }

  /** Sends a server invitation; the error text, or '' once it is sent. */
  async sendServerInvite(content: MessageContent): Promise<string> {
    const sent = await this.#post('server_invite', content);
    if ('failed' in sent) return sent.failed.body.error || 'Не отправилось';
    showToast('Приглашение отправлено');
    return '';
  }

  // ---- server invitations' acceptance

  async acceptServerInvite(
    content: MessageContent,
    navigate: { withServer: (instanceId: string, address: string) => void; library: () => void },
  ): Promise<void> {
    if (this.acceptingInvite) return;
    const address = (content.server_ip ?? '').trim();
    if (!address) {
      showToast('В приглашении нет адреса сервера');
      return;
    }
    const pack = (content.velkpack_url ?? '').trim();
    if (!pack) {
      showToast(
        `В приглашении нет файла .velkpack. Версия для ручной сборки: ${content.game_version || 'не указана'}.`,
      );
      navigate.library();
      return;
    }
    if (!window.confirm('Установить сборку из приглашения и открыть вход на сервер?')) return;
    this.acceptingInvite = true;
    try {
      const result = await invoke<{ message?: string; instance_id: string }>('import_velkpack_from_url', { url: pack });
      showToast(result.message || 'Сборка установлена');
      navigate.withServer(result.instance_id, address);
    } catch (error) {
      showToast(`Ошибка установки: ${textOf(error)}`);
    } finally {
      this.acceptingInvite = false;
    }
  }
}

const messageId = (message: ChatMessage) => message.id;

function people(value: unknown): Keyed<UserSummary>[] {
  return readList(value, readUser, (user) => user.user_id);
}
