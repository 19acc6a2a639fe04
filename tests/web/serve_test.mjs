// make web-serve's server: the site's files with the types a static host
// gives them, long links answered, nothing outside the site, and only on
// 127.0.0.1.
//   GRAVBOX_SITE=SITE_DIR GRAVBOX_SERVER=hosts/browser/serve_site.py node --test serve_test.mjs
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from './site_server.mjs';

let server;
before(async () => { server = await startServer(process.env.GRAVBOX_SITE); });
after(() => server?.stop());

test('each file comes with its type, not sniffed and revalidated', async () => {
  const cases = [
    ['/', 'text/html; charset=utf-8'], ['/gravbox.js', 'text/javascript; charset=utf-8'],
    ['/gravbox.css', 'text/css; charset=utf-8'], ['/gravbox.wasm', 'application/wasm'],
    ['/gravbox.webmanifest', 'application/manifest+json'], ['/icons/gravbox-32.png', 'image/png'],
  ];
  for (const [file, type] of cases) {
    const response = await fetch(`${server.origin}${file}`);
    assert.equal(response.status, 200, file);
    assert.equal(response.headers.get('content-type'), type, file);
    assert.equal(response.headers.get('x-content-type-options'), 'nosniff', file);
    assert.equal(response.headers.get('cache-control'), 'no-cache', file);
    await response.arrayBuffer();
  }
});

test('a link of 2 MB is served, in the request line and in the Referer of what the page loads', async () => {
  const keys = Array(500000).fill('1:g').join(',');
  const url = `${server.origin}/?keys=${keys}`;
  assert.ok(url.length > 1.9e6, 'past 64 KiB by far');
  const page = await fetch(url);
  assert.equal(page.status, 200);
  await page.text();
  const script = await fetch(`${server.origin}/gravbox.js`, { headers: { Referer: url } });
  assert.equal(script.status, 200);
  await script.text();
});

test('nothing outside the site, and nothing but 127.0.0.1', async () => {
  for (const file of ['/../CMakeCache.txt', '/%2e%2e/CMakeCache.txt', '/no-such-file.js']) {
    const response = await fetch(`${server.origin}${file}`);
    assert.equal(response.status, 404, file);
    await response.text();
  }
  assert.match(server.origin, /^http:\/\/127\.0\.0\.1:\d+$/);
});
