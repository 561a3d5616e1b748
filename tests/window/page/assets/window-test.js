// The window test's page. Opened with `?selftest=main` it runs the checks and reports each one to the
// test host; `?selftest=echo` is its partner in a second window; opened plainly it only shows who
// serves it, which is what the launcher shows until its own pages are built.

const ipc = window.__PELLISAR_IPC__;
const waiting = new Map();
const listeners = new Set();
let nextId = 1;

ipc.receive = (text) => {
  const message = JSON.parse(text);
  if (message.kind === 'reply') {
    const call = waiting.get(message.id);
    if (!call) return;
    waiting.delete(message.id);
    if (message.ok) call.resolve(message.value);
    else call.reject(new Error(String(message.error)));
    return;
  }
  for (const listener of [...listeners]) listener(message);
};

function invoke(command, args = {}) {
  return new Promise((resolve, reject) => {
    const id = nextId++;
    waiting.set(id, { resolve, reject });
    ipc.post(JSON.stringify({ kind: 'invoke', id, command, args }));
  });
}

// The first host message that `matches`, whenever it comes.
function nextMessage(matches) {
  return new Promise((resolve) => {
    const listener = (message) => {
      if (!matches(message)) return;
      listeners.delete(listener);
      resolve(message);
    };
    listeners.add(listener);
  });
}

const nextEvent = (name) => nextMessage((m) => m.kind === 'event' && m.event === name);
const emit = (event, payload) => invoke('plugin:event|emit', { event, payload });
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));

async function refused(command, args) {
  try {
    await invoke(command, args);
  } catch (error) {
    return error.message;
  }
  throw new Error(`${command} was not refused`);
}

function expect(condition, what) {
  if (!condition) throw new Error(what);
}

// Asks until `condition` holds, once per drawn frame, so that the window's own events set the pace.
async function until(condition, what) {
  for (let frame = 0; frame < 1200; frame++) {
    if (await condition()) return;
    await nextFrame();
  }
  throw new Error(`never: ${what}`);
}

function show(title, lines) {
  const app = document.getElementById('app');
  app.innerHTML = '';
  const heading = document.createElement('h1');
  heading.textContent = title;
  app.append(heading);
  const list = document.createElement('ul');
  for (const line of lines) {
    const item = document.createElement('li');
    item.textContent = line;
    list.append(item);
  }
  app.append(list);
  return list;
}

const checks = [];
const check = (name, body) => checks.push({ name, body });

check('a command answers the page', async () => {
  expect((await invoke('runtime_os')) === 'linux', 'runtime_os did not answer linux');
  expect((await invoke('get_system_ram')) > 0, 'get_system_ram answered no memory');
});

check('our pages are a secure context with storage, WebGL 2, clipboard and media', async () => {
  expect(window.isSecureContext, 'not a secure context');
  localStorage.setItem('qv_window_test', 'сохранено');
  expect(localStorage.getItem('qv_window_test') === 'сохранено', 'local storage lost the value');
  expect(document.createElement('canvas').getContext('webgl2') !== null, 'no WebGL 2');
  expect(typeof navigator.clipboard?.writeText === 'function', 'no clipboard');
  expect(typeof navigator.mediaDevices?.getUserMedia === 'function', 'no media capture');
});

check('an unknown command is refused by name', async () => {
  const text = await refused('Load_settings');
  expect(text === 'Command Load_settings not found', text);
});

check('a framework command without a grant is refused', async () => {
  const text = await refused('plugin:global-shortcut|unregister_all');
  expect(text.includes('not allowed'), text);
  expect((await invoke('plugin:app|version')) === '1.0.9-beta.7', 'the granted app version failed');
});

check('an event sent from a worker reaches the page', async () => {
  const heard = nextEvent('window_test_ping');
  await invoke('test_emit', { event: 'window_test_ping', payload: { n: 7 } });
  expect((await heard).payload.n === 7, 'wrong payload');
});

check('a second window hears page events and answers one window', async () => {
  const ready = nextEvent('window_test_echo_ready');
  const created = nextMessage(
    (m) => m.kind === 'event' && m.event.startsWith('pellisar://window-') && m.payload.label === 'qv-overlay',
  );
  await invoke('plugin:webview|create_webview_window', {
    options: {
      label: 'qv-overlay',
      url: 'index.html?overlay=1&selftest=echo',
      width: 320,
      height: 200,
      x: 900,
      y: 40,
      decorations: false,
      transparent: true,
      alwaysOnTop: true,
      skipTaskbar: true,
      focus: false,
    },
  });
  const notice = await created;
  expect(notice.event === 'pellisar://window-created', JSON.stringify(notice.payload));
  await ready;
  const echo = nextEvent('window_test_echo');
  await emit('window_test_hello', { from: ipc.label });
  expect((await echo).payload.to === 'main', 'the echo did not come back to main');
  expect((await invoke('plugin:window|is_visible', { label: 'qv-overlay' })) === true, 'the new window is not shown');
});

