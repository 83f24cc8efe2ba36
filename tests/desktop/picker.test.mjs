// The picker over another application's text field (zenity --entry), and the
// tray's copy. The program starts signed in from credentials already in the
// keyring, as it does on any day after the first.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import {
  ACCOUNT, COPIED, SIGNED_IN_MENU, SNIPPETS, SNIPPET_LABELS, TITLES, activeWindow, clearSecrets, clickTrayItem,
  clipboard, derivedKey, findWindows, key, notifications, openTextField, screenshot, startProgram, startStandIn,
  storeSecret, type, waitFor, waitForNoWindow, waitForNotification, waitForPaint, waitForTray, waitForTrayLabels,
  waitForWindow,
} from './harness.mjs';

const snippet = (title) => SNIPPETS.find((s) => s.title === title);

let service;
let program;
let tray;
const others = [];

// Alt+V over the other application: the picker is in front with its list painted.
async function openPicker() {
  key('alt+v');
  const picker = await waitForWindow(TITLES.picker, 'the picker');
  await waitFor(() => activeWindow() === picker, 'the picker to be the active window');
  await waitForPaint(picker, 'the picker\'s list');
  return picker;
}

async function otherApplication() {
  const app = await openTextField();
  others.push(app);
  return app;
}

describe('the picker and the tray on the desktop', () => {
  before(async () => {
    clearSecrets();
    storeSecret('device_token', ACCOUNT.token);
    storeSecret('derived_key_b64', derivedKey());
    service = await startStandIn();
    program = await startProgram();
    tray = await waitForTray(program);
    await waitForTrayLabels(tray, SIGNED_IN_MENU, 'the signed-in tray menu from the stored credentials');
    assert.deepEqual(findWindows(TITLES.setup), [], 'no setup window when signed in');
  });
  after(async () => {
    for (const app of others) await app.stop();
    await program?.stop();
    await service?.stop();
  });

  test('typing narrows the list and Enter pastes the one left into the other application', async () => {
    const app = await otherApplication();
    const sent = notifications().length;
    const picker = await openPicker();
    screenshot('picker-over-application.png');

    // "a" is in several titles and tags: Enter with no row chosen does nothing.
    type('a');
    await sleep(300);
    key('Return');
    await sleep(700);
    assert.deepEqual(findWindows(TITLES.picker), [picker], 'the picker stays open');
    assert.equal(notifications().length, sent, 'nothing was copied');

    key('BackSpace');
    type('uni');
    await sleep(400);
    screenshot('picker-narrowed.png');
    key('Return');
    await waitForNoWindow(TITLES.picker, 'the picker to close after pasting');
    await waitForNotification(COPIED('Unicode check'), sent);
    assert.equal(await app.confirm(), snippet('Unicode check').content, 'the text arrived in the field');
    assert.equal(clipboard(), snippet('Unicode check').content);
  });

  test('Shift+Enter copies only: the clipboard holds the text and nothing is typed', async () => {
    const app = await otherApplication();
    const sent = notifications().length;
    await openPicker();
    type('addr');
    await sleep(400);
    key('shift+Return');
    await waitForNotification(COPIED('Address'), sent);
    await waitFor(() => clipboard() === snippet('Address').content, 'the address on the clipboard');
    await waitForNoWindow(TITLES.picker, 'the picker to close after copying');
    assert.equal(await app.confirm(), '', 'nothing was typed into the field');
  });

  test('Esc closes the picker without copying', async () => {
    const app = await otherApplication();
    const sent = notifications().length;
    await openPicker();
    type('hi');
    key('Escape');
    await waitForNoWindow(TITLES.picker, 'the picker to close on Esc');
    await sleep(300);
    assert.equal(notifications().length, sent);
    assert.equal(await app.confirm(), '');
  });

  test('a snippet item in the tray copies it and says so', async () => {
    const sent = notifications().length;
    clickTrayItem(tray, SNIPPET_LABELS[0]);
    await waitForNotification(COPIED('Greeting'), sent);
    await waitFor(() => clipboard() === snippet('Greeting').content, 'the greeting on the clipboard');
    const notice = notifications().slice(sent).find((n) => n.body === COPIED('Greeting'));
    assert.deepEqual(notice, { app: 'Quorvane', summary: 'Quorvane', body: COPIED('Greeting') });
  });
});
