// Texts the library shows for numbers: play time and file sizes.

/** Play time in seconds as the largest two units that matter: "59 с", "1 ч 1 м", "1 д". */
export function formatPlaytime(seconds: number | null | undefined): string {
  const s = Math.max(0, Math.floor(seconds ?? 0)) || 0;
  if (s < 60) return `${s} с`;
  const minutes = Math.floor(s / 60);
  if (minutes < 60) return `${minutes} м`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return minutes % 60 ? `${hours} ч ${minutes % 60} м` : `${hours} ч`;
  const days = Math.floor(hours / 24);
  return hours % 24 ? `${days} д ${hours % 24} ч` : `${days} д`;
}

/** A file size in bytes: "1023 B", "1.0 KB", "1.0 MB". */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}
