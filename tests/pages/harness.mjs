// Shared set-up of the page tests: one headless Chromium per test file, a fresh
// browser context per test, and a scripted window.quorvane in every page.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

export const BASE_URL = process.env.QUORVANE_PAGES_URL;
if (!BASE_URL) throw new Error('QUORVANE_PAGES_URL is not set (tests/pages/run sets it)');

export const SETUP_PATH = '/index.html';
export const PICKER_PATH = '/picker-window/index.html';

// Without these flags Chromium reaches out to the network on its own.
const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// launch() gives every browser a fresh temporary profile of its own.
export function launchBrowser() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
}

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

// Runs in the page before any of its scripts. A reply is one of
//   { ok: value }  fulfil with value
//   { err: text }  reject with text (the bridge rejects with the error text itself)
//   { hold: true } stay pending until the test calls __bridge.release(command, reply)
// A command without a reply set gets the native side's usual answer for the fixture.
export function installBridge({ replies, snippets }) {
  const calls = [];
  const held = [];
  const listeners = new Map();
  const violations = [];
  document.addEventListener('securitypolicyviolation', (e) => {
    violations.push({ directive: e.effectiveDirective, sample: e.sample });
  });

  const titleOf = (id) => (snippets.find((s) => s.id === id) || {}).title;
  const defaults = {
    get_picker_snippets: () => ({ ok: snippets }),
    has_pending_auth: () => ({ ok: false }),
    copy_snippet: (args) => ({ ok: titleOf(args.id) }),
    paste_snippet: (args) => ({ ok: titleOf(args.id) }),
  };

  function replyFor(command, args) {
    if (replies[command]) return replies[command];
    return defaults[command] ? defaults[command](args) : { ok: null };
  }

  function settle(reply, resolve, reject) {
    if ('err' in reply) reject(reply.err);
    else resolve(structuredClone(reply.ok));
  }

  window.__bridge = {
    calls,
    violations,
    setReply(command, reply) { replies[command] = reply; },
    heldCount(command) { return held.filter((h) => h.command === command).length; },
    release(command, reply) {
      const i = held.findIndex((h) => h.command === command);
      if (i < 0) throw new Error('no held call of ' + command);
      const [h] = held.splice(i, 1);
      settle(reply, h.resolve, h.reject);
    },
    emit(event, payload) {
      for (const handler of listeners.get(event) || []) handler({ event, payload });
    },
  };

  window.quorvane = {
    invoke(command, args) {
      calls.push({ command, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)) });
      const reply = replyFor(command, args);
      return new Promise((resolve, reject) => {
        if (reply.hold) held.push({ command, resolve, reject });
        else settle(reply, resolve, reject);
      });
    },
    listen(event, handler) {
      calls.push({ command: 'listen', args: { event } });
      if (!listeners.has(event)) listeners.set(event, []);
      listeners.get(event).push(handler);
      return Promise.resolve(() => {
        const list = listeners.get(event);
        list.splice(list.indexOf(handler), 1);
      });
    },
  };
}

// Opens a page in a fresh context. With `clock`, page time starts paused, so
// timers fire only when the test moves the clock (page.clock.runFor).
export async function openPage(t, pagePath, { replies = {}, snippets = [], clock = false, baseUrl = BASE_URL } = {}) {
  const context = await browser.newContext({ viewport: { width: 420, height: 480 } });
  t.after(() => context.close());
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  if (clock) {
    await page.clock.install({ time: 0 });
    await page.clock.pauseAt(1000);
  }
  await page.addInitScript(installBridge, { replies, snippets });
  const response = await page.goto(baseUrl + pagePath);
  assert.equal(response.status(), 200);

  // `calls` holds invokes and subscriptions (command 'listen') in the order made.
  const bridge = {
    calls: (command) => page.evaluate((c) => window.__bridge.calls.filter((x) => !c || x.command === c), command),
    commands: () => page.evaluate(() => window.__bridge.calls.map((x) => x.command)),
    setReply: (command, reply) => page.evaluate(([c, r]) => window.__bridge.setReply(c, r), [command, reply]),
    release: (command, reply) => page.evaluate(([c, r]) => window.__bridge.release(c, r), [command, reply]),
    heldCount: (command) => page.evaluate((c) => window.__bridge.heldCount(c), command),
    emit: (event, payload = null) => page.evaluate(([e, p]) => window.__bridge.emit(e, p), [event, payload]),
    violations: () => page.evaluate(() => window.__bridge.violations),
  };
  return { page, response, bridge, errors };
}

// Polls a condition in real time; for results that arrive through promises, not timers.
export async function waitUntil(check, message = 'condition', timeoutMs = 5000) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await check();
    if (last) return last;
    if (Date.now() > end) assert.fail(`timed out waiting for ${message}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

export function isShown(page, selector) {
  return page.locator(selector).isVisible();
}
