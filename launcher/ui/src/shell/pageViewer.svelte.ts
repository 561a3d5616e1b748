// The one page shown inside the launcher's own frame, or null while the viewer is closed.

class PageViewerUrl {
  current = $state<string | null>(null);

  /** Only web pages are shown; anything else leaves the viewer as it is. */
  open(text: string): void {
    const url = text.trim();
    if (/^https?:\/\//i.test(url)) this.current = url;
  }

  close(): void {
    this.current = null;
  }
}

export const pageViewerUrl = new PageViewerUrl();
