#!/usr/bin/env node
// The demo's road on a headless desktop, walked as a user would: the program
// starts, "Sign in…" goes through the browser and the quorvane: callback, the
// vault password is typed into the setup window, Alt+V opens the picker over
// another application, Enter pastes a snippet into it, Quit ends the program.
// Each step leaves a screenshot. scripts/run-demo runs it inside
// scripts/desktop-session, with the program installed in the session's HOME
// and the stand-in service already serving:
//   node scripts/demo-road.mjs --program PATH --account-file FILE --artefacts DIR
//       [--seconds N] [--stand-in-log FILE]
// It uses the desktop tests' view of the desktop (tests/desktop/desktop.mjs),
// and writes all it has to say, failures too, to standard output.
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';

import {
  activate, activeWindow, artefact, browserSteps, clickTrayItem, clipboard, key, observeWaits, openTextField, screenshot,
  startLogged, trayLabels, type, useArtefacts, waitFor, waitForNoWindow, waitForNotification, waitForPaint,
  waitForTray, waitForWindow, windowImage, notifications,
} from '../tests/desktop/desktop.mjs';
import { COPIED, LABELS, TITLES } from '../tests/desktop/titles-and-labels.mjs';

const { values: options } = parseArgs({
  options: {
    program: { type: 'string' },
    'account-file': { type: 'string' },
    artefacts: { type: 'string' },
    seconds: { type: 'string', default: '120' },
    'stand-in-log': { type: 'string' },
  },
});
for (const name of ['program', 'account-file', 'artefacts']) {
  if (!options[name]) {
    console.error(`demo-road: --${name} is missing`);
    process.exit(2);
  }
}
const seconds = Number(options.seconds);
useArtefacts(options.artefacts);
// Paths inside the working folder are shown relative to it.
const shown = (file) => {
  const relative = path.relative(process.cwd(), file);
  return relative && !relative.startsWith('..') ? relative : path.resolve(file);
};

// The stand-in's sample snippet that the shortcut "hi" picks alone.
const PICK = { typed: 'hi', title: 'Greeting' };

// The vault password comes from the account file, so it is on no command line.
function readPassword(file) {
  const line = fs.readFileSync(file, 'utf8').split('\n').find((l) => l.startsWith('password='));
  if (!line) throw new Error(`${file} has no password= line`);
  return line.slice('password='.length);
}
const password = readPassword(options['account-file']);

// ---------------------------------------------------------------------------
// Progress: one line per step; while a wait lasts, what it waits for and the
// seconds it has left, rewritten in place on a terminal, every 5 s otherwise.

const deadline = Date.now() + seconds * 1000;
const tty = process.stdout.isTTY;
let waiting = null;
let lineOpen = false;

function clearLine() {
  if (lineOpen) process.stdout.write('\r\x1b[K');
  lineOpen = false;
}

observeWaits((what, end) => {
  waiting = what ? { what, end, since: Date.now(), printed: 0 } : null;
});

const ticker = setInterval(() => {
  if (!waiting || Date.now() - waiting.since < 1000) return;
  const now = Date.now();
  const left = Math.max(0, Math.ceil((Math.min(waiting.end, deadline) - now) / 1000));
  const text = `      waiting for ${waiting.what}: ${left} s left`;
  if (tty) {
    process.stdout.write(`\r\x1b[K${text.slice(0, (process.stdout.columns || 100) - 1)}`);
    lineOpen = true;
  } else if (now - waiting.printed >= 5000) {
    console.log(text);
    waiting.printed = now;
  }
}, 250).unref();

// ---------------------------------------------------------------------------
// The steps. Each gives the line it ends with; the shared state passes along.

