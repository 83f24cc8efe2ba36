// A small loopback server that serves the page files the way the program does:
// a fresh style nonce on every <style>, the SHA-256 of the inline script in
// script-src, and the configured policy around them. It stands in for the
// program's own page server during development (`run --static`), and serves
// pages with a deliberately stale script hash for the tampering test, which
// the compiled-in page table cannot produce.
import { createHash, randomBytes } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const PAGE_ROOT = fileURLToPath(new URL('../../setup-window/', import.meta.url));
export const CONFIGURED_POLICY = "default-src 'self'; script-src 'self' 'unsafe-inline'";

export function scriptHash(scriptText) {
  return "'sha256-" + createHash('sha256').update(scriptText, 'utf8').digest('base64') + "'";
}

// The text between the end of the one inline <script> tag and its "</script>".
export function inlineScript(html) {
  const match = /<script>([\s\S]*?)<\/script>/.exec(html);
  if (!match) throw new Error('page has no inline script');
  return match[1];
}

// `hashOf` lets a caller pin the hash to another script text than the one served.
export function servePage(html, { hashOf = html } = {}) {
  const nonce = randomBytes(8).readBigUInt64LE().toString();
  const body = html.replace(/<style>/g, `<style nonce="${nonce}">`);
  const policy = `${CONFIGURED_POLICY} ${scriptHash(inlineScript(hashOf))}; style-src 'self' 'nonce-${nonce}'`;
  return { body, policy };
}

function pageKey(urlPath) {
  let p = decodeURIComponent(urlPath.split('?')[0]);
  if (p.endsWith('/')) p = p.slice(0, -1);
  p = p.replace(/^\//, '');
  return p === '' ? 'index.html' : p;
}

// routes: optional map from a request path to a function giving { body, policy }.
export function startStaticServer({ root = PAGE_ROOT, routes = {}, port = 0 } = {}) {
  const server = createServer(async (req, res) => {
    try {
      const route = routes[req.url];
      let page;
      if (route) {
        page = await route();
      } else {
        const key = pageKey(req.url);
        const file = path.join(root, key);
        if (!file.startsWith(root) || !key.endsWith('.html')) throw new Error('not a page');
        page = servePage(await readFile(file, 'utf8'));
      }
      res.writeHead(200, { 'Content-Type': 'text/html', 'Content-Security-Policy': page.policy });
      res.end(page.body);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

// node static-server.mjs [--port N]: serves the page folder until stopped;
// prints the port once it listens, as the program's page server does.
if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const i = process.argv.indexOf('--port');
  const { url } = await startStaticServer({ port: i > 0 ? Number(process.argv[i + 1]) : 0 });
  console.log(new URL(url).port);
}
