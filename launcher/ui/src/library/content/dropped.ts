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
