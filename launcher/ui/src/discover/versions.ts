// Reading the version lists of both platforms, which arrive in one shape.

import type { ProjectVersion, VersionFile } from '../lib/types';
import { loaderFree } from './catalog';

/** The file a version is installed from. */
export function primaryFile(version: ProjectVersion): VersionFile | undefined {
  return version.files?.find((file) => file.primary) ?? version.files?.[0];
}

/** A file name as the content folder and the platform may both know it: no ".disabled", no ".jar"/".zip". */
export function reducedName(filename: string | null | undefined): string {
  return (filename ?? '').replace(/\.disabled$/i, '').replace(/\.(jar|zip)$/i, '');
}

const naturalOrder = new Intl.Collator('en', { numeric: true });

/** Every game version the list mentions, once each, newest first. */
export function gameVersionsOf(versions: ProjectVersion[]): string[] {
  const found = new Set(versions.flatMap((version) => version.game_versions ?? []));
  return [...found].sort((a, b) => naturalOrder.compare(b, a));
}

export function filterVersions(
  versions: ProjectVersion[],
  filter: { gameVersion: string; loader: string; projectType: string },
): ProjectVersion[] {
  return versions.filter(
    (version) =>
      (!filter.gameVersion || (version.game_versions ?? []).includes(filter.gameVersion)) &&
      (loaderFree.has(filter.projectType) || !filter.loader || (version.loaders ?? []).includes(filter.loader)),
  );
}

/** An id as the commands take it: trimmed text, or null when there is none. */
export function idText(id: unknown): string | null {
  if (id === undefined || id === null) return null;
  const text = String(id).trim();
  return text === '' ? null : text;
}

/** The addresses of a project's pictures, whichever shape the platform gives them in. */
export function galleryOf(record: { gallery?: unknown[]; screenshots?: unknown[] } | null): string[] {
  const list = record?.gallery ?? record?.screenshots ?? [];
  return list
    .map((entry) => {
      if (typeof entry === 'string') return entry;
      if (entry && typeof entry === 'object') {
        const image = entry as Record<string, unknown>;
        return image.url ?? image.thumbnailUrl ?? image.image_url;
      }
      return undefined;
    })
    .filter((url): url is string => typeof url === 'string' && url.trim() !== '');
}
