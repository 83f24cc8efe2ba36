import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { PICKER_PATH, openPage, waitUntil } from './harness.mjs';

const item = (id, title, { shortcut = '', tag = '', legacy = false } = {}) =>
  ({ id, title, shortcut, first_tag: tag, is_legacy: legacy });

const SNIPPETS = [
  item(1, 'Hello'),
  item(2, 'Work address', { shortcut: 'addr', tag: 'personal' }),
  item(3, 'Standup notes', { tag: 'Work' }),
  item(4, 'Signature', { shortcut: ';workSig' }),
  item(5, 'Old key', { tag: 'archive', legacy: true }),
];

function openPicker(t, options = {}) {
  return openPage(t, PICKER_PATH, { snippets: SNIPPETS, ...options });
}

const rowTitles = (page) => page.locator('#list .item .title').allTextContents();
const emptyText = (page) => page.locator('#list .empty').textContent();
const focusedRows = (page) => page.$$eval('#list .item', (rows) =>
  rows.flatMap((row, i) => (row.classList.contains('focused') ? [i] : [])));

async function search(page, text) {
  await page.fill('#search', text);
}

describe('picker list', () => {
  test('renders one row per item with dot, title, first tag and copy button', async (t) => {
    const { page, bridge } = await openPicker(t);
    assert.deepEqual(await bridge.commands(), ['get_picker_snippets']);
    assert.deepEqual(await rowTitles(page), SNIPPETS.map((s) => s.title));
    const rows = await page.$$eval('#list .item', (els) => els.map((row) => ({
      idx: row.dataset.idx,
      parts: [...row.children].map((c) => c.className),
      tag: row.querySelector('.tag')?.textContent ?? null,
      button: { idx: row.querySelector('.copy-btn').dataset.idx, tip: row.querySelector('.copy-btn').title },
    })));
    assert.deepEqual(rows[0], {
      idx: '0', parts: ['dot', 'title', 'copy-btn'], tag: null,
      button: { idx: '0', tip: 'Copy to clipboard (Shift+↵)' },
    });
    assert.deepEqual(rows[1].parts, ['dot', 'title', 'tag', 'copy-btn']);
    assert.equal(rows[1].tag, 'personal');
    assert.deepEqual(rows[4].parts, ['dot legacy', 'title', 'tag', 'copy-btn']);
    assert.deepEqual(await focusedRows(page), []);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'search');
  });

  test('titles and tags holding markup characters are shown as typed', async (t) => {
    const tricky = [item(1, '<b>bold</b> & <img src=x>', { tag: '<i>t</i>&amp;' })];
    const { page, errors } = await openPicker(t, { snippets: tricky });
    assert.deepEqual(await rowTitles(page), ['<b>bold</b> & <img src=x>']);
    assert.equal(await page.locator('.tag').textContent(), '<i>t</i>&amp;');
    assert.equal(await page.locator('#list b, #list i, #list img').count(), 0);
    assert.deepEqual(errors, []);
  });

  test('the empty message tells no results from no snippets', async (t) => {
    const cases = [
      { snippets: SNIPPETS, query: 'zzz', expect: 'No results' },
      { snippets: [], query: '', expect: 'No snippets yet' },
      { snippets: [], query: '   ', expect: 'No results' },
      { snippets: [], query: '/', expect: 'No results' },
    ];
    for (const c of cases) {
      const { page } = await openPicker(t, { snippets: c.snippets });
      if (c.query) await search(page, c.query);
      assert.equal(await emptyText(page), c.expect, JSON.stringify(c));
      assert.equal(await page.locator('#list .item').count(), 0);
    }
  });

  test('a failed list load shows no snippets', async (t) => {
    const { page } = await openPicker(t, { replies: { get_picker_snippets: { err: 'boom' } } });
    assert.equal(await emptyText(page), 'No snippets yet');
  });

  test('text typed before the list arrives is cleared when it arrives', async (t) => {
    const { page, bridge } = await openPicker(t, { replies: { get_picker_snippets: { hold: true } } });
    await page.keyboard.type('sig');
    assert.equal(await page.inputValue('#search'), 'sig');
    await bridge.release('get_picker_snippets', { ok: SNIPPETS });
    await waitUntil(async () => (await page.locator('#list .item').count()) === SNIPPETS.length, 'rows');
    assert.equal(await page.inputValue('#search'), '');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'search');
  });

  test('the footer shows the key hints and never the "more" hint, even at 15 items', async (t) => {
    const fifteen = Array.from({ length: 15 }, (_, i) => item(i + 1, `Snippet ${i + 1}`));
    const { page } = await openPicker(t, { snippets: fifteen });
    assert.equal(await page.locator('.footer span').first().textContent(),
      '↵ paste \u00a0·\u00a0 📋 copy only \u00a0·\u00a0 Esc close');
    assert.equal(await page.locator('#footer-more').count(), 1);
    assert.equal(await page.locator('#footer-more').isVisible(), false);
    assert.equal(await page.getAttribute('#search', 'placeholder'), 'Search… ↵ paste · Shift+↵ copy · /name instant');
  });
});

