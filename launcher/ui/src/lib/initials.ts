/** Up to two letters that stand for a title without a picture. */
export function initials(title: string | null | undefined): string {
  const letters = (title ?? '')
    .split(/\s+/)
    .filter(Boolean)
    .map((word) => [...word][0])
    .join('');
  return [...letters].slice(0, 2).join('').toUpperCase() || '?';
}
