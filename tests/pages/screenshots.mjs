// Photographs both pages at their window size for the README:
//   node screenshots.mjs OUTPUT_DIR   (with QUORVANE_PAGES_URL set; tests/pages/run --screenshots does both)
import { mkdir } from 'node:fs/promises';
import path from 'node:path';

import { chromium } from 'playwright-core';

const BASE_URL = process.env.QUORVANE_PAGES_URL;
const outDir = process.argv[2];
if (!BASE_URL || !outDir) throw new Error('usage: QUORVANE_PAGES_URL=... node screenshots.mjs OUTPUT_DIR');

const SNIPPETS = [
  { id: 1, title: 'Email signature', shortcut: ';sig', first_tag: 'work', is_legacy: false },
  { id: 2, title: 'Home address', shortcut: '', first_tag: 'personal', is_legacy: false },
  { id: 3, title: 'Meeting follow-up', shortcut: ';fu', first_tag: 'work', is_legacy: false },
  { id: 4, title: 'Bank details for invoices', shortcut: '', first_tag: '', is_legacy: false },
  { id: 5, title: 'Old API key notes', shortcut: '', first_tag: 'archive', is_legacy: true },
  { id: 6, title: 'Thanks for your patience — we are on it', shortcut: ';ty', first_tag: 'support', is_legacy: false },
];

function bridge({ snippets, pendingAuth }) {
  window.quorvane = {
    invoke(command) {
      if (command === 'get_picker_snippets') return Promise.resolve(snippets);
      if (command === 'has_pending_auth') return Promise.resolve(pendingAuth);
      return new Promise(() => {});
    },
    listen() { return Promise.resolve(() => {}); },
  };
}

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
await mkdir(outDir, { recursive: true });

async function shoot(name, pagePath, state, act, options = {}) {
  const context = await browser.newContext({ viewport: { width: 420, height: 480 }, deviceScaleFactor: 2 });
  const page = await context.newPage();
  await page.addInitScript(bridge, state);
  await page.goto(BASE_URL + pagePath);
  await page.mouse.move(0, 0);
  await act(page);
  const file = path.join(outDir, name);
  await page.screenshot({ path: file, animations: 'disabled', ...options });
  await context.close();
  console.log(file);
}

try {
  await shoot('setup-sign-in.png', '/index.html', { snippets: [], pendingAuth: false }, async (page) => {
    await page.locator('#signin-btn').waitFor();
  });
  await shoot('setup-unlock.png', '/index.html', { snippets: [], pendingAuth: true }, async (page) => {
    await page.locator('#view-unlock').waitFor();
    await page.fill('#password', 'correct horse');
  });
  await shoot('picker.png', '/picker-window/index.html', { snippets: SNIPPETS, pendingAuth: false }, async (page) => {
    await page.locator('.item').first().waitFor();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
  }, { omitBackground: true });
} finally {
  await browser.close();
}
