// One project opened in the content browser: its record, its versions, and which of them the
// instance already holds. The platform and the kind of content are fixed when it opens, so that a
// project opened from an instance's content list installs where it belongs, whatever is searched.

import { invoke } from '../lib/bridge';
import { errorText } from '../lib/toast';
import type { InstanceConfig, ProjectRecord, ProjectVersion, SearchHit } from '../lib/types';
import { loaderFree, type ContentType, type Provider } from './catalog';
import { filterVersions, idText, primaryFile, reducedName } from './versions';

export type ProjectTab = 'desc' | 'versions' | 'screens';

export interface ModSummary {
  project_id: string;
  filename?: string;
  clean_name?: string;
  version_id?: string;
}

/** What the page knows of the instance that content goes into. */
export interface InstanceContext {
  instance: InstanceConfig | null;
  summaries: ModSummary[];
  /** Mod file names without ".jar"/".zip", growing with each install made here. */
  installedNames: string[];
}

const installableTypes = new Set<string>(['mod', 'modpack', 'resourcepack', 'shader', 'datapack']);

/** A platform's word for a kind of content, as one of ours. */
export function contentTypeOf(projectType: string | undefined, fallback: ContentType): ContentType {
  const type = (projectType ?? '').toLowerCase().replaceAll('_', '');
  if (type === 'shaderpack' || type === 'shaders') return 'shader';
  if (type === 'texturepack') return 'resourcepack';
  return installableTypes.has(type) ? (type as ContentType) : fallback;
}

export class OpenedProject {
  record = $state<ProjectRecord | null>(null);
  versions = $state<ProjectVersion[] | null>(null);
  failure = $state('');
  tab = $state<ProjectTab>('desc');
  filterGame = $state('');
  filterLoader = $state('');

  constructor(
    readonly hit: SearchHit,
    /** The platform the project came from: one of them, or both for a combined search. */
    readonly mode: Provider,
    /** The kind of content, and so the folder it goes into. */
    readonly type: ContentType,
    context: InstanceContext,
  ) {
    const instance = context.instance;
    this.filterGame = instance?.game_version ?? '';
    this.filterLoader = instance && instance.loader !== 'vanilla' ? (instance.loader ?? '') : '';
  }

  get title(): string {
    return this.record?.title || this.hit.title || 'Без названия';
  }

  get isModpack(): boolean {
    return this.hit.project_type === 'modpack' || this.type === 'modpack';
  }

  get loaderFree(): boolean {
    return loaderFree.has(this.type);
  }

  get curseforgeId(): string | null {
    return idText(this.hit.curseforge_id ?? this.hit.project_id ?? this.hit.id);
  }

  get modrinthId(): string | null {
    if (this.mode === 'hybrid') return idText(this.hit.modrinth_id);
    return idText(this.hit.modrinth_id ?? this.hit.project_id);
  }

  isCurseForge(version: ProjectVersion): boolean {
    return version._source === 'curseforge' || this.mode === 'curseforge';
  }

  get filtered(): ProjectVersion[] {
    return filterVersions(this.versions ?? [], {
      gameVersion: this.filterGame,
      loader: this.filterLoader,
      projectType: this.type,
    });
  }

  /** The version the install buttons take: the first that the filters keep, else the first of all. */
  get firstMatching(): ProjectVersion | undefined {
    return this.filtered[0] ?? this.versions?.[0];
  }

