// The page in each browser engine (Chromium, Firefox ESR, WebKitGTK): a
// link's run, typed keys, legend taps and a keyboard-only walk give
// gravbox-replay's picture pixel for pixel.
//   GRAVBOX_SITE=build-web/site GRAVBOX_REPLAY=build/gravbox-replay node --test engines_test.mjs
// GRAVBOX_ENGINES=firefox,webkit picks some of them (all three by default).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { engineNames, launch } from './engines.mjs';
import { assertSamePixels, replayPicture as replayPictureIn } from './pictures.mjs';
import { startServer } from './site_server.mjs';

const site = process.env.GRAVBOX_SITE;
const replay = process.env.GRAVBOX_REPLAY;
const engines = (process.env.GRAVBOX_ENGINES ?? engineNames.join(',')).split(',');
const scratch = mkdtempSync(path.join(tmpdir(), 'gravbox-engines-'));
// The drivers' own temporary profiles go in it too; it goes when node exits, even when stopped.
process.env.TMPDIR = scratch;
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));

// The site as make web-serve serves it.
let server;
before(async () => {
  assert.ok(site && replay, 'set GRAVBOX_SITE and GRAVBOX_REPLAY');
  server = await startServer(site);
});
after(() => server?.stop());
process.on('exit', () => server?.stop());

const replayPicture = (args) => replayPictureIn(replay, scratch, args);

const passCount = (page) => page.evaluate(() => Number(document.getElementById('passes').textContent.replace(/\D/g, '') || 0));
const running = (page) => page.waitFor(() => /\d/.test(document.getElementById('passes').textContent), null,
                                       { what: 'the first pass' });
// Two frames: whatever a key did is on the canvas by then.
const frames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

// The copied link's run, from its fragment: its time, its keys as PASS:KEY, the pass it shows.
async function copiedRun(page) {
  await page.evaluate(() => { document.getElementById('link').value = ''; });
  await page.click('#copy');
  const copied = new URL(await page.waitFor(() => document.getElementById('link').value, null, { what: 'the link' }));
  const params = new URLSearchParams(copied.hash.slice(1));
  const keys = params.get('keys') ? params.get('keys').split(/,(?=\d+:)/) : [];
  assert.match(params.get('passes') ?? '', /^\d+$/, `the pass in ${copied}`);
  return { time: params.get('time'), keys, passes: params.get('passes') };
}
const keyNames = (run) => run.keys.map((k) => k.split(':')[1]);
const replayOf = (run) => replayPicture(['--time', run.time, '--passes', run.passes, ...run.keys]);

// Whether the focused element is drawn with a ring a keyboard user can see.
const focusRing = (page) => page.evaluate(() => {
  const style = getComputedStyle(document.activeElement);
  return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
});

// The five switches as the legend shows them, by key.
const switches = (page) => page.evaluate(() => Object.fromEntries(
  [...document.querySelectorAll('#keys [aria-pressed]')].map((b) => [b.dataset.key, b.getAttribute('aria-pressed') === 'true'])));
const flipped = (state, keys) => Object.fromEntries(Object.entries(state).map(([k, on]) => [k, keys.includes(k) ? !on : on]));

