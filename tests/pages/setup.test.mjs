import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { SETUP_PATH, isShown, openPage, waitUntil } from './harness.mjs';

const POLL = 400;
const POLL_LIMIT = 300000;

function openSetup(t, options = {}) {
  return openPage(t, SETUP_PATH, { clock: true, ...options });
}

async function openUnlockView(t, options = {}) {
  const opened = await openSetup(t, { ...options, replies: { has_pending_auth: { ok: true }, ...options.replies } });
  await waitUntil(() => isShown(opened.page, '#view-unlock'), 'the unlock view');
  return opened;
}

const box = (page, selector) => page.locator(selector).boundingBox();
const text = (page, selector) => page.locator(selector).textContent();
const pendingAsks = async (bridge) => (await bridge.calls('has_pending_auth')).length;

describe('setup page at load', () => {
  test('shows only the sign-in view; the waiting line and errors take no space', async (t) => {
    const { page, bridge } = await openSetup(t);
    assert.equal(await page.title(), 'Quorvane — Setup');
    assert.equal(await isShown(page, '#view-signin'), true);
    assert.equal(await text(page, '#view-signin h1'), 'Welcome to Quorvane');
    assert.equal(await text(page, '#signin-btn'), 'Open browser to sign in');
    for (const hidden of ['#view-unlock', '#waiting-msg', '#signin-error', '#unlock-error']) {
      assert.equal(await box(page, hidden), null, `${hidden} is laid out`);
    }
    assert.deepEqual(await bridge.commands(), ['listen', 'has_pending_auth'], 'subscribed before the first ask');
    assert.deepEqual((await bridge.calls('listen'))[0].args, { event: 'auth_ready' });
  });

  test('a sign-in already waiting shows the unlock view at once, focused, with no poll', async (t) => {
    const { page, bridge } = await openUnlockView(t);
    assert.equal(await isShown(page, '#view-signin'), false);
    assert.equal(await text(page, '#view-unlock h1'), 'Unlock your vault');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'password');
    assert.equal(await page.getAttribute('#password', 'type'), 'password');
    assert.equal(await page.getAttribute('#password', 'autocomplete'), 'current-password');
    assert.equal(await text(page, 'label[for="password"]'), 'Vault password');
    await page.clock.runFor(5 * POLL);
    assert.equal(await pendingAsks(bridge), 1);
  });
});

describe('setup page pending-auth poll', () => {
  test('asks every 400 ms and switches views on the first true reply', async (t) => {
    const { page, bridge } = await openSetup(t);
    await page.clock.runFor(POLL);
    assert.equal(await pendingAsks(bridge), 2);
    await page.clock.runFor(3 * POLL);
    assert.equal(await pendingAsks(bridge), 5);
    assert.equal(await isShown(page, '#view-signin'), true);

    await bridge.setReply('has_pending_auth', { ok: true });
    await page.clock.runFor(POLL);
    await waitUntil(() => isShown(page, '#view-unlock'), 'the unlock view');
    assert.equal(await isShown(page, '#view-signin'), false);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'password');
    await page.clock.runFor(10 * POLL);
    assert.equal(await pendingAsks(bridge), 6, 'the poll stopped');
  });

  test('rejected answers, at load or while polling, keep it polling', async (t) => {
    const { page, bridge } = await openSetup(t, { replies: { has_pending_auth: { err: 'boom' } } });
    await page.clock.runFor(2 * POLL);
    assert.equal(await pendingAsks(bridge), 3);
    assert.equal(await isShown(page, '#view-signin'), true);
    await bridge.setReply('has_pending_auth', { ok: true });
    await page.clock.runFor(POLL);
    await waitUntil(() => isShown(page, '#view-unlock'), 'the unlock view');
  });

  test('a slow reply does not hold back the next ask', async (t) => {
    const { page, bridge } = await openSetup(t);
    await bridge.setReply('has_pending_auth', { hold: true });
    await page.clock.runFor(3 * POLL);
    assert.equal(await pendingAsks(bridge), 4);
    assert.equal(await bridge.heldCount('has_pending_auth'), 3);
    await bridge.release('has_pending_auth', { ok: true });
    await waitUntil(() => isShown(page, '#view-unlock'), 'the unlock view');
    await bridge.release('has_pending_auth', { ok: true });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'password');
  });

  test('ends after 5 minutes; then only auth_ready brings the unlock view', async (t) => {
    const { page, bridge } = await openSetup(t);
    await page.clock.runFor(POLL_LIMIT - 2 * POLL);
    const before = await pendingAsks(bridge);
    assert.ok(before > 700, `asked ${before} times in 5 minutes`);
    await page.clock.runFor(4 * POLL);
    const atEnd = await pendingAsks(bridge);
    await page.clock.runFor(60000);
    assert.equal(await pendingAsks(bridge), atEnd, 'no ask after the limit');

    await bridge.setReply('has_pending_auth', { ok: true });
    await page.clock.runFor(10 * POLL);
    assert.equal(await isShown(page, '#view-signin'), true);
    await bridge.emit('auth_ready', null);
    await waitUntil(() => isShown(page, '#view-unlock'), 'the unlock view');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'password');
  });

  test('auth_ready switches views while polling, and again only refocuses', async (t) => {
    const { page, bridge } = await openSetup(t);
    await bridge.emit('auth_ready', null);
    await waitUntil(() => isShown(page, '#view-unlock'), 'the unlock view');
    await page.fill('#password', 'typed');
    await page.click('#view-unlock h1');
    await bridge.emit('auth_ready', null);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'password');
    assert.equal(await page.inputValue('#password'), 'typed');
    assert.equal(await isShown(page, '#view-signin'), false);
  });
});