check("the page's policy carries the script hashes", async () => {
  // With hashes among the script sources, an inline script without one must not run.
  const blocked = new Promise((resolve) =>
    document.addEventListener('securitypolicyviolation', resolve, { once: true }),
  );
  const script = document.createElement('script');
  script.textContent = 'window.__inlineScriptRan = true;';
  document.head.append(script);
  const violation = await blocked;
  expect(violation.violatedDirective.startsWith('script-src'), violation.violatedDirective);
  expect(window.__inlineScriptRan !== true, 'the inline script ran');
});

check('local files are shown through the asset protocol', async () => {
  const load = (path) =>
    new Promise((resolve) => {
      const image = new Image();
      image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
      image.onerror = () => resolve('error');
      image.src = ipc.assetBase + encodeURIComponent(path);
    });
  const path = await invoke('test_asset_path');
  const shown = await load(path);
  expect(shown === '3x2', `the image loaded as ${shown}`);
  expect((await load(path + '.missing')) === 'error', 'a missing file was served');
});

check('a local file that cannot be opened is answered with why', async () => {
  const answer = await fetch(ipc.assetBase + encodeURIComponent(await invoke('test_unreadable_path'))).then(
    (response) => String(response.status),
    (error) => `no answer (${error})`,
  );
  expect(answer === '403', `it was answered ${answer}`);
});

