// What the home page and the news page share about one news item.

const tagClasses: Record<string, string> = {
  update: 'bg-sky-500/15 text-sky-500',
  feature: 'bg-emerald-500/15 text-emerald-500',
  announcement: 'bg-accent/15 text-accent-text',
  event: 'bg-violet-500/15 text-violet-500',
  bugfix: 'bg-orange-500/15 text-orange-500',
};

/** An unknown tag is shown like an announcement, under its own text. */
export function tagClass(tag: string): string {
  return tagClasses[tag] ?? tagClasses.announcement!;
}

/** The date as a short Russian date; a missing or unreadable date shows nothing. */
export function newsDate(date: string | null | undefined): string {
  if (!date) return '';
  const parsed = new Date(date);
  if (Number.isNaN(parsed.getTime())) return '';
  return parsed.toLocaleDateString('ru', { day: 'numeric', month: 'short', year: 'numeric' });
}