describe('setup page sign-in button', () => {
  test('opening: disabled with the waiting line, and stays so after success', async (t) => {
    const { page, bridge } = await openSetup(t, { replies: { trigger_browser_login: { hold: true } } });
    await page.click('#signin-btn');
    assert.equal(await page.isDisabled('#signin-btn'), true);
    assert.equal(await text(page, '#signin-btn'), 'Opening browser…');
    assert.equal(await isShown(page, '#waiting-msg'), true);
    assert.equal(await text(page, '#waiting-msg'), 'Waiting for browser sign-in… return here after logging in.');
    assert.equal(await page.locator('#waiting-msg .spinner').count(), 1);
    await bridge.release('trigger_browser_login', { ok: null });
    await page.clock.runFor(5000);
    assert.equal(await page.isDisabled('#signin-btn'), true);
    assert.equal(await text(page, '#signin-btn'), 'Opening browser…');
    assert.equal(await isShown(page, '#waiting-msg'), true);
    assert.equal(await isShown(page, '#signin-error'), false);
    assert.equal((await bridge.calls('trigger_browser_login')).length, 1);
  });

  test('a refused launch shows the error and makes the button usable again', async (t) => {
    const { page, bridge } = await openSetup(t, {
      replies: { trigger_browser_login: { err: 'Operation not supported' } },
    });
    await page.click('#signin-btn');
    await waitUntil(() => isShown(page, '#signin-error'), 'the sign-in error');
    assert.equal(await text(page, '#signin-error'), 'Could not open browser. Try the tray icon instead.');
    assert.equal(await page.isDisabled('#signin-btn'), false);
    assert.equal(await text(page, '#signin-btn'), 'Open browser to sign in');
    assert.equal(await box(page, '#waiting-msg'), null);

    await bridge.setReply('trigger_browser_login', { hold: true });
    await page.click('#signin-btn');
    assert.equal(await isShown(page, '#signin-error'), false, 'a new try hides the old error');
    assert.equal((await bridge.calls('trigger_browser_login')).length, 2);
  });
});

