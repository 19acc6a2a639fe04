// The page in each browser engine (Chromium, Firefox ESR, WebKitGTK): a
// link's run, typed keys, legend taps, clicks on the panel's pictures and a
// keyboard-only walk give gravbox-replay's picture pixel for pixel, and Save
// picture and Save GIF its very files.
//   GRAVBOX_SITE=build-web/site GRAVBOX_REPLAY=build/gravbox-replay node --test engines_test.mjs
// GRAVBOX_ENGINES=firefox,webkit picks some of them (all three by default).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { engineNames, launch } from './engines.mjs';
import { keysLayout } from './layout_probe.mjs';
import { loadScript } from './load_page_module.mjs';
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
// gravbox-replay's file of the run `args`, whose last is --png or --gif.
function replayFile(args, name) {
  const file = path.join(scratch, name);
  execFileSync(replay, [...args, file], { stdio: 'pipe', timeout: 60000 });
  return readFileSync(file);
}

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

// The page loaded again, and running; while it loads, a driver may refuse to evaluate.
async function reload(page) {
  await page.evaluate(() => { window.gravboxOld = true; setTimeout(() => location.reload(), 0); });
  const end = Date.now() + 20000;
  for (;;) {
    const loaded = await page.evaluate(() => !window.gravboxOld && /\d/.test(document.getElementById('passes')?.textContent))
      .catch(() => false);
    if (loaded) return;
    if (Date.now() > end) throw new Error(`${page.engine}: the page did not load again`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The pass the program is at, from the page's own description of the world
// (the pass counter is written in frames, which a hidden page does not get).
const describedPass = async (page) => Number((await page.evaluate(() => {
  document.getElementById('describe').click();
  return /^Pass ([\d,]+)/.exec(document.getElementById('said').textContent)?.[1] ?? 'NaN';
})).replace(/,/g, ''));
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

    test('Save picture and Save GIF (its Worker) give gravbox-replay\'s very files', async () => {
      const run = ['--time', '1234.5', '--passes', '2000', '1:t', '2:s', '3:g'];
      const page = await browser.open(`${server.origin}/#time=1234.5&keys=1:t,2:s,3:g&passes=2000`);
      await page.waitFor(() => /^Held at pass 2000,/.test(document.getElementById('line').textContent), null,
                         { what: 'the hold at pass 2000', seconds: 30 });
      // Each file's bytes (base64) as the page hands them to the browser to download.
      await page.evaluate(() => {
        window.saved = [];
        const url = URL.createObjectURL;
        URL.createObjectURL = (blob) => {
          blob.arrayBuffer().then((bytes) => {
            window.saved.push(btoa(Array.from(new Uint8Array(bytes), (b) => String.fromCharCode(b)).join('')));
          });
          return url.call(URL, blob);
        };
      });
      await page.click('#picture');
      const png = await page.waitFor(() => window.saved[0], null, { what: 'the picture' });
      assert.deepEqual(Buffer.from(png, 'base64'), replayFile([...run, '--png'], 'engine.png'), 'the PNG');
      await page.click('#gif');
      await page.evaluate(() => {
        for (const [id, value] of [['gif-from', '50'], ['gif-to', '2000'], ['gif-every', '50'], ['gif-delay', '3']])
          document.getElementById(id).value = value;
      });
      await page.click('#gif-make');
      const gif = await page.waitFor(() => window.saved[1], null, { what: 'the GIF', seconds: 30 });
      assert.deepEqual(Buffer.from(gif, 'base64'),
                       replayFile([...run, '--every', '50', '--delay', '3', '--gif'], 'engine.gif'), 'the GIF');
      assert.deepEqual(await page.errors(), []);
      await page.close();
    });

    test('clicks on the panel\'s GAUGES and HALT type g and h; the pace in between is in passes a second', async () => {
      const page = await browser.open(`${server.origin}/#time=1234.5&passes=1000&pace=60`, { width: 1280, height: 800 });
      await page.waitFor(() => /^Held at pass 1000\b/.test(document.getElementById('line').textContent), null,
                         { what: 'the hold at pass 1000' });
      // The centre of a screen pixel, in the window.
      const at = (x, y) => page.evaluate(([sx, sy]) => {
        const box = document.getElementById('screen').getBoundingClientRect();
        return [box.x + ((sx + 0.5) * box.width) / 640, box.y + ((sy + 0.5) * box.height) / 480];
      }, [x, y]);
      const before = await switches(page);
      await page.clickAt(...await at(503, 313));  // GAUGES: x 465-541, y 306-321
      await frames(page);
      await new Promise((resolve) => setTimeout(resolve, 500));
      const count = () => page.evaluate(() => [Number(document.getElementById('passes').textContent.replace(/\D/g, '')),
                                               performance.now()]);
      const [p0, t0] = await count();
      await new Promise((resolve) => setTimeout(resolve, 1500));
      const [p1, t1] = await count();
      const rate = (p1 - p0) / ((t1 - t0) / 1000);
      assert.ok(rate > 40 && rate < 80, `${rate.toFixed(1)} passes a second at 60`);
      await page.clickAt(...await at(503, 425));  // HALT: x 465-541, y 418-433
      await frames(page);
      assert.deepEqual(await switches(page), flipped(before, ['g', 'h']));
      const run = await copiedRun(page);
      assert.deepEqual(keyNames(run), ['g', 'h']);
      assertSamePixels(await page.canvasPixels(), replayOf(run), 'after clicks on GAUGES and HALT');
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
      const page = await browser.open(`${server.origin}/#time=3000`, { width: 1400, height: 1180 });
      await running(page);
      const before = await switches(page);
      const order = ['#screen', '#language', '#help-open', ...[...'gtcfesphx'].map((k) => `button[data-key="${k}"]`),
                     '#describe', '#pause', '#back-1', '#on-1', '#step', '#back-n', '#on-n', '#to-pass', '#go-to', 'a', 'a', 'a',
                     '#pace', '#again', '#copy', '#save', '#picture', '#gif', '#share', '#qr-code', '#open', '#full'];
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

    test('hidden, the page runs no pass, and shown again it goes on to gravbox-replay\'s picture', async (t) => {
      const page = await browser.open(`${server.origin}/#time=3000`);
      if (!page.canHide) {
        t.skip(`${engine}'s driver keeps every page visible; page_test hides a tab of Chromium's own over its DevTools protocol`);
        await page.close();
        return;
      }
      await running(page);
      await page.hide();
      await page.waitFor(() => document.visibilityState === 'hidden', null, { what: 'the page hidden' });
      const first = await describedPass(page);
      await new Promise((resolve) => setTimeout(resolve, 2000));
      const hidden = await describedPass(page) - first;
      t.diagnostic(`${engine}: ${hidden} passes in 2 s hidden, at pass ${first}`);
      assert.equal(hidden, 0, 'no pass while hidden');
      await page.show();
      await page.waitFor(() => document.visibilityState === 'visible', null, { what: 'the page shown' });
      await page.waitFor((n) => Number(document.getElementById('passes').textContent.replace(/\D/g, '')) > n + 1000, first,
                         { what: 'passes again' });
      await page.press('h');
      await frames(page);
      const halted = await page.canvasPixels();
      const run = await copiedRun(page);
      assert.deepEqual(keyNames(run), ['h']);
      assertSamePixels(halted, replayOf(run), 'hidden, shown, halted');
      assert.deepEqual(await page.errors(), []);
      await page.close();
    });

    test('the help opens with ? where the focus is, lists the keys, traps nothing and gives the focus back on Escape', async () => {
      const page = await browser.open(`${server.origin}/#time=3000`, { width: 1200, height: 900 });
      await running(page);
      await page.evaluate(() => document.querySelector('#keys [data-key="c"]').focus());
      await page.press('?');
      await page.waitFor(() => document.getElementById('help').open, null, { what: 'the help open' });
      const listed = await page.evaluate(() => [...document.querySelectorAll('#help-keys tbody tr')]
        .map((row) => [...row.cells].map((cell) => cell.textContent)));
      assert.deepEqual(listed.map(([key]) => key).join(''), 'gtcfesphx');
      assert.deepEqual(listed[0], ['g', 'heading gauges on or off']);
      // Tab moves on through the help's own controls; letters there are nobody's.
      const stops = [];
      for (let i = 0; i < 2; ++i) {
        await page.press('Tab');
        stops.push(await page.evaluate(() => document.activeElement.closest('dialog')?.id ?? document.activeElement.localName));
      }
      assert.ok(stops.includes('help'), `Tab stops in the help: ${stops}`);
      await page.press('g');
      await page.press('Escape');
      await page.waitFor(() => !document.getElementById('help').open, null, { what: 'the help closed' });
      assert.equal(await page.focused(), 'button[data-key="c"]', 'the focus is back where it was');
      await page.click('#help-open');
      await page.waitFor(() => document.getElementById('help').open, null, { what: 'the help open by its button' });
      await page.click('#help-close');
      await page.waitFor(() => !document.getElementById('help').open, null, { what: 'the help closed by Close' });
      assert.equal(await page.focused(), '#help-open');
      await page.press('h');
      await frames(page);
      const run = await copiedRun(page);
      assert.deepEqual(keyNames(run), ['h'], 'neither ? nor the g typed in the help reached the program');
      assert.deepEqual(await page.errors(), []);
      await page.close();
    });

    test('keys only on the screen: e on the page does nothing, e on the screen erases, legend keys work, and the choice outlives a reload', async () => {
      const page = await browser.open(`${server.origin}/#time=3000`, { width: 1200, height: 900 });
      try {
        await running(page);
        await page.click('#help-open');
        await page.click('#screen-only');
        await page.press('Escape');
        await page.waitFor(() => !document.getElementById('help').open, null, { what: 'the help closed' });
        await page.click('#keys [data-key="h"]');  // a legend key works either way
        await page.waitFor(() => document.querySelector('[data-key="h"]').getAttribute('aria-pressed') === 'true', null,
                           { what: 'halted' });
        await frames(page);
        const halted = await page.canvasPixels();
        await page.evaluate(() => document.activeElement.blur());
        assert.equal(await page.focused(), 'body');
        for (const key of ['e', '?', 'd']) await page.press(key);
        await frames(page);
        assertSamePixels(await page.canvasPixels(), halted, 'e typed on the page\'s body');
        assert.equal(await page.evaluate(() => document.getElementById('help').open), false, '? too is the screen\'s only');
        await page.evaluate(() => document.getElementById('screen').focus());
        await page.press('e');
        await frames(page);
        const erased = await page.canvasPixels();
        const run = await copiedRun(page);
        assert.deepEqual(keyNames(run), ['h', 'e']);
        assertSamePixels(erased, replayOf(run), 'e typed on the screen');
        assert.deepEqual(await page.errors(), []);

        await reload(page);
        assert.equal(await page.evaluate(() => document.getElementById('screen-only').checked), true, 'remembered');
        const before = await switches(page);
        await page.evaluate(() => document.activeElement.blur());
        await page.press('g');
        await page.evaluate(() => document.getElementById('screen').focus());
        await page.press('t');
        await frames(page);
        assert.deepEqual(await switches(page), flipped(before, ['t']), 'after the reload, g on the page did nothing');
      } finally {
        // The engines keep their storage from test to test (WebKit's session is one): the default again.
        await page.evaluate(() => localStorage.clear());
        await page.close();
      }
    });

    test('on phones and windows of every size the nine keys and the screen are in view together, none under the status line', async (t) => {
      const sizes = [[844, 390], [568, 320], [320, 568], [390, 844], [768, 1024], [1024, 768]];
      const found = [];
      for (const [width, height] of sizes) {
        const page = await browser.open(`${server.origin}/#time=1234.5&passes=500&keys=10:t`, { width, height, touch: true });
        await page.waitFor(() => /^Held at pass 500/.test(document.getElementById('said').textContent), null, { what: 'the hold' });
        const [innerWidth, innerHeight] = await page.evaluate(() => [window.innerWidth, window.innerHeight]);
        if (innerWidth !== width || innerHeight !== height) {
          t.diagnostic(`${engine}: a window of ${width} x ${height} gave a page of ${innerWidth} x ${innerHeight}; left out`);
        } else {
          const { scale, ...layout } = await page.evaluate(keysLayout);
          found.push([`${width} x ${height}`, layout, scale >= 0.45]);
        }
        await page.close();
      }
      assert.ok(found.length >= 4, 'most sizes reachable');
      assert.deepEqual(found, found.map(([size]) => [size, { scrolled: 0, keysOutOfView: '', underTheLine: [], screenInView: true }, true]));
    });

    test('with lang=de, fr or es no English word of the catalogue is left in the page\'s text, labels and titles, and the screen is gravbox-replay\'s', async () => {
      const { english } = await loadScript(site, 'words.js');
      const englishWords = [...Object.values(english.page), ...Object.values(english.commands),
                            ...Object.values(english).filter((entry) => typeof entry === 'string' && entry.length > 2)];
      const picture = replayPicture(['--time', '1234.5', '--passes', '300', '10:t', '20:g']);
      for (const code of ['de', 'fr', 'es']) {
        const page = await browser.open(`${server.origin}/#lang=${code}&time=1234.5&passes=300&keys=10:t,20:g`);
        await page.waitFor(() => document.getElementById('said').textContent !== ''
                                 && /\b300\b/.test(document.getElementById('passes').textContent), null, { what: 'the hold' });
        await frames(page);
        const shown = await page.evaluate(() => ({
          language: document.documentElement.lang,
          pieces: [document.title, ...[...document.body.querySelectorAll('*')].flatMap((e) => [
            ...[...e.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent.trim()),
            e.getAttribute('aria-label') ?? '', e.getAttribute('title') ?? ''])].filter((text) => text !== ''),
        }));
        assert.equal(shown.language, code);
        const whole = shown.pieces.join('\n');
        const left = englishWords.filter((text) => shown.pieces.includes(text) || (text.length >= 12 && whole.includes(text)));
        assert.deepEqual(left, [], `${code}: English left`);
        assertSamePixels(await page.canvasPixels(), picture, `the screen in ${code}`);
        assert.deepEqual(await page.errors(), []);
        await page.close();
      }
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
