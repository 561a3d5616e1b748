// What a play button shows, in order of precedence: the instance's own download, any start under
// way, a running game, or nothing going on.

export type PlayState =
  { kind: 'downloading'; percent: number } | { kind: 'preparing' } | { kind: 'running' } | { kind: 'idle' };

export interface PlaySituation {
  busyInstanceId: string | null;
  percent: number;
  launching: boolean;
  running: readonly string[];
}

export function playState(instanceId: string, situation: PlaySituation): PlayState {
  if (situation.busyInstanceId === instanceId) return { kind: 'downloading', percent: situation.percent };
  if (situation.launching) return { kind: 'preparing' };
  return situation.running.includes(instanceId) ? { kind: 'running' } : { kind: 'idle' };
}
