// The page in real Chromium: a link's run shows gravbox-replay's picture pixel
// for pixel, typed keys act as in the window, the picture is scaled by whole
// pixels and centred where that fills its room, the pace control slows the
// passes, start again works, and hostile links are refused with one line and
// run nothing. Then the page
// around the program: legend taps on a phone, every screen size, the status
// line, the keyboard alone, axe-core, an idle halt, copied moments, the
// example runs, run files, and the page offline.
//   GRAVBOX_SITE=build-web/site GRAVBOX_REPLAY=build/gravbox-replay node --test page_test.mjs
// GRAVBOX_SCREENSHOT=FILE also keeps a screenshot of the page.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { closeSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { openTab } from './chromium_tabs.mjs';
import { keysLayout } from './layout_probe.mjs';
import {
  canvasPixels, launchChromium, line, openPage as openSitePage, origin, passes, started, waitForLine, waitLimit,
} from './page_session.mjs';
import { startServer } from './site_server.mjs';
import { decodePng } from './png.mjs';
import { assertSamePixels, replayPicture as replayPictureIn } from './pictures.mjs';
import { loadSite } from './load_page_module.mjs';

const site = process.env.GRAVBOX_SITE;
const replay = process.env.GRAVBOX_REPLAY;
const scratch = mkdtempSync(path.join(tmpdir(), 'gravbox-page-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));

let browser;

before(async () => {
  assert.ok(site && replay, 'set GRAVBOX_SITE and GRAVBOX_REPLAY');
  browser = await launchChromium();
});
after(async () => browser?.close());

const openPage = (query, viewport) => openSitePage(browser, site, query, viewport);

const replayPicture = (args) => replayPictureIn(replay, scratch, args);

// The copied link's keys, as [pass, name].
async function copiedLink(page) {
  await page.click('#copy');
  await page.waitForFunction(() => document.getElementById('link').value !== '');
  const copied = await page.locator('#link').inputValue();
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), copied);
  return new URLSearchParams(new URL(copied).hash.slice(1));
}

function replayArgsOf(params, passCount) {
  const keys = params.get('keys') ? params.get('keys').split(/,(?=\d+:)/) : [];
  return ['--time', params.get('time'), '--passes', String(passCount), ...keys];
}

