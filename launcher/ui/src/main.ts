import './app.css';
import { mount } from 'svelte';
import AppShell from './shell/AppShell.svelte';
import OverlayPage from './overlay/OverlayPage.svelte';

// The pages bring their own right-click menus; the browser's would offer reload and inspect.
document.addEventListener('contextmenu', (event) => event.preventDefault());

const target = document.getElementById('app');
if (!target) throw new Error('Element #app not found');

const isOverlay = new URLSearchParams(window.location.search).get('overlay') === '1';
mount(isOverlay ? OverlayPage : AppShell, { target });
