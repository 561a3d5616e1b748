// The text of a modpack version as the version picker shows it.

export interface PickableVersion {
  id: string | number;
  name?: string | null;
}

export const versionText = (version: PickableVersion): string => version.name || String(version.id);

/** The chosen version's name, else its id; an id not in the list stands for itself. */
export function chosenVersionText(versions: readonly PickableVersion[], selectedId: string): string {
  const chosen = versions.find((version) => String(version.id) === selectedId);
  return chosen ? versionText(chosen) : selectedId || 'Выберите версию';
}
