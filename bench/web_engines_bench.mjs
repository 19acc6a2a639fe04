// The page in each of the three engines (Chromium, Firefox ESR, WebKitGTK),
// in turns, as it runs as fast as the machine goes: passes a second of the
// page and of the module alone in one long call, both against the native
// headless loop with SSE2's four lanes run just before; the frames a second
// the page draws meanwhile; and the time from a key reaching the page to the
// frame that shows it. Each key is sent by a Worker beside the page, dispatched
// in the page as its message arrives, and timed from its sending on the
// page's own clocks: a key from a driver is stamped by each engine at another
// point (Firefox at dispatch, after the slice under way), and the drivers'
// clocks are not the page's. A timer of the page's own would wait behind the
// slices longer than a key does in Chromium. The same keys on a blank page
// that draws every frame, whose handler paints at once, give the floor of a
// page that runs: the wait for the next frame.
//   node bench/web_engines_bench.mjs SITE_DIR GRAVBOX_NATIVE_PASSES [ROUNDS]
// GRAVBOX_ENGINES=firefox,webkit picks some of them (all three by default);
// GRAVBOX_WINDOW=WIDTHxHEIGHT sets the window's inner size (1000x700, where
// the screen is drawn enlarged and smoothed down to its room).
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import { engineNames, launch } from '../tests/web/engines.mjs';
import { startServer } from '../tests/web/site_server.mjs';

const [site, nativePasses, roundsText = '5'] = process.argv.slice(2);
if (!site || !nativePasses) {
  console.error('usage: node bench/web_engines_bench.mjs SITE_DIR GRAVBOX_NATIVE_PASSES [ROUNDS]');
  process.exit(2);
}
const rounds = Number(roundsText);
const engines = (process.env.GRAVBOX_ENGINES ?? engineNames.join(',')).split(',');
const seconds = 2;
const keysPerRound = 40;
const [width, height] = (process.env.GRAVBOX_WINDOW ?? '1000x700').split('x').map(Number);
// The Worker that sends the keys: the moment it sends each, on the epoch's clock.
const keySender = 'onmessage = ({ data: delay }) => setTimeout(() => postMessage(performance.timeOrigin + performance.now()), delay);\n';
// The floor of key -> frame: a page with nothing but a canvas, whose key
// handler paints the place that the bench watches at once, and which paints
// a pixel every frame, as the page does while it runs. What it takes is the
// engine's own: the wait for the next frame, and the frame's work.
const blankPage = `<!doctype html><meta charset="utf-8"><title>blank</title>
<canvas id="screen" width="640" height="480"></canvas>
<script src="bench_blank.js"></script>
`;
const blankScript = `const context = document.getElementById('screen').getContext('2d');
let lit = false, frame = 0;
addEventListener('keydown', () => { lit = !lit; context.fillStyle = lit ? '#fff' : '#000'; context.fillRect(465, 306, 97, 16); });
const tick = () => { frame += 1; context.fillStyle = frame % 2 ? '#00f' : '#f00'; context.fillRect(0, 0, 1, 1); requestAnimationFrame(tick); };
requestAnimationFrame(tick);
`;

const scratch = mkdtempSync(path.join(tmpdir(), 'gravbox-engines-bench-'));
process.env.TMPDIR = scratch;
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));
// The site as served, with the bench's key sender beside it (the page lets
// only its own origin's files run as workers).
const served = path.join(scratch, 'site');
cpSync(site, served, { recursive: true });
writeFileSync(path.join(served, 'bench_key_sender.js'), keySender);
writeFileSync(path.join(served, 'bench_blank.html'), blankPage);
writeFileSync(path.join(served, 'bench_blank.js'), blankScript);
const server = await startServer(served);
process.on('exit', () => server.stop());

const nativeRate = () => Number(execFileSync(nativePasses, ['sse2', '2000000']).toString());
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The page's passes a second by its counter, and its frames a second, over `seconds`.
async function pageRate(page) {
  await page.evaluate(() => {
    const counter = document.getElementById('passes');
    window.benchFrames = 0;
    const count = () => { window.benchFrames += 1; requestAnimationFrame(count); };
    requestAnimationFrame(count);
    new MutationObserver(() => {
      window.benchCounted = [Number(counter.textContent.replace(/\D/g, '')), performance.now(), window.benchFrames];
    }).observe(counter, { childList: true, characterData: true, subtree: true });
  });
  await page.waitFor(() => window.benchCounted !== undefined, null, { what: 'the counter' });
  const [p0, t0, f0] = await page.evaluate(() => window.benchCounted);
  await wait(seconds * 1000);
  const [p1, t1, f1] = await page.evaluate(() => window.benchCounted);
  return { rate: (p1 - p0) / ((t1 - t0) / 1000), frames: (f1 - f0) / ((t1 - t0) / 1000) };
}

