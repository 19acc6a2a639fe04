// make web-serve's server: the site's files with the types a static host
// gives them, long links answered, nothing outside the site, and only on
// 127.0.0.1; a request bounded as a whole, idle connections timed out, and a
// thousand of them held while another client is served.
//   GRAVBOX_SITE=SITE_DIR GRAVBOX_SERVER=hosts/browser/serve_site.py node --test serve_test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startServer } from './site_server.mjs';

// The server's: a line, its end included, and the whole head.
const longestLine = 4 * 1024 * 1024;
const longestHead = 2 * longestLine + 64 * 1024;

let server;
before(async () => { server = await startServer(process.env.GRAVBOX_SITE); });
after(() => server?.stop());

const scratch = mkdtempSync(path.join(tmpdir(), 'gravbox-serve-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));

// One request on a connection of its own, written as given (strings, or
// [milliseconds, string] to wait first): the status the server answers, or 0
// when it closes without one, and the milliseconds until it closed.
function exchange(port, parts, limit = 10000) {
  return new Promise((resolve) => {
    const started = Date.now();
    const socket = net.connect(port, '127.0.0.1');
    let answer = '';
    const done = () => {
      clearTimeout(timer);
      socket.destroy();
      resolve({ status: Number(answer.match(/^HTTP\/1\.[01] (\d{3}) /)?.[1] ?? 0), closedAfter: Date.now() - started });
    };
    const timer = setTimeout(() => { answer = 'still open'; done(); }, limit);
    socket.setEncoding('latin1');
    socket.on('data', (chunk) => { if (answer.length < 1000) answer += chunk; });
    socket.on('close', done);
    socket.on('error', () => {});
    socket.on('connect', async () => {
      for (const part of parts) {
        const [wait, text] = Array.isArray(part) ? part : [0, part];
        if (wait) await new Promise((go) => setTimeout(go, wait));
        if (socket.destroyed) return;
        socket.write(text, 'latin1');
      }
    });
  });
}

// A request line of exactly `length` bytes, its CRLF included.
function requestLine(length) {
  const bare = 'GET /? HTTP/1.1\r\n';
  return `GET /?${'k'.repeat(length - bare.length)} HTTP/1.1\r\n`;
}
const header = (name, length) => `${name}: ${'r'.repeat(length - name.length - 4)}\r\n`;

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
    const body = Buffer.from(await response.arrayBuffer());
    assert.ok(body.equals(readFileSync(path.join(process.env.GRAVBOX_SITE, file === '/' ? 'index.html' : file))), file);
  }
  const again = await fetch(`${server.origin}/gravbox.js`, { headers: { 'If-Modified-Since': new Date(Date.now() + 60000).toUTCString() } });
  assert.equal(again.status, 304, 'unchanged since');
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

test('a request is bounded as a whole: its line, each header, their count and their sum', async () => {
  const shortHeaders = (count) => Array.from({ length: count }, (_, i) => `X-Header-${i}: ${i}\r\n`).join('');
  const cases = [
    ['a request line at the limit', [requestLine(longestLine), 'Host: a\r\n\r\n'], 200],
    ['a request line one byte over it', [requestLine(longestLine + 1), 'Host: a\r\n\r\n'], 414],
    ['the line and a Referer both at the limit',
     [requestLine(longestLine), header('Referer', longestLine), 'Host: a\r\n\r\n'], 200],
    ['a header line one byte over the limit', ['GET / HTTP/1.1\r\n', header('Referer', longestLine + 1), '\r\n'], 431],
    ['100 header lines', ['GET / HTTP/1.1\r\n', shortHeaders(100), '\r\n'], 200],
    ['101 header lines', ['GET / HTTP/1.1\r\n', shortHeaders(101), '\r\n'], 431],
    ['three long header lines, each within the limit, past the whole',
     ['GET / HTTP/1.1\r\n', ...Array(3).fill(header('X-Long', Math.ceil(longestHead / 3))), '\r\n'], 431],
    ['a head that is not HTTP', ['hello\r\n\r\n'], 400],
    ['a method that is not GET or HEAD', ['DELETE / HTTP/1.1\r\n\r\n'], 405],
  ];
  for (const [name, parts, status] of cases) {
    assert.equal((await exchange(server.port, parts)).status, status, name);
  }
});

test('only the site\'s regular files: no folder is listed, no symbolic link leads out, a FIFO holds nothing', async () => {
  const site = path.join(scratch, 'site');
  mkdirSync(path.join(site, 'icons'), { recursive: true });
  mkdirSync(path.join(scratch, 'outside'));
  writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>t</title>\n');
  writeFileSync(path.join(site, 'icons', 'a.txt'), 'inside\n');
  writeFileSync(path.join(scratch, 'outside', 'secret.txt'), 'secret\n');
  symlinkSync(path.join(scratch, 'outside', 'secret.txt'), path.join(site, 'secret.txt'));
  symlinkSync('../outside', path.join(site, 'outside'));
  symlinkSync('icons/a.txt', path.join(site, 'inside.txt'));
  execFileSync('mkfifo', [path.join(site, 'pipe.js')]);
  const own = await startServer(site);
  try {
    const cases = [
      ['/', 200], ['/icons/a.txt', 200], ['/inside.txt', 200, 'a link that stays inside the site'],
      ['/icons/', 404, 'a folder'], ['/icons', 404, 'a folder'], ['/outside/', 404, 'a folder out of the site'],
      ['/secret.txt', 404, 'a link to a file out of the site'], ['/outside/secret.txt', 404, 'through a link to a folder out'],
      ['/../outside/secret.txt', 404], ['/%2e%2e/outside/secret.txt', 404], ['/icons/%2e%2e/%2e%2e/outside/secret.txt', 404],
      ['/pipe.js', 404, 'a FIFO'], ['/no-such-file.js', 404], ['/%ff.js', 404, 'a name that is not UTF-8'],
    ];
    for (const [file, status, what] of cases) {
      const { status: got } = await exchange(own.port, [`GET ${file} HTTP/1.1\r\nHost: a\r\n\r\n`]);
      assert.equal(got, status, `${file}: ${what ?? ''}`);
    }
  } finally {
    own.stop();
  }
});

describe('idle connections', () => {
  test('one that says nothing, or trickles its head, is closed after the timeout; one that asks in time is served', async () => {
    const quick = await startServer(process.env.GRAVBOX_SITE, { args: ['--timeout', '1'] });
    try {
      const trickle = Array.from('GET / HTTP/1.1\r\nHost: a\r\n', (c) => [200, c]);
      const cases = [
        ['nothing sent', [], 0], ['a byte every 200 ms', trickle, 0], ['half a line', ['GET /gravbox'], 0],
        ['a request after 300 ms', [[300, 'GET / HTTP/1.1\r\n\r\n']], 200],
      ];
      const results = await Promise.all(cases.map(([, parts]) => exchange(quick.port, parts, 5000)));
      for (const [[name, , status], { status: got, closedAfter }] of cases.map((c, i) => [c, results[i]])) {
        assert.equal(got, status, name);
        assert.ok(closedAfter < 4000, `${name}: closed after ${closedAfter} ms`);
      }
    } finally {
      quick.stop();
    }
  });

  test('a thousand held open on one thread while another client is served', async (t) => {
    const descriptors = () => readdirSync(`/proc/${server.pid}/fd`).length;
    const threads = () => Number(readFileSync(`/proc/${server.pid}/status`, 'utf8').match(/^Threads:\s+(\d+)/m)[1]);
    const before = descriptors();
    const idle = await Promise.all(Array.from({ length: 1000 }, () => new Promise((resolve, reject) => {
      const socket = net.connect(server.port, '127.0.0.1', () => resolve(socket));
      socket.on('error', reject);
    })));
    try {
      let closed = 0;
      for (const socket of idle) socket.on('close', () => { closed += 1; });
      for (let i = 0; i < 100 && descriptors() < before + 1000; i += 1) await new Promise((go) => setTimeout(go, 50));
      assert.ok(descriptors() >= before + 1000, `the server holds ${descriptors() - before} of the 1000`);
      const started = performance.now();
      const response = await fetch(`${server.origin}/gravbox.wasm`, { signal: AbortSignal.timeout(5000) });
      const body = Buffer.from(await response.arrayBuffer());
      const took = performance.now() - started;
      assert.equal(response.status, 200);
      assert.ok(body.equals(readFileSync(path.join(process.env.GRAVBOX_SITE, 'gravbox.wasm'))));
      assert.equal(closed, 0, 'the idle ones stay open meanwhile');
      assert.ok(threads() < 10, `${threads()} threads for 1000 connections`);
      t.diagnostic(`served the module in ${took.toFixed(1)} ms beside 1000 idle connections; ` +
                   `the server had ${threads()} threads and ${descriptors()} descriptors`);
    } finally {
      for (const socket of idle) socket.destroy();
    }
  });
});

test('nothing outside the site, and nothing but 127.0.0.1', async () => {
  for (const file of ['/../CMakeCache.txt', '/%2e%2e/CMakeCache.txt', '/no-such-file.js']) {
    const response = await fetch(`${server.origin}${file}`);
    assert.equal(response.status, 404, file);
    await response.text();
  }
  assert.match(server.origin, /^http:\/\/127\.0\.0\.1:\d+$/);
});
