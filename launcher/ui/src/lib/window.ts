// Windows by label: look one up, create one, and move, size, show or hide it. The host answers the
// "plugin:window|…" and "plugin:webview|…" commands; a created window reports back with the events
// "pellisar://window-created" or "pellisar://window-error".

import { hostInternals, invoke, listen, type Unlisten } from './bridge';
import type { WindowNotice } from './events';

/** A size in the screen's own pixels, not scaled by the display's zoom factor. */
export class PhysicalSize {
  constructor(
    readonly width: number,
    readonly height: number,
  ) {}
}

/** A position in the screen's own pixels, from the top left corner of the primary screen. */
export class PhysicalPosition {
  constructor(
    readonly x: number,
    readonly y: number,
  ) {}
}

export interface WebviewWindowOptions {
  url?: string;
  title?: string;
  /** Logical pixels, which the host scales by the monitor the window opens on. */
  width?: number;
  height?: number;
  x?: number;
  y?: number;
  /** In the screen's own pixels, in place of the four above: placed as given on any monitor. */
  size?: PhysicalSize;
  position?: PhysicalPosition;
  center?: boolean;
  resizable?: boolean;
  decorations?: boolean;
  transparent?: boolean;
  alwaysOnTop?: boolean;
  skipTaskbar?: boolean;
  focus?: boolean;
  visible?: boolean;
  shadow?: boolean;
}

type Notice = 'created' | 'error';

const noticeEvents: Record<Notice, 'pellisar://window-created' | 'pellisar://window-error'> = {
  created: 'pellisar://window-created',
  error: 'pellisar://window-error',
};

export class WebviewWindow {
  readonly label: string;

  /** Names a window; with options, also asks the host to create it. */
  constructor(label: string, options?: WebviewWindowOptions) {
    this.label = label;
    if (options) {
      const { size, position, ...rest } = options;
      // The host reads the label from the options, and a size and position in the form set_size takes.
      const placed = {
        ...(size && { size: { Physical: { width: size.width, height: size.height } } }),
        ...(position && { position: { Physical: { x: position.x, y: position.y } } }),
      };
      invoke('plugin:webview|create_webview_window', { label, options: { label, ...rest, ...placed } }).catch(
        (error: unknown) => {
          // A refusal is reported the way a failure after the start is, so listeners have one path.
          hostInternals.dispatch(noticeEvents.error, { label, error: String(error) } satisfies WindowNotice);
        },
      );
    }
  }

  static async getByLabel(label: string): Promise<WebviewWindow | null> {
    const labels = await invoke<string[]>('plugin:window|get_all_windows');
    return labels.includes(label) ? new WebviewWindow(label) : null;
  }

  /** Calls `handler` once, when this window has been created or its creation failed. */
  async once(notice: Notice, handler: (notice: WindowNotice) => void): Promise<Unlisten> {
    let heard = false;
    const stop = await listen(noticeEvents[notice], (event) => {
      if (heard || event.payload.label !== this.label) return;
      heard = true;
      stop();
      handler(event.payload);
    });
    return stop;
  }

  show(): Promise<void> {
    return this.#act('show');
  }
  hide(): Promise<void> {
    return this.#act('hide');
  }
  close(): Promise<void> {
    return this.#act('close');
  }
  setFocus(): Promise<void> {
    return this.#act('set_focus');
  }
  setSize(size: PhysicalSize): Promise<void> {
    return this.#act('set_size', { value: { Physical: { width: size.width, height: size.height } } });
  }
  setPosition(position: PhysicalPosition): Promise<void> {
    return this.#act('set_position', { value: { Physical: { x: position.x, y: position.y } } });
  }
  isVisible(): Promise<boolean> {
    return invoke<boolean>('plugin:window|is_visible', { label: this.label });
  }

  async #act(action: string, args: object = {}): Promise<void> {
    await invoke(`plugin:window|${action}`, { label: this.label, ...args });
  }
}
