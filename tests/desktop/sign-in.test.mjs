// A user's first days with the program: first start, signing in through the
// browser (once through each launcher a browser may hand the callback to),
// unlocking, signing out, a callback handed to a second start, quitting, and a
// restart that finds the stored sign-in. The steps build on each other, so
// after a failed one the rest are skipped.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import {
  ACCOUNT, LABELS, SIGNED_IN_MENU, SIGN_IN_URL, TITLES, activate, browserSteps, callbackUrl,
  clearSecrets, clickTrayItem, derivedKey, findWindows, key, makeDefaultUrlHandler, run, screenshot, secret, startAgain,
  startProgram, startStandIn, type, waitFor, waitForNoWindow, waitForPaint, waitForTray, waitForTrayLabels,
  waitForWindow, windowName,
} from './harness.mjs';

const FIRST_MENU = [LABELS.signIn, '---', LABELS.quit];
const SIGNED_OUT_MENU = [LABELS.signIn, '---', LABELS.autostartOn, '---', LABELS.quit];
const DERIVED_KEY = derivedKey();
// What the stand-in browser hands the quorvane: callback to (scripts/stand-in-browser).
// It runs in the program's environment, so a launcher is chosen per start.
const OPENERS = ['xdg-open', 'gio'];

let service;
let program;
let tray;
let broken = false;

// One step of the story; once a step fails the later ones cannot mean anything.
function step(name, body) {
  test(name, async (t) => {
    if (broken) return t.skip('an earlier step failed');
    try {
      await body(t);
    } catch (e) {
      broken = true;
      screenshot(`sign-in-failed-${name.replace(/\W+/g, '-')}.png`);
      throw e;
    }
  });
}

// A start of the program whose browser hands callbacks to `opener`.
async function start(opener = OPENERS[0]) {
  program = await startProgram([], { QUORVANE_TEST_URL_OPENER: opener });
  program.opener = opener;
  tray = await waitForTray(program);
}

// Quit from the tray, which ends the program with status 0.
async function quit() {
  clickTrayItem(tray, LABELS.quit);
  assert.deepEqual(await program.waitExit(10000), { code: 0, signal: null }, program.output());
}

// Types the vault password into the setup window (in place of what is there).
async function typePassword(setup, password) {
  await activate(setup);
  key('ctrl+a');
  type(password);
}

async function unlockWith(setup, password) {
  await typePassword(setup, password);
  key('Return');
}

async function waitForSignedIn() {
  await waitForNoWindow(TITLES.setup, 'the setup window to close');
  await waitFor(() => secret('device_token') === ACCOUNT.token && secret('derived_key_b64') === DERIVED_KEY,
    'both credentials in the keyring');
  await waitForTrayLabels(tray, SIGNED_IN_MENU);
}

