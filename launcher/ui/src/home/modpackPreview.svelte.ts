// A popular modpack opened from the home page: its project, its versions, and installing the newest.

import { primaryFile } from '../discover/versions';
import { invoke } from '../lib/bridge';
import { showToast, toastError } from '../lib/toast';
import type { ProjectRecord, ProjectVersion, SearchHit } from '../lib/types';

export class ModpackPreview {
  readonly projectId: string;
  title = $state('');
  author = $state('');
  description = $state('');
  iconUrl = $state('');
  loading = $state(true);
  installing = $state(false);
  project = $state<ProjectRecord | null>(null);
  versions = $state<ProjectVersion[]>([]);

  constructor(
    hit: SearchHit,
    readonly onInstalled: () => void,
  ) {
    this.projectId = hit.project_id || hit.slug || '';
    this.title = hit.title ?? '';
    this.author = hit.author ?? '';
    this.description = hit.description ?? '';
    this.iconUrl = hit.icon_url ?? '';
  }

  async load(hit: SearchHit): Promise<void> {
    try {
      const project = await invoke('get_modrinth_project', { id: this.projectId });
      this.project = project;
      this.title = project.title || this.title;
      this.author = project.author || hit.author || '';
      this.description = project.description || hit.description || 'Нет описания';
      const versions = await invoke('get_modrinth_versions', { id: this.projectId });
      this.versions = Array.isArray(versions) ? versions : [];
    } catch (error) {
      console.warn('[home] modpack preview', error);
      toastError(error);
    } finally {
      this.loading = false;
    }
  }

  /** The newest version, whatever game version it is for: a modpack brings its own. */
  async install(): Promise<void> {
    const name = this.project?.title || this.title || 'Modpack';
    const version = this.versions[0];
    if (!version) return showToast('Нет версий для установки');
    const file = primaryFile(version);
    if (!file?.url) return showToast('Файл не найден');
    this.installing = true;
    showToast(`Установка сборки ${name}...`);
    try {
      await invoke('install_mrpack_from_url', {
        url: file.url,
        name,
        modrinthProjectId: this.projectId,
        modrinthVersionId: version.id === undefined ? null : String(version.id),
        curseforgeProjectId: null,
        curseforgeFileId: null,
      });
      showToast('Сборка успешно установлена!');
      this.onInstalled();
    } catch (error) {
      toastError(error);
    } finally {
      this.installing = false;
    }
  }
}
