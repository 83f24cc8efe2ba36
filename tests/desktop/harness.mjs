// What the desktop tests share: the stand-in service and the program as
// processes, the accounts and what the program shows. The desktop seen from
// outside is desktop.mjs, re-exported here. tests/desktop/run sets the
// environment; it runs inside scripts/desktop-session.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { pbkdf2Sync } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import { Child, artefact, ok, required as requiredBy, run, startLogged, useArtefacts, waitFor } from './desktop.mjs';
import { LABELS } from './titles-and-labels.mjs';

export * from './desktop.mjs';
export * from './titles-and-labels.mjs';

const required = (name) => requiredBy(name, 'tests/desktop/run');

// The program as tests/desktop/run installed it, with its desktop entry, into $HOME/.local.
export const PROGRAM = required('QUORVANE_TEST_PROGRAM');
export const STAND_IN = required('QUORVANE_TEST_STAND_IN');
export const SERVICE_PORT = Number(required('QUORVANE_TEST_SERVICE_PORT'));
export const CA_DIR = required('QUORVANE_TEST_CA_DIR');
export const ARTEFACTS = required('QUORVANE_TEST_ARTEFACTS');
useArtefacts(ARTEFACTS);

export const BASE_URL = `https://localhost:${SERVICE_PORT}/Quorvane`;
export const SIGN_IN_URL = `${BASE_URL}/login?client=desktop`;

// ---------------------------------------------------------------------------
// The stand-in service, on the port the program was built for.

export const SNIPPETS = [
  { title: 'Greeting', content: 'Hello, and thanks for getting in touch!', tags: ['mail'], shortcut: 'hi' },
  { title: 'Address', content: '1 Example Road, Sampletown', tags: ['personal', 'mail'] },
  { title: 'Unicode check', content: 'Grüße — 日本語 — 😀', tags: [], shortcut: 'uni' },
  { title: 'A title that is certainly longer than forty characters', content: 'The long one.', tags: [] },
];
// The tray's snippet items for SNIPPETS, in order (title, then the shortcut or first tag).
export const SNIPPET_LABELS = [
  '● Greeting  [hi]',
  '● Address  [personal]',
  '● Unicode check  [uni]',
  '● A title that is certainly longer than f…',
];

export const ACCOUNT = {
  token: 'desktop-token+/=1',
  salt: 'c2FsdCtmb3IvdGhlPWRlc2t0b3A=',
  password: 'correct horse battery',
  email: 'someone+desk@example.com',
};

// What the program keeps of the vault password: the derived key in standard Base64.
export function derivedKey(account = ACCOUNT) {
  return pbkdf2Sync(account.password, Buffer.from(account.salt, 'base64'), 200000, 32, 'sha256').toString('base64');
}

export const SIGNED_IN_MENU = [
  ...SNIPPET_LABELS, '---', LABELS.search, LABELS.refresh, LABELS.openBrowser, '---', LABELS.autostartOn, '---',
  LABELS.signOut, LABELS.quit,
];

export async function startStandIn({ account = ACCOUNT, snippets = SNIPPETS } = {}) {
  const snippetFile = artefact('stand-in-snippets.json');
  fs.writeFileSync(snippetFile, JSON.stringify(snippets));
  const out = fs.openSync(artefact('stand-in.log'), 'a');
  const child = spawn(STAND_IN, [
    '--port', String(SERVICE_PORT), '--ca-dir', CA_DIR, '--snippets', snippetFile,
    '--account', `${account.token}:${account.salt}:${account.password}`,
    '--login', account.token, '--email', account.email,
  ], { stdio: ['ignore', 'pipe', out] });
  const service = new Child('quorvane-stand-in', child);
  let printed = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (d) => { printed += d; fs.appendFileSync(artefact('stand-in.log'), d); });
  await waitFor(() => printed.startsWith('serving ') || !service.running, 'the stand-in service to serve');
  if (!service.running) {
    assert.fail(`the stand-in service ended (${JSON.stringify(service.exit)}); see ${artefact('stand-in.log')}`);
  }
  return service;
}

// ---------------------------------------------------------------------------
// The program.

// The callback URL the sign-in page sends the browser to, encoded as the service does.
export function callbackUrl(account = ACCOUNT) {
  const q = new URLSearchParams({ token: account.token, salt: account.salt, email: account.email });
  return `quorvane://auth?${q}`;
}

export const PROGRAM_ENV = {
  ...process.env,
  QUORVANE_TEST_BROWSER_CA: path.join(CA_DIR, 'ca.pem'),
};

// Artefacts are named after the test file, which runs in a process of its own.
const FILE_STEM = path.basename(process.argv[1] ?? 'desktop', '.test.mjs');
let starts = 0;

// The first (or only) instance, running until it ends or is stopped; `env` is added
// to PROGRAM_ENV (the browser it opens has its environment).
export async function startProgram(args = [], env = {}) {
  starts += 1;
  return startLogged(`quorvane (start ${starts})`, PROGRAM, args, `${FILE_STEM}.program-${starts}.log`,
    { env: { ...PROGRAM_ENV, ...env } });
}

// A later start: it hands its arguments to the running instance and ends.
export function startAgain(args) {
  return run(PROGRAM, args, { env: PROGRAM_ENV, timeout: 20000 });
}

// Makes the entry that `cmake --install` wrote the default handler of quorvane:
// URLs, as a user's desktop has it once the program is installed.
export function makeDefaultUrlHandler() {
  const entry = path.join(process.env.XDG_DATA_HOME, 'applications', 'quorvane.desktop');
  assert.ok(fs.existsSync(entry), `no ${entry}: tests/desktop/run installs the program with its entry`);
  ok('xdg-mime', ['default', 'quorvane.desktop', 'x-scheme-handler/quorvane']);
}
