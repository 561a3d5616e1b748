import { flushSync } from 'svelte';
import { expect, test, vi } from 'vitest';
import { showInBody } from '../test/mount';
import PackVersionPicker from './PackVersionPicker.svelte';
import { chosenVersionText } from './packVersions';

const versions = [
  { id: 'v2', name: 'Пак 2.0' },
  { id: 'v1', name: '' },
];

test.each([
  ['v2', 'Пак 2.0'],
  ['v1', 'v1'],
  ['gone', 'gone'],
  ['', 'Выберите версию'],
])('the chosen id %j reads %j', (selectedId, text) => {
  expect(chosenVersionText(versions, selectedId)).toBe(text);
});

test('a collapsible picker opens on its header, marks the chosen version and closes after a choice', () => {
  const onSelect = vi.fn();
  showInBody(PackVersionPicker, { versions, selectedId: 'v1', onSelect });
  const options = () => [...document.body.querySelectorAll<HTMLButtonElement>('[role=option]')];
  expect(options()).toHaveLength(0);
  document.body.querySelector<HTMLButtonElement>('button[aria-expanded]')!.click();
  flushSync();
  expect(options().map((option) => [option.textContent?.trim(), option.getAttribute('aria-selected')])).toEqual([
    ['Пак 2.0', 'false'],
    ['v1', 'true'],
  ]);
  options()[0]!.click();
  flushSync();
  expect(onSelect).toHaveBeenCalledWith('v2');
  expect(options()).toHaveLength(0);
});

test('an empty picker that is always open shows its hint', () => {
  showInBody(PackVersionPicker, { versions: [], collapsible: false, emptyHint: 'Версий нет', onSelect: () => {} });
  expect(document.body.textContent).toContain('Версий нет');
  expect(document.body.querySelector('button[aria-expanded]')).toBeNull();
});
