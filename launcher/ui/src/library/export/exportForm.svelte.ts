// The export dialog's choices: the archive format and which of the instance's folders go in.

import { invoke } from '../../lib/bridge';
import { errorText } from '../../lib/toast';
import { initialFolders, mainFolders } from './folders';

export { folderLabel } from './folders';

export type ExportFormat = 'zip' | 'mrpack' | 'velkpack';

export const formats: {
  id: ExportFormat;
  label: string;
  command: 'export_instance' | 'export_mrpack' | 'export_velkpack';
}[] = [
  { id: 'zip', label: '.zip', command: 'export_instance' },
  { id: 'mrpack', label: '.mrpack', command: 'export_mrpack' },
  { id: 'velkpack', label: '.velkpack', command: 'export_velkpack' },
];

export class ExportForm {
  format = $state<ExportFormat>('zip');
  /** Folder name -> included, in the order the back end listed the folders. */
  folders = $state<Record<string, boolean>>({});
  exporting = $state(false);

  constructor(private readonly instanceId: string) {}

  readonly main = $derived(mainFolders.filter((folder) => folder in this.folders));
  readonly further = $derived(Object.keys(this.folders).filter((folder) => !mainFolders.includes(folder)));
  readonly selected = $derived(Object.keys(this.folders).filter((folder) => this.folders[folder]));

  async load(): Promise<void> {
    try {
      this.folders = initialFolders(await invoke('list_instance_folders', { id: this.instanceId }));
    } catch {
      this.folders = initialFolders(null);
    }
  }

  includeAll(included: boolean): void {
    for (const folder of Object.keys(this.folders)) this.folders[folder] = included;
  }

  /** Writes the archive; answers the text for the user, or throws the text of the failure. */
  async run(): Promise<string> {
    const command = formats.find((format) => format.id === this.format)!.command;
    this.exporting = true;
    try {
      return String(await invoke(command, { id: this.instanceId, selectedFolders: this.selected }));
    } catch (error) {
      throw new Error('Ошибка экспорта: ' + errorText(error));
    } finally {
      this.exporting = false;
    }
  }
}
