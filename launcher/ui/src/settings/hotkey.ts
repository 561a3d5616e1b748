// The overlay's global hotkey as the advanced page records it: a key press as an accelerator text.

const namedKeys = new Set([
  'Backquote',
  'Minus',
  'Equal',
  'BracketLeft',
  'BracketRight',
  'Backslash',
  'Semicolon',
  'Quote',
  'Comma',
  'Period',
  'Slash',
  'IntlBackslash',
  'Backspace',
  'Tab',
  'Enter',
  'Space',
  'Escape',
  'ArrowUp',
  'ArrowDown',
  'ArrowLeft',
  'ArrowRight',
  'Insert',
  'Delete',
  'Home',
  'End',
  'PageUp',
  'PageDown',
]);

const keypadKeys: Record<string, string> = {
  NumpadDecimal: 'NumDecimal',
  NumpadDivide: 'NumDivide',
  NumpadMultiply: 'NumMultiply',
  NumpadSubtract: 'NumSubtract',
  NumpadAdd: 'NumAdd',
  NumpadEnter: 'NumEnter',
  NumpadEqual: 'NumEqual',
};

function keyName(code: string): string | null {
  const letter = /^Key([A-Z])$/.exec(code);
  if (letter) return letter[1]!;
  const digit = /^Digit([0-9])$/.exec(code);
  if (digit) return digit[1]!;
  const keypadDigit = /^Numpad([0-9])$/.exec(code);
  if (keypadDigit) return `Num${keypadDigit[1]}`;
  if (/^F([1-9]|1[0-9]|2[0-4])$/.test(code)) return code;
  if (namedKeys.has(code)) return code;
  return keypadKeys[code] ?? null;
}

const modifierCodes = /^(Control|Shift|Alt|Meta)(Left|Right)$/;

/**
 * The accelerator a key press stands for: the held modifiers (Shift, Control, Alt, Super, in that
 * order) and the key, joined by "+". Nothing for a repeat, a modifier alone or a key without a name.
 */
export function hotkeyFromKeyEvent(event: KeyboardEvent): string | null {
  if (event.repeat || modifierCodes.test(event.code)) return null;
  const key = keyName(event.code);
  if (!key) return null;
  const held = [
    event.shiftKey && 'Shift',
    event.ctrlKey && 'Control',
    event.altKey && 'Alt',
    event.metaKey && 'Super',
  ].filter(Boolean);
  return [...held, key].join('+');
}
