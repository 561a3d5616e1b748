// The fixed choices of the content browser: kinds of content, platforms, sorts and filters.

export type ContentType = 'mod' | 'modpack' | 'resourcepack' | 'shader' | 'datapack' | 'custom';
export type Provider = 'modrinth' | 'curseforge' | 'hybrid';

export const contentTypes: { id: ContentType; label: string }[] = [
  { id: 'mod', label: 'Моды' },
  { id: 'modpack', label: 'Сборки' },
  { id: 'resourcepack', label: 'РП' },
  { id: 'shader', label: 'Шейдеры' },
  { id: 'datapack', label: 'Датапаки' },
  { id: 'custom', label: 'Кастомные' },
];

/** Kinds of content that go into a world or the game as they are, with no mod loader involved. */
export const loaderFree = new Set<string>(['resourcepack', 'shader', 'datapack']);

export const providers: { value: Provider; label: string }[] = [
  { value: 'modrinth', label: 'Modrinth' },
  { value: 'curseforge', label: 'CurseForge' },
  { value: 'hybrid', label: 'Гибрид' },
];

export const sorts = [
  { value: 'relevance', label: 'Релевантность' },
  { value: 'popularity', label: 'Популярность' },
  { value: 'downloads', label: 'Скачивания' },
  { value: 'updated', label: 'Обновление' },
  { value: 'rating', label: 'Рейтинг' },
  { value: 'name', label: 'Имя' },
  { value: 'author', label: 'Автор' },
];

export const gameVersions = [
  '1.21.5', '1.21.4', '1.21.3', '1.21.2', '1.21.1', '1.21', '1.20.6', '1.20.4', '1.20.2', '1.20.1', '1.20',
  '1.19.4', '1.19.2', '1.18.2', '1.17.1', '1.16.5', '1.12.2', '1.8.9', '1.7.10',
]; // prettier-ignore

export const loaders = [
  { value: 'fabric', label: 'Fabric' },
  { value: 'forge', label: 'Forge' },
  { value: 'neoforge', label: 'NeoForge' },
  { value: 'quilt', label: 'Quilt' },
];

export const categories: Record<ContentType, string[]> = {
  mod: ['optimization', 'magic', 'technology', 'adventure', 'decoration', 'worldgen', 'storage', 'combat', 'utility'],
  modpack: ['optimization', 'adventure', 'combat', 'multiplayer', 'quests', 'technology', 'vanilla-plus'],
  resourcepack: ['16x', '32x', '64x', '128x', 'realistic', 'stylized', 'gui', 'animated'],
  shader: ['realistic', 'fantasy', 'performance', 'vanilla-like'],
  datapack: ['worldgen', 'utility', 'adventure', 'combat', 'decoration'],
  custom: [],
};

export const pageSize = 20;

export function pageCount(total: number): number {
  return Math.max(1, Math.ceil(total / pageSize));
}

export const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);
