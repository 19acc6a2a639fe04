// The service worker against a server that answers badly, in Chromium: an
// error page, a file of the wrong type, a part or a body cut short never
// takes the place of the kept copy, and the page gets what the network
// answered, not an old copy; a file is kept under its plain name, without its
// query, and nothing but the site's own files is kept.
//   GRAVBOX_SITE=build-web/site node --test offline_test.mjs
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { once } from 'node:events';
import { readFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { launchChromium, waitLimit } from './page_session.mjs';

const site = process.env.GRAVBOX_SITE;
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
};
const fileText = (file) => readFileSync(path.join(site, file), 'utf8');

// The site's files as they are, but for the path given an answer of its own, once.
const answers = new Map();
const server = http.createServer((request, response) => {
  const { pathname } = new URL(request.url, 'http://127.0.0.1');
  const answer = answers.get(pathname);
  answers.delete(pathname);
  if (answer) return answer(response);
  const file = pathname === '/' ? 'index.html' : pathname.slice(1);
  let body;
  try {
    if (file.includes('..')) throw new Error('outside');
    body = readFileSync(path.join(site, file));
  } catch {
    response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
    return undefined;
  }
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
                            'Content-Length': body.length, 'Cache-Control': 'no-cache' }).end(body);
  return undefined;
});
const send = (status, type, body, headers = {}) => (response) =>
  response.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-cache', ...headers }).end(body);

let browser;
let origin;
before(async () => {
  assert.ok(site, 'set GRAVBOX_SITE');
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  server.closeAllConnections();
  server.close();
});

// What the page gets for a file through the worker, and the worker's copy of it.
const load = (page, file) => page.evaluate((f) => fetch(f).then(async (r) => ({ status: r.status, text: await r.text() }))
  .catch((e) => ({ error: String(e) })), file);
const kept = (page, file) => page.evaluate(async (f) => {
  const copy = await (await caches.open('gravbox')).match(new URL(f, location.href).href);
  return copy ? copy.text() : null;
}, file);
const keptNames = (page) => page.evaluate(async () => (await (await caches.open('gravbox')).keys()).map((r) => r.url));

test('a bad answer never replaces the kept copy, and the page gets what the network answered', async () => {
  const context = await browser.newContext();
  context.setDefaultTimeout(waitLimit);
  try {
    const page = await context.newPage();
    await page.goto(`${origin}/`);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.goto(`${origin}/`);
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), 'the worker answers the page');
    assert.equal(await kept(page, 'gravbox.css'), fileText('gravbox.css'), 'kept on install');

    const css = fileText('gravbox.css');
    const cases = [
      ['an error page', 'gravbox.css', send(500, 'text/html', '<h1>Internal Server Error</h1>'), { status: 500 }],
      ['not found, in the file\'s own type', 'gravbox.js', send(404, 'text/javascript', '// not found'), { status: 404 }],
      ['a page in place of the style sheet', 'gravbox.css', send(200, 'text/html', '<p>Please log in</p>'), { status: 200 }],
      ['the page as plain text', 'index.html', send(200, 'text/plain', 'broken'), { status: 200 }],
      ['a part of the file', 'gravbox.css', send(206, 'text/css', css.slice(0, 10), { 'Content-Range': `bytes 0-9/${css.length}` }),
       { status: 206 }],
      ['a body cut short', 'gravbox.css', (response) => {
        response.writeHead(200, { 'Content-Type': 'text/css', 'Content-Length': css.length + 100 });
        response.write(css.slice(0, 100));
        setTimeout(() => response.destroy(), 50);
      }, { error: true }],
    ];
    for (const [name, file, answer, expected] of cases) {
      answers.set(`/${file}`, answer);
      const got = await load(page, file);
      if (expected.error) assert.ok(got.error, `${name}: the page gets the failure, not an old copy (${JSON.stringify(got).slice(0, 80)})`);
      else assert.equal(got.status, expected.status, `${name}: the page gets the network's answer`);
      assert.equal(await kept(page, file), fileText(file), `${name}: the kept copy stays`);
    }

    // A good answer is kept, under the file's plain name whatever the query.
    answers.set('/gravbox.css', send(200, 'text/css; charset=utf-8', '/* a new build */'));
    assert.equal((await load(page, 'gravbox.css?v=2')).text, '/* a new build */');
    assert.equal(await kept(page, 'gravbox.css'), '/* a new build */', 'a new build is kept');
    answers.set('/', send(200, 'text/html', '<!doctype html><title>new page</title>'));
    await page.goto(`${origin}/?time=1234.5&passes=10`);
    assert.equal(await kept(page, './'), '<!doctype html><title>new page</title>', 'the page is kept as /');
    answers.set('/other.js', send(200, 'text/javascript', '// not a site file'));
    assert.equal((await load(page, 'other.js')).text, '// not a site file');
    const names = await keptNames(page);
    assert.deepEqual(names.filter((name) => name.includes('?') || name.includes('#')), [], 'no query is kept');
    assert.ok(!names.includes(`${origin}/other.js`), 'nothing but the site\'s files is kept');

    await context.setOffline(true);
    assert.equal((await load(page, 'gravbox.js')).text, fileText('gravbox.js'), 'offline, the kept copy answers');
    assert.equal((await load(page, 'gravbox.css?v=3')).text, '/* a new build */', 'whatever the query');
  } finally {
    await context.close();
  }
});
