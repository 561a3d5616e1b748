// The instance folders an export or an invitation's pack may carry, how the dialogs name them, and
// which are chosen at first.

export const mainFolders = ['mods', 'config', 'resourcepacks', 'shaderpacks', 'saves'];
const includedAtFirst = new Set(['mods', 'config', 'resourcepacks', 'shaderpacks']);

const labels: Record<string, string> = {
  mods: 'Моды',
  config: 'Конфигурация',
  resourcepacks: 'Ресурспаки',
  shaderpacks: 'Шейдеры',
  saves: 'Миры',
  scripts: 'Скрипты',
  logs: 'Логи',
  crash_reports: 'Краш-репорты',
  options: 'Настройки игры',
  screenshots: 'Скриншоты',
  schematics: 'Схематики',
};
export const folderLabel = (folder: string): string => labels[folder] ?? folder;

/** One entry per folder of the instance, chosen or not; without a listing, the four that matter most. */
export function initialFolders(listed: string[] | null): Record<string, boolean> {
  const names = listed ?? [...includedAtFirst];
  return Object.fromEntries(names.map((name) => [name, includedAtFirst.has(name)]));
}