describe('picker filtering', () => {
  // [query, titles shown, focused row indexes]
  const cases = [
    ['', ['Hello', 'Work address', 'Standup notes', 'Signature', 'Old key'], []],
    ['  WORK  ', ['Work address', 'Standup notes', 'Signature'], []], // title, first tag, shortcut
    ['hel', ['Hello'], []], // search mode never focuses, even a single row
    ['PERSONAL', ['Work address'], []],
    ['addr', ['Work address'], []],
    ['archive', ['Old key'], []],
    ['/', ['Hello', 'Work address', 'Standup notes', 'Signature', 'Old key'], []],
    ['/work', ['Work address'], [0]], // name mode looks at titles only
    ['  /WORK ', ['Work address'], [0]],
    ['/e', ['Hello', 'Work address', 'Standup notes', 'Signature', 'Old key'], []],
    ['/ address', ['Work address'], [0]], // the space after the slash is part of the name
    ['/ work', [], []],
    ['/;work', [], []], // nor shortcuts
  ];
  test('search and name mode select the expected rows', async (t) => {
    const { page } = await openPicker(t);
    for (const [query, titles, focused] of cases) {
      await search(page, query);
      assert.deepEqual(await rowTitles(page), titles, `query ${JSON.stringify(query)}`);
      assert.deepEqual(await focusedRows(page), focused, `focus for ${JSON.stringify(query)}`);
    }
  });

  test('a lone slash over a single item focuses it without pasting', async (t) => {
    const { page, bridge } = await openPicker(t, { snippets: [item(9, 'only')], clock: true });
    await search(page, '/');
    assert.deepEqual(await focusedRows(page), [0]);
    await page.clock.runFor(2000);
    assert.deepEqual(await bridge.calls('paste_snippet'), []);
  });
});

describe('picker name mode auto-paste', () => {
  test('an exact title in other letter case is pasted 500 ms later', async (t) => {
    const { page, bridge } = await openPicker(t, { clock: true });
    await page.keyboard.type('/HELLO');
    assert.deepEqual(await focusedRows(page), [0]);
    await page.clock.runFor(450);
    assert.deepEqual(await bridge.calls('paste_snippet'), []);
    await page.clock.runFor(100);
    assert.deepEqual(await bridge.calls('paste_snippet'), [{ command: 'paste_snippet', args: { id: 1 } }]);
  });

  test('a partial single match is focused, not pasted; Enter pastes it', async (t) => {
    const { page, bridge } = await openPicker(t, { clock: true });
    await page.keyboard.type('/standup');
    await page.clock.runFor(2000);
    assert.deepEqual(await bridge.calls('paste_snippet'), []);
    await page.keyboard.press('Enter');
    assert.deepEqual(await bridge.calls('paste_snippet'), [{ command: 'paste_snippet', args: { id: 3 } }]);
  });

  test('typing, deleting or Escape within the 500 ms cancels the paste', async (t) => {
    for (const cancel of [['!'], ['Backspace'], ['Escape']]) {
      const { page, bridge } = await openPicker(t, { clock: true });
      await page.keyboard.type('/hello');
      await page.clock.runFor(300);
      for (const key of cancel) await page.keyboard.press(key);
      await page.clock.runFor(2000);
      assert.deepEqual(await bridge.calls('paste_snippet'), [], `cancelled by ${cancel}`);
    }
  });

  test('a retyped exact match starts a fresh 500 ms wait', async (t) => {
    const { page, bridge } = await openPicker(t, { clock: true });
    await page.keyboard.type('/hello');
    await page.clock.runFor(300);
    await page.keyboard.press('Backspace');
    await page.keyboard.type('o');
    await page.clock.runFor(400);
    assert.deepEqual(await bridge.calls('paste_snippet'), []);
    await page.clock.runFor(200);
    assert.equal((await bridge.calls('paste_snippet')).length, 1);
  });
});

