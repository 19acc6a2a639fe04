// Save GIF in the page: the time from Make GIF to the file for a million
// passes, a frame every 1000 (a Worker's instance of the module runs the run
// again), against the time the page took to reach that pass itself; and the
// longest task on the page's main thread meanwhile, which must stay short:
// the page goes on while the GIF is made.
//   node bench/web_gif_bench.mjs SITE_DIR
import path from 'node:path';
import { statSync } from 'node:fs';
import { launchChromium, openPage } from '../tests/web/page_session.mjs';

const [site] = process.argv.slice(2);
const turns = 3;
const passes = 1000000;
const every = 1000;

// The longest task on the page's main thread, in milliseconds.
function longestMainThreadTask(trace) {
  const events = trace.traceEvents ?? trace;
  const main = new Set(events.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain')
    .map((e) => `${e.pid}:${e.tid}`));
  return Math.max(...events.filter((e) => e.name.endsWith('::RunTask') && e.ph === 'X' && main.has(`${e.pid}:${e.tid}`))
    .map((e) => e.dur / 1000));
}

async function gifTurn(browser) {
  const opened = performance.now();
  const page = await openPage(browser, site, `#time=1234.5&keys=1:t,2:s,3:g&passes=${passes}`);
  await page.waitForFunction((p) => document.getElementById('line').textContent.startsWith(`Held at pass ${p},`),
                             passes, { timeout: 60000 });
  const reached = performance.now() - opened;
  await page.click('#gif');
  await page.fill('#gif-from', String(every));
  await page.fill('#gif-to', String(passes));
  await page.fill('#gif-every', String(every));
  await browser.startTracing(page, { categories: ['devtools.timeline', 'toplevel'] });
  const start = performance.now();
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }), page.click('#gif-make')]);
  const made = performance.now() - start;
  const trace = JSON.parse((await browser.stopTracing()).toString());
  const file = path.join(await download.path());
  const bytes = statSync(file).size;
  await page.context().close();
  return { made, reached, bytes, longest: longestMainThreadTask(trace) };
}

const browser = await launchChromium();
const results = [];
for (let turn = 0; turn < turns; ++turn) results.push(await gifTurn(browser));
await browser.close();
const seconds = (ms) => (ms / 1000).toFixed(2);
const best = results.reduce((a, b) => (a.made <= b.made ? a : b));
console.log(`== Save GIF in the page, headless chromium (${turns} turns): ${passes} passes, a frame every ${every}`);
console.log(`Make GIF to the file, s                      ${seconds(best.made)}   turns: ${results.map((r) => seconds(r.made)).join(' ')}` +
            `   (${(best.bytes / 1e6).toFixed(1)} MB, ${passes / every} frames)`);
console.log(`the page's own run to that pass, s           ${seconds(best.reached)}   (opening the link, unpaced)`);
console.log(`longest main-thread task meanwhile, ms       ${Math.max(...results.map((r) => r.longest)).toFixed(1)}   ` +
            `turns: ${results.map((r) => r.longest.toFixed(1)).join(' ')}`);
