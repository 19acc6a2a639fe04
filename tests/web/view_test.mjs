// The page as a person watches it, in real Chromium: the pace (passes a
// second whatever the frame rate, kept, carried by a link, held for less
// motion), the screen's size in every window with no body lost, and clicks
// on the panel's pictures typing their keys.
//   GRAVBOX_SITE=build-web/site GRAVBOX_REPLAY=build/gravbox-replay node --test view_test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import {
  canvasPixels, launchChromium, openPage as openSitePage, passes, started, waitForLine,
} from './page_session.mjs';
import { decodePng } from './png.mjs';
import { assertSamePixels, replayPicture as replayPictureIn } from './pictures.mjs';

const site = process.env.GRAVBOX_SITE;
const replay = process.env.GRAVBOX_REPLAY;
const scratch = mkdtempSync(path.join(tmpdir(), 'gravbox-view-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));

let browser;
before(async () => {
  assert.ok(site && replay, 'set GRAVBOX_SITE and GRAVBOX_REPLAY');
  browser = await launchChromium();
});
after(async () => browser?.close());

const openPage = (query, viewport, options) => openSitePage(browser, site, query, viewport, options);
const replayPicture = (args) => replayPictureIn(replay, scratch, args);

async function copiedLink(page) {
  await page.evaluate(() => { document.getElementById('link').value = ''; });
  await page.click('#copy');
  await page.waitForFunction(() => document.getElementById('link').value !== '');
  return new URLSearchParams(new URL(await page.locator('#link').inputValue()).hash.slice(1));
}
const keyNames = (params) => (params.get('keys') ?? '').split(',').filter((k) => k !== '').map((k) => k.split(':')[1]);
const replayOf = (params) => replayPicture(['--time', params.get('time'), '--passes', params.get('passes'),
                                            ...(params.get('keys') ? params.get('keys').split(/,(?=\d+:)/) : [])]);

// Passes a second over `seconds`, by the page's own counter.
async function rate(page, seconds = 2) {
  const [p0, t0] = [await passes(page), performance.now()];
  await page.waitForTimeout(seconds * 1000);
  return ((await passes(page)) - p0) / ((performance.now() - t0) / 1000);
}

// Animation frames at `hertz` instead of the display's 60: a display of another refresh rate.
function framesAt(hertz) {
  window.requestAnimationFrame = (callback) => setTimeout(() => callback(performance.now()), 1000 / hertz);
}

describe('the pace', () => {
  test('a fresh page runs at its own pace in passes a second, at 30, 60 and 120 frames a second alike', async () => {
    const rates = {};
    for (const hertz of [30, 60, 120]) {
      const page = await openPage('', { width: 1280, height: 800 }, { pace: null });
      if (hertz !== 60) await page.context().addInitScript(framesAt, hertz);
      if (hertz !== 60) await page.reload();
      await started(page);
      const chosen = Number(await page.locator('#pace').inputValue());
      assert.ok(chosen > 0, `the page opens paced, not as fast as the machine (${chosen})`);
      await page.waitForTimeout(300);
      rates[hertz] = await rate(page);
      assert.ok(rates[hertz] > 0.8 * chosen && rates[hertz] < 1.2 * chosen,
                `${rates[hertz].toFixed(0)} passes a second at ${hertz} frames a second, the pace ${chosen}`);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    }
  });

  test('the choice is kept through a reload; a link\'s pace is the link\'s alone, and Copy link writes it', async () => {
    const page = await openPage('', { width: 1280, height: 800 }, { pace: null });
    await started(page);
    await page.selectOption('#pace', '1000');
    await page.reload();
    await started(page);
    assert.equal(await page.locator('#pace').inputValue(), '1000');
    await page.waitForTimeout(300);
    const kept = await rate(page);
    assert.ok(kept > 800 && kept < 1200, `after the reload ${kept.toFixed(0)} passes a second`);

    await page.goto(`${new URL(page.url()).origin}/#time=1234.5&pace=60&passes=500`);
    await waitForLine(page, /^Held at pass 500, where the run ends/);  // the module never saw the page's parameter
    assert.equal(await page.locator('#pace').inputValue(), '60');
    const copied = await copiedLink(page);
    assert.deepEqual([...copied], [['time', '1234.5'], ['passes', '500'], ['pace', '60']]);
    assertSamePixels(await canvasPixels(page), replayOf(copied), 'the run under the page\'s parameter is the module\'s');
    await page.goto(`${new URL(page.url()).origin}/`);
    await started(page);
    assert.equal(await page.locator('#pace').inputValue(), '1000', 'the visitor\'s own choice stays');

    await page.goto(`${new URL(page.url()).origin}/#time=1234.5&pace=fastest`);
    await waitForLine(page, /^pace: 'fastest' is no pace of this page; the run goes at \d+ passes a second$/);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('a link reaches its pass as fast as the machine goes, and the pace governs what follows', async () => {
    const page = await openPage('#time=1234.5&passes=200000&pace=10', { width: 1280, height: 800 }, { pace: null });
    await waitForLine(page, /^Held at pass 200000, where the run ends/);  // 5.5 hours at 10 a second
    assertSamePixels(await canvasPixels(page), replayPicture(['--time', '1234.5', '--passes', '200000']), 'at the link\'s pass');
    await page.click('#goon');
    await page.waitForTimeout(300);
    const after = await rate(page);
    assert.ok(after > 5 && after < 15, `after Go on ${after.toFixed(1)} passes a second at 10`);
    await page.context().close();
  });

  test('where the system asks for less motion the page opens held, with a line; Go on or a key starts it', async () => {
    for (const start of ['Go on', 'g']) {
      const page = await openPage('', { viewport: { width: 1280, height: 800 }, reducedMotion: 'reduce' }, { pace: null });
      await waitForLine(page, /^Held at the start, as your system asks for less motion: Go on or a key starts the run\.$/);
      await page.waitForTimeout(500);
      assert.equal(await passes(page), 1, 'held after the first pass, which draws the bodies');
      assert.ok(await page.locator('#goon').isVisible());
      const held = await copiedLink(page);
      assert.equal(held.get('passes'), '1');
      assertSamePixels(await canvasPixels(page), replayOf(held), 'the bodies at their start');
      if (start === 'Go on') await page.click('#goon');
      else await page.keyboard.press('g');
      await page.waitForFunction(() => Number(document.getElementById('passes').textContent.replace(/\D/g, '')) > 20);
      assert.ok(await page.locator('#goon').isHidden());
      if (start === 'g') assert.deepEqual(keyNames(await copiedLink(page)), ['g']);
      await page.context().close();
    }
    // A link holds at its pass as ever.
    const page = await openPage('#time=1234.5&passes=700', { viewport: { width: 1280, height: 800 }, reducedMotion: 'reduce' });
    await waitForLine(page, /^Held at pass 700, where the run ends/);
    await page.context().close();
  });
});

// The shown screen's box in device pixels, and whether the side column stands beside it.
const layout = (page) => page.evaluate(() => {
  const ratio = window.devicePixelRatio;
  const box = document.getElementById('screen').getBoundingClientRect();
  const side = document.getElementById('side').getBoundingClientRect();
  return {
    ratio, x: box.x * ratio, y: box.y * ratio, width: box.width * ratio, height: box.height * ratio,
    css: { width: box.width, height: box.height, bottom: box.bottom, right: box.right },
    side: { left: side.left, top: side.top, width: side.width },
    window: { width: innerWidth, height: innerHeight },
    mode: document.getElementById('shown').dataset.mode,
  };
});

describe('the screen fills its room and loses no body', () => {
  const run = ['--time', '1234.5', '--passes', '3000'];
  const phone = { hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
  const beside = (l) => l.side.width > 100 && l.side.left >= l.css.right - 0.5;
  const sizes = [
    ['320 x 568, device scale 1', { viewport: { width: 320, height: 568 }, deviceScaleFactor: 1 },
     (l) => l.mode === 'reduced' && l.css.width === 320],
    ['390 x 844, a phone', { ...phone, viewport: { width: 390, height: 844 } }, (l) => l.css.width === 390],
    ['844 x 390, a phone on its side', { ...phone, viewport: { width: 844, height: 390 } },
     (l) => beside(l) && l.css.width >= 400],
    ['1280 x 800', { viewport: { width: 1280, height: 800 } },
     (l) => beside(l) && l.css.width >= 960 && l.css.height >= 720],
    ['1920 x 1080', { viewport: { width: 1920, height: 1080 } },
     (l) => beside(l) && l.mode === 'whole' && l.css.width === 1280],
    ['full screen in 1280 x 800', { viewport: { width: 1280, height: 800 } },
     (l) => Math.abs(l.css.height - 800) <= 1, true],
  ];
  for (const [what, options, sized, fullScreen] of sizes) {
    test(what, async () => {
      const page = await openPage(`#time=1234.5&passes=3000`, options);
      await waitForLine(page, /^Held at pass 3000/);
      if (fullScreen) {
        await page.click('#full');
        await page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
      }
      await page.waitForTimeout(200);
      const l = await layout(page);
      assert.ok(sized(l), `the screen's size: ${JSON.stringify(l)}`);
      assert.ok(l.css.width <= l.window.width + 0.5 && l.css.bottom <= l.window.height + 0.5, 'within the window');

      // Every lit pixel of the world's inside, a body each here (no trails, no
      // gauges), is lit where the screenshot shows it.
      const picture = replayPicture(run);
      const shot = decodePng(await page.screenshot());
      // The device pixels a screen pixel is shown on: one when reduced; enlarged, those its square
      // touches (smoothing spreads its light across them).
      const span = (start, size, count, i) => {
        const from = Math.floor(start + (i * Math.round(size)) / count);
        return l.mode === 'reduced' ? [from] : [from, from + 1, Math.floor(start + ((i + 1) * Math.round(size)) / count)];
      };
      const brightest = (x, y) => Math.max(...span(l.y, l.height, 480, y).flatMap((sy) => span(l.x, l.width, 640, x).map((sx) => {
        const at = (sy * shot.width + sx) * 4;
        return Math.max(shot.rgba[at], shot.rgba[at + 1], shot.rgba[at + 2]);
      })));
      const bodies = [];
      const lost = [];
      for (let y = 24; y <= 455; ++y) {
        for (let x = 24; x <= 455; ++x) {
          const at = (y * 640 + x) * 4;
          if (picture[at] + picture[at + 1] + picture[at + 2] === 0) continue;
          bodies.push([x, y]);
          if (brightest(x, y) < 48) lost.push([x, y]);
        }
      }
      assert.ok(bodies.length >= 10, `the run has ${bodies.length} bodies in view`);
      assert.deepEqual(lost, [], `of ${bodies.length} bodies`);
      await page.context().close();
    });
  }
});

describe('the panel\'s pictures are buttons', () => {
  // Each button's rectangle on the screen, edges included.
  const buttons = {
    g: [465, 306, 541, 321], t: [465, 322, 541, 337], c: [465, 338, 541, 353], f: [465, 354, 561, 369],
    e: [465, 370, 530, 385], h: [465, 418, 541, 433], x: [465, 434, 530, 449],
  };
  const messages = { g: 'Gauges on', t: 'Trails on', c: 'Body colours off', f: 'Friction on', e: 'World erased', h: 'Halted' };
  for (const [what, options] of [['at 1280 x 800, smoothed', { width: 1280, height: 800 }],
                                 ['on a 320 px phone, by taps', { viewport: { width: 320, height: 568 }, hasTouch: true }]]) {
    test(`a click on each of the seven types its key ${what}; the pointer shows them`, async () => {
      const page = await openPage('#time=1234.5&passes=1000', options);
      await waitForLine(page, /^Held at pass 1000/);
      // Where the screen is now (Copy link may have scrolled the page).
      const client = async (x, y) => {
        await page.locator('#screen').scrollIntoViewIfNeeded();
        const l = await layout(page);
        return { x: (l.x + ((x + 0.5) * l.width) / 640) / l.ratio, y: (l.y + ((y + 0.5) * l.height) / 480) / l.ratio };
      };
      const press = async (x, y) => {
        const point = await client(x, y);
        if (options.hasTouch) await page.touchscreen.tap(point.x, point.y);
        else await page.mouse.click(point.x, point.y);
      };
      const cursor = async (x, y) => {
        const point = await client(x, y);
        await page.mouse.move(point.x, point.y);
        return page.evaluate(() => getComputedStyle(document.getElementById('screen')).cursor);
      };
      // Off the buttons nothing is typed: the world, the empty rows of s and p, right of FRICTION's end.
      for (const [x, y] of [[240, 240], [500, 400], [570, 360]]) {
        assert.equal(await cursor(x, y), 'auto');
        await press(x, y);
      }
      for (const [key, [left, top, right, bottom]] of Object.entries(buttons)) {
        if (key === 'x') continue;
        assert.equal(await cursor(right, bottom), 'pointer', `over ${key}`);
        await press((left + right) / 2, (top + bottom) / 2);
        await waitForLine(page, new RegExp(`^${messages[key]}$`));
      }
      const params = await copiedLink(page);
      assert.deepEqual(keyNames(params), ['g', 't', 'c', 'f', 'e', 'h']);
      assertSamePixels(await canvasPixels(page), replayOf(params), 'the clicks\' screen is the keys\'');
      await press(470, 440);
      await waitForLine(page, /^The program has ended: Start again$/);
      assert.equal(await cursor(470, 440), 'auto', 'no button once the program has ended');
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }
});
