// The folders a server invitation's pack may carry, and how the dialog names them.

export const folderLabels: Record<string, string> = {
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

export const mainFolders = ['mods', 'config', 'resourcepacks', 'shaderpacks', 'saves'];
const checkedAtFirst = new Set(['mods', 'config', 'resourcepacks', 'shaderpacks']);

/** One entry per folder of the instance; without a listing, the four that matter most. */
export function initialFolders(listed: string[] | null): Record<string, boolean> {
  const names = listed ?? [...checkedAtFirst];
  return Object.fromEntries(names.map((name) => [name, checkedAtFirst.has(name)]));
}

export function base64ToBytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index++) bytes[index] = binary.charCodeAt(index);
  return bytes;
}
