import './installer.css';
import { mount } from 'svelte';
import App from './App.svelte';
import { installPagePlugins } from './plugins';

// The installer has no menus of its own; the browser's would offer reload and inspect.
document.addEventListener('contextmenu', (event) => event.preventDefault());
installPagePlugins(window);

const target = document.getElementById('app');
if (!target) throw new Error('Element #app not found');
mount(App, { target });
