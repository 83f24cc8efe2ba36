// The desktop seen from outside, as a user sees it: windows by title and keys,
// screenshots and pixels, the tray menu over D-Bus, notifications, the browser's
// steps, the keyring, the clipboard and another application to paste into. It
// needs what scripts/desktop-session provides (DISPLAY, QUORVANE_TEST_NOTIFY_LOG,
// QUORVANE_TEST_BROWSER_LOG) and a folder for its files, given with useArtefacts().
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { parseGVariant } from './gvariant-text.mjs';

export function required(name, setBy = 'scripts/desktop-session') {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (${setBy} sets it)`);
  return value;
}

const NOTIFY_LOG = required('QUORVANE_TEST_NOTIFY_LOG');
const BROWSER_LOG = required('QUORVANE_TEST_BROWSER_LOG');
required('DISPLAY');

export const KEYRING_SERVICE = 'quorvane-desktop';

let artefacts = null;

// Where screenshots and logs go; artefact() names a file in it.
export function useArtefacts(dir) { artefacts = dir; }

// ---------------------------------------------------------------------------
// Waiting and running.

let waitObserver = null;

// Told of each wait as it begins, observer(what, end) with `end` in Date.now()'s
// terms, and observer(null) as it ends: what a progress display shows.
export function observeWaits(observer) { waitObserver = observer; }

// Polls `check` until it gives something truthy; fails with `what` and the last value.
export async function waitFor(check, what, { timeout = 10000, interval = 50 } = {}) {
  const end = Date.now() + timeout;
  let last;
  waitObserver?.(what, end);
  try {
    for (;;) {
      last = await check();
      if (last) return last;
      if (Date.now() > end) assert.fail(`timed out after ${timeout} ms waiting for ${what} (last: ${JSON.stringify(last)})`);
      await sleep(interval);
    }
  } finally {
    waitObserver?.(null);
  }
}

// A short command; its output as text. A non-zero status is no error here, and
// one that does not end in time is killed and gives status null.
export function run(command, args, { input, timeout = 15000, env } = {}) {
  const r = spawnSync(command, args, { encoding: 'utf8', input, timeout, env: env ?? process.env });
  if (r.error?.code === 'ETIMEDOUT') {
    return { status: null, stdout: r.stdout ?? '', stderr: `no answer within ${timeout} ms` };
  }
  if (r.error) throw new Error(`${command}: ${r.error.message}`);
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

export function ok(command, args, options) {
  const r = run(command, args, options);
  if (r.status !== 0) throw new Error(`${command} ${args.join(' ')} failed (${r.status}): ${r.stderr.trim()}`);
  return r.stdout;
}

export function artefact(name) {
  if (!artefacts) throw new Error('no artefacts folder: call useArtefacts() first');
  fs.mkdirSync(artefacts, { recursive: true });
  return path.join(artefacts, name);
}

// A process we started. Its end counts once its output pipes are drained too ('close').
export class Child {
  constructor(name, child) {
    this.name = name;
    this.child = child;
    this.pid = child.pid;
    this.exit = null;
    this.exited = new Promise((resolve) => {
      child.on('close', (code, signal) => { this.exit = { code, signal }; resolve(this.exit); });
    });
  }

  get running() { return this.exit === null; }

  async waitExit(timeout = 10000) {
    const result = await Promise.race([this.exited, sleep(timeout).then(() => null)]);
    if (!result) assert.fail(`${this.name} (pid ${this.pid}) did not end within ${timeout} ms`);
    return result;
  }

  // TERM, then KILL; by PID only.
  async stop() {
    if (!this.running) return this.exit;
    this.child.kill('SIGTERM');
    const result = await Promise.race([this.exited, sleep(5000).then(() => null)]);
    if (result) return result;
    this.child.kill('SIGKILL');
    return this.exited;
  }
}

// A process that runs until it ends or is stopped, its output in the artefact `logName`.
export function startLogged(name, command, args, logName, { env = process.env } = {}) {
  const log = artefact(logName);
  const fd = fs.openSync(log, 'w');
  const child = spawn(command, args, { stdio: ['ignore', fd, fd], env });
  fs.closeSync(fd);
  const started = new Child(name, child);
  started.log = log;
  started.output = () => fs.readFileSync(log, 'utf8');
  return started;
}

// ---------------------------------------------------------------------------
// Windows and keys (xdotool; X11 window ids as decimal strings).

export function findWindows(titleRegex) {
  const r = run('xdotool', ['search', '--onlyvisible', '--name', titleRegex]);
  return r.status === 0 ? r.stdout.split('\n').filter(Boolean) : [];
}

export async function waitForWindow(titleRegex, what = `a window titled ${titleRegex}`, options) {
  const ids = await waitFor(() => { const w = findWindows(titleRegex); return w.length ? w : null; }, what, options);
  return ids[0];
}

export function waitForNoWindow(titleRegex, what = `no window titled ${titleRegex}`, options) {
  return waitFor(() => findWindows(titleRegex).length === 0, what, options);
}

export function activeWindow() {
  const r = run('xdotool', ['getactivewindow']);
  return r.status === 0 ? r.stdout.trim() : null;
}

export function windowName(id) { return ok('xdotool', ['getwindowname', id]).replace(/\n$/, ''); }

export async function activate(id) {
  ok('xdotool', ['windowactivate', '--sync', id]);
  await waitFor(() => activeWindow() === id, `window ${id} to be active`);
}

export function key(...keys) { ok('xdotool', ['key', ...keys]); }

// From standard input: what is typed (a password) is no process's argument.
export function type(text) { ok('xdotool', ['type', '--delay', '15', '--file', '-'], { input: text }); }

// ---------------------------------------------------------------------------
// Pictures (ImageMagick).

// The whole screen, or what the screen shows of window `id` and its frame, windows over it included.
export function screenshot(name, id = 'root') {
  const file = artefact(name);
  ok('import', [...(id === 'root' ? [] : ['-screen', '-frame']), '-window', id, file]);
  return file;
}

// A window's pixels as PNG bytes; null when it cannot be read (it closed).
export function windowImage(id) {
  const r = spawnSync('import', ['-window', id, 'png:-'], { timeout: 10000, maxBuffer: 64 << 20 });
  return r.status === 0 ? r.stdout : null;
}

// How many colours a window shows: a page not yet painted is one flat colour.
export function colourCount(id) {
  const r = run('import', ['-window', id, '-format', '%k', 'info:']);
  return r.status === 0 ? Number(r.stdout.trim()) : 0;
}

// How many pixels two pictures of one window differ in (Infinity when their sizes differ).
export function pixelDifference(a, b) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-compare-'));
  try {
    fs.writeFileSync(path.join(dir, 'a.png'), a);
    fs.writeFileSync(path.join(dir, 'b.png'), b);
    const r = run('compare', ['-metric', 'AE', '-fuzz', '4%', path.join(dir, 'a.png'), path.join(dir, 'b.png'),
      'null:']);
    const count = Number(r.stderr.trim().split(/\s/)[0]);
    return r.status === 2 || Number.isNaN(count) ? Infinity : count;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// A blinking text caret is about this many pixels; changes below it are no repaint.
const CARET_PIXELS = 120;

// Waits until a window shows a painted page that has stopped changing (but for
// a caret) and, with `unlike`, differs from that picture by more than a caret;
// gives the picture.
export async function waitForPaint(id, what, { unlike = null, timeout = 10000 } = {}) {
  let previous = null;
  return waitFor(() => {
    const image = windowImage(id);
    const settled = image && previous && pixelDifference(image, previous) <= CARET_PIXELS;
    previous = image;
    if (!settled || colourCount(id) <= 20) return null;
    return !unlike || pixelDifference(image, unlike) > CARET_PIXELS ? image : null;
  }, what, { timeout, interval: 150 });
}

// ---------------------------------------------------------------------------
// The session bus and the tray (com.canonical.dbusmenu under the indicator's unique name).

function busCall(dest, objectPath, method, ...args) {
  return parseGVariant(ok('gdbus', ['call', '--session', '--dest', dest, '--object-path', objectPath,
    '--method', method, '--', ...args]).trim());
}

const TRAY_PATH = '/org/ayatana/NotificationItem/main';

// The unique bus name of the process `pid` that exports the tray icon "main"; null if none.
export function trayBusName(pid) {
  const [names] = busCall('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus.ListNames');
  for (const name of names.filter((n) => n.startsWith(':'))) {
    const owner = run('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
      '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.GetConnectionUnixProcessID', name]);
    if (owner.status !== 0 || parseGVariant(owner.stdout.trim())[0] !== pid) continue;
    const found = run('gdbus', ['introspect', '--session', '--dest', name, '--object-path', TRAY_PATH]);
    if (found.status === 0 && found.stdout.includes('org.kde.StatusNotifierItem')) return name;
  }
  return null;
}

// The menu's top-level entries: { id, label, type, enabled }; hidden ones left out.
export function trayMenu(busName) {
  const [, [, , children]] = busCall(busName, `${TRAY_PATH}/Menu`, 'com.canonical.dbusmenu.GetLayout', '0', '-1', '@as []');
  return children
    .map(([id, props]) => ({
      id,
      label: props.label ?? '',
      type: props.type ?? 'standard',
      enabled: props.enabled ?? true,
      visible: props.visible ?? true,
    }))
    .filter((e) => e.visible)
    .map(({ visible, ...e }) => e);
}

// The menu as a list of labels, separators as '---' and disabled items marked '(off) '.
export function trayLabels(busName) {
  return trayMenu(busName).map((e) => (e.type === 'separator' ? '---' : (e.enabled ? '' : '(off) ') + e.label));
}

export function waitForTrayLabels(busName, expected, what) {
  return waitFor(() => {
    const labels = trayLabels(busName);
    return JSON.stringify(labels) === JSON.stringify(expected) ? labels : null;
  }, what ?? `the tray menu ${JSON.stringify(expected)}`, { timeout: 15000 }).catch((e) => {
    assert.deepEqual(trayLabels(busName), expected, e.message);
  });
}

export function clickTrayItem(busName, label) {
  const item = trayMenu(busName).find((e) => e.label === label);
  assert.ok(item, `no tray item ${JSON.stringify(label)} in ${JSON.stringify(trayLabels(busName))}`);
  busCall(busName, `${TRAY_PATH}/Menu`, 'com.canonical.dbusmenu.Event', String(item.id), 'clicked', '<"">', '0');
}

// The program's tray once it is exported.
export function waitForTray(program) {
  return waitFor(() => {
    if (!program.running) assert.fail(`the program ended (${JSON.stringify(program.exit)}): ${program.output()}`);
    return trayBusName(program.pid);
  }, 'the tray icon on the session bus', { timeout: 15000 });
}

// ---------------------------------------------------------------------------
// Notifications, from dbus-monitor's log of Notify calls.

// Every Notify call so far: { app, summary, body }.
export function notifications() {
  const text = fs.readFileSync(NOTIFY_LOG, 'utf8');
  const calls = text.split(/^(?=method call )/m).filter((b) => /member=Notify$/m.test(b.split('\n')[0]));
  return calls.map((block) => {
    // Top-level values are the lines indented by exactly three spaces.
    const values = block.split('\n').slice(1).join('\n').split(/\n(?= {3}\S)/);
    const strings = values.filter((v) => v.startsWith('   string "')).map((v) => v.slice(11).replace(/"\s*$/, ''));
    const [app, , summary, body] = strings;
    return { app, summary, body };
  });
}

export function waitForNotification(body, since = 0) {
  return waitFor(() => notifications().slice(since).find((n) => n.body === body),
    `a notification ${JSON.stringify(body)}`).catch((e) => {
    assert.fail(`${e.message}; sent: ${JSON.stringify(notifications().slice(since))}`);
  });
}

// ---------------------------------------------------------------------------
// The browser's log: which URLs it was given and what it did with them.

export function browserSteps() {
  return fs.readFileSync(BROWSER_LOG, 'utf8').split('\n').filter(Boolean).map((l) => l.split('\t'));
}

// ---------------------------------------------------------------------------
// Keyring and clipboard. DISPLAY is kept from these tools so that no prompt window can ever appear.

const NO_DISPLAY = { ...process.env, DISPLAY: '' };

export function secret(account) {
  const r = run('secret-tool', ['lookup', 'service', KEYRING_SERVICE, 'account', account], { env: NO_DISPLAY });
  return r.status === 0 ? r.stdout : null;
}

export function storeSecret(account, value) {
  ok('secret-tool', ['store', '--label', `${KEYRING_SERVICE} ${account}`, 'service', KEYRING_SERVICE, 'account',
    account], { input: value, env: NO_DISPLAY });
}

export function clearSecrets() {
  for (const account of ['device_token', 'derived_key_b64']) {
    run('secret-tool', ['clear', 'service', KEYRING_SERVICE, 'account', account], { env: NO_DISPLAY });
  }
}

export function clipboard() {
  const r = run('xclip', ['-o', '-selection', 'clipboard'], { timeout: 5000 });
  return r.status === 0 ? r.stdout : null;
}

// ---------------------------------------------------------------------------
// Another application with a text field: `zenity --entry`, which prints the
// field's text when it is confirmed with Return.

export async function openTextField(title = 'Other application') {
  // Large and centred, so the picker (centred on the screen) opens over it.
  const child = spawn('zenity', ['--entry', '--title', title, '--text', 'Paste here:', '--width', '960',
    '--height', '600'], { stdio: ['ignore', 'pipe', 'pipe'] });
  const app = new Child('zenity', child);
  let out = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (d) => { out += d; });
  app.window = await waitForWindow(`^${title}$`, 'the other application\'s window');
  ok('xdotool', ['windowmove', '--sync', app.window, '480', '240']);
  await activate(app.window);
  // Confirms the field (Return) and gives its text.
  app.confirm = async () => {
    await activate(app.window);
    key('Return');
    const exit = await app.waitExit();
    assert.equal(exit.code, 0, 'zenity ended with OK');
    return out.replace(/\n$/, '');
  };
  return app;
}