describe('setup page unlock', () => {
  test('an empty password is ignored by the button and by Enter', async (t) => {
    const { page, bridge } = await openUnlockView(t);
    await page.click('#unlock-btn');
    await page.press('#password', 'Enter');
    assert.deepEqual(await bridge.calls('submit_vault_password'), []);
    assert.equal(await isShown(page, '#unlock-error'), false);
    assert.equal(await page.isDisabled('#unlock-btn'), false);
  });

  test('a password is sent untrimmed; while pending nothing more is sent', async (t) => {
    const { page, bridge } = await openUnlockView(t, { replies: { submit_vault_password: { hold: true } } });
    await page.fill('#password', '  two words ');
    await page.press('#password', 'Enter');
    assert.equal(await page.isDisabled('#unlock-btn'), true);
    assert.equal(await text(page, '#unlock-btn'), 'Unlocking…');
    await page.press('#password', 'Enter');
    await page.locator('#unlock-btn').click({ force: true });
    assert.deepEqual(await bridge.calls('submit_vault_password'),
      [{ command: 'submit_vault_password', args: { password: '  two words ' } }]);

    await bridge.release('submit_vault_password', { ok: null });
    await page.clock.runFor(5000);
    await page.press('#password', 'Enter');
    assert.equal((await bridge.calls('submit_vault_password')).length, 1, 'still pending until the window closes');
    assert.equal(await text(page, '#unlock-btn'), 'Unlocking…');
    assert.equal(await isShown(page, '#unlock-error'), false);
  });

  test('a password of spaces is sent', async (t) => {
    const { page, bridge } = await openUnlockView(t);
    await page.fill('#password', '   ');
    await page.click('#unlock-btn');
    assert.deepEqual((await bridge.calls('submit_vault_password')).map((c) => c.args), [{ password: '   ' }]);
  });

  // [rejection text, message shown]
  const messages = [
    ['Incorrect password. Try again.', 'Incorrect password. Try again.'],
    ['no pending salt in state', 'Session expired — please sign in again.'],
    ['no device token in state', 'Session expired — please sign in again.'],
    ['token_expired', 'Could not unlock. Check your connection and try again.'],
    ['not_authenticated', 'Could not unlock. Check your connection and try again.'],
    ['api_error: 503 Service Unavailable', 'Could not unlock. Check your connection and try again.'],
    ['invalid salt base64: bad length', 'Could not unlock. Check your connection and try again.'],
    ['', 'Could not unlock. Check your connection and try again.'],
  ];
  test('a rejection shows its message and makes the button usable again', async (t) => {
    const { page, bridge } = await openUnlockView(t);
    await page.fill('#password', 'hunter2');
    for (const [err, shown] of messages) {
      await bridge.setReply('submit_vault_password', { hold: true });
      await page.click('#unlock-btn');
      assert.equal(await isShown(page, '#unlock-error'), false, 'the old error is hidden while pending');
      await bridge.release('submit_vault_password', { err });
      await waitUntil(async () => !(await page.isDisabled('#unlock-btn')), `the button back after ${err}`);
      assert.equal(await text(page, '#unlock-error'), shown, `for ${JSON.stringify(err)}`);
      assert.equal(await isShown(page, '#unlock-error'), true);
      assert.equal(await text(page, '#unlock-btn'), 'Unlock');
      assert.equal(await page.inputValue('#password'), 'hunter2');
    }
    assert.equal((await bridge.calls('submit_vault_password')).length, messages.length);
  });
});

describe('setup page look', () => {
  test('the style block applies and the views are laid out as columns', async (t) => {
    const { page, bridge } = await openSetup(t);
    const style = (selector, property) =>
      page.$eval(selector, (el, p) => getComputedStyle(el).getPropertyValue(p), property);
    assert.equal(await style('body', 'background-color'), 'rgb(255, 248, 240)');
    assert.equal(await style('#view-signin', 'flex-direction'), 'column');
    assert.equal(await style('#view-signin', 'max-width'), '380px');
    await bridge.emit('auth_ready', null);
    await waitUntil(() => isShown(page, '#view-unlock'), 'the unlock view');
    assert.equal(await style('#view-unlock', 'display'), 'flex');
    assert.equal(await style('#view-unlock', 'flex-direction'), 'column');
    await waitUntil(async () => (await style('#password', 'border-top-color')) === 'rgb(255, 127, 102)',
      'the focused field turning coral');
  });
});