for (const engine of engines) {
  describe(engine, () => {
    let browser;
    before(async () => { browser = await launch(engine, scratch); });
    after(async () => browser?.close());

    test('a link\'s run is gravbox-replay\'s picture of the same run, gauges and all', async () => {
      const page = await browser.open(`${server.origin}/?time=1234.5&passes=4000&keys=100:t,1500:g,3000:c`);
      await page.waitFor(() => /\b4000\b/.test(document.getElementById('passes').textContent), null,
                         { what: 'pass 4000', seconds: 30 });
      await frames(page);
      assert.equal(await passCount(page), 4000, 'held at the link\'s last pass');
      assertSamePixels(await page.canvasPixels(),
                       replayPicture(['--time', '1234.5', '--passes', '4000', '100:t', '1500:g', '3000:c']), 'link run');
      assert.deepEqual(await page.errors(), []);
      await page.close();
    });

    test('typed keys reach the program at their passes, as in gravbox-replay; Shift+g is the key G', async () => {
      const page = await browser.open(`${server.origin}/#time=3000`);
      await running(page);
      const start = await switches(page);
      await page.type('gt');
      await page.press('Shift+G');
      await frames(page);
      assert.deepEqual(await switches(page), flipped(start, ['g', 't']), 'g and t switched, G nothing');
      const before = await switches(page);
      await page.press('h');
      await frames(page);
      assert.deepEqual(await switches(page), flipped(before, ['h']), 'the legend shows the halt');
      const halted = await page.canvasPixels();
      const run = await copiedRun(page);
      assert.equal(run.time, '3000');
      assert.deepEqual(keyNames(run), ['g', 't', 'G', 'h']);
      assertSamePixels(halted, replayOf(run), 'after g t G h');
      assert.deepEqual(await page.errors(), []);
      await page.close();
    });

    test('legend taps type their keys as the keyboard does, and the switches show it', async () => {
      const page = await browser.open(`${server.origin}/#time=3000`, { width: 390, height: 844, touch: true });
      await running(page);
      const before = await switches(page);
      assert.deepEqual(Object.keys(before).sort(), ['c', 'f', 'g', 'h', 't']);
      for (const key of ['g', 't', 'f', 'h']) await page.tap(`#keys [data-key="${key}"]`);
      await frames(page);
      assert.deepEqual(await switches(page), flipped(before, ['g', 't', 'f', 'h']));
      const halted = await page.canvasPixels();
      const run = await copiedRun(page);
      assert.deepEqual(keyNames(run), ['g', 't', 'f', 'h']);
      assertSamePixels(halted, replayOf(run), 'after tapping g t f h');
      assert.deepEqual(await page.errors(), []);
      await page.close();
    });

    test('Tab walks every control in order, each with its ring, and back to the screen; letters, Enter and Space on the way still act', async () => {
      // Tall enough that the legend does not scroll: Firefox stops on a scrolling box too.
      const page = await browser.open(`${server.origin}/#time=3000`, { width: 1200, height: 900 });
      await running(page);
      const before = await switches(page);
      const order = ['#screen', ...[...'gtcfesphx'].map((k) => `button[data-key="${k}"]`), 'a', 'a', 'a',
                     '#pace', '#again', '#pause', '#back-1', '#on-1', '#step', '#back-n', '#on-n', '#to-pass', '#go-to',
                     '#copy', '#save', '#open', '#full'];
      // What is typed at some of the stops.
      const typed = { '#screen': 'g', 'button[data-key="c"]': 't', 'button[data-key="s"]': ' ', 'button[data-key="p"]': 'Enter',
                      '#pace': 'f', '#full': 'h' };
      const stops = [];
      const unringed = [];
      for (let i = 0; i < order.length; ++i) {
        await page.press('Tab');
        stops.push(await page.focused());
        if (!await focusRing(page)) unringed.push(stops.at(-1));
        if (typed[stops.at(-1)]) await page.press(typed[stops.at(-1)]);
      }
      assert.deepEqual(stops, order);
      assert.deepEqual(unringed, [], 'every control shows where the focus is');
      // Past the last control the focus may leave the page once (to the browser's own
      // controls), then comes back to the screen.
      await page.press('Tab');
      if (await page.focused() === 'body') await page.press('Tab');
      assert.equal(await page.focused(), '#screen', 'back to the screen');
      // Shift+Tab walks back. (Out of the page and back in backwards, headless Firefox
      // lands one control short: its own quirk, so not tried here.)
      const back = [];
      for (const key of ['Tab', 'Tab', 'Shift+Tab', 'Shift+Tab']) {
        await page.press(key);
        back.push(await page.focused());
      }
      assert.deepEqual(back, [order[1], order[2], order[1], order[0]]);
      await frames(page);
      assert.deepEqual(await switches(page), flipped(before, ['g', 't', 'f', 'h']));
      const halted = await page.canvasPixels();
      const run = await copiedRun(page);
      assert.deepEqual(keyNames(run), ['g', 't', 's', 'p', 'f', 'h'], 'no Tab, no Enter, no Space');
      assertSamePixels(halted, replayOf(run), 'after the walk');
      assert.deepEqual(await page.errors(), []);
      await page.close();
    });

    test('the controls are in the page\'s own font, not the engine\'s', async () => {
      const page = await browser.open(`${server.origin}/#time=3000`);
      const fonts = await page.evaluate(() => {
        const font = (e) => { const style = getComputedStyle(e); return `${style.fontFamily} ${style.fontSize}`; };
        return Object.fromEntries(['body', '#pace', '#again', '#copy', '#full', '#link', '#keys button']
          .map((selector) => [selector, font(document.querySelector(selector))]));
      });
      for (const [selector, font] of Object.entries(fonts)) assert.equal(font, fonts.body, selector);
      await page.close();
    });
  });
}
