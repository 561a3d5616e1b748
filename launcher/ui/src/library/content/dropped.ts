// Paths of files dragged onto the window. The browser view hands them over as a list of file
// addresses; anything else (text, links from a web page) is no file of the user's.

export function droppedPaths(transfer: DataTransfer | null): string[] {
  const list = transfer?.getData('text/uri-list') ?? '';
  const paths: string[] = [];
  for (const line of list.split(/\r?\n/)) {
    const entry = line.trim();
    if (!entry.toLowerCase().startsWith('file:') || entry.startsWith('#')) continue;
    try {
      const url = new URL(entry);
      const path = decodeURIComponent(url.pathname);
      // file:///C:/Games/a.jar names a Windows drive, the leading slash no part of its path;
      // file://server/share/a.jar a shared folder, whose server is part of it.
      if (url.host) paths.push(`//${url.host}${path}`);
      else paths.push(/^\/[A-Za-z]:\//.test(path) ? path.slice(1) : path);
    } catch {
      // Not an address after all.
    }
  }
  return paths;
}

/** Whether a drag carries files at all, which is all that can be known before the drop. */
export const carriesFiles = (transfer: DataTransfer | null): boolean =>
  Boolean(transfer?.types.some((type) => type === 'Files' || type === 'text/uri-list'));

/** Who handed a drop to the page: the view's own `drop` event, or the host's event. */
export type DropSource = 'view' | 'host';

/**
 * One drop of files, however many ways it reaches the page. A view that shows the page the dropped
 * paths fires its `drop` event, and a host that reads them itself tells of the same drop in its own
 * event; either may come first, and a view may give both. A list that the other source has just
 * given is that drop once more, so only its first arrival counts.
 */
export class DropGestures {
  #last: { source: DropSource; key: string } | null = null;

  /** Whether these paths are a drop of their own, to be installed. */
  take(source: DropSource, paths: string[]): boolean {
    if (paths.length === 0) return false;
    const key = [...paths].sort().join('\n');
    const last = this.#last;
    if (last && last.source !== source && last.key === key) {
      this.#last = null;
      return false;
    }
    this.#last = { source, key };
    return true;
  }

  /** A drag entered the window: whatever comes next belongs to a new gesture. */
  begin(): void {
    this.#last = null;
  }
}
