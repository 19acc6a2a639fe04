// The browser version against what it can reach, in one run and in turns (the
// machine drifts): passes per second of the page's unpaced loop, of the module
// alone in one long task (what a Web Worker could reach at best), and of the
// native headless loop with SSE2's four lanes (SIMD128's width) and with the
// best lanes here; the draw pass against its floor in the module's code; the
// longest main-thread task while the page runs; the time from a key's
// event to the animation frame that shows it; and the passes a second of a
// fresh page at its own default pace. Every other page here runs as fast as
// the machine goes (page_session's default).
//   node bench/web_bench.mjs SITE_DIR GRAVBOX_NATIVE_PASSES
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import path from 'node:path';
import { launchChromium, openPage } from '../tests/web/page_session.mjs';
import { runInPage } from './wasi_in_page.mjs';

const [site, nativePasses] = process.argv.slice(2);
const rounds = 11;
const seconds = 2;
const keys = 120;

// The draw pass and its floors in the module's code, in ns: [draw, floor,
// vector floor]; in a browser of its own whose engine compiles every function
// optimized at once, as a page's hot loop gets after its first moments. The
// median turn of three by the ratio to the first floor.
async function moduleDrawPass() {
  const program = path.join(site, '..', 'gravbox_module_draw_bench.wasm');
  const browser = await launchChromium(['--js-flags=--no-liftoff --no-wasm-lazy-compilation']);
  const turns = [];
  for (let turn = 0; turn < 3; ++turn) turns.push((await runInPage(browser, program)).trim().split(' ').map(Number));
  await browser.close();
  return turns.sort((a, b) => a[0] / a[1] - b[0] / b[1])[1];
}

// A pass taken apart (bench/pass_phases.cpp), in the module in a browser
// like moduleDrawPass's and natively with SSE2's lanes, in turns: for each,
// the turn with the fastest pass, as name -> ns.
async function passPhases() {
  const program = path.join(site, '..', 'gravbox_module_pass_phases.wasm');
  const native = path.join(path.dirname(nativePasses), 'gravbox_pass_phases');
  const parse = (line) => Object.fromEntries([...line.matchAll(/(\w+) (-?[\d.]+)/g)].map((m) => [m[1], Number(m[2])]));
  const browser = await launchChromium(['--js-flags=--no-liftoff --no-wasm-lazy-compilation']);
  const inModule = [];
  const inNative = [];
  for (let turn = 0; turn < 3; ++turn) {
    inModule.push(parse(await runInPage(browser, program)));
    inNative.push(parse(execFileSync(native).toString()));
  }
  await browser.close();
  const fastest = (turns) => turns.sort((a, b) => a.pass - b.pass)[0];
  return { module: fastest(inModule), native: fastest(inNative) };
}

function nativeRate(lanes) {
  return Number(execFileSync(nativePasses, [lanes, '2000000']).toString());
}

