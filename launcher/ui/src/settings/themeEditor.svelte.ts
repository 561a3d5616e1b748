// The theme editor's working state. With the advanced section closed, the palette follows the accent
// and the mode; hand-set colours are kept only while nothing regenerates them.

import { paletteFromAccent, hexToChannels, type ThemePalette } from '../lib/themes/palette';
import type { CustomTheme } from '../lib/themes/themes';

const defaultAccent = '#7c3aed';
const completeHex = /^#[0-9a-fA-F]{6}$/;

export class ThemeDraft {
  name = $state('');
  isLight = $state(false);
  accent = $state(defaultAccent);
  advanced = $state(false);
  palette = $state<ThemePalette>(paletteFromAccent(defaultAccent, false));
  readonly id: string | null;

  constructor(initial: CustomTheme | null) {
    this.id = initial?.id ?? null;
    if (initial) {
      this.name = initial.name;
      this.isLight = initial.isLight;
      this.accent = initial.colors.accent;
      // A stored theme opens with its own colours; only a change of accent or mode regenerates them.
      this.palette = { ...initial.colors };
    }
  }

  setMode(isLight: boolean): void {
    if (isLight === this.isLight) return;
    this.isLight = isLight;
    this.#regenerate();
  }

  /** From the colour picker: always a complete value. */
  pickAccent(accent: string): void {
    this.accent = accent;
    if (this.advanced) this.#setPaletteAccent(accent);
    else this.#regenerate();
  }

  /** From the text field, which may hold a value still being typed. */
  typeAccent(text: string): void {
    if (text.length > 7) return;
    this.accent = text;
    if (!this.advanced) this.#regenerate();
    else if (completeHex.test(text)) this.#setPaletteAccent(text);
  }

  setColor(field: keyof ThemePalette, value: string): void {
    if (field === 'accent') this.#setPaletteAccent(value);
    else this.palette = { ...this.palette, [field]: value };
  }

  finished(now = Date.now()): CustomTheme | null {
    const name = this.name.trim();
    if (!name) return null;
    return { id: this.id ?? `custom-${now}`, name, isLight: this.isLight, colors: { ...this.palette } };
  }

  #regenerate(): void {
    this.palette = paletteFromAccent(this.accent, this.isLight);
  }

  #setPaletteAccent(accent: string): void {
    this.palette = { ...this.palette, accent, accentRgb: hexToChannels(accent).join(',') };
  }
}

/** The value a colour picker can start at: pickers know only #rrggbb. */
export function pickerValue(value: string): string {
  if (/^#[0-9a-fA-F]{6}$/.test(value)) return value;
  if (/^#[0-9a-fA-F]{3}$/.test(value)) return '#' + [...value.slice(1)].map((digit) => digit + digit).join('');
  if (/^#[0-9a-fA-F]{8}$/.test(value)) return value.slice(0, 7);
  return '#888888';
}
