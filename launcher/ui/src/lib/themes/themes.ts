// Switching themes: the built-in ones live in the style sheet as classes; custom and picture-based
// ones are written as inline values of the ten custom properties on the root element.

import { convertFileSrc, invoke } from '../bridge';
import { sendPageEvent } from '../pageEvents';
import { storageKeys, writeStorage } from '../storage';
import {
  blendOver,
  channelsToHex,
  type Channels,
  dominantColorOfImage,
  paletteFromAccent,
  paletteProperties,
  parseColor,
  type ThemePalette,
} from './palette';

export interface BuiltinTheme {
  id: string;
  name: string;
  isLight: boolean;
  preview: { bg: string; accent: string; card: string };
}

export interface CustomTheme {
  id: string;
  name: string;
  isLight: boolean;
  colors: ThemePalette;
}

export const defaultThemeId = 'velk-dark';
export const autoThemeId = 'auto-bg';

export const builtinThemes: BuiltinTheme[] = [
  {
    id: 'velk-dark',
    name: 'Velk Dark',
    isLight: false,
    preview: { bg: '#0b110b', accent: '#86A886', card: '#22302270' },
  },
  {
    id: 'velk-site',
    name: 'Velk Gold',
    isLight: false,
    preview: { bg: '#111111', accent: '#d4a843', card: '#28231470' },
  },
  {
    id: 'purple-dark',
    name: 'Purple Dark',
    isLight: false,
    preview: { bg: '#0e0b15', accent: '#9b6dd7', card: '#281c3c70' },
  },
  {
    id: 'purple-light',
    name: 'Purple Light',
    isLight: true,
    preview: { bg: '#f5f0fa', accent: '#7c3aed', card: '#f0ebfa' },
  },
  {
    id: 'red-dark',
    name: 'Red Dark',
    isLight: false,
    preview: { bg: '#110b0b', accent: '#d44343', card: '#3c1c1c70' },
  },
  { id: 'red-light', name: 'Red Light', isLight: true, preview: { bg: '#faf0f0', accent: '#dc2626', card: '#faf0f0' } },
  {
    id: 'light-gold',
    name: 'Light Gold',
    isLight: true,
    preview: { bg: '#f8f5ee', accent: '#b8860b', card: '#f8f5eb' },
  },
  { id: 'furry', name: 'Furry Pink', isLight: false, preview: { bg: '#1a0b18', accent: '#ff7eb3', card: '#30142870' } },
];

export function setThemeVariables(palette: ThemePalette): void {
  const style = document.documentElement.style;
  for (const [field, property] of Object.entries(paletteProperties))
    style.setProperty(property, palette[field as keyof ThemePalette]);
}

export function clearThemeVariables(): void {
  for (const property of Object.values(paletteProperties)) document.documentElement.style.removeProperty(property);
}

let customThemes: CustomTheme[] | null = null;

/** The custom themes of the settings, read once per page and then kept. */
export async function loadCustomThemes(): Promise<CustomTheme[]> {
  if (customThemes) return customThemes;
  try {
    const settings = await invoke('load_settings');
    customThemes = Array.isArray(settings.custom_themes) ? (settings.custom_themes as CustomTheme[]) : [];
  } catch {
    customThemes = [];
  }
  return customThemes;
}

/** Stores the whole list; the save makes the back end announce `settings_updated`. */
export async function saveCustomThemes(themes: CustomTheme[]): Promise<void> {
  customThemes = themes;
  try {
    const settings = await invoke('load_settings');
    await invoke('save_settings', { settings: { ...settings, custom_themes: themes } });
  } catch (error) {
    console.error('Failed to save custom themes:', error);
    throw error;
  }
}

export async function applyTheme(theme: string, background: string): Promise<void> {
  const root = document.documentElement;
  for (const name of [...root.classList]) if (name.startsWith('theme-')) root.classList.remove(name);
  clearThemeVariables();

  if (theme === autoThemeId && background) {
    const { dominant, isLight } = await dominantColorOfImage(convertFileSrc(background));
    setThemeVariables(paletteFromAccent(dominant, isLight));
  } else if (theme.startsWith('custom-')) {
    const found = (await loadCustomThemes()).find((custom) => custom.id === theme);
    if (found) setThemeVariables(found.colors);
    else root.classList.add(`theme-${defaultThemeId}`);
  } else {
    root.classList.add(`theme-${theme || defaultThemeId}`);
  }

  sendPageEvent('qv_theme', { theme, bg: background });
  publishOverlaySnapshot();
  publishThemeColor();
}

/**
 * The window's top edge, the title bar over the background, as the page's theme colour: a host that
 * paints a band beside its view (the resize band along a frameless window's top) paints it alike.
 */
export function publishThemeColor(): void {
  const computed = getComputedStyle(document.documentElement);
  const background = parseColor(computed.getPropertyValue('--bg'));
  if (!background) return;
  const bar = parseColor(computed.getPropertyValue('--header-bg'));
  // The title bar draws the header colour at nine tenths (`bg-titlebar/90`).
  const [red, green, blue] = background;
  const under: Channels = [red, green, blue];
  const edge = bar ? blendOver(under, bar, 0.9) : under;
  let meta = document.head.querySelector<HTMLMetaElement>('meta[name="theme-color"]');
  if (!meta) {
    meta = document.createElement('meta');
    meta.name = 'theme-color';
    document.head.append(meta);
  }
  meta.content = channelsToHex(edge);
}

/** The overlay window mirrors the main window's theme from this record. */
function publishOverlaySnapshot(): void {
  try {
    const root = document.documentElement;
    const computed = getComputedStyle(root);
    const snapshot: Record<string, string> = { className: root.getAttribute('class') ?? '' };
    for (const property of Object.values(paletteProperties))
      snapshot[property] = computed.getPropertyValue(property).trim();
    writeStorage(storageKeys.overlayTheme, JSON.stringify(snapshot));
  } catch {
    // The overlay keeps its last snapshot.
  }
}
