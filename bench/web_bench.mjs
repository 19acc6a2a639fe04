// The browser version against the native headless host, in one run and in
// turns (the machine drifts): passes per second of the page's unpaced loop,
// of the module alone in one long task (what a Web Worker could reach at
// best), and of native gravbox-replay; the longest main-thread task while
// the page runs; and the time from a key to the frame that shows it.
//   node bench/web_bench.mjs SITE_DIR GRAVBOX_REPLAY
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { launchChromium, openPage } from '../tests/web/page_session.mjs';

const [site, replay] = process.argv.slice(2);
const rounds = 3;
const seconds = 3;

function nativeRate() {
  const passes = 3000000;
  const start = process.hrtime.bigint();
  execFileSync(replay, ['--time', '43200', '--passes', String(passes)]);
  return passes / (Number(process.hrtime.bigint() - start) / 1e9);
}

// Passes per second of the page's own loop; then, traced apart (tracing slows
// the page), the longest main-thread task over as long again.
async function pageRate(browser) {
  const page = await openPage(browser, site, '?time=43200');
  await page.waitForTimeout(500);
  const sample = () => page.evaluate(() => [Number(document.getElementById('passes').textContent.replace(/\D/g, '')),
                                            performance.now()]);
  const [p0, t0] = await sample();
  await page.waitForTimeout(seconds * 1000);
  const [p1, t1] = await sample();
  await browser.startTracing(page, { categories: ['devtools.timeline', 'toplevel'] });
  await page.waitForTimeout(seconds * 1000);
  const trace = JSON.parse((await browser.stopTracing()).toString());
  await page.context().close();
  return { rate: (p1 - p0) / ((t1 - t0) / 1000), longestTask: longestMainThreadTask(trace) };
}

// The longest task on the page's main thread, in milliseconds.
function longestMainThreadTask(trace) {
  const events = trace.traceEvents ?? trace;
  const main = new Set(events.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain')
    .map((e) => `${e.pid}:${e.tid}`));
  return Math.max(...events.filter((e) => e.name.endsWith('::RunTask') && e.ph === 'X' && main.has(`${e.pid}:${e.tid}`))
    .map((e) => e.dur / 1000));
}

// The module's passes in one long call on the main thread: no slices, no frames.
async function moduleRate(browser) {
  const page = await openPage(browser, site, '?passes=1');
  await page.waitForFunction(() => /Stopped/.test(document.getElementById('line').textContent));
  const rate = await page.evaluate(async () => {
    const { startProgram } = await import('/gravbox.js');
    const module = await WebAssembly.compile(await (await fetch('/gravbox.wasm')).arrayBuffer());
    const { program } = await startProgram(module, { link: [['time', '43200']], secondsSinceMidnight: 0 });
    program.run(200000);
    const passes = 2000000;
    const start = performance.now();
    program.run(passes);
    return passes / ((performance.now() - start) / 1000);
  });
  await page.context().close();
  return rate;
}

// From keydown to the animation frame whose canvas shows the GAUGES button changed.
async function keyLatencies(browser) {
  const page = await openPage(browser, site, '?time=43200');
  await page.waitForTimeout(500);
  await page.evaluate(() => {
    window.latencies = [];
    const context = document.getElementById('screen').getContext('2d');
    const button = () => context.getImageData(465, 306, 97, 16).data.join();
    addEventListener('keydown', () => {
      const start = performance.now();
      const before = button();
      const look = () => (button() !== before ? window.latencies.push(performance.now() - start)
                                              : requestAnimationFrame(look));
      requestAnimationFrame(look);
    }, true);
  });
  for (let i = 0; i < 20; ++i) {
    await page.keyboard.press('g');
    await page.waitForTimeout(120);
  }
  const latencies = await page.evaluate(() => window.latencies);
  await page.context().close();
  return latencies.sort((a, b) => a - b);
}

const best = (values) => Math.max(...values);
const browser = await launchChromium();
const native = [];
const pages = [];
const modules = [];
const longest = [];
for (let round = 0; round < rounds; ++round) {
  native.push(nativeRate());
  const { rate, longestTask } = await pageRate(browser);
  pages.push(rate);
  longest.push(longestTask);
  modules.push(await moduleRate(browser));
}
const latencies = await keyLatencies(browser);
await browser.close();

const k = (v) => `${Math.round(v / 1000)}k`;
const version = readFileSync('/proc/version', 'utf8').split(' ')[2];
console.log(`== Browser version, headless chromium (best of ${rounds} turns, ${seconds} s each; kernel ${version})`);
console.log(`native headless passes/s (gravbox-replay)  ${k(best(native))}   turns: ${native.map(k).join(' ')}`);
console.log(`page, unpaced slices, passes/s             ${k(best(pages))}   turns: ${pages.map(k).join(' ')}`);
console.log(`module in one long task, passes/s          ${k(best(modules))}   turns: ${modules.map(k).join(' ')}`);
console.log(`page / native                              ${(best(pages) / best(native)).toFixed(2)}`);
console.log(`page / module alone                        ${(best(pages) / best(modules)).toFixed(2)}`);
console.log(`longest main-thread task, ms               ${Math.max(...longest).toFixed(1)}   turns: ${longest.map((v) => v.toFixed(1)).join(' ')}`);
const at = (q) => latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))].toFixed(1);
console.log(`key to canvas, ms (${latencies.length} keys)              median ${at(0.5)}  90% ${at(0.9)}  max ${at(1)}`);
