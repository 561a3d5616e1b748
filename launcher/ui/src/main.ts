// The interface font first, then the palette and the pages' styles; the installer takes the second alone.
import './fonts.css';
import './app.css';
import { mount } from 'svelte';
import { holdCallsUntilFirstFrame } from './lib/bridge';
import AppShell from './shell/AppShell.svelte';

// The pages bring their own right-click menus; the browser's would offer reload and inspect.
document.addEventListener('contextmenu', (event) => event.preventDefault());

const target = document.getElementById('app');
if (!target) throw new Error('Element #app not found');

const isOverlay = new URLSearchParams(window.location.search).get('overlay') === '1';
holdCallsUntilFirstFrame();
// The overlay's own window is the only one that shows it, so the main window's script goes without it.
if (isOverlay)
  void import('./overlay/OverlayPage.svelte').then(({ default: OverlayPage }) => mount(OverlayPage, { target }));
else mount(AppShell, { target });

// The second frame begins once the first is on screen: the moment a start-up is measured to.
requestAnimationFrame(() =>
  requestAnimationFrame(() => console.info(`pellisar: drawn after ${Math.round(performance.now())} ms`)),
);
