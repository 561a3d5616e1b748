// What the home page and the news page share about one news item.

// Each hue is pulled toward the theme's text colour, as the danger colour is, so that a badge reads
// on light and dark themes alike; announcements take the theme's own accent.
const tagColours: Record<string, string> = {
  update: 'color-mix(in srgb, #3b82f6 72%, var(--text))',
  feature: 'color-mix(in srgb, #22c55e 72%, var(--text))',
  announcement: 'var(--accent-text)',
  event: 'color-mix(in srgb, #a855f7 72%, var(--text))',
  bugfix: 'color-mix(in srgb, #f97316 72%, var(--text))',
};

/** The colour of a tag's badge; an unknown tag is shown like an announcement, under its own text. */
export function tagColour(tag: string): string {
  return tagColours[tag] ?? tagColours.announcement!;
}

/** The date as a short Russian date; a missing or unreadable date shows nothing. */
export function newsDate(date: string | null | undefined): string {
  if (!date) return '';
  const parsed = new Date(date);
  if (Number.isNaN(parsed.getTime())) return '';
  return parsed.toLocaleDateString('ru', { day: 'numeric', month: 'short', year: 'numeric' });
}