check('a remote frame can call nothing and read no local file', async () => {
  const origin = await invoke('test_remote_origin');
  const report = new Promise((resolve) =>
    window.addEventListener('message', (event) => event.origin === origin && resolve(event.data)),
  );
  const frame = document.createElement('iframe');
  // Every address a page elsewhere could make for a file: the asset origin and the file's path.
  const assetOrigin = ipc.assetBase.split('/').slice(0, 3).join('/');
  const path = (await invoke('test_asset_path')).replace(/#1\.png$/, '#2.png');
  const asset = `${assetOrigin}/${encodeURIComponent(path)}`;
  frame.src = `${origin}/frame.html?asset=${encodeURIComponent(asset)}`;
  document.body.append(frame);
  const attempts = await report;
  expect(attempts.bridge === 'undefined', `the frame sees a bridge: ${attempts.bridge}`);
  expect(attempts.parent === 'blocked', `the frame reached the page's bridge: ${attempts.parent}`);
  expect(attempts.present === 'error', `the frame loaded a local file: ${attempts.present}`);
  expect(attempts.missing === 'error', `the frame saw a missing file as ${attempts.missing}`);
  expect(attempts.read === 'error', `the frame read a local file: ${attempts.read}`);
  // Messages of one view arrive in order, so the frame's raw post has been seen by now.
  expect((await invoke('test_touches')) === 0, 'a command ran for the remote frame');
  frame.remove();
});

check('a web page in a window can call nothing', async () => {
  const origin = await invoke('test_remote_origin');
  const loaded = nextMessage(
    (m) => m.kind === 'event' && m.event === 'pellisar://window-loaded' && m.payload.label === 'velk-ms-oauth',
  );
  await invoke('plugin:webview|create_webview_window', {
    options: { label: 'velk-ms-oauth', url: `${origin}/top.html`, width: 420, height: 300, x: 60, y: 60, focus: false },
  });
  await loaded;
  // The page's attempts were made while it loaded, on the same channel that reported the load.
  expect((await invoke('test_touches')) === 0, 'a command ran for the web page');
});

check('the main window does not leave the application', async () => {
  const origin = await invoke('test_remote_origin');
  const refused = nextEvent('pellisar://navigation-refused');
  location.href = `${origin}/frame.html`;
  const notice = await refused;
  expect(notice.payload.url.startsWith(origin), `refused ${notice.payload.url}`);
  expect(location.href.startsWith('pellisar://localhost/'), `the page is now ${location.href}`);
  expect((await invoke('runtime_os')) === 'linux', 'the page no longer answers');
});

check('links meant for the system go through the opener', async () => {
  const opened = invoke('test_next_opened');
  const click = (href, { target = '_blank', handled = false } = {}) => {
    const link = Object.assign(document.createElement('a'), { href, target, textContent: href });
    if (handled) link.addEventListener('click', (event) => event.preventDefault());
    document.body.append(link);
    link.click();
    link.remove();
  };
  click('https://pellisar.example/handled-by-the-page', { handled: true });
  click('ftp://pellisar.example/not-for-the-opener');
  click('https://pellisar.example/news');
  const address = await opened;
  expect(address === 'https://pellisar.example/news', `opened ${address}`);
  const text = await refused('plugin:opener|open_url', { url: 'file:///etc/passwd' });
  expect(text === 'Not allowed to open url file:///etc/passwd', text);
});

check('a global shortcut is pressed and released', async () => {
  await invoke('plugin:global-shortcut|register', { shortcuts: ['Alt+Backquote'] });
  expect(await invoke('plugin:global-shortcut|is_registered', { shortcut: 'Alt+Backquote' }), 'not registered');
  const pressed = nextMessage((m) => m.kind === 'shortcut' && m.state === 'Pressed');
  const released = nextMessage((m) => m.kind === 'shortcut' && m.state === 'Released');
  await invoke('test_press_keys', { keys: 'alt+grave' });
  expect((await pressed).shortcut === 'Alt+Backquote', 'no press');
  await released;
  await invoke('plugin:global-shortcut|unregister', { shortcuts: ['Alt+Backquote'] });
});

check('a native dialog answers a waiting command', async () => {
  const title = 'Каталог данных лаунчера';
  const cancelled = invoke('pick_data_root_folder');
  await invoke('test_answer_dialog', { title, keys: ['Escape'] });
  expect((await cancelled) === null, 'a cancelled dialog chose something');
  const folder = await invoke('test_folder');
  const chosen = invoke('pick_data_root_folder');
  // The first Return opens the typed folder, the second chooses the folder that is open.
  await invoke('test_answer_dialog', { title, path: folder, keys: ['Return', 'Return'] });
  const answer = await chosen;
  expect(answer === folder, `chose ${answer}`);
});

check('the window maximises', async () => {
  expect((await invoke('window_is_maximized')) === false, 'maximised from the start');
  // The frames after this one have reached the screen before the picture is taken.
  for (let frame = 0; frame < 3; frame++) await nextFrame();
  await invoke('test_screenshot');
  await invoke('window_maximize');
  await until(() => invoke('window_is_maximized'), 'window_is_maximized answers true');
});

async function runChecks() {
  const list = show('Pellisar window test', []);
  // One more check is the echo window's: it outlives this one.
  await invoke('test_report', { name: 'planned', ok: true, detail: String(checks.length + 1) });
  for (const { name, body } of checks) {
    let detail = '';
    try {
      await body();
    } catch (error) {
      detail = error.message || String(error);
    }
    const item = document.createElement('li');
    item.textContent = `${detail ? '✗' : '✓'} ${name}${detail ? ': ' + detail : ''}`;
    list.append(item);
    await invoke('test_report', { name, ok: !detail, detail });
  }
  await invoke('plugin:window|close', { label: 'velk-ms-oauth' }).catch(() => {});
  await invoke('test_report', { name: 'done', ok: true, detail: '' });
  // The echo window, still shown, keeps the program alive; once it hides, the program ends.
  await invoke('window_close');
}

async function runEcho() {
  show('Pellisar overlay', ['echo window']);
  listeners.add((message) => {
    if (message.kind !== 'event') return;
    if (message.event === 'window_test_hello')
      void invoke('plugin:event|emit_to', {
        target: message.payload.from,
        event: 'window_test_echo',
        payload: { to: message.payload.from },
      });
    if (message.event === 'pellisar://window-destroyed' && message.payload.label === 'main') void outliveMain();
  });
  await emit('window_test_echo_ready', { label: ipc.label });
}

async function outliveMain() {
  await invoke('test_report', { name: 'the program stays while another window shows', ok: true, detail: '' });
  // A hidden window does not keep the program alive.
  await invoke('plugin:window|hide', { label: ipc.label });
}

async function showHost() {
  const [version, system] = await Promise.all([invoke('plugin:app|version'), invoke('runtime_os')]);
  show('Pellisar Launcher', [`версия ${version}`, `система: ${system}`, 'страницы лаунчера ещё не собраны']);
}

const mode = new URLSearchParams(location.search).get('selftest');
if (mode === 'main') void runChecks();
else if (mode === 'echo') void runEcho();
else void showHost();
