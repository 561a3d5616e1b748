// Events the back end sends to every window, with their payloads.

import type { DownloadProgress } from './types';

export interface WindowNotice {
  label: string;
  error?: string;
}

/** Files dropped onto the window from another program, and where they fell. */
export interface DroppedFiles {
  paths: string[];
  position: { x: number; y: number };
}

interface NamedEvents {
  download_progress: DownloadProgress;
  instances_changed: null;
  settings_updated: null;
  profiles_updated: null;
  /** A game's exit; the payload is the instance id. Sent once more as `exit_<id>`. */
  exit_: string;
  'pellisar://window-created': WindowNotice;
  'pellisar://window-error': WindowNotice;
  'pellisar://drag-drop': DroppedFiles;
}

/** One output line of a running game, per instance id. */
type GameLogEvents = Record<`log_${string}`, string>;
/** A game's exit for one instance; the payload is the instance id. */
type GameExitEvents = Record<`exit_${string}`, string>;

export type BackendEvents = NamedEvents & GameLogEvents & GameExitEvents;

export type EventPayload<E extends string> = E extends keyof NamedEvents
  ? NamedEvents[E]
  : E extends keyof BackendEvents
    ? BackendEvents[E]
    : unknown;

export interface BackendEvent<T> {
  event: string;
  payload: T;
}
