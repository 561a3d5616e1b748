import { expect, test } from 'vitest';
import { FakeHost } from '../../../launcher/ui/src/test/fakeHost';
import { installPagePlugins } from './plugins';

const host = new FakeHost();
installPagePlugins(window);

// After the plugin has seen a click: whether it took it, and then no navigation in the test's page.
let taken: boolean | null = null;
window.addEventListener('click', (event) => {
  taken = event.defaultPrevented;
  event.preventDefault();
});

const opened = () => host.posted.filter((call) => call.command === 'plugin:opener|open_url').map((call) => call.args);

test.each([
  ['a new window’s https link', { href: 'https://pellisar.example/news', target: '_blank' }, {}, true],
  ['a mail address', { href: 'mailto:help@pellisar.example', target: '_blank' }, {}, true],
  ['a link of the same window, with Ctrl', { href: 'tel:+100' }, { ctrlKey: true }, true],
  ['a link of the same window, with Shift', { href: 'http://pellisar.example/' }, { shiftKey: true }, true],
  ['a link of the same window', { href: 'https://pellisar.example/' }, {}, false],
  ['another scheme', { href: 'file:///etc/passwd', target: '_blank' }, {}, false],
  ['a click with Alt', { href: 'https://pellisar.example/', target: '_blank' }, { altKey: true }, false],
  ['a click with Meta', { href: 'https://pellisar.example/', target: '_blank' }, { metaKey: true }, false],
  ['the middle button', { href: 'https://pellisar.example/', target: '_blank' }, { button: 1 }, false],
  ['a link without an address', { target: '_blank' }, {}, false],
])('%s goes to the system’s handler: %s', (_, link, click, expected) => {
  const anchor = Object.assign(document.createElement('a'), link);
  const inner = anchor.appendChild(document.createElement('span'));
  document.body.append(anchor);
  const before = opened().length;
  inner.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, ...click }));
  anchor.remove();
  expect(opened().slice(before)).toEqual(expected ? [{ url: anchor.href }] : []);
  expect(taken).toBe(expected);
});

test('a click the page handled itself stays the page’s', () => {
  const anchor = Object.assign(document.createElement('a'), { href: 'https://pellisar.example/', target: '_blank' });
  anchor.addEventListener('click', (event) => event.preventDefault());
  document.body.append(anchor);
  const before = opened().length;
  anchor.click();
  anchor.remove();
  expect(opened().length).toBe(before);
});

test('alert tells the text without waiting, and confirm answers the user’s choice', async () => {
  expect(window.alert('Готово')).toBeUndefined();
  expect(host.last('plugin:dialog|message').args).toEqual({ message: 'Готово' });
  const answer = window.confirm('Удалить?') as unknown as Promise<boolean>;
  expect(host.last('plugin:dialog|confirm').args).toEqual({ message: 'Удалить?' });
  host.resolve('plugin:dialog|confirm', true);
  await expect(answer).resolves.toBe(true);
});
