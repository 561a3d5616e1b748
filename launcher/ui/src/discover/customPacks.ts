// The pack lists published by the launcher's web service, in whichever of their shapes they come.

import { invoke } from '../lib/bridge';
import { showToast, toastError } from '../lib/toast';

export interface CustomPack {
  id?: string;
  title?: string;
  name?: string;
  description?: string;
  author?: string;
  icon_url?: string;
  url?: string;
  mrpack_url?: string;
  download_url?: string;
}

function packsOf(answer: unknown): CustomPack[] {
  if (Array.isArray(answer)) return answer as CustomPack[];
  const shaped = answer as { packs?: unknown; items?: unknown } | null;
  const list = shaped?.packs ?? shaped?.items;
  return Array.isArray(list) ? (list as CustomPack[]) : [];
}

export async function loadCustomPacks(): Promise<CustomPack[]> {
  let config: unknown;
  try {
    config = await invoke('load_custom_packs_config');
  } catch {
    return [];
  }
  if (Array.isArray(config)) return config as CustomPack[];
  const shaped = (config ?? {}) as { url?: unknown; packs?: unknown; items?: unknown };
  const url = typeof shaped.url === 'string' ? shaped.url.trim() : '';
  const inline = packsOf(shaped);
  if (inline.length && !url) return inline;
  let packs = packsOf(await invoke('get_custom_packs').catch(() => []));
  if (url) packs = packsOf(await invoke('fetch_custom_packs', { url }).catch(() => []));
  return packs;
}

export const packTitle = (pack: CustomPack) => pack.title || pack.name || 'Без названия';
export const packLink = (pack: CustomPack) => pack.url || pack.mrpack_url || pack.download_url || '';

export async function installCustomPack(pack: CustomPack): Promise<void> {
  const url = packLink(pack);
  if (!url) return showToast('Нет ссылки на сборку');
  const name = packTitle(pack);
  showToast(`Установка ${name}...`);
  try {
    await invoke('install_mrpack_from_url', {
      url,
      name,
      modrinthProjectId: null,
      modrinthVersionId: null,
      curseforgeProjectId: null,
      curseforgeFileId: null,
    });
    showToast('Сборка установлена!');
  } catch (error) {
    toastError(error);
  }
}
