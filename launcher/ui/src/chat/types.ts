// The web service's records as the chat reads them. Every field may be missing or null.

export interface UserSummary {
  user_id?: string | null;
  handle?: string | null;
  display_name?: string | null;
  chat_primary_line?: string | null;
  chat_secondary_line?: string | null;
  avatar_url?: string | null;
  last_active_at?: number | null;
  public_id?: string | null;
}

export interface Me {
  id?: string | null;
  handle?: string | null;
  display_name?: string | null;
  chat_primary_line?: string | null;
  chat_secondary_line?: string | null;
  avatar_url?: string | null;
  mc_nick?: string | null;
  profile_bio?: string | null;
  profile_banner_url?: string | null;
  profile_banner_allowed?: boolean | null;
  minecraft_server_host?: string | null;
}

export interface UserProfile extends UserSummary {
  id?: string | null;
  profile_role_label?: string | null;
  profile_bio?: string | null;
  profile_banner_url?: string | null;
  minecraft_server_host?: string | null;
}

export interface Conversation {
  /** A conversation without one can be listed but not opened. */
  id?: string | null;
  is_group?: boolean | number | null;
  title?: string | null;
  direct_peer?: UserSummary | null;
}

export interface ReplyTo {
  message_id: string;
  preview: string;
  label: string;
}

export interface ForwardedFrom {
  message_id: string;
  author_label: string;
  text: string;
}

export interface MessageContent {
  text?: string;
  reply_to?: ReplyTo;
  forwarded_from?: ForwardedFrom;
  url?: string;
  v?: number;
  session_id?: string;
  title?: string;
  server_ip?: string;
  velkpack_url?: string;
  game_version?: string;
  instance_label?: string;
  to_handle?: string;
  [key: string]: unknown;
}

export interface ChatMessage {
  id?: string | null;
  sender_id?: string | null;
  sender?: UserSummary | null;
  kind?: string | null;
  content?: MessageContent | null;
  created_at?: number | null;
}

export interface Signal {
  id: number;
  type: string;
  payload: unknown;
}

export type MediaKind = 'image' | 'gif' | 'video' | 'voice';
