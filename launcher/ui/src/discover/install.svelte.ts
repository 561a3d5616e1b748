// Every way a version leaves the content browser: into the instance at hand with its dependencies,
// into an instance the player picks, into a world as a data pack, or as a new instance (modpacks).

import { invoke } from '../lib/bridge';
import { showToast, toastError } from '../lib/toast';
import type { InstanceConfig, ProjectVersion } from '../lib/types';
import type { InstanceContext, OpenedProject } from './project.svelte';
import { idText, primaryFile, reducedName } from './versions';

export interface PickerTarget {
  url: string;
  filename: string;
  /** The folder's kind: mods, resource packs or shader packs. */
  projectType: string;
  curseforge?: { projectId: string; fileId: string };
}

export interface DatapackTarget {
  url: string;
  filename: string;
  instanceId: string | null;
  instances: InstanceConfig[];
  worlds: string[];
}

export class Installer {
  picker = $state<{ target: PickerTarget; instances: InstanceConfig[] } | null>(null);
  datapack = $state<DatapackTarget | null>(null);

  constructor(
    readonly context: () => InstanceContext,
    readonly onModsChanged: () => void,
  ) {}

  /** Installs one version of the opened project, by its own kind of content. */
  async install(project: OpenedProject, version: ProjectVersion): Promise<void> {
    const file = primaryFile(version);
    const { instance } = this.context();
    const curseforge = project.isCurseForge(version);
    const versionId = idText(version.id);
    if (project.type === 'datapack') {
      if (!file) return showToast('Файл не найден');
      const worlds = instance ? await invoke('list_worlds', { instanceId: instance.id }).catch(() => []) : [];
      const instances = instance ? [] : await invoke('get_instances').catch(() => []);
      this.datapack = {
        url: file.url ?? '',
        filename: file.filename ?? '',
        instanceId: instance?.id ?? null,
        instances,
        worlds,
      };
      return;
    }
    if (project.isModpack) {
      if (!file) return showToast('Файл не найден');
      const name = project.hit.title || 'Modpack';
      showToast(`Установка сборки ${name}...`);
      try {
        await invoke('install_mrpack_from_url', {
          url: file.url ?? '',
          name,
          modrinthProjectId: curseforge
            ? null
            : idText(project.hit.modrinth_id ?? project.hit.project_id ?? project.hit.id),
          modrinthVersionId: curseforge ? null : versionId,
          curseforgeProjectId: curseforge ? idText(project.hit.curseforge_id ?? project.hit.project_id) : null,
          curseforgeFileId: curseforge ? versionId : null,
        });
        showToast('Сборка успешно установлена!');
      } catch (error) {
        toastError(error);
      }
      return;
    }
    if (!instance) {
      const instances = await invoke('get_instances').catch(() => []);
      if (!file) return showToast('Файл не найден');
      const projectId = project.curseforgeId;
      const target: PickerTarget = { url: file.url ?? '', filename: file.filename ?? '', projectType: project.type };
      if (curseforge && projectId && versionId) target.curseforge = { projectId, fileId: versionId };
      this.picker = { target, instances };
      return;
    }
    if (!file) return showToast('Файл не найден на сервере');
    const filename = file.filename ?? '';
    showToast(`Установка ${filename}...`);
    try {
      if (curseforge) {
        const projectId = project.curseforgeId;
        if (!projectId) return showToast('Нет id проекта CurseForge');
        await invoke('install_curseforge_mod_file', {
          instanceId: instance.id,
          curseforgeProjectId: projectId,
          curseforgeFileId: versionId ?? '',
          filename: filename || null,
          projectType: project.type,
        });
      } else if (project.type === 'mod') {
        await invoke('install_mod_with_dependencies', {
          instanceId: instance.id,
          versionId: versionId ?? '',
          gameVersion: instance.game_version,
          loader: instance.loader,
        });
      } else {
        await invoke('install_modrinth_file', {
          instanceId: instance.id,
          url: file.url ?? '',
          filename,
          projectType: project.type,
        });
      }
      await invoke('refresh_mod_metadata', { instanceId: instance.id }).catch(() => null);
      showToast('Успешно установлено!');
      if (project.type === 'mod') this.context().installedNames.push(reducedName(filename));
      this.onModsChanged();
    } catch (error) {
      toastError(error);
    }
  }

  /** The instance picked for a file chosen without one. */
  async installInto(instance: InstanceConfig): Promise<void> {
    const target = this.picker?.target;
    if (!target) return;
    const byIds = target.curseforge && !target.url.trim() ? target.curseforge : null;
    if (!byIds && (!target.url || !target.filename)) return;
    showToast(`Скачивание ${target.filename || 'файла'}...`);
    try {
      if (byIds)
        await invoke('install_curseforge_mod_file', {
          instanceId: instance.id,
          curseforgeProjectId: byIds.projectId,
          curseforgeFileId: byIds.fileId,
          filename: target.filename || null,
          projectType: target.projectType,
        });
      else
        await invoke('install_modrinth_file', {
          instanceId: instance.id,
          url: target.url,
          filename: target.filename,
          projectType: target.projectType,
        });
      await invoke('refresh_mod_metadata', { instanceId: instance.id }).catch(() => null);
      showToast('Успешно установлено!');
      this.picker = null;
    } catch (error) {
      toastError(error, 'Ошибка установки: ');
    }
  }

  async chooseDatapackInstance(instance: InstanceConfig): Promise<void> {
    if (!this.datapack) return;
    const worlds = await invoke('list_worlds', { instanceId: instance.id }).catch(() => []);
    if (this.datapack) this.datapack = { ...this.datapack, instanceId: instance.id, worlds };
  }

  async installIntoWorld(world: string): Promise<void> {
    const target = this.datapack;
    if (!target?.instanceId) return;
    showToast(`Установка в ${world}...`);
    try {
      await invoke('install_datapack', {
        instanceId: target.instanceId,
        worldName: world,
        url: target.url,
        filename: target.filename,
      });
      showToast(`Датапак установлен в мир ${world}!`);
      this.datapack = null;
    } catch (error) {
      toastError(error);
    }
  }

  /** Removes the opened mod from the instance; true when it is gone. */
  async remove(project: OpenedProject): Promise<boolean> {
    const context = this.context();
    const instance = context.instance;
    if (!instance) return false;
    try {
      let filename = project.summary(context)?.filename;
      if (!filename) {
        const installed = project.installedVersion(context);
        const name = reducedName(installed ? primaryFile(installed)?.filename : '');
        if (!name) {
          showToast('Не найдена установленная версия');
          return false;
        }
        const rows = await invoke('get_installed_content', {
          instanceId: instance.id,
          folder: 'mods',
          includeFileHashes: false,
        });
        filename = rows.find(
          (row) => reducedName(row.clean_name) === name || reducedName(row.filename) === name,
        )?.filename;
        if (!filename) {
          showToast('Не найден файл мода в сборке');
          return false;
        }
      }
      await invoke('delete_mod', { instanceId: instance.id, filename, folder: 'mods' });
      const gone = context.installedNames.indexOf(reducedName(filename));
      if (gone >= 0) context.installedNames.splice(gone, 1);
      showToast('Мод удалён');
      await invoke('refresh_mod_metadata', { instanceId: instance.id }).catch(() => null);
      this.onModsChanged();
      return true;
    } catch (error) {
      toastError(error);
      return false;
    }
  }
}