describe('picker keyboard', () => {
  // [number of items, keys, focused row after them]
  const cases = [
    [3, ['ArrowDown'], 0],
    [3, ['ArrowUp'], 2],
    [3, ['ArrowDown', 'ArrowDown', 'ArrowDown'], 2],
    [3, ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown'], 0], // wraps past the last row
    [3, ['ArrowDown', 'ArrowUp'], 2], // wraps past the first row
    [3, ['ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp'], 2],
    [1, ['ArrowDown'], 0],
    [1, ['ArrowUp'], 0],
    [1, ['ArrowDown', 'ArrowDown', 'ArrowUp'], 0],
  ];
  test('arrow keys move the focus with wrap-around', async (t) => {
    for (const count of [3, 1]) {
      const { page } = await openPicker(t, { snippets: SNIPPETS.slice(0, count) });
      for (const [, keys, expected] of cases.filter(([n]) => n === count)) {
        await page.reload();
        for (const key of keys) await page.keyboard.press(key);
        assert.deepEqual(await focusedRows(page), [expected], `${count} rows, ${keys}`);
      }
    }
  });

  test('arrow keys with no rows do nothing', async (t) => {
    const { page, errors } = await openPicker(t, { snippets: [] });
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowUp');
    assert.equal(await emptyText(page), 'No snippets yet');
    assert.deepEqual(errors, []);
  });

  test('the focused row is scrolled into view', async (t) => {
    const many = Array.from({ length: 40 }, (_, i) => item(i + 1, `Snippet ${i + 1}`));
    const { page } = await openPicker(t, { snippets: many });
    const inView = () => page.evaluate(() => {
      const list = document.getElementById('list').getBoundingClientRect();
      const row = document.querySelector('.item.focused').getBoundingClientRect();
      return row.top >= list.top - 1 && row.bottom <= list.bottom + 1; // scroll offsets round
    });
    await page.keyboard.press('ArrowUp');
    assert.deepEqual(await focusedRows(page), [39]);
    assert.equal(await inView(), true);
    await page.keyboard.press('ArrowDown');
    assert.deepEqual(await focusedRows(page), [0]);
    assert.equal(await inView(), true);
    assert.equal(await page.evaluate(() => document.scrollingElement.scrollTop), 0, 'the page itself never scrolls');
  });

  test('Enter pastes the focused row, Shift+Enter copies it', async (t) => {
    const { page, bridge } = await openPicker(t);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Shift+Enter');
    assert.deepEqual(await bridge.calls(), [
      { command: 'get_picker_snippets', args: {} },
      { command: 'paste_snippet', args: { id: 2 } },
      { command: 'copy_snippet', args: { id: 2 } },
    ]);
  });

  test('Enter without a focused row chooses the only row, and nothing among several', async (t) => {
    const { page, bridge } = await openPicker(t);
    await page.keyboard.press('Enter');
    await search(page, 'WORK');
    await page.keyboard.press('Enter');
    assert.deepEqual(await bridge.calls('paste_snippet'), []);
    await search(page, 'sig');
    await page.keyboard.press('Enter');
    assert.deepEqual(await bridge.calls('paste_snippet'), [{ command: 'paste_snippet', args: { id: 4 } }]);
  });

  test('a changed query drops the focus', async (t) => {
    const { page, bridge } = await openPicker(t);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.type('o');
    assert.deepEqual(await focusedRows(page), []);
    await page.keyboard.press('Enter');
    assert.deepEqual(await bridge.calls('paste_snippet'), []);
  });

  test('typed characters go to the search field wherever the focus is', async (t) => {
    const { page } = await openPicker(t);
    await page.focus('.item[data-idx="1"] .copy-btn');
    await page.keyboard.type('sig');
    assert.equal(await page.inputValue('#search'), 'sig');
    assert.deepEqual(await rowTitles(page), ['Signature']);
  });
});

describe('picker mouse', () => {
  test('a click pastes, a Shift+click copies, the copy button copies only', async (t) => {
    const { page, bridge } = await openPicker(t);
    await page.click('.item[data-idx="0"] .title');
    await page.click('.item[data-idx="1"] .title', { modifiers: ['Shift'] });
    await page.click('.item[data-idx="2"] .copy-btn');
    assert.deepEqual((await bridge.calls()).slice(1), [
      { command: 'paste_snippet', args: { id: 1 } },
      { command: 'copy_snippet', args: { id: 2 } },
      { command: 'copy_snippet', args: { id: 3 } },
    ]);
  });

  test('the copy button shows on the hovered and the focused row only', async (t) => {
    const { page } = await openPicker(t);
    const opacity = (i) => page.$eval(`.item[data-idx="${i}"] .copy-btn`, (b) => getComputedStyle(b).opacity);
    await page.mouse.move(0, 0);
    await page.keyboard.press('ArrowDown');
    await page.hover('.item[data-idx="2"]');
    const shown = async () => [await opacity(0), await opacity(1), await opacity(2)].join();
    await waitUntil(async () => (await shown()) === '1,0,1', 'the buttons to fade'); // .1s transitions
  });
});

describe('picker copy and paste results', () => {
  test('a copy marks the row, then hides the picker 400 ms later', async (t) => {
    const { page, bridge } = await openPicker(t, { clock: true });
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Shift+Enter');
    const row = page.locator('.item[data-idx="1"]');
    await waitUntil(async () => (await row.getAttribute('class')).includes('copied'), 'copied row');
    assert.equal(await row.locator('.title').textContent(), '✓ Work address');
    assert.equal(await row.locator('.title').evaluate((e) => getComputedStyle(e).color), 'rgb(22, 163, 74)');
    await page.clock.runFor(350);
    assert.deepEqual(await bridge.calls('hide_picker'), []);
    await page.clock.runFor(100);
    assert.equal((await bridge.calls('hide_picker')).length, 1);
  });

  test('the title shown after a copy is the one the native side replied', async (t) => {
    const { page } = await openPicker(t, { replies: { copy_snippet: { ok: 'Renamed <meanwhile>' } } });
    await page.click('.item[data-idx="0"] .copy-btn');
    await waitUntil(async () => (await page.locator('.item.copied .title').count()) === 1, 'copied row');
    assert.equal(await page.locator('.item.copied .title').textContent(), '✓ Renamed <meanwhile>');
  });

  // [rejection text, row text]
  const failures = [
    ['not unlocked', '⚠ not unlocked'],
    ['Error: decryption failed', '⚠ decryption failed'],
    ['Error: Error: twice', '⚠ Error: twice'],
    ['An Error: inside', '⚠ An Error: inside'],
    ['', '⚠ Failed'],
    ['Error: ', '⚠ Failed'],
  ];
  for (const command of ['paste_snippet', 'copy_snippet']) {
    test(`a rejected ${command} marks the row failed and keeps the picker open`, async (t) => {
      const { page, bridge } = await openPicker(t, { clock: true });
      for (const [err, shown] of failures) {
        await bridge.setReply(command, { err });
        await search(page, 'hello');
        await page.keyboard.press(command === 'copy_snippet' ? 'Shift+Enter' : 'Enter');
        const row = page.locator('.item[data-idx="0"]');
        await waitUntil(async () => (await row.getAttribute('class')).includes('failed'), `failed row for ${err}`);
        assert.equal(await row.locator('.title').textContent(), shown);
        await search(page, '');
        assert.equal(await page.locator('.item.failed').count(), 0, 'a render clears the mark');
        assert.equal(await page.locator('.item[data-idx="0"] .title').textContent(), 'Hello');
      }
      await page.clock.runFor(2000);
      assert.deepEqual(await bridge.calls('hide_picker'), []);
      assert.equal((await bridge.calls(command)).length, failures.length);
    });
  }

  test('a failed row can be tried again', async (t) => {
    const { page, bridge } = await openPicker(t);
    await bridge.setReply('paste_snippet', { err: 'not unlocked' });
    await page.click('.item[data-idx="3"] .title');
    await waitUntil(async () => (await page.locator('.item.failed').count()) === 1, 'failed row');
    await bridge.setReply('paste_snippet', { ok: 'Signature' });
    await page.click('.item[data-idx="3"] .title');
    assert.deepEqual(await bridge.calls('paste_snippet'), [
      { command: 'paste_snippet', args: { id: 4 } },
      { command: 'paste_snippet', args: { id: 4 } },
    ]);
  });
});

describe('picker legacy rows', () => {
  const ways = {
    Enter: async (page) => { await search(page, 'old'); await page.keyboard.press('Enter'); },
    'Shift+Enter': async (page) => { await search(page, 'old'); await page.keyboard.press('Shift+Enter'); },
    click: (page) => page.click('.item[data-idx="4"] .title'),
    'copy button': (page) => page.click('.item[data-idx="4"] .copy-btn'),
    'auto-paste': async (page) => { await page.keyboard.type('/old key'); await page.clock.runFor(500); },
  };
  for (const [way, choose] of Object.entries(ways)) {
    test(`chosen by ${way}: opens the browser 500 ms later, copies nothing`, async (t) => {
      const { page, bridge } = await openPicker(t, { clock: true });
      await choose(page);
      const row = page.locator('.item:has(.dot.legacy)');
      assert.equal(await row.locator('.title').textContent(), '↗ Opening browser…');
      assert.match(await row.getAttribute('class'), /\bfailed\b/);
      const background = () => row.evaluate((e) => getComputedStyle(e).backgroundColor);
      await waitUntil(async () => (await background()) === 'rgb(255, 251, 235)', 'the amber row'); // .08s transition
      await page.clock.runFor(400);
      assert.deepEqual(await bridge.calls('trigger_browser_login'), []);
      await page.clock.runFor(200);
      assert.equal((await bridge.calls('trigger_browser_login')).length, 1);
      await page.clock.runFor(2000);
      const commands = await bridge.commands();
      assert.deepEqual(commands.filter((c) => c !== 'get_picker_snippets'), ['trigger_browser_login']);
    });
  }

  test('a refused browser launch is ignored', async (t) => {
    const { page, errors } = await openPicker(t, { clock: true, replies: { trigger_browser_login: { err: 'no browser' } } });
    await page.click('.item[data-idx="4"] .title');
    await page.clock.runFor(600);
    assert.equal(await page.locator('.item[data-idx="4"] .title').textContent(), '↗ Opening browser…');
    assert.deepEqual(errors, []);
  });
});

describe('picker dismissal', () => {
  test('Escape hides the picker', async (t) => {
    const { page, bridge } = await openPicker(t);
    await page.keyboard.press('Escape');
    assert.deepEqual(await bridge.calls('hide_picker'), [{ command: 'hide_picker', args: {} }]);
  });

  test('the window losing focus hides the picker; focus moving inside the page does not', async (t) => {
    const { page, bridge } = await openPicker(t);
    await page.focus('.item[data-idx="0"] .copy-btn');
    await page.focus('#search');
    assert.deepEqual(await bridge.calls('hide_picker'), []);
    await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
    assert.equal((await bridge.calls('hide_picker')).length, 1);
  });

  test('a rejected hide_picker is ignored', async (t) => {
    const { page, bridge, errors } = await openPicker(t, { replies: { hide_picker: { err: 'no window' } } });
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    assert.equal((await bridge.calls('hide_picker')).length, 2);
    assert.deepEqual(errors, []);
  });
});