// The module's passes in one long call on the main thread: no slices, no frames.
function moduleRate(page) {
  return page.evaluate(async () => {
    const { startProgram } = await import('/program.js');
    const module = await WebAssembly.compile(await (await fetch('/gravbox.wasm')).arrayBuffer());
    const { program } = await startProgram(module, { link: [['time', '43200']], secondsSinceMidnight: 0 });
    program.run(200000);
    const passes = 1000000;
    const start = performance.now();
    program.run(passes);
    return passes / ((performance.now() - start) / 1000);
  });
}

// Keys 'g' at random moments, each sent by a Worker at its moment (its own
// thread is idle, so its timer is on time) and dispatched in the page as the
// message reaches it, between the page's tasks as a key is; from the sending
// to the animation frame whose canvas first shows the GAUGES button changed,
// in ms, and of that the wait for the page to take the message. Both clocks
// count from the epoch.
function keyLatencies(page, count) {
  return page.evaluate(async (keys) => {
    const context = document.getElementById('screen').getContext('2d');
    const button = () => context.getImageData(465, 306, 97, 16).data.join();
    const sender = new Worker('/bench_key_sender.js');
    const latencies = [];
    for (let i = 0; i < keys; ++i) {
      await new Promise((done) => {
        sender.onmessage = ({ data: sent }) => {
          const taken = performance.timeOrigin + performance.now() - sent;
          const before = button();
          window.dispatchEvent(new KeyboardEvent('keydown', { key: 'g', code: 'KeyG', bubbles: true, cancelable: true }));
          const look = () => {
            if (button() === before) return requestAnimationFrame(look);
            latencies.push([performance.timeOrigin + performance.now() - sent, taken]);
            return done();
          };
          requestAnimationFrame(look);
        };
        sender.postMessage(60 + Math.random() * 140);
      });
    }
    sender.terminate();
    return latencies;
  }, count);
}

const results = Object.fromEntries(
  engines.map((e) => [e, { pages: [], modules: [], natives: [], frames: [], keys: [], blankKeys: [] }]));
const load = loadavg()[0];
const browsers = {};
for (const engine of engines) browsers[engine] = await launch(engine, scratch);
for (let round = 0; round < rounds; ++round) {
  for (const engine of engines) {
    const r = results[engine];
    r.natives.push(nativeRate());
    const page = await browsers[engine].open(`${server.origin}/?time=43200`, { width, height });
    await page.waitFor(() => /\d/.test(document.getElementById('passes').textContent), null, { what: 'the first pass' });
    await wait(500);
    const { rate, frames } = await pageRate(page);
    r.pages.push(rate);
    r.frames.push(frames);
    r.keys.push(...await keyLatencies(page, keysPerRound));
    r.modules.push(await moduleRate(page));
    await page.close();
    const blank = await browsers[engine].open(`${server.origin}/bench_blank.html`, { width, height });
    await blank.waitFor(() => document.readyState === 'complete', null, { what: 'the blank page' });
    await wait(500);
    r.blankKeys.push(...await keyLatencies(blank, keysPerRound));
    await blank.close();
  }
}
for (const engine of engines) await browsers[engine].close();
server.stop();

const k = (v) => `${Math.round(v / 1000)}k`;
const range = (values, digits = 2) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `${sorted[0].toFixed(digits)}-${sorted.at(-1).toFixed(digits)}`;
};
const perTurn = (a, b) => a.map((v, i) => v / b[i]);
const best = (values) => Math.max(...values);
const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
console.log(`== The page in three engines, unpaced (${rounds} rounds in turns, ${seconds} s each, ${keysPerRound} keys a ` +
            `round; window ${width} x ${height}; load average ${load.toFixed(1)} at the start; ratios of best turns, then turn by turn)`);
for (const engine of engines) {
  const r = results[engine];
  const ratio = (a, b) => `${(best(a) / best(b)).toFixed(2)} (${range(perTurn(a, b))})`;
  console.log(`${engine}`);
  console.log(`  native SSE2 / module alone / page, passes/s  ${k(best(r.natives))} / ${k(best(r.modules))} / ` +
              `${k(best(r.pages))}   page turns: ${r.pages.map(k).join(' ')}`);
  console.log(`  page / module alone                         ${ratio(r.pages, r.modules)}`);
  console.log(`  page / native SSE2                          ${ratio(r.pages, r.natives)}`);
  console.log(`  module alone / native SSE2                  ${ratio(r.modules, r.natives)}`);
  console.log(`  frames a second                             ${range(r.frames, 1)}   target >= 55`);
  const quantiles = (values) => `median ${quantile(values, 0.5).toFixed(1)}  90% ${quantile(values, 0.9).toFixed(1)}  ` +
                                 `worst ${quantile(values, 1).toFixed(1)}`;
  console.log(`  key -> frame, ms (${r.keys.length} keys)`.padEnd(46) + quantiles(r.keys.map((l) => l[0])));
  console.log('    of it, the wait for the key\'s task'.padEnd(46) + quantiles(r.keys.map((l) => l[1])));
  console.log('  the same on a blank page (the floor)'.padEnd(46) + quantiles(r.blankKeys.map((l) => l[0])));
}
process.exit(0);
