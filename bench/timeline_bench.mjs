// Going back in time on the page, in Chromium: the checkpoints' memory by the
// store's own accounting as a run goes to 10^7 and 10^8 passes, the time to
// land on a pass from there (in the module, and from a click on the page to
// its line), and what keeping checkpoints costs the passes: the module in the
// page's slices with and without them, in turns (the machine drifts).
//   node bench/timeline_bench.mjs SITE_DIR
import { launchChromium, openPage } from '../tests/web/page_session.mjs';

const [site] = process.argv.slice(2);
const turns = 7;

// In one page: the module run to each of `marks` passes, its checkpoints
// there and the time to land on passes before it.
async function landings(browser, link, marks) {
  const page = await openPage(browser, site, '?passes=2');
  await page.waitForFunction(() => /^Held at pass/.test(document.getElementById('line').textContent));
  const figures = await page.evaluate(async ({ link, marks }) => {
    const { startProgram } = await import('/program.js');
    const module = await WebAssembly.compile(await (await fetch('/gravbox.wasm')).arrayBuffer());
    const { program } = await startProgram(module, { link, secondsSinceMidnight: 0 });
    const m = program.exports;
    const land = (target) => {
      const start = performance.now();
      program.goNear(target);
      while (m.passes() < target && program.runToward(target, 1 << 16));
      return performance.now() - start;
    };
    const out = [];
    for (const mark of marks) {
      const start = performance.now();
      land(mark);
      const runMs = performance.now() - start;
      const at = { mark, runMs, bytes: m.checkpoint_bytes(), count: m.checkpoint_count(), interval: m.checkpoint_interval(), back: [] };
      // Back 1, and 1 more from there (from the checkpoint kept short of the first landing); then
      // each from the furthest pass again.
      for (const [target, thenOn] of [[mark - 1, false], [mark - 2, true], [mark - 1000, true],
                                      [Math.floor(mark / 2), true], [1, true]]) {
        const ms = land(target);
        at.back.push([mark - target, ms]);
        if (thenOn) land(mark);
      }
      out.push(at);
    }
    return out;
  }, { link, marks });
  await page.context().close();
  return figures;
}

// The page itself, held at 10^7 by its link: from a click on ◀ 1 (twice), ◀◀ (a step of 1000) to the line that says it landed.
async function clickBack(browser) {
  const page = await openPage(browser, site, '?time=43200&keys=1:g,2:t&passes=10000000');
  await page.waitForFunction(() => /^Held at pass/.test(document.getElementById('line').textContent), null,
                             { timeout: 300000 });
  const times = [];
  for (const id of ['back-1', 'back-1', 'back-n']) {
    times.push(await page.evaluate((id) => new Promise((resolve) => {
      const line = document.getElementById('line');
      const start = performance.now();
      new MutationObserver((_, o) => {
        if (/^Paused at pass/.test(line.textContent)) { o.disconnect(); resolve(performance.now() - start); }
      }).observe(line, { childList: true, characterData: true, subtree: true });
      document.getElementById(id).click();
    }), id));
  }
  await page.context().close();
  return times;
}

// Passes a second of the module in 8 ms slices, checkpoints kept or not, in turns.
async function rates(browser, link) {
  const page = await openPage(browser, site, '?passes=2');
  await page.waitForFunction(() => /^Held at pass/.test(document.getElementById('line').textContent));
  const result = await page.evaluate(async ({ link, turns }) => {
    const { startProgram } = await import('/program.js');
    const module = await WebAssembly.compile(await (await fetch('/gravbox.wasm')).arrayBuffer());
    const rate = async (keep) => {
      const { program } = await startProgram(module, { link, secondsSinceMidnight: 0 });
      program.exports.keep_checkpoints(keep);
      program.run(200000);
      let passes = 0;
      const start = performance.now();
      while (performance.now() - start < 2000) {
        const end = performance.now() + 8;
        while (performance.now() < end) { program.run(256); passes += 256; }
        await new Promise((resolve) => { setTimeout(resolve, 0); });
      }
      return passes / ((performance.now() - start) / 1000);
    };
    const on = [];
    const off = [];
    for (let t = 0; t < turns; ++t) {
      off.push(await rate(0));
      on.push(await rate(1));
    }
    return { on, off };
  }, { link, turns });
  await page.context().close();
  return result;
}

const browser = await launchChromium();
const k = (v) => `${Math.round(v / 1000)}k`;
const mib = (b) => `${(b / 2 ** 20).toFixed(1)} MiB`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log('== Going back in time, headless chromium');
for (const [name, link] of [['orbits, gauges and trails', [['time', '43200'], ['keys', '1:g,2:t']]],
                            ['orbits, plain', [['time', '43200']]]]) {
  for (const at of await landings(browser, link, [1e7, 1e8])) {
    console.log(`${name}, at pass ${at.mark.toExponential(0)} (run there in ${(at.runMs / 1000).toFixed(1)} s): ` +
                `${at.count} checkpoints ${at.interval} passes apart, ${mib(at.bytes)}`);
    console.log(`  back ${at.back.map(([by, ms], i) => `${by}${i === 1 ? ' (1 more)' : ''}: ${ms.toFixed(1)} ms`).join(', ')}`);
  }
  const { on, off } = await rates(browser, link);
  console.log(`  passes/s in 8 ms slices, checkpoints kept ${k(Math.max(...on))} (median ${k(median(on))}), ` +
              `none ${k(Math.max(...off))} (median ${k(median(off))}); best turns ${(Math.max(...on) / Math.max(...off)).toFixed(3)}`);
}
const clicks = await clickBack(browser);
console.log(`page held at 10^7 (gauges, trails): click to landing, ms: ◀ 1 ${clicks[0].toFixed(0)}, ` +
            `◀ 1 again ${clicks[1].toFixed(0)}, then ◀◀ 1000 ${clicks[2].toFixed(0)}`);
await browser.close();