// Passes per second of the page's own loop; then, traced apart (tracing slows
// the page), the longest main-thread task over as long again.
async function pageRate(browser) {
  const page = await openPage(browser, site, '?time=43200');
  await page.waitForTimeout(500);
  // While the page runs, its counter is written a few times a second: each
  // sample is the count as the page last wrote it, and when.
  await page.evaluate(() => {
    const counter = document.getElementById('passes');
    new MutationObserver(() => {
      window.counted = [Number(counter.textContent.replace(/\D/g, '')), performance.now()];
    }).observe(counter, { childList: true, characterData: true, subtree: true });
  });
  await page.waitForFunction(() => window.counted !== undefined);
  const sample = () => page.evaluate(() => window.counted);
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

// A fresh page with nothing kept, at the pace it opens with: that pace and
// the passes a second it ran over 4 s, by its counter.
async function defaultPace(browser) {
  const page = await openPage(browser, site, '', undefined, { pace: null });
  await page.waitForFunction(() => /\d/.test(document.getElementById('passes').textContent));
  await page.waitForTimeout(500);
  const count = () => page.evaluate(() => [Number(document.getElementById('passes').textContent.replace(/\D/g, '')),
                                           performance.now()]);
  const [p0, t0] = await count();
  await page.waitForTimeout(4000);
  const [p1, t1] = await count();
  const pace = await page.locator('#pace').inputValue();
  await page.context().close();
  return { pace, rate: (p1 - p0) / ((t1 - t0) / 1000) };
}

// The module's passes in one long call on the main thread: no slices, no frames.
async function moduleRate(browser) {
  const page = await openPage(browser, site, '?passes=1');
  await page.waitForFunction(() => /^Held at pass/.test(document.getElementById('line').textContent));
  const rate = await page.evaluate(async () => {
    const { startProgram } = await import('/program.js');
    const module = await WebAssembly.compile(await (await fetch('/gravbox.wasm')).arrayBuffer());
    const { program } = await startProgram(module, { link: [['time', '43200']], secondsSinceMidnight: 0 });
    program.run(200000);
    const passes = 1500000;
    const start = performance.now();
    program.run(passes);
    return passes / ((performance.now() - start) / 1000);
  });
  await page.context().close();
  return rate;
}

// Keys pressed at random moments, each timed from its event's timeStamp (when
// the browser took it in, before any slice under way lets its handler run) to
// the animation frame whose canvas first shows the GAUGES button changed: to
// the moment the change is seen in that frame's callbacks, and to the frame's
// own time, its vsync, which is earlier when a slice held the frame back; and,
// of that, the wait for the handler.
async function keyLatencies(browser) {
  const page = await openPage(browser, site, '?time=43200');
  await page.waitForTimeout(500);
  await page.evaluate(() => {
    window.latencies = [];
    const context = document.getElementById('screen').getContext('2d');
    const button = () => context.getImageData(465, 306, 97, 16).data.join();
    addEventListener('keydown', (event) => {
      const handled = performance.now();
      const before = button();
      const look = (frameTime) => {
        if (button() === before) return requestAnimationFrame(look);
        window.latencies.push({ frame: frameTime - event.timeStamp, seen: performance.now() - event.timeStamp,
                                handler: handled - event.timeStamp });
      };
      requestAnimationFrame(look);
    }, true);
  });
  for (let i = 0; i < keys; ++i) {
    await page.keyboard.press('g');
    await page.waitForTimeout(60 + Math.random() * 140);
  }
  await page.waitForTimeout(200);
  const latencies = await page.evaluate(() => window.latencies);
  await page.context().close();
  return latencies;
}

const best = (values) => Math.max(...values);
const browser = await launchChromium();
const natives = { sse2: [], best: [] };
const pages = [];
const modules = [];
const longest = [];
const load = loadavg()[0];
for (let round = 0; round < rounds; ++round) {
  // Those held against each other side by side in time.
  natives.sse2.push(nativeRate('sse2'));
  const { rate, longestTask } = await pageRate(browser);
  pages.push(rate);
  longest.push(longestTask);
  modules.push(await moduleRate(browser));
  natives.best.push(nativeRate('best'));
}
const latencies = await keyLatencies(browser);
const paced = await defaultPace(browser);
await browser.close();
const [moduleDraw, moduleDrawFloor, moduleVectorFloor] = await moduleDrawPass();
const phases = await passPhases();

const k = (v) => `${Math.round(v / 1000)}k`;
const turns = (values) => `turns: ${values.map(k).join(' ')}`;
const version = readFileSync('/proc/version', 'utf8').split(' ')[2];
const slice = readFileSync(path.join(site, 'slices.js'), 'utf8').match(/sliceMilliseconds = (\d+(\.\d+)?)/)?.[1];
// This machine's cores are shared with others: one core runs the same
// passes up to 1.7 times slower than another, and that moves from second to
// second. A rate's best turn is the one that ran undisturbed, so a ratio is
// taken between best turns; turn by turn (the median and the range) it shows
// mostly which cores the two turns ran on.
const ratio = (a, b) => {
  const each = a.map((v, i) => v / b[i]).sort((x, y) => x - y);
  return `${(best(a) / best(b)).toFixed(2)}   (turn by turn ${each[Math.floor(each.length / 2)].toFixed(2)}, ` +
         `${each[0].toFixed(2)}-${each.at(-1).toFixed(2)})`;
};
const cap = ratio(natives.sse2, natives.best);
console.log(`== Browser version, headless chromium (${rounds} turns, ${seconds} s each: rates the best turn, ratios the best ` +
            `turns'; kernel ${version}; ` +
            `load average ${load.toFixed(1)} at the start)`);
console.log(`native headless, best lanes, passes/s        ${k(best(natives.best))}   ${turns(natives.best)}`);
console.log(`native headless, SSE2 lanes, passes/s        ${k(best(natives.sse2))}   ${turns(natives.sse2)}`);
console.log(`module in one long task, passes/s            ${k(best(modules))}   ${turns(modules)}`);
console.log(`page, unpaced slices of ${slice} ms, passes/s      ${k(best(pages))}   ${turns(pages)}`);
console.log(`page / module alone                          ${ratio(pages, modules)}   target >= 0.9`);
console.log(`page / native with SSE2 lanes                ${ratio(pages, natives.sse2)}   target >= 0.8`);
console.log(`page / native with the best lanes            ${ratio(pages, natives.best)}`);
console.log(`  lane-width cap, native SSE2 / best         ${cap}   (SIMD128 has SSE2's four lanes)`);
console.log(`draw pass / draw floor in the module          ${(moduleDraw / moduleDrawFloor).toFixed(2)}   ` +
            `target <= 1.5 (${moduleDraw.toFixed(0)} / ${moduleDrawFloor.toFixed(0)} ns, chromium, optimized code)`);
console.log(`draw pass / vector draw floor in the module   ${(moduleDraw / moduleVectorFloor).toFixed(2)}   ` +
            `target <= 1.5 (${moduleDraw.toFixed(0)} / ${moduleVectorFloor.toFixed(0)} ns, SIMD128 lanes)`);
console.log('a pass taken apart, ns: module / native SSE2 (the fastest of 3 turns each, chromium, optimized code)');
console.log(`  ${Object.keys(phases.module).map((k) => `${k} ${phases.module[k].toFixed(1)} / ${phases.native[k].toFixed(1)}`)
  .join('   ')}`);
console.log(`longest main-thread task, ms                 ${Math.max(...longest).toFixed(1)}   ` +
            `turns: ${longest.map((v) => v.toFixed(1)).join(' ')}`);
const quantiles = (field) => {
  const sorted = latencies.map((l) => l[field]).sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))].toFixed(1);
  return `median ${at(0.5)}  90% ${at(0.9)}  worst ${at(1)}`;
};
console.log(`${`page at its default pace of ${paced.pace}, passes/s`.padEnd(45)}${paced.rate.toFixed(0)}   ` +
            'target within 5 % of the pace');
console.log(`key event to the frame that shows it, ms (${latencies.length} of ${keys} keys at random moments)`);
console.log(`  to the change seen in that frame           ${quantiles('seen')}   target median <= 9, worst <= 16.7`);
console.log(`  to that frame's own time (its vsync)       ${quantiles('frame')}`);
console.log(`  of it, the wait for the key's handler      ${quantiles('handler')}`);