describe('signing in on the desktop', () => {
  before(async () => {
    clearSecrets();
    makeDefaultUrlHandler();
    service = await startStandIn();
  });
  after(async () => {
    await program?.stop();
    await service?.stop();
  });

  step('the first start opens the setup window and shows the first tray menu', async () => {
    await start();
    const setup = await waitForWindow(TITLES.setup, 'the setup window');
    assert.equal(windowName(setup), 'Quorvane — Sign in');
    await waitForTrayLabels(tray, FIRST_MENU);
    await waitForPaint(setup, 'the sign-in page');
    screenshot('setup-first-start.png');

    // The first start also turns on start at login, once, with an entry that starts this program.
    const dir = path.join(process.env.XDG_CONFIG_HOME, 'autostart');
    const entries = await waitFor(() => fs.existsSync(dir) && fs.readdirSync(dir).filter((f) => f.endsWith('.desktop')),
      'an autostart entry');
    assert.equal(entries.length, 1, `autostart entries: ${entries}`);
    const entry = path.join(dir, entries[0]);
    assert.match(fs.readFileSync(entry, 'utf8'), /^Exec=.*quorvane/m);
    const valid = run('desktop-file-validate', [entry]);
    assert.equal(valid.status, 0, valid.stdout + valid.stderr);
  });

  for (const opener of OPENERS) {
    step(`Sign in… goes through the browser, ${opener} and the installed entry to the unlock view`, async () => {
      if (program.opener !== opener) {
        // A callback not followed by an unlock leaves nothing stored: the new start asks to sign in again.
        await quit();
        await start(opener);
      }
      const setup = await waitForWindow(TITLES.setup, 'the setup window');
      const signInView = await waitForPaint(setup, 'the sign-in page');
      const before = browserSteps().length;
      clickTrayItem(tray, LABELS.signIn);

      const steps = await waitFor(() => {
        const s = browserSteps().slice(before);
        return s.some(([what]) => what === 'handoff') ? s : null;
      }, 'the browser to hand the callback on');
      assert.deepEqual(steps.slice(0, 2), [['open', SIGN_IN_URL], ['get', SIGN_IN_URL, '302']]);
      const [, url, status, by] = steps[2];
      assert.equal(by, opener);
      assert.equal(status, '0', `${opener} started the installed entry: ${JSON.stringify(steps.slice(3))}`);
      const callback = new URL(url);
      assert.equal(callback.protocol, 'quorvane:');
      assert.deepEqual(Object.fromEntries(callback.searchParams),
        { token: ACCOUNT.token, salt: ACCOUNT.salt, email: ACCOUNT.email });

      // The same window, now showing another view.
      await waitForPaint(setup, 'the unlock view', { unlike: signInView });
      assert.deepEqual(findWindows(TITLES.setup), [setup]);
      screenshot(`setup-unlock-view-${opener}.png`);
      assert.equal(program.running, true);
    });
  }

  step('a wrong vault password is refused and nothing is stored', async () => {
    const setup = await waitForWindow(TITLES.setup);
    await typePassword(setup, 'not the password');
    const typed = await waitForPaint(setup, 'the typed password');
    key('Return');
    // The answer is an error under the field; a while later the window is still there and nothing was stored.
    await waitForPaint(setup, 'the page to answer the wrong password', { unlike: typed, timeout: 15000 });
    screenshot('setup-wrong-password.png');
    await sleep(1500);
    assert.deepEqual(findWindows(TITLES.setup), [setup]);
    assert.equal(secret('device_token'), null);
    assert.equal(secret('derived_key_b64'), null);
  });

  step('the vault password and Enter store both credentials, close the window and fill the tray', async () => {
    const setup = await waitForWindow(TITLES.setup);
    await unlockWith(setup, ACCOUNT.password);
    await waitForSignedIn();
  });

  step('Sign out empties the keyring entries and opens the setup window', async () => {
    clickTrayItem(tray, LABELS.signOut);
    await waitFor(() => secret('device_token') === null && secret('derived_key_b64') === null,
      'the keyring entries to be gone');
    await waitForWindow(TITLES.setup, 'the setup window after signing out');
    await waitForTrayLabels(tray, SIGNED_OUT_MENU);
  });

  step('a second start with a callback URL hands it over and the setup page moves to unlock', async () => {
    const setup = await waitForWindow(TITLES.setup);
    const signInView = await waitForPaint(setup, 'the sign-in page');
    const second = startAgain([callbackUrl()]);
    assert.equal(second.status, 0, `the second start: ${second.stderr}`);
    await waitForPaint(setup, 'the unlock view', { unlike: signInView });
    assert.equal(program.running, true, 'the first instance keeps running');
    await unlockWith(setup, ACCOUNT.password);
    await waitForSignedIn();
  });

  step('Quit ends the program with status 0', async () => {
    await quit();
    assert.deepEqual(findWindows('^Quorvane'), []);
  });

  step('a restart with the stored credentials is signed in without the setup window', async () => {
    await start();
    await waitForTrayLabels(tray, SIGNED_IN_MENU);
    await sleep(1000);  // a setup window opened late would show by now
    assert.deepEqual(findWindows(TITLES.setup), []);
    await quit();
  });
});
