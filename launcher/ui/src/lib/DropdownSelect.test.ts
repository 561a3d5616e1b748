import { flushSync } from 'svelte';
import { describe, expect, test, vi } from 'vitest';
import { showInBody } from '../test/mount';
import DropdownSelect from './DropdownSelect.svelte';

const sortings = [
  { value: 'relevance', label: 'По релевантности' },
  { value: 'downloads', label: 'По загрузкам' },
  { value: '', label: 'Любое' },
];

function show(props: Record<string, unknown>) {
  const onChange = vi.fn();
  showInBody(DropdownSelect, { onChange, ...props } as never);
  const button = () => document.body.querySelector<HTMLButtonElement>('button[aria-haspopup]')!;
  const options = () => [...document.body.querySelectorAll<HTMLButtonElement>('[role=option]')];
  const toggle = () => {
    button().click();
    flushSync();
  };
  return { onChange, button, options, toggle };
}

describe('DropdownSelect', () => {
  test.for([
    ['a label and a matching value', { label: 'Сортировка', value: 'downloads' }, 'Сортировка:По загрузкам'],
    ['no label', { value: 'relevance' }, 'По релевантности'],
    ['a value no option has', { label: 'Сортировка', value: 'newest' }, 'Сортировка:Любое'],
  ])('shows %s', ([, props, text]) => {
    const { button } = show({ options: sortings, ...(props as object) });
    expect(button().textContent?.replace(/\s+/g, '')).toBe((text as string).replace(/\s+/g, ''));
  });

  test('opens on a click, marks the current option, and hands the choice back without taking it', () => {
    const { options, toggle, onChange, button } = show({ options: sortings, value: 'relevance' });
    expect(options()).toEqual([]);
    toggle();
    expect(options().map((option) => option.getAttribute('aria-selected'))).toEqual(['true', 'false', 'false']);
    options()[1]!.click();
    flushSync();
    expect(onChange).toHaveBeenCalledExactlyOnceWith('downloads');
    expect(button().textContent).toContain('По релевантности');
    expect(button().getAttribute('aria-expanded')).toBe('false');
  });

  test('closes on a press outside, not on its own button', () => {
    const { toggle, button } = show({ options: sortings, value: 'relevance' });
    toggle();
    button().dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    flushSync();
    expect(button().getAttribute('aria-expanded')).toBe('true');
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    flushSync();
    expect(button().getAttribute('aria-expanded')).toBe('false');
  });

  test('lists nothing when the options are not a list', () => {
    const { toggle, options, button } = show({ options: { relevance: 'По релевантности' }, value: 'relevance' });
    toggle();
    expect(options()).toEqual([]);
    expect(button().textContent).toContain('Любое');
  });

  test('ignores the pointer while disabled', () => {
    const { toggle, button, options } = show({ options: sortings, value: 'relevance', disabled: true });
    toggle();
    expect(button().disabled).toBe(true);
    expect(options()).toEqual([]);
  });
});

test('a form dropdown names its label above it and says "Выбрать..." for a value it does not hold', () => {
  const { button } = show({
    label: 'Версия ядра',
    value: 1,
    options: [{ value: '1', label: '1' }],
    placeholder: 'Выбрать...',
    labelAbove: true,
  });
  expect(button().textContent?.trim()).toBe('Выбрать...');
  expect(button().getAttribute('aria-label')).toBe('Версия ядра: Выбрать...');
  expect(document.body.textContent).toContain('Версия ядра');
});