describe('a link carries a run', () => {
  test('its canvas is gravbox-replay\'s picture of the same run, gauges and all', async () => {
    const run = { time: '1234.5', passes: '4000', keys: '100:t,1500:g,3000:c' };
    const page = await openPage(`?${new URLSearchParams(run)}`);
    await waitForLine(page, /Held at pass \d+, where the run ends/);
    assert.equal(await passes(page), 4000);
    assertSamePixels(await canvasPixels(page),
                     replayPicture(['--time', '1234.5', '--passes', '4000', '100:t', '1500:g', '3000:c']), 'link run');
    if (process.env.GRAVBOX_SCREENSHOT) await page.screenshot({ path: process.env.GRAVBOX_SCREENSHOT });
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('forty keys at one pass, given after a later one, are taken in the order given', async () => {
    // Given out of pass order, so that the module sorts them: only a stable sort keeps these in order
    // (libstdc++'s sort leaves 16 in order, libc++'s, the module's, 30).
    const atOnePass = [...'gs1cpf2esg3tp4csf5es6ct7gfp8sec9gt0spfec'].map((key) => `100:${key}`);
    const page = await openPage(`#time=1234.5&passes=400&keys=${atOnePass.join(',')},50:t`);
    await waitForLine(page, /^Held at pass 400, where the run ends/);
    const taken = (await copiedLink(page)).get('keys').split(',');
    assert.deepEqual(taken, ['50:t', ...atOnePass.map((item, i) => `${100 + i}:${item.slice(4)}`)], 'one a pass, in order');
    // gravbox-replay given them in pass order, which it never sorts.
    assertSamePixels(await canvasPixels(page),
                     replayPicture(['--time', '1234.5', '--passes', '400', '50:t', ...atOnePass]), 'the keys in order');
    await page.context().close();
  });

  test('copy link gives the link\'s own run back', async () => {
    const page = await openPage('?time=77.25&passes=900&keys=5:s,400:t');
    await waitForLine(page, /Held at pass \d+, where the run ends/);
    assert.equal(await passes(page), 900);
    const params = await copiedLink(page);
    assert.deepEqual([...params], [['time', '77.25'], ['keys', '5:s,400:t'], ['passes', '900'], ['pace', 'fast']]);
    // The link box takes a line of the bar of its own here: the screen shrinks to its smaller room.
    await page.waitForTimeout(100);
    const stage = await page.locator('#stage').boundingBox();
    const box = await page.locator('#screen').boundingBox();
    assert.ok(box.height <= stage.height + 0.5 && box.width <= stage.width + 0.5, `${JSON.stringify(box)} in ${JSON.stringify(stage)}`);
    await page.context().close();
  });
});

describe('typed keys', () => {
  test('g, t, e and h act as in gravbox-replay at the passes that took them; Shift+g and Alt+g do nothing', async () => {
    const page = await openPage('?time=3000');
    await page.waitForFunction(() => /\d/.test(document.getElementById('passes').textContent));
    for (const key of ['g', 't']) {
      await page.keyboard.press(key);
      await page.waitForTimeout(300);
    }
    await page.keyboard.press('e');
    await page.waitForTimeout(200);
    await page.keyboard.press('h');
    await page.waitForTimeout(300);
    const halted = await canvasPixels(page);
    const params = await copiedLink(page);
    const names = params.get('keys').split(',').map((k) => k.split(':')[1]);
    assert.deepEqual(names, ['g', 't', 'e', 'h']);
    const haltPass = Number(params.get('keys').split(',').at(-1).split(':')[0]);
    assertSamePixels(halted, replayPicture(replayArgsOf(params, haltPass + 5)), 'after g t e h');

    // Halted, so only a key could change the screen: these must not.
    await page.keyboard.press('Shift+KeyG');  // as a keyboard types it: the key G
    await page.keyboard.press('Alt+g');
    await page.keyboard.press('Control+g');
    await page.waitForTimeout(300);
    assertSamePixels(await canvasPixels(page), halted, 'after Shift+g, Alt+g and Ctrl+g');
    const later = (await copiedLink(page)).get('keys').split(',').map((k) => k.split(':')[1]);
    assert.deepEqual(later, ['g', 't', 'e', 'h', 'G'], 'Shift+g is the key G; Alt+g and Ctrl+g have no name');

    // x ends the program: the last screen stays, and start again runs a fresh one.
    await page.keyboard.press('x');
    await waitForLine(page, /The program has ended: Start again/);
    const ended = await passes(page);
    await page.waitForTimeout(300);
    assert.equal(await passes(page), ended, 'no pass runs after x');
    assertSamePixels(await canvasPixels(page), halted, 'the last screen stays (EXIT is drawn as it was)');
    await page.click('#again');
    await page.waitForFunction((n) => {
      const shown = Number(document.getElementById('passes').textContent.replace(/\D/g, ''));
      return shown > 0 && shown !== n;
    }, ended);
    assert.equal(await line(page), '');
    assert.equal(new URL(page.url()).search, '', 'start again leaves the link behind');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

describe('upper-case letters', () => {
  test('are no commands however they are typed: Shift, a key that gives the capital alone (Caps Lock), each command\'s', async () => {
    const page = await openPage('?time=3000');
    await started(page);
    await page.keyboard.press('h');
    await waitForLine(page, /^Halted$/);
    const halted = await canvasPixels(page);
    const switches = await pressed(page);
    const typed = [];
    for (const letter of 'GTCFESPX') {
      await page.keyboard.press(`Shift+Key${letter}`);
      typed.push(letter);
    }
    await page.keyboard.press('X');  // the capital without Shift, as with Caps Lock
    await page.locator('#screen').dispatchEvent('keydown', { key: 'X', code: 'KeyX', modifierCapsLock: true, bubbles: true });
    await page.keyboard.press('Shift+KeyH');
    typed.push('X', 'X', 'H');
    await waitForLine(page, exactLine('H is not a command: only lower-case letters count'));
    await page.waitForTimeout(300);
    // Still halted and not ended: no switch, no erase, no scatter, no orbits, no exit.
    assertSamePixels(await canvasPixels(page), halted, 'after the capitals');
    assert.deepEqual(await pressed(page), switches);
    assert.equal(await page.locator('#keys button:disabled').count(), 0, 'the program runs on');
    const keys = (await copiedLink(page)).get('keys').split(',').map((k) => k.split(':')[1]);
    assert.deepEqual(keys, ['h', ...typed], 'each went to the program as its capital');
    await page.keyboard.press('h');
    await waitForLine(page, /^Running$/);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

describe('the picture', () => {
  // Rooms a whole factor fills well (1 x and 2 x); the others are the sizes' tests'.
  for (const viewport of [{ width: 900, height: 600 }, { width: 1920, height: 1080 }]) {
    test(`is scaled by whole pixels and centred on black in ${viewport.width} x ${viewport.height}`, async () => {
      const page = await openPage('?time=1234.5&passes=2000&keys=100:t,1500:g', viewport);
      await waitForLine(page, /Held at pass \d+, where the run ends/);
      const stage = await page.locator('#stage').boundingBox();
      const box = await page.locator('#screen').boundingBox();
      const factor = Math.floor(Math.min(stage.width / 640, stage.height / 480));
      assert.ok(factor >= 1);
      assert.equal(box.width, 640 * factor);
      assert.equal(box.height, 480 * factor);
      assert.ok(Math.abs(box.x - (stage.x + (stage.width - box.width) / 2)) <= 0.5, 'centred across');
      assert.ok(Math.abs(box.y - (stage.y + (stage.height - box.height) / 2)) <= 0.5, 'centred down');

      const shot = decodePng(await page.screenshot());
      const screen = await canvasPixels(page);
      let wrong = 0;
      for (let y = 0; y < shot.height; ++y) {
        for (let x = 0; x < shot.width; ++x) {
          const inStage = x >= stage.x && x < stage.x + stage.width && y >= stage.y && y < stage.y + stage.height;
          if (!inStage) continue;
          const sx = Math.floor((x - box.x) / factor);
          const sy = Math.floor((y - box.y) / factor);
          const inside = sx >= 0 && sx < 640 && sy >= 0 && sy < 480;
          const want = inside ? screen.subarray((sy * 640 + sx) * 4, (sy * 640 + sx) * 4 + 3) : [0, 0, 0];
          const got = shot.rgba.subarray((y * shot.width + x) * 4, (y * shot.width + x) * 4 + 3);
          if (got[0] !== want[0] || got[1] !== want[1] || got[2] !== want[2]) wrong += 1;
        }
      }
      assert.equal(wrong, 0, `${wrong} pixels of the stage are not the screen scaled ${factor}x on black`);
      await page.context().close();
    });
  }
});

describe('full screen', () => {
  test('the button puts the screen alone in full screen, the display\'s height, and keys still reach it', async () => {
    const page = await openPage('?time=1234.5', { width: 1100, height: 700 });
    await page.waitForFunction(() => /\d/.test(document.getElementById('passes').textContent));
    await page.click('#full');
    await page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
    await page.waitForTimeout(200);
    const stage = await page.locator('#stage').boundingBox();
    const box = await page.locator('#screen').boundingBox();
    assert.ok(Math.abs(box.height - stage.height) <= 1 && Math.abs(box.width - (stage.height * 4) / 3) <= 1.5,
              `${JSON.stringify(box)} in ${JSON.stringify(stage)}`);
    assert.ok(Math.abs(box.x - (stage.width - box.width) / 2) <= 0.5 && Math.abs(box.y - (stage.height - box.height) / 2) <= 0.5);
    await page.keyboard.press('h');
    await page.waitForTimeout(300);
    await page.evaluate(() => document.exitFullscreen());
    assert.match((await copiedLink(page)).get('keys'), /^\d+:h$/, 'h was typed in full screen');
    await page.context().close();
  });
});

describe('the pace control', () => {
  test('60 passes a second runs far fewer passes than as fast as the machine goes, and the same passes', async () => {
    const page = await openPage('?time=1234.5');
    await page.waitForFunction(() => /\d/.test(document.getElementById('passes').textContent));
    const rate = async () => {
      const start = await passes(page);
      await page.waitForTimeout(1000);
      return (await passes(page)) - start;
    };
    const fast = await rate();
    await page.selectOption('#pace', '60');
    await page.waitForTimeout(200);
    const slow = await rate();
    assert.ok(slow >= 40 && slow <= 80, `60 passes a second ran ${slow} passes in a second`);
    assert.ok(fast > 50 * slow, `as fast as the machine ran ${fast} passes in a second, 60 a second ${slow}`);
    // Started again at that pace: still 60 a second, not 60 for each run so far.
    await page.click('#again');
    await page.waitForTimeout(300);
    const again = await rate();
    assert.ok(again >= 40 && again <= 80, `after start again 60 passes a second ran ${again} passes in a second`);
    // Halt to compare: the paced passes are the program's passes, as gravbox-replay runs them.
    await page.keyboard.press('h');
    await page.waitForTimeout(300);
    const params = await copiedLink(page);
    const haltPass = Number(params.get('keys').split(':')[0]);
    assertSamePixels(await canvasPixels(page), replayPicture(replayArgsOf(params, haltPass)), 'paced run');
    await page.context().close();
  });
});

describe('hostile links', () => {
  const markup = '<img src=x onerror=alert(1)><script>alert(2)</script>"\'&';
  const manyKeys = Array(400000).fill('1:g').join(',');
  const cases = [
    [`time=${encodeURIComponent(markup)}`, /^time: '.*' is not a number$/],
    [`passes=${encodeURIComponent(markup)}`, /^passes: '.*' is not a whole number$/],
    [`keys=${encodeURIComponent(markup)}`, /^keys: event '.*' is not PASS:KEY$/],
    [`keys=5:${encodeURIComponent(markup)}`, /^keys: event '.*': unknown key after the colon; a key is a printable character or one of up, .*, space$/],
    [`${encodeURIComponent(markup)}=1`, /^unknown parameter '.*'$/],
    ['passes=99999999999999999999', /^passes: '99999999999999999999' is not a whole number$/],
    ['passes=-5', /^passes: '-5' is below 1$/],
    ['passes=0', /^passes: '0' is below 1$/],
    ['time=-1e99', /^time: '-1e99' is out of range$/],
    ['time=1e39', /^time: '1e39' is out of range$/],
    ['time=NaN', /^time: 'NaN' is not a number$/],
    ['time=Infinity', /^time: 'Infinity' is not a number$/],
    ['time=', /^time: '' is not a number$/],
    ['time=86400', /^time: '86400' is not a time of day \(0 <= SECONDS < 86400\)$/],
    ['time=-0.5', /^time: '-0.5' is not a time of day/],
    ['passes=10&keys=5:g,11:t', /^keys: key at pass 11 comes after the last pass, 10$/],
    ['keys=0:g', /^keys: event '0:g': the pass is below 1$/],
    ['keys=-1:g', /^keys: event '-1:g': the pass is below 1$/],
    ['keys=99999999999999999999:g', /^keys: event '.*': the pass is not a whole number$/],
    ['keys=5:g,', /^keys: event '' is not PASS:KEY$/],
    ['keys=5:%00', /^keys: event '5:\?': unknown key after the colon; /],
    ['time=1&time=2', /^time given twice$/],
    ['keys=1:g&keys=2:t', /^keys given twice$/],
    ['passes=10&passes=10', /^passes given twice$/],
    [`keys=${manyKeys}`, /^the link is too long: at most \d+ bytes of keys$/],
    [`${'y'.repeat(600000)}=${'z'.repeat(600000)}`, /^the link is too long: at most \d+ bytes of an unknown parameter$/],
  ];
  for (const [query, refusal] of cases) {
    test(`?${query.slice(0, 60)}${query.length > 60 ? '…' : ''}`, async () => {
      const page = await openPage(`?${query}`);
      await waitForLine(page, /^This link cannot be run: /);
      const text = (await line(page)).replace(/^This link cannot be run: /, '');
      assert.match(text, refusal);
      assert.ok(!/[\n\r]/.test(text), 'one line');
      // Nothing ran, nothing was drawn, no markup arrived and no script ran.
      assert.equal(await page.locator('#passes').textContent(), '');
      assert.ok((await canvasPixels(page)).every((v, i) => (i % 4 === 3 ? v === 255 : v === 0)), 'the screen is black');
      assert.equal(await page.locator('#said *, #aside *').count(), 0);
      assert.equal(await page.locator('img, body > script, #bar script').count(), 0);
      assert.equal(page.dialogs, 0);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }
});

const phone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
const legendKeys = 'gtcfesphx';
const pressed = (page) => page.evaluate(() => Object.fromEntries(
  [...document.querySelectorAll('#keys button[aria-pressed]')].map((b) => [b.dataset.key, b.getAttribute('aria-pressed')])));
const exactLine = (text) => new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);

describe('the legend on a phone', () => {
  test('taps type the keys: the canvas is gravbox-replay\'s, the switches show, and after x it is off', async () => {
    const page = await openPage('#time=3000', phone);
    await started(page);
    const layout = await page.evaluate(() => ({
      overflow: document.documentElement.scrollWidth - innerWidth,
      screen: document.getElementById('screen').getBoundingClientRect().width,
      buttons: [...document.querySelectorAll('#keys button')].map((b) => b.dataset.key).join(''),
    }));
    assert.deepEqual(layout, { overflow: 0, screen: 390, buttons: legendKeys }, 'the screen across the phone, all nine keys');
    assert.deepEqual(await pressed(page), { g: 'false', t: 'false', c: 'true', f: 'false', h: 'false' });
    for (const key of ['g', 't', 'f', 'e']) {
      await page.tap(`#keys [data-key="${key}"]`);
      await page.waitForTimeout(250);
    }
    await page.tap('#keys [data-key="h"]');
    await waitForLine(page, /^Halted$/);
    assert.deepEqual(await pressed(page), { g: 'true', t: 'true', c: 'true', f: 'true', h: 'true' });
    await page.tap('#copy');
    await page.waitForFunction(() => document.getElementById('link').value !== '');
    const params = new URLSearchParams(new URL(await page.locator('#link').inputValue()).hash.slice(1));
    assert.deepEqual(params.get('keys').split(',').map((k) => k.split(':')[1]), ['g', 't', 'f', 'e', 'h']);
    assertSamePixels(await canvasPixels(page), replayPicture(replayArgsOf(params, Number(params.get('passes')))),
                     'after tapping g t f e h');

    await page.tap('#keys [data-key="x"]');
    await waitForLine(page, /^The program has ended: Start again$/);
    assert.equal(await page.locator('#keys button:disabled').count(), 9, 'the legend is off once the program has ended');
    assert.deepEqual(await pressed(page), { g: 'true', t: 'true', c: 'true', f: 'true', h: 'true' }, 'and shows the switches as they were');
    await page.tap('#again');
    await page.waitForFunction(() => !document.querySelector('#keys button:disabled'));
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

describe('every screen size', () => {
  const sizes = [
    ['a phone', phone],
    ['a phone on its side', { ...phone, viewport: { width: 844, height: 390 } }],
    ['320 px wide', { ...phone, viewport: { width: 320, height: 640 }, deviceScaleFactor: 2 }],
    ['a short window', { viewport: { width: 1000, height: 400 } }],
  ];
  for (const [what, options] of sizes) {
    test(`${what}: nothing overflows, the screen fits its room and the window, taps do not zoom`, async () => {
      const page = await openPage('#time=1234.5&passes=500&keys=10:t', options);
      await waitForLine(page, /^Held at pass 500/);
      await page.click('#copy');  // the link box too
      await page.waitForTimeout(200);
      const layout = await page.evaluate(() => {
        const box = (e) => e.getBoundingClientRect();
        const screen = box(document.getElementById('screen'));
        const stage = box(document.getElementById('stage'));
        // A bar that scrolls sideways (with its shadow) holds what lies past the edge.
        const bar = document.getElementById('bar');
        const scrolls = (e) => bar.contains(e) && bar.scrollWidth > bar.clientWidth && getComputedStyle(bar).overflowX === 'auto';
        const outside = [...document.querySelectorAll('button:not([hidden]), select, input:not([hidden]), a, p, h1, h2')]
          .filter((e) => e.closest('dialog') === null && !scrolls(e))
          .filter((e) => box(e).right > innerWidth + 0.5 || box(e).left < -0.5).map((e) => e.id || e.textContent.slice(0, 20));
        return {
          overflow: document.documentElement.scrollWidth - innerWidth,
          outside,
          fits: screen.width <= stage.width + 0.5 && screen.height <= stage.height + 0.5 && screen.height <= innerHeight,
          scale: screen.width / 640,
          touch: getComputedStyle(document.documentElement).touchAction,
        };
      });
      assert.deepEqual({ ...layout, scale: undefined }, { overflow: 0, outside: [], fits: true, scale: undefined, touch: 'manipulation' });
      assert.ok(layout.scale > 0.3, `the screen at ${layout.scale.toFixed(2)} of its size`);
      await page.context().close();
    });
  }
});

describe('phones and windows', () => {
  const sizes = [[844, 390], [568, 320], [320, 568], [390, 844], [768, 1024], [1024, 768]];
  const folder = process.env.GRAVBOX_LAYOUTS ?? scratch;
  for (const [width, height] of sizes) {
    test(`${width} x ${height} (touch): the nine keys and the screen in view together, none under the status line`, async () => {
      const page = await openPage('#time=1234.5&passes=500&keys=10:t',
                                  { viewport: { width, height }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });
      await waitForLine(page, /^Held at pass 500/);
      mkdirSync(folder, { recursive: true });
      await page.screenshot({ path: path.join(folder, `page-${width}x${height}.png`) });
      const layout = await page.evaluate(keysLayout);
      assert.deepEqual({ ...layout, scale: undefined },
                       { scrolled: 0, keysOutOfView: '', underTheLine: [], screenInView: true, scale: undefined });
      assert.ok(layout.scale >= 0.45, `the screen at ${layout.scale.toFixed(2)} of its size`);
      await page.context().close();
    });
  }
});

describe('the status line', () => {
  test('says what each command changed, once', async () => {
    const page = await openPage('?time=3000');
    await started(page);
    await page.evaluate(() => {
      window.lineChanges = 0;
      new MutationObserver(() => { window.lineChanges += 1; })
        .observe(document.getElementById('line'), { childList: true, characterData: true, subtree: true });
    });
    const commands = [
      ['g', 'Gauges on'], ['t', 'Trails on'], ['c', 'Body colours off'], ['f', 'Friction on'], ['e', 'World erased'],
      ['s', 'Scatter'], ['p', 'Orbits'], ['g', 'Gauges off'], ['h', 'Halted'], ['Shift+KeyG', 'G is not a command: only lower-case letters count'],
      ['h', 'Running'], ['x', 'The program has ended: Start again'],
    ];
    for (const [key, message] of commands) {
      await page.keyboard.press(key);
      await waitForLine(page, exactLine(message));
    }
    await page.waitForTimeout(200);
    assert.equal(await page.evaluate(() => window.lineChanges), commands.length, 'one message a command');
    const status = await page.evaluate(() => {
      const line = document.getElementById('line');
      const counter = document.getElementById('passes');
      return [line.getAttribute('role'), counter.getAttribute('role'), counter.tagName, counter.closest('[aria-live]')];
    });
    assert.deepEqual(status, ['status', null, 'SPAN', null], 'the line is the one live region; the pass counter is not one');
    await page.context().close();
  });
});

describe('the status line\'s box', () => {
  for (const [what, options] of [['a window', { width: 1000, height: 560 }], ['a phone', phone]]) {
    test(`holds two lines at most in ${what}; a longer message is whole in the line's title`, async () => {
      // A 1 MB item: the module quotes 64 bytes of it, but lists every key name after.
      const page = await openPage(`?keys=5:${'y'.repeat(1e6)}`, options);
      await waitForLine(page, /^This link cannot be run: keys: event '5:y+\.\.\.' \(1,000,002 bytes\): .* space$/);
      const box = await page.evaluate(() => {
        const line = document.getElementById('line');
        const style = getComputedStyle(line);
        const stage = document.getElementById('stage').getBoundingClientRect();
        return {
          height: line.getBoundingClientRect().height, lineHeight: parseFloat(style.lineHeight),
          padding: parseFloat(style.paddingTop) + parseFloat(style.paddingBottom),
          cut: line.scrollHeight > line.clientHeight, title: document.getElementById('said').title,
          text: document.getElementById('said').textContent,
          stage: stage.height,
        };
      });
      assert.ok(box.cut, 'the message is longer than two lines here');
      assert.ok(box.height <= 2 * box.lineHeight + box.padding + 0.5, `the line is ${box.height} px tall`);
      assert.equal(box.title, box.text, 'the whole message in its title');
      assert.ok(box.stage >= 160, `the screen keeps its room (${box.stage} px)`);
      await page.context().close();
    });
  }

  test('a short message is its own title, and an empty line has none', async () => {
    const page = await openPage('?time=3000');
    await started(page);
    assert.equal(await page.locator('#said').getAttribute('title'), null);
    await page.keyboard.press('h');
    await waitForLine(page, /^Halted$/);
    assert.equal(await page.locator('#said').getAttribute('title'), 'Halted');
    await page.click('#again');
    await page.waitForFunction(() => document.getElementById('line').textContent === '');
    assert.equal(await page.locator('#said').getAttribute('title'), null);
    await page.context().close();
  });

  test('Start again while commands wait for their passes: the new run never says what the old run\'s keys did', async () => {
    const page = await openPage('?time=3000');
    await started(page);
    await page.selectOption('#pace', '60');
    await page.click('#again');
    // The new run's own count: the old run, unpaced until now, showed far more.
    await page.waitForFunction(() => {
      const shown = Number(document.getElementById('passes').textContent.replace(/\D/g, ''));
      return shown >= 5 && shown < 200;
    });
    // Thirty commands, at a slow pace, then Start again, all in one task: none has been said yet.
    const at = await page.evaluate(() => {
      const screen = document.getElementById('screen');
      for (let i = 0; i < 30; ++i) screen.dispatchEvent(new KeyboardEvent('keydown', { key: 'g', code: 'KeyG', bubbles: true }));
      window.lineSaid = [];
      new MutationObserver(() => window.lineSaid.push(document.getElementById('line').textContent))
        .observe(document.getElementById('line'), { childList: true, characterData: true, subtree: true });
      const shown = Number(document.getElementById('passes').textContent.replace(/\D/g, ''));
      document.getElementById('again').click();
      return shown;
    });
    // The new run goes past every pass the old one's commands were waiting for.
    await page.waitForFunction((n) => Number(document.getElementById('passes').textContent.replace(/\D/g, '')) > n + 40, at);
    assert.deepEqual((await page.evaluate(() => window.lineSaid)).filter((text) => text !== ''), []);
    assert.equal((await pressed(page)).g, 'false', 'the new run\'s gauges are off');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

describe('the keyboard alone', () => {
  test('Tab walks every control in order and back to the screen; letters act wherever the focus is', async () => {
    const page = await openPage('?time=3000', { width: 1280, height: 800 });
    await started(page);
    const order = ['screen', 'language', 'help-open', ...[...legendKeys].map((k) => `key-${k}`), 'describe',
                   'pause', 'back-1', 'on-1', 'step', 'back-n', 'on-n', 'to-pass', 'go-to',
                   'example', 'example', 'example',
                   'pace', 'again', 'copy', 'save', 'picture', 'gif', 'share', 'qr-code', 'open', 'full'];
    const focused = () => page.evaluate(() => {
      const e = document.activeElement;
      const style = getComputedStyle(e);
      const name = e.dataset?.key ? `key-${e.dataset.key}` : e.tagName === 'A' ? 'example' : e.id || e.tagName;
      return { name, ring: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 };
    });
    const walk = [];
    for (let i = 0; i < order.length; ++i) {
      await page.keyboard.press('Tab');
      walk.push(await focused());
    }
    assert.deepEqual(walk.map((f) => f.name), order);
    assert.deepEqual(walk.filter((f) => !f.ring).map((f) => f.name), [], 'every control shows its focus ring');
    // On past the last control, the focus comes round to the screen again (through the browser's own stop, if any).
    let back = null;
    for (let i = 0; i < 3 && back !== 'screen'; ++i) {
      await page.keyboard.press('Tab');
      back = (await focused()).name;
    }
    assert.equal(back, 'screen');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    assert.notEqual((await focused()).name, 'screen', 'Shift+Tab leaves the screen too');

    // Letters are the program's on the screen, on a legend key and on the pace control; Enter and Space work the button.
    await page.focus('#screen');
    await page.keyboard.press('g');
    await page.focus('#keys [data-key="c"]');
    await page.keyboard.press('t');
    await page.focus('#pace');
    await page.keyboard.press('f');
    await page.waitForFunction(() => document.querySelector('[data-key="f"]').getAttribute('aria-pressed') === 'true');
    assert.equal(await page.locator('#pace').inputValue(), 'fast', 'the letter did not choose a pace');
    await page.focus('#keys [data-key="h"]');
    await page.keyboard.press('Enter');
    await waitForLine(page, /^Halted$/);
    await page.keyboard.press('Space');
    await waitForLine(page, /^Running$/);
    assert.deepEqual(await pressed(page), { g: 'true', t: 'true', c: 'true', f: 'true', h: 'false' });
    // Typed in the link box, a letter is the box's.
    await page.click('#copy');
    await page.focus('#full');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'link', 'once there is a link, Tab reaches its box');
    await page.keyboard.press('e');
    const keys = (await copiedLink(page)).get('keys').split(',').map((k) => k.split(':')[1]);
    assert.deepEqual(keys, ['g', 't', 'f', 'h', 'h'], 'no Tab, no Enter, no Space, no e from the link box reached the program');
    await page.context().close();
  });
});

describe('assistive technology', () => {
  const axe = readFileSync(new URL('./node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');
  for (const [what, query, options] of [['a running page', '?time=3000', undefined], ['a held link on a phone', '#time=3000&passes=500&keys=10:g', phone],
                                        ['the page in German', '#lang=de&time=3000', undefined], ['the embed form', '#embed&time=3000', { width: 640, height: 560 }]]) {
    test(`axe finds no violation on ${what}`, async () => {
      const page = await openPage(query, options);
      await started(page);
      await page.waitForTimeout(300);
      await page.evaluate(axe);
      const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
      const found = result.violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
      assert.deepEqual(found, []);
      assert.ok(result.passes.length > 10, 'axe ran its rules');
      assert.deepEqual(await page.evaluate(() => {
        const c = document.getElementById('screen');
        return [c.getAttribute('role'), c.getAttribute('aria-label').length > 20];
      }), ['img', true]);
      await page.context().close();
    });
  }
});

describe('what a screen reader hears', () => {
  const axe = readFileSync(new URL('./node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');
  const violations = async (page) => {
    if (!await page.evaluate(() => 'axe' in window)) await page.evaluate(axe);
    const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
    return result.violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  };
  const names = ['g Gauges', 't Trails', 'c Body colours', 'f Friction', 'e Erase the world', 's Scatter the bodies',
                 'p Orbits again', 'h Halt', 'x Exit'];
  // The legend as the accessibility tree has it: each button's name and whether it is pressed, disabled.
  const legendTree = async (page) => (await page.locator('#keys').ariaSnapshot()).split('\n').map((line) => {
    const [, name, states] = /^- button "([^"]*)"(.*)$/.exec(line);
    return [name, states.includes('[pressed]'), states.includes('[disabled]')];
  });
  const tree = (on, disabled = false) => names.map((name) => [name, on.includes(name[0]), disabled]);

  test('the legend\'s names stay fixed, the pressed states follow the switches, the line describes after each command, and axe finds nothing in any state', async () => {
    const page = await openPage('#time=3000', { width: 1280, height: 800 });
    await started(page);
    const states = [];
    const check = async (what, on, disabled) => {
      assert.deepEqual(await legendTree(page), tree(on, disabled), what);
      states.push([what, await violations(page)]);
    };
    await check('at start', 'c');
    await page.keyboard.press('g');
    await waitForLine(page, /^Gauges on$/);
    await check('after g', 'gc');
    assert.match(await page.locator('#aside').textContent(),
                 /^\. Pass [\d,]+, running\. \d+ of 15 bodies inside the world\. On: gauges and body colours\.$/);
    assert.match(await page.locator('#line').ariaSnapshot(), /status: "Gauges on ?\. Pass [\d,]+, running\./);
    await page.keyboard.press('h');
    await waitForLine(page, /^Halted$/);
    await check('halted', 'gch');
    assert.match(await page.locator('#aside').textContent(), /, halted \(h resumes\)\./);
    await page.click('#describe');
    await waitForLine(page, /^Pass [\d,]+, halted \(h resumes\)\. \d+ of 15 bodies inside the world\. On: gauges and body colours\.$/);
    assert.equal(await page.locator('#aside').textContent(), '', 'said once, not twice');
    await page.keyboard.press('?');
    await page.waitForFunction(() => document.getElementById('help').open);
    states.push(['the help open', await violations(page)]);
    await page.keyboard.press('Escape');
    // The pictures' and sharing's states: a command in its box, each dialog open.
    await page.click('#picture');
    await page.waitForFunction(() => !document.getElementById('command').hidden);
    states.push(['a picture saved, its command in the box', await violations(page)]);
    for (const [button, dialog] of [['#gif', 'gif-dialog'], ['#qr-code', 'qr-dialog']]) {
      await page.click(button);
      await page.waitForFunction((id) => document.getElementById(id).open, dialog);
      states.push([`${dialog} open`, await violations(page)]);
      await page.keyboard.press('Escape');
      await page.waitForFunction((id) => !document.getElementById(id).open, dialog);
    }
    await page.keyboard.press('x');
    await waitForLine(page, /^The program has ended/);
    await check('after x', 'gch', true);
    assert.deepEqual(states.filter(([, found]) => found.length > 0), [], 'no violation in any state');
    await page.context().close();
  });

  test('the description, asked for, is the program\'s own: after the scatter and after a capture', async () => {
    // The scatter at pass 2 and, through the module in node, the first pass at which a body leaves the world.
    const { loadScript, loadSite } = await import('./load_page_module.mjs');
    const module = await loadSite(site);
    const { describeWorld } = await loadScript(site, 'describe.js');
    const { words } = await loadScript(site, 'words.js');
    const link = [['time', '1234.5'], ['keys', '1:t,2:s'], ['passes', '3000']];
    const { program } = await module.page.startProgram(module.module, { link, secondsSinceMidnight: 0 });
    program.run(2);
    let inside = program.exports.bodies_inside();
    while (program.exports.passes() < 3000 && program.exports.bodies_inside() >= inside) {
      inside = program.exports.bodies_inside();
      program.run(1);
    }
    const left = program.exports.passes();
    assert.ok(left < 3000, 'a body leaves the world');
    for (const pass of [1, 2, left - 1, left]) {
      const { program: expected } = await module.page.startProgram(module.module, {
        link: [['time', '1234.5'], ['keys', '1:t,2:s'], ['passes', String(pass)]].filter(([, v]) => pass > 1 || v !== '1:t,2:s'),
        secondsSinceMidnight: 0,
      });
      while (expected.run(1 << 16) && !expected.held());
      const page = await openPage(`#time=1234.5${pass > 1 ? '&keys=1:t,2:s' : ''}&passes=${pass}`);
      await waitForLine(page, /^Held at pass/);
      await page.keyboard.press('d');
      const said = describeWorld(expected, words);
      await waitForLine(page, exactLine(said));
      await page.context().close();
    }
  });
});

describe('halted, the page is idle', () => {
  test('no pass and under 2 % of a core in 2 s of halt; a key or a legend press wakes it', async (t) => {
    const page = await openPage('?time=3000');
    await started(page);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const busy = async () => {
      const { metrics } = await cdp.send('Performance.getMetrics');
      return metrics.find((m) => m.name === 'TaskDuration').value;
    };
    const cpu = async () => {
      const [t0, p0] = [await busy(), await passes(page)];
      const start = performance.now();
      await page.waitForTimeout(2000);
      const [t1, p1] = [await busy(), await passes(page)];
      return { share: (t1 - t0) / ((performance.now() - start) / 1000), passes: p1 - p0 };
    };
    const running = await cpu();
    assert.ok(running.share > 0.5 && running.passes > 10000, `running: ${JSON.stringify(running)}`);
    await page.keyboard.press('h');
    await waitForLine(page, /^Halted$/);
    await page.waitForTimeout(200);
    const halted = await cpu();
    assert.equal(halted.passes, 0, 'no pass runs while halted');
    assert.ok(halted.share <= 0.02, `halted, the page's main thread was busy ${(halted.share * 100).toFixed(2)} % of the time`);
    t.diagnostic(`main thread busy: running ${(running.share * 100).toFixed(1)} %, halted ${(halted.share * 100).toFixed(2)} %`);
    const pass = await passes(page);
    await page.click('#keys [data-key="h"]');
    await waitForLine(page, /^Running$/);
    await page.waitForFunction((n) => Number(document.getElementById('passes').textContent.replace(/\D/g, '')) > n + 1000, pass);
    await page.keyboard.press('h');
    await waitForLine(page, /^Halted$/);
    // The halted stretch does not count: the link's keys replay to the same screen.
    const params = await copiedLink(page);
    assertSamePixels(await canvasPixels(page), replayPicture(replayArgsOf(params, Number(params.get('passes')))), 'halted twice');
    await page.context().close();
  });
});

describe('hidden behind another tab', () => {
  test('no pass in 2 s hidden; shown again the run goes on to gravbox-replay\'s picture', async (t) => {
    const server = await startServer(site);
    const tab = await openTab(`${server.origin}/#time=3000`, scratch);
    try {
      const wait = async (expression, what) => {
        for (const end = Date.now() + 20000; !await tab.evaluate(expression);) {
          if (Date.now() > end) throw new Error(`waited 20 s for ${what}`);
          await new Promise((resolve) => setTimeout(resolve, 40));
        }
      };
      // The tab may still be loading: no counter yet counts as none.
      const counted = "Number((document.getElementById('passes')?.textContent ?? '').replace(/\\D/g, ''))";
      await wait(`${counted} > 0`, 'the first pass');
      await tab.hide();
      await wait("document.visibilityState === 'hidden'", 'the tab hidden');
      // The counter is written in frames, which a hidden tab does not get; the description says the pass.
      const described = "(document.getElementById('describe').click(), "
        + "Number(/^Pass ([\\d,]+)/.exec(document.getElementById('said').textContent)[1].replace(/,/g, '')))";
      const first = await tab.evaluate(described);
      await new Promise((resolve) => setTimeout(resolve, 2000));
      const hidden = await tab.evaluate(described) - first;
      t.diagnostic(`chromium: ${hidden} passes in 2 s hidden, at pass ${first}`);
      assert.equal(hidden, 0, 'no pass while hidden');
      await tab.show();
      await wait("document.visibilityState === 'visible'", 'the tab shown');
      await wait(`${counted} > ${first + 1000}`, 'passes again');
      await tab.evaluate("document.querySelector('#keys [data-key=\"h\"]').click()");
      await wait("document.getElementById('said').textContent === 'Halted'", 'the halt');
      await tab.evaluate('new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))');
      const url = await tab.evaluate("document.getElementById('screen').toDataURL('image/png')");
      await tab.evaluate("document.getElementById('copy').click()");
      await wait("document.getElementById('link').value !== ''", 'the link');
      const params = new URLSearchParams(new URL(await tab.evaluate("document.getElementById('link').value")).hash.slice(1));
      assert.deepEqual(params.get('keys').split(',').map((k) => k.split(':')[1]), ['h']);
      assertSamePixels(decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64')).rgba,
                       replayPicture(replayArgsOf(params, Number(params.get('passes')))), 'hidden, shown, halted');
    } finally {
      tab.close();
      server.stop();
    }
  });
});

describe('a copied link carries the moment', () => {
  test('opened, it holds at the copied pass with the same canvas; Go on runs on and takes keys', async () => {
    const page = await openPage('?time=4321', { width: 1280, height: 800 });
    await started(page);
    await page.keyboard.press('t');
    await page.waitForTimeout(300);
    await page.keyboard.press('s');
    await page.waitForTimeout(300);
    const copied = await copiedLink(page);
    assert.deepEqual([...copied.keys()], ['time', 'keys', 'passes', 'pace']);
    const at = Number(copied.get('passes'));
    assert.ok(at > Number(copied.get('keys').split(',').at(-1).split(':')[0]), 'the copied pass is the one shown, past the keys');
    assert.match(await page.locator('#link').inputValue(), /^http:\/\/127\.0\.0\.1:\d+\/#time=/);
    await page.click('#again');
    await page.waitForFunction(() => document.getElementById('link').value === '');
    assert.ok(await page.locator('#link').isHidden(), 'Start again takes the old link away');
    await page.context().close();

    const opened = await openPage(`#${copied}`, { width: 1280, height: 800 });
    await waitForLine(opened, new RegExp(`^Held at pass ${at}, where the run ends: a key or Go on runs on from there\\.$`));
    assert.equal(await passes(opened), at);
    const picture = replayPicture(replayArgsOf(copied, at));
    assertSamePixels(await canvasPixels(opened), picture, 'the copied moment');
    await opened.waitForTimeout(300);
    assert.equal(await passes(opened), at, 'held');
    await opened.click('#goon');
    await opened.waitForFunction((n) => Number(document.getElementById('passes').textContent.replace(/\D/g, '')) > n, at);
    assert.ok(await opened.locator('#goon').isHidden());
    await opened.keyboard.press('h');
    await waitForLine(opened, /^Halted$/);
    const further = await copiedLink(opened);
    assert.ok(Number(further.get('passes')) > at);
    assert.equal(further.get('keys').split(',').length, copied.get('keys').split(',').length + 1, 'its keys and the h');
    assertSamePixels(await canvasPixels(opened), replayPicture(replayArgsOf(further, Number(further.get('passes')))), 'after Go on');
    assert.deepEqual(opened.errors, []);
    await opened.context().close();
  });

  for (const key of ['Enter', 'Space']) {
    test(`Go on pressed with ${key} leaves the focus on the screen, where keys and Tab go on from`, async () => {
      const page = await openPage('#time=1234.5&passes=700&keys=100:t', { width: 1280, height: 800 });
      await waitForLine(page, /^Held at pass 700, where the run ends/);
      await page.focus('#again');
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'goon', 'Tab reaches Go on, after Start again');
      await page.keyboard.press(key);
      await page.waitForFunction(() => Number(document.getElementById('passes').textContent.replace(/\D/g, '')) > 700);
      assert.ok(await page.locator('#goon').isHidden());
      assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
      await page.keyboard.press('h');
      await waitForLine(page, /^Halted$/);
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'language', 'Tab goes on from the screen');
      await page.context().close();
    });
  }

  test('a key given to a held run goes on past the hold and is taken in the pass after it', async () => {
    const page = await openPage('#time=1234.5&passes=2000&keys=100:t', { width: 1280, height: 800 });
    await waitForLine(page, /^Held at pass 2000, where the run ends: a key or Go on runs on from there\.$/);
    await page.click('#keys [data-key="h"]');
    await waitForLine(page, /^Halted$/);
    assert.ok(await page.locator('#goon').isHidden());
    const params = await copiedLink(page);
    assert.deepEqual([...params], [['time', '1234.5'], ['keys', '100:t,2001:h'], ['passes', '2001'], ['pace', 'fast']]);
    assertSamePixels(await canvasPixels(page), replayPicture(replayArgsOf(params, 2001)), 'after h');
    await page.context().close();
  });
});

describe('the example runs', () => {
  test('each link on the page runs its run, as gravbox-replay draws it, and Go on goes on from there', async () => {
    const page = await openPage('?time=3000', { width: 1280, height: 800 });
    await started(page);
    const links = await page.locator('#examples a').evaluateAll((as) => as.map((a) => a.getAttribute('href')));
    assert.equal(links.length, 3);
    // In an order where each holds at another pass than the one before, so that its line is new.
    for (const i of [0, 2, 1]) {
      const href = links[i];
      const run = new URLSearchParams(href.slice(1));
      await page.locator('#examples a').nth(i).click();
      await waitForLine(page, new RegExp(`^Held at pass ${run.get('passes')}, where the run ends`));
      assertSamePixels(await canvasPixels(page), replayPicture(replayArgsOf(run, Number(run.get('passes')))), href);
    }
    await page.click('#goon');
    await page.waitForFunction(() => Number(document.getElementById('passes').textContent.replace(/\D/g, '')) > 3100);
    await page.context().close();
  });
});

describe('sessions as files', () => {
  test('Save run writes what gravbox-replay --keys reads; Open run plays a file written by hand, or says what is wrong', async () => {
    const page = await openPage('?time=2500.5', { width: 1280, height: 800 });
    await started(page);
    for (const key of ['t', 's', ',', 'g']) {
      await page.keyboard.press(key);
      await page.waitForTimeout(250);
    }
    await page.keyboard.press('h');
    await waitForLine(page, /^Halted$/);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
    const saved = path.join(scratch, 'saved-run.txt');
    await download.saveAs(saved);
    const text = readFileSync(saved, 'utf8');
    const shown = await passes(page);
    assert.match(text, new RegExp(`^time 2500\\.5\\npasses ${shown}\\n(\\d+:\\S+\\n)+$`));
    assert.deepEqual(text.split('\n').slice(2, -1).map((item) => item.split(':')[1]), ['t', 's', ',', 'g', 'h']);
    assert.equal(download.suggestedFilename(), `gravbox-run-${shown}.txt`);
    assertSamePixels(await canvasPixels(page), replayPicture(['--keys', saved]), 'the saved run in gravbox-replay');
    const gif = path.join(scratch, 'saved-run.gif');
    execFileSync(replay, ['--keys', saved, '--gif', gif, '--every', String(Math.ceil(shown / 20))]);
    assert.equal(readFileSync(gif).subarray(0, 6).toString(), 'GIF89a', 'and its GIF');

    // Opened again, on a page of its own: held where it was saved.
    const open = async (target, name, contents) => {
      const [chooser] = await Promise.all([target.waitForEvent('filechooser'), target.click('#open')]);
      await chooser.setFiles({ name, mimeType: 'text/plain', buffer: Buffer.from(contents) });
    };
    await open(page, 'saved-run.txt', text);
    await waitForLine(page, new RegExp(`^Held at pass ${shown}, where the run ends`));
    assertSamePixels(await canvasPixels(page), replayPicture(['--keys', saved]), 'the saved run opened again');

    const byHand = '# trails, then the gauges\ntime 1234.5   # the README\'s run\npasses 3000\n100:t\n1500:g  2999:c\n';
    await open(page, 'by-hand.txt', byHand);
    await waitForLine(page, /^Held at pass 3000, where the run ends/);
    assertSamePixels(await canvasPixels(page),
                     replayPicture(['--time', '1234.5', '--passes', '3000', '100:t', '1500:g', '2999:c']), 'a run file by hand');

    await open(page, 'bad.txt', 'time 10\n5:g\npasses 3\n');
    await waitForLine(page, /^This run file cannot be run: line \d+, column \d+: .+$/);
    await page.waitForTimeout(200);
    assert.equal(await passes(page), 3000, 'the run before it is still held there');
    assert.ok(await page.locator('#goon').isVisible());
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

describe('run files that cannot be played', () => {
  test('Open run refuses a file too large from its size, unread, says when one cannot be read, and the run before stays', async () => {
    const { page: face, module } = await loadSite(site);
    const room = (await face.startProgram(module, { secondsSinceMidnight: 0 })).program.exports.text_capacity();
    const page = await openPage('#time=1234.5&passes=300&keys=10:t', { width: 1280, height: 800 });
    await waitForLine(page, /^Held at pass 300, where the run ends/);
    const held = await canvasPixels(page);
    const choose = async (files) => {
      const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#open')]);
      await chooser.setFiles(files);
    };
    const stillHeld = async (what) => {
      await page.waitForTimeout(200);
      assert.equal(await passes(page), 300, what);
      assert.ok(await page.locator('#goon').isVisible(), what);
      assertSamePixels(await canvasPixels(page), held, what);
    };
    // Files of 3 GB and 600 MB, sparse: a browser would throw on the one and give '' for the other.
    for (const size of [3 * 2 ** 30, 600e6]) {
      const big = path.join(scratch, `big-${size}.txt`);
      closeSync(openSync(big, 'w'));
      truncateSync(big, size);
      await choose(big);
      await waitForLine(page, exactLine(`This run file cannot be run: it has ${size.toLocaleString('en')} bytes, ` +
                                        `and a run file may have at most ${room.toLocaleString('en')}`));
      await stillHeld(`${size} bytes`);
      rmSync(big);
    }
    // One byte over is refused; a file of the most bytes, comments to its end, plays.
    const filler = (text) => `${text}# ${'y'.repeat(room - text.length - 3)}\n`;
    await choose({ name: 'over.txt', mimeType: 'text/plain', buffer: Buffer.from(`${filler('passes 50\n')}#`) });
    await waitForLine(page, new RegExp(`^This run file cannot be run: it has ${(room + 1).toLocaleString('en')} bytes`));
    await stillHeld('one byte over');
    const most = filler('time 1234.5\npasses 300\n10:t\n');
    assert.equal(Buffer.byteLength(most), room);
    await choose({ name: 'most.txt', mimeType: 'text/plain', buffer: Buffer.from(most) });
    await waitForLine(page, /^Held at pass 300, where the run ends/);
    assertSamePixels(await canvasPixels(page), held, 'the file of the most bytes plays its run');

    // A file gone between its choosing and its reading.
    const gone = path.join(scratch, 'gone.txt');
    writeFileSync(gone, 'passes 10\n');
    await page.evaluate(() => {
      const spare = Object.assign(document.createElement('input'), { type: 'file', id: 'spare', hidden: true });
      document.body.append(spare);
    });
    await page.setInputFiles('#spare', gone);
    rmSync(gone);
    await page.evaluate(() => {
      const open = document.getElementById('open-file');
      open.files = document.getElementById('spare').files;
      open.dispatchEvent(new Event('change'));
    });
    await waitForLine(page, /^This run file cannot be read \(.+\): choose it again$/);
    await stillHeld('a file gone');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

describe('embedded in another page', () => {
  test('in a 640 x 560 iframe: no scroll bars, the screen at scale 1, a legend tap works, and a link to the full page', async () => {
    const page = await openSitePage(browser, site, '', { viewport: { width: 800, height: 700 } });
    // A page of another's with the iframe, as the README gives it.
    await page.setContent(`<iframe src="${origin}/#embed&time=1234.5&passes=500&keys=10:t" width="640" height="560"
      title="gravbox" allow="fullscreen; clipboard-write"></iframe>`);
    const frame = page.frameLocator('iframe');
    const inner = () => page.frames().find((f) => f.url().includes('embed'));
    for (let i = 0; i < 200 && !inner(); ++i) await page.waitForTimeout(50);
    await inner().waitForFunction(() => /^Held at pass 500/.test(document.getElementById('said').textContent));
    const layout = await inner().evaluate(() => {
      const root = document.documentElement;
      const box = (e) => e.getBoundingClientRect();
      return {
        scrolls: [root.scrollWidth > root.clientWidth, root.scrollHeight > root.clientHeight],
        screen: [box(document.getElementById('screen')).width, box(document.getElementById('screen')).height],
        keysShown: [...document.querySelectorAll('#keys button')].filter((k) => box(k).bottom <= innerHeight && box(k).width > 0).length,
        full: [document.getElementById('full-page').getAttribute('href'), document.getElementById('full-page').target],
      };
    });
    assert.deepEqual(layout, {
      scrolls: [false, false], screen: [640, 480], keysShown: 9,
      full: [`${origin}/#time=1234.5&passes=500&keys=10%3At`, '_blank'],
    });
    await frame.locator('#keys [data-key="g"]').click();
    await inner().waitForFunction(() => document.querySelector('[data-key="g"]').getAttribute('aria-pressed') === 'true');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

describe('in the visitor\'s language', () => {
  test('the browser\'s language picks the catalogue; the chooser\'s choice outlives a reload; a link\'s lang= wins for its visit', async () => {
    const page = await openPage('#time=1234.5&passes=200&keys=5:q',
                                { viewport: { width: 1280, height: 800 }, locale: 'fr-FR' });
    await waitForLine(page, /^Tenue à la passe 200, où la partie finit/);
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'fr');
    assert.equal(await page.locator('#language').inputValue(), 'fr');
    assert.equal(await page.locator('#help-open').textContent(), 'Aide');
    await page.selectOption('#language', 'es');
    await page.waitForFunction(() => document.documentElement.lang === 'es');
    assert.equal(await page.locator('#keys [data-key="g"]').getAttribute('title'), 'indicadores de rumbo sí o no');
    await page.keyboard.press('d');
    await waitForLine(page, /^Pasada 200, retenida en la última pasada de la partida\. 15 de 15 cuerpos dentro del mundo\./);
    await page.keyboard.press('?');
    await page.waitForFunction(() => document.getElementById('help').open);
    assert.equal(await page.locator('#help-keys tbody tr').first().textContent(), 'gindicadores de rumbo sí o no');
    await page.keyboard.press('Escape');
    await page.reload();
    await page.waitForFunction(() => document.documentElement.lang === 'es');
    await waitForLine(page, /^Retenida en la pasada 200/);
    await page.goto(`${origin}/#lang=de&time=1234.5&passes=100`);
    await waitForLine(page, /^Angehalten bei Durchlauf 100, wo der Lauf endet/);
    assert.equal(await page.locator('#language').inputValue(), 'de');
    // A refusal, worded by the page from the module's kind and values.
    await page.goto(`${origin}/#lang=de&passes=10&keys=5:g,11:t`);
    await waitForLine(page, /^Dieser Link kann nicht laufen: keys: die Taste bei Durchlauf 11 kommt nach dem letzten Durchlauf, 10$/);
    // Start again leaves the link's run, and keeps the page's own parameters.
    await page.click('#again');
    await page.waitForFunction(() => location.hash === '#lang=de');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

describe('the page says what happens', () => {
  test('Go on on a run held while halted says that h resumes it', async () => {
    const page = await openPage('#time=1234.5&passes=500&keys=10:h', { width: 1280, height: 800 });
    await waitForLine(page, /^Held at pass 500, where the run ends/);
    await page.click('#goon');
    await waitForLine(page, /^Gone on past the hold, but the run is halted: h resumes it\.$/);
    await page.waitForTimeout(300);
    assert.equal(await passes(page), 500, 'halted still');
    await page.keyboard.press('h');
    await waitForLine(page, /^Running$/);
    await page.waitForFunction(() => Number(document.getElementById('passes').textContent.replace(/\D/g, '')) > 600);
    await page.context().close();
  });

  test('Open run says what it does with an empty file, passes beyond a day and keys that are no command; a byte-order mark is skipped', async () => {
    const page = await openPage('?time=2500.5', { width: 1280, height: 800 });
    await started(page);
    const open = async (name, contents) => {
      const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#open')]);
      await chooser.setFiles({ name, mimeType: 'text/plain', buffer: Buffer.from(contents) });
    };
    const runsOn = (from) => page.waitForFunction((n) => Number(document.getElementById('passes').textContent.replace(/\D/g, '')) > n, from);
    await open('empty.txt', '');
    await waitForLine(page, /^The file holds no time, passes or keys: it runs as a fresh start-up on the time of day\.$/);
    await runsOn(1000);
    await open('far.txt', '# far beyond\npasses 99999999999999\n');
    await waitForLine(page, /^The file's run holds at pass 99,999,999,999,999, more than the page runs in a day: it starts from the beginning and runs on, taking your keys\.$/);
    await runsOn(1000);
    await open('others.txt', 'time 1234.5\npasses 300\n5:z 7:Q 9:t 9:up\n');
    await waitForLine(page, /^Held at pass 300, where the run ends: a key or Go on runs on from there\. 3 keys are no command \(5:z, 7:Q, and 9:up\): kept, and the program does nothing with them\.$/);
    assertSamePixels(await canvasPixels(page), replayPicture(['--time', '1234.5', '--passes', '300', '5:z', '7:Q', '9:t', '9:up']),
                     'the keys that are no command taken, and nothing done');
    await open('marked.txt', '\uFEFFtime 1234.5\npasses 200\n10:t\n');
    await waitForLine(page, /^Held at pass 200, where the run ends: a key or Go on runs on from there\.$/);
    assertSamePixels(await canvasPixels(page), replayPicture(['--time', '1234.5', '--passes', '200', '10:t']), 'a file with a byte-order mark');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

describe('offline and installable', () => {
  test('after one visit the page runs without a network; its manifest and icons are served, and no request fails', async () => {
    const server = await startServer(site);
    const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
    context.setDefaultTimeout(waitLimit);
    try {
      const page = await context.newPage();
      const failed = [];
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      page.on('response', (r) => { if (r.status() >= 400) failed.push(`${r.status()} ${r.url()}`); });
      await page.goto(`${server.origin}/`);
      await started(page);
      // Ready once its worker is active, which is after it has kept the site's files.
      await page.evaluate(() => Promise.race([navigator.serviceWorker.ready, new Promise((_, reject) => {
        setTimeout(() => reject(new Error('no service worker became active in 10 s')), 10000);
      })]));
      const manifest = await page.evaluate(async () => {
        const href = document.querySelector('link[rel="manifest"]').href;
        const response = await fetch(href);
        return { type: response.headers.get('content-type'), body: await response.json() };
      });
      assert.equal(manifest.type, 'application/manifest+json');
      assert.equal(manifest.body.theme_color, '#000000');
      for (const picture of [...manifest.body.icons, ...manifest.body.screenshots]) {
        const response = await page.request.get(new URL(picture.src, `${server.origin}/`).href);
        const { width, height } = decodePng(await response.body());
        assert.equal(`${width}x${height}`, picture.sizes, picture.src);
      }
      // An icon big enough for a splash screen, one a launcher may mask, and a picture for each form.
      assert.deepEqual(manifest.body.icons.filter((icon) => icon.sizes === '512x512').map((icon) => icon.purpose ?? 'any'),
                       ['any', 'maskable']);
      assert.deepEqual(manifest.body.screenshots.map((picture) => picture.form_factor), ['wide', 'narrow']);
      assert.deepEqual(failed, [], 'no favicon.ico or other request fails');
      const cdp = await context.newCDPSession(page);
      // A test's context is off the record, where Chromium installs nothing; any other reason counts.
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors.map((e) => e.errorId).filter((id) => id !== 'in-incognito'), [],
                       'Chromium would install it');

      await context.setOffline(true);
      await page.goto(`${server.origin}/?time=1234.5&passes=2000&keys=100:t,1500:g`);
      await waitForLine(page, /^Held at pass 2000, where the run ends/);
      assertSamePixels(await canvasPixels(page), replayPicture(['--time', '1234.5', '--passes', '2000', '100:t', '1500:g']),
                       'a link opened offline');
      await page.goto(`${server.origin}/`);
      await started(page);
      await page.keyboard.press('h');
      await waitForLine(page, /^Halted$/);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
      server.stop();
    }
  });
});
