// The wire between the pages and the host. The host defines `window.__PELLISAR_IPC__` before any page
// script runs; the page sets `receive` and sends one JSON message per `post`.
//
//   page -> host  {"kind":"invoke","id":N,"command":"name","args":{...}}
//   host -> page  {"kind":"reply","id":N,"ok":true,"value":...}   or  {..."ok":false,"error":...}
//                 {"kind":"event","event":"name","payload":...}
//                 {"kind":"shortcut","shortcut":"Alt+Backquote","state":"Pressed"|"Released"}
//
// Commands of the host itself are named "plugin:<module>|<command>". Those the pages call:
//
//   plugin:event|emit                     {event, payload}         the event to every window, this one too
//   plugin:window|get_all_windows         {}                       labels of the open windows
//   plugin:window|show, hide, close, set_focus   {label}
//   plugin:window|set_size                {label, value: {Physical: {width, height}}}
//   plugin:window|set_position            {label, value: {Physical: {x, y}}}
//   plugin:window|is_visible              {label}                  boolean
//   plugin:webview|create_webview_window  {label, options: {label, ...}}   null; then the event
//                                         "pellisar://window-created" or "pellisar://window-error" {label, error?}
//   plugin:opener|open_url                {url}
//   plugin:global-shortcut|register, unregister   {shortcuts: [accelerator, ...]}
//   plugin:global-shortcut|is_registered  {shortcut}               boolean
//   plugin:global-shortcut|unregister_all {}                       refused to the pages' windows
//
// A local file is shown from `assetBase` followed by its whole path percent-encoded as one component.

export interface HostChannel {
  post(text: string): void;
  receive: ((text: string) => void) | null;
  /** Prefix of the address under which the host serves local files. */
  assetBase: string;
  /** Label of the window this page is shown in. */
  label: string;
  /** Outside addresses the pages reach by themselves, by name (`modrinth_api`). */
  addresses?: Readonly<Record<string, string>>;
}

declare global {
  interface Window {
    __PELLISAR_IPC__?: HostChannel;
  }
}

export type ShortcutState = 'Pressed' | 'Released';

export type HostMessage =
  | { kind: 'reply'; id: number; ok: true; value: unknown }
  | { kind: 'reply'; id: number; ok: false; error: unknown }
  | { kind: 'event'; event: string; payload: unknown }
  | { kind: 'shortcut'; shortcut: string; state: ShortcutState };

export function hostChannel(): HostChannel {
  const channel = globalThis.window?.__PELLISAR_IPC__;
  if (!channel) throw new Error('Страница открыта вне лаунчера: нет связи с приложением');
  return channel;
}
