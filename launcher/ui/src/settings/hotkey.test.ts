import { expect, test } from 'vitest';
import { hotkeyFromKeyEvent } from './hotkey';

const press = (code: string, held: Partial<KeyboardEventInit> = {}) =>
  hotkeyFromKeyEvent(new KeyboardEvent('keydown', { code, ...held }));

test('a key press becomes an accelerator with its modifiers in a fixed order', () => {
  const cases: [string, Partial<KeyboardEventInit>, string | null][] = [
    ['KeyO', { ctrlKey: true, shiftKey: true }, 'Shift+Control+O'],
    ['F5', { shiftKey: true }, 'Shift+F5'],
    ['Backquote', { altKey: true }, 'Alt+Backquote'],
    ['Digit7', { metaKey: true, altKey: true }, 'Alt+Super+7'],
    ['Numpad3', {}, 'Num3'],
    ['NumpadAdd', { ctrlKey: true }, 'Control+NumAdd'],
    ['F24', {}, 'F24'],
    // Nothing to record yet: a modifier alone, a repeat, keys without a name.
    ['ShiftLeft', { shiftKey: true }, null],
    ['ControlRight', { ctrlKey: true }, null],
    ['KeyA', { repeat: true }, null],
    ['F25', {}, null],
    ['CapsLock', {}, null],
  ];
  for (const [code, held, accelerator] of cases) expect(press(code, held), code).toBe(accelerator);
});