const road = {};
const STEPS = [
  ['start', 'the program starts', async () => {
    road.program = startLogged('quorvane', options.program, [], 'program.log');
    road.tray = await waitForTray(road.program);
    road.setup = await waitForWindow(TITLES.setup, 'the setup window', { timeout: 30000 });
    road.signInView = await waitForPaint(road.setup, 'the sign-in page to be drawn', { timeout: 30000 });
    return ['the tray icon is on the session bus, the setup window shows the sign-in page',
      screenshot('01-sign-in.png')];
  }],
  ['sign in', '"Sign in…" from the tray, through the browser', async () => {
    const before = browserSteps().length;
    clickTrayItem(road.tray, LABELS.signIn);
    const steps = await waitFor(() => {
      const s = browserSteps().slice(before);
      return s.some(([what]) => what === 'handoff' || what === 'error') ? s : null;
    }, 'the stand-in browser to hand the callback on', { timeout: 30000 });
    const failed = steps.find(([what]) => what === 'error');
    if (failed) throw new Error(`the stand-in browser stopped at ${failed[1]}: ${failed[2]}`);
    const [, , status] = steps.find(([what]) => what === 'handoff');
    if (status !== '0') throw new Error(`xdg-open ended with status ${status} handing the quorvane: callback on (${handlerLine()})`);
    road.unlockView = await waitForPaint(road.setup, 'the unlock view', { unlike: road.signInView, timeout: 20000 });
    return ['the sign-in page sent the browser to the callback; the setup window asks for the vault password',
      screenshot('02-unlock.png')];
  }],
  ['unlock', 'the vault password typed into the setup window', async () => {
    await activate(road.setup);
    key('ctrl+a');
    type(password);
    await waitForPaint(road.setup, 'the typed password', { unlike: road.unlockView });
    const shot = screenshot('03-password.png');
    key('Return');
    await waitForNoWindow(TITLES.setup, 'the setup window to close (a wrong password keeps it open)', { timeout: 30000 });
    const labels = await waitFor(() => {
      const l = trayLabels(road.tray);
      return l.includes(LABELS.signOut) ? l : null;
    }, 'the signed-in tray menu', { timeout: 20000 });
    const snippets = labels.filter((l) => l.startsWith('● ')).length;
    return [`unlocked: the window closed and the tray menu lists ${snippets} snippets`, shot];
  }],
  ['picker', 'Alt+V over another application', async () => {
    road.app = await openTextField();
    road.appBefore = windowImage(road.app.window);
    key('alt+v');
    road.picker = await waitForWindow(TITLES.picker, 'the picker');
    await waitFor(() => activeWindow() === road.picker, 'the picker to be the active window');
    road.list = await waitForPaint(road.picker, 'the picker\'s list');
    return ['the picker is in front of the other application (zenity --entry)',
      screenshot('04-picker.png', road.app.window)];
  }],
  ['paste', `"${PICK.typed}" and Enter paste "${PICK.title}"`, async () => {
    type(PICK.typed);
    await waitForPaint(road.picker, 'the narrowed list', { unlike: road.list });
    screenshot('05-picker-narrowed.png');
    const sent = notifications().length;
    key('Return');
    await waitForNoWindow(TITLES.picker, 'the picker to close');
    await waitForNotification(COPIED(PICK.title), sent);
    await waitForPaint(road.app.window, 'the text in the other application', { unlike: road.appBefore });
    const shot = screenshot('06-pasted.png');
    const copied = clipboard();
    const field = await road.app.confirm();
    if (!copied || field !== copied) {
      throw new Error(`the field holds ${JSON.stringify(field)}, the clipboard ${JSON.stringify(copied)}`);
    }
    return [`the other application's field received ${JSON.stringify(field)}`, shot];
  }],
  ['quit', 'Quit from the tray menu', async () => {
    clickTrayItem(road.tray, LABELS.quit);
    const exit = await road.program.waitExit(15000);
    if (exit.code !== 0) throw new Error(`the program ended with ${JSON.stringify(exit)}`);
    return ['the program ended with status 0', null];
  }],
];

// The installed handler's Exec line, for a hand-over that failed.
function handlerLine() {
  const entry = path.join(path.dirname(options.program), '..', 'share', 'applications', 'quorvane.desktop');
  try {
    const exec = fs.readFileSync(entry, 'utf8').match(/^Exec=.*$/m);
    return `${entry}: ${exec ? exec[0] : 'no Exec line'}`;
  } catch (e) {
    return `no handler entry: ${e.message}`;
  }
}

function ranOut() {
  return new Promise((_, reject) => {
    setTimeout(() => reject(new Error(`the demo's ${seconds} s (--seconds) ran out`)), deadline - Date.now()).unref();
  });
}

async function stopAll() {
  await road.app?.stop();
  await road.program?.stop();
}

const timeLimit = ranOut();
timeLimit.catch(() => {});
console.log(`== the road on the headless desktop, at most ${seconds} s; screenshots in ${shown(options.artefacts)}`);
for (const [index, [name, title, body]] of STEPS.entries()) {
  const label = `[${index + 1}/${STEPS.length}] ${name}`;
  console.log(`${label}: ${title}`);
  const started = Date.now();
  try {
    const [said, shot] = await Promise.race([body(), timeLimit]);
    clearLine();
    const took = ((Date.now() - started) / 1000).toFixed(1);
    console.log(`      ${said} (${took} s)${shot ? ` → ${shown(shot)}` : ''}`);
  } catch (e) {
    clearInterval(ticker);  // the failed step's waits may go on while everything stops
    clearLine();
    const shot = screenshot(`failed-${index + 1}-${name.replace(/\W+/g, '-')}.png`);
    console.log(`run-demo: step ${label} failed: ${e.message}`);
    console.log(`run-demo: screenshots and logs in ${shown(options.artefacts)} (this step: ${shown(shot)}; ` +
      `the program's output: ${shown(road.program?.log ?? artefact('program.log'))}` +
      `${options['stand-in-log'] ? `; the stand-in's: ${shown(options['stand-in-log'])}` : ''})`);
    const tail = road.program?.output().trim().split('\n').slice(-5).join('\n      ');
    if (tail) console.log(`      the program's last lines:\n      ${tail}`);
    await stopAll();
    process.exit(1);
  }
}
console.log('== the whole road is done');
process.exit(0);
