// Both pages run under the policy they are served with, and only because their
// script matches its hash.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { BASE_URL, PICKER_PATH, SETUP_PATH, openPage, waitUntil } from './harness.mjs';
import { inlineScript, scriptHash, startStaticServer } from './static-server.mjs';

function directives(policy) {
  return Object.fromEntries(policy.split(';').map((d) => d.trim()).filter(Boolean).map((d) => {
    const [name, ...sources] = d.split(/\s+/);
    return [name, sources];
  }));
}

const PAGES = [
  {
    path: SETUP_PATH,
    ranFirst: ['listen', 'has_pending_auth'],
    styled: ['body', 'background-color', 'rgb(255, 248, 240)'],
  },
  {
    path: PICKER_PATH,
    ranFirst: ['get_picker_snippets'],
    styled: ['.search-wrap', 'border-left-color', 'rgb(255, 127, 102)'],
  },
];

describe('pages under the served policy', () => {
  for (const { path, ranFirst, styled } of PAGES) {
    test(`${path}: served with its hash and nonce, its script runs and its styles apply`, async (t) => {
      const { page, response, bridge, errors } = await openPage(t, path);
      const body = await response.text();
      const policy = directives(response.headers()['content-security-policy']);
      assert.deepEqual(policy['default-src'], ["'self'"]);

      const hashes = policy['script-src'].filter((s) => s.startsWith("'sha256-"));
      assert.deepEqual(hashes, [scriptHash(inlineScript(body))]);
      const nonces = policy['style-src'].filter((s) => s.startsWith("'nonce-"));
      assert.equal(nonces.length, 1);
      assert.match(body, new RegExp(`<style nonce="${nonces[0].slice(7, -1)}">`));

      // One style block, one inline script, nothing from elsewhere, no style attributes.
      assert.equal(body.match(/<style\b/g).length, 1);
      assert.equal(body.match(/<script\b/g).length, 1);
      assert.doesNotMatch(body, /\s(style|src|href)\s*=/i);

      assert.deepEqual((await bridge.commands()).slice(0, ranFirst.length), ranFirst);
      const [selector, property, value] = styled;
      assert.equal(await page.$eval(selector, (el, p) => getComputedStyle(el).getPropertyValue(p), property), value);
      assert.deepEqual(await bridge.violations(), []);
      assert.deepEqual(errors, []);
    });
  }
});

describe('a script that differs from its hash', () => {
  // Re-serves the page server's answer, with its own policy header, from a second
  // loopback server: once as it is (the control) and once with one byte added to the script.
  async function reserve(t, path) {
    const answer = await fetch(BASE_URL + path);
    const body = await answer.text();
    const policy = answer.headers.get('content-security-policy');
    const script = inlineScript(body);
    const tampered = body.replace(script, script + ' ');
    const server = await startStaticServer({
      routes: {
        '/as-served.html': () => ({ body, policy }),
        '/tampered.html': () => ({ body: tampered, policy }),
      },
    });
    t.after(() => server.close());
    return server.url;
  }

  for (const { path, ranFirst } of PAGES) {
    test(`${path}: does not run`, async (t) => {
      const url = await reserve(t, path);

      const control = await openPage(t, '/as-served.html', { baseUrl: url });
      assert.deepEqual((await control.bridge.commands()).slice(0, ranFirst.length), ranFirst);

      const { bridge } = await openPage(t, '/tampered.html', { baseUrl: url });
      const violations = await waitUntil(async () => { const v = await bridge.violations(); return v.length && v; },
        'the policy violation');
      assert.deepEqual(await bridge.commands(), []);
      assert.equal(violations.length, 1);
      assert.match(violations[0].directive, /^script-src/);
    });
  }
});