  #ids(): string[] {
    return [this.hit.id, this.hit.project_id, this.hit.modrinth_id, this.hit.curseforge_id]
      .map(idText)
      .filter((id): id is string => id !== null);
  }

  /** Whether any of this project's ids is among the given ones. */
  isAmong(projectIds: string[]): boolean {
    return this.#ids().some((id) => projectIds.includes(id));
  }

  summary(context: InstanceContext): ModSummary | undefined {
    if (!context.instance || this.type !== 'mod') return undefined;
    const ids = this.#ids();
    return context.summaries.find((summary) => ids.includes(String(summary.project_id)));
  }

  isInstalledVersion(version: ProjectVersion, context: InstanceContext): boolean {
    if (!context.instance || this.type !== 'mod') return false;
    const name = reducedName(primaryFile(version)?.filename);
    if (!name) return false;
    const summary = this.summary(context);
    return (
      (summary?.version_id !== undefined && summary.version_id === idText(version.id)) ||
      (summary?.clean_name !== undefined && reducedName(summary.clean_name) === name) ||
      context.installedNames.includes(name)
    );
  }

  installedVersion(context: InstanceContext): ProjectVersion | undefined {
    return (this.versions ?? []).find((version) => this.isInstalledVersion(version, context));
  }

  isInstalled(context: InstanceContext): boolean {
    return this.summary(context) !== undefined || this.installedVersion(context) !== undefined;
  }

  /** Reads the record and the versions from the platform the project came from. */
  async load(): Promise<void> {
    try {
      const curseforge = idText(this.hit.curseforge_id);
      if (this.mode === 'hybrid') {
        const modrinth = this.modrinthId;
        if (modrinth) {
          const record = await invoke('get_modrinth_project', { id: modrinth });
          const empty = !record.body && !record.description && !record.summary;
          this.record = empty && curseforge ? await invoke('get_curseforge_project', { id: curseforge }) : record;
        } else if (curseforge) {
          this.record = await invoke('get_curseforge_project', { id: curseforge });
        }
        this.versions = listOf(await invoke('get_hybrid_versions', { modrinthId: modrinth, curseforgeId: curseforge }));
      } else if (this.mode === 'curseforge') {
        const id = this.hit.project_id;
        const [record, versions] = await Promise.all([
          this.record ? Promise.resolve(this.record) : invoke('get_curseforge_project', { id }),
          invoke('get_curseforge_versions', { id }),
        ]);
        this.record = record;
        this.versions = listOf(versions);
      } else {
        const id = this.modrinthId ?? '';
        const [record, versions] = await Promise.all([
          this.record ? Promise.resolve(this.record) : invoke('get_modrinth_project', { id }),
          invoke('get_modrinth_versions', { id }),
        ]);
        this.record = record;
        this.versions = listOf(versions);
      }
    } catch (error) {
      console.warn('[discover] project', error);
      this.failure = errorText(error);
    }
  }

  /** Only the versions, for a quick install from a result card. */
  async loadVersions(): Promise<ProjectVersion[]> {
    try {
      if (this.mode === 'hybrid')
        return listOf(
          await invoke('get_hybrid_versions', {
            modrinthId: this.modrinthId,
            curseforgeId: idText(this.hit.curseforge_id),
          }),
        );
      if (this.mode === 'curseforge')
        return listOf(await invoke('get_curseforge_versions', { id: this.hit.project_id }));
      return listOf(await invoke('get_modrinth_versions', { id: this.modrinthId ?? '' }));
    } catch {
      return [];
    }
  }
}

function listOf(value: unknown): ProjectVersion[] {
  return Array.isArray(value) ? (value as ProjectVersion[]) : [];
}

const digitsOnly = /^\d+$/;

/**
 * A project named by id alone, as the instance's content list opens one. A number is a CurseForge
 * mod; anything else is tried on Modrinth, then on CurseForge.
 */
export async function openById(id: string, context: InstanceContext, tab: ContentType): Promise<OpenedProject | null> {
  const curseforge = async () => {
    const record = await invoke('get_curseforge_project', { id }).catch(() => null);
    if (!record || (!record.title && !record.project_id)) return null;
    const projectId = String(record.project_id ?? id);
    const hit: SearchHit = { ...record, project_id: projectId, curseforge_id: projectId };
    return made(hit, record, 'curseforge');
  };
  const modrinth = async () => {
    const record = await invoke('get_modrinth_project', { id }).catch(() => null);
    if (!record || (!record.title && !record.project_id && !record.id)) return null;
    const projectId = String(record.project_id ?? record.id ?? id);
    const hit: SearchHit = { ...record, project_id: projectId, modrinth_id: projectId };
    return made(hit, record, 'modrinth');
  };
  const made = (hit: SearchHit, record: ProjectRecord, mode: Provider) => {
    const opened = new OpenedProject(hit, mode, contentTypeOf(record.project_type, tab), context);
    opened.record = record;
    return opened;
  };
  if (digitsOnly.test(id)) return (await curseforge()) ?? (await modrinth());
  return (await modrinth()) ?? (await curseforge());
}
