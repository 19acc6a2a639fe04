// Going back and forth on the page in Chromium: Pause holds the run, the
// steps and "to pass" land on passes whose screens are gravbox-replay's at
// those passes, a key typed after going back starts a new run that Copy link
// hands on, and a long jump shows its progress and can be cancelled.
//   GRAVBOX_SITE=build-web/site GRAVBOX_REPLAY=build/gravbox-replay node --test timeline_page_test.mjs
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchChromium, openPage, waitLimit } from './page_session.mjs';
import { decodePng } from './png.mjs';
import { assertSamePixels, replayPicture } from './pictures.mjs';

const { GRAVBOX_SITE: site, GRAVBOX_REPLAY: replay } = process.env;
let browser;
let scratch;  // the replay's pictures
before(async () => {
  assert.ok(site && replay, 'set GRAVBOX_SITE and GRAVBOX_REPLAY');
  [scratch, browser] = [mkdtempSync(path.join(tmpdir(), 'gravbox-timeline-')), await launchChromium()];
});
after(async () => {
  await browser?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

const shownPasses = async (page) => Number((await page.locator('#passes').textContent()).replace(/\D/g, ''));
const waitForLine = (page, pattern) => page.waitForFunction(
  (source) => new RegExp(source).test(document.getElementById('said').textContent), pattern.source, { timeout: waitLimit });

async function screenPixels(page) {
  const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
  return decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64')).rgba;
}

// Clicks a step and waits for the run to stand paused at pass `pass`.
async function land(page, click, pass) {
  await click();
  await waitForLine(page, new RegExp(`^Paused at pass ${pass}:`));
  assert.equal(await shownPasses(page), pass);
}

const run = { time: '1234.5', keys: ['100:t', '1500:g', '3000:c', '30000:f'] };
const replayAt = (pass, keys = run.keys) => replayPicture(replay, scratch,
  ['--time', run.time, '--passes', String(pass), ...keys.filter((k) => Number(k.split(':')[0]) <= pass)]);

test('back 1, back 1000, to pass 0, to pass P and on again: each screen is the replay\'s at that pass', async () => {
  const page = await openPage(browser, site, `?time=${run.time}&keys=${run.keys.join(',')}&passes=40000`);
  await waitForLine(page, /Held at pass 40000/);
  await land(page, () => page.click('#back-1'), 39999);
  assertSamePixels(await screenPixels(page), replayAt(39999), 'back 1');
  assert.equal(await page.locator('#goon').isHidden(), true, 'no Go on short of the link\'s end');
  await page.fill('#step', '1000');
  await land(page, () => page.click('#back-n'), 38999);
  assertSamePixels(await screenPixels(page), replayAt(38999), 'back 1000');
  await page.fill('#to-pass', '0');
  await land(page, () => page.click('#go-to'), 0);
  assert.equal(await page.locator('#back-1').isDisabled(), true, 'nothing before pass 0');
  await land(page, () => page.click('#on-1'), 1);
  assertSamePixels(await screenPixels(page), replayAt(1), 'on 1 from pass 0');
  await page.fill('#to-pass', '29999');
  await land(page, () => page.press('#to-pass', 'Enter'), 29999);
  assertSamePixels(await screenPixels(page), replayAt(29999), 'to pass 29999');
  await land(page, () => page.click('#on-n'), 30999);
  assertSamePixels(await screenPixels(page), replayAt(30999), 'on 1000, past the link\'s f');
  // On past the link's end: the run goes on as Go on takes it.
  await page.fill('#to-pass', '41000');
  await land(page, () => page.click('#go-to'), 41000);
  assertSamePixels(await screenPixels(page), replayAt(41000), 'past the link\'s last pass');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a key typed after going back starts a new run there, and Copy link replays to its screen', async () => {
  const page = await openPage(browser, site, `?time=${run.time}&keys=${run.keys.join(',')}&passes=40000`);
  await waitForLine(page, /Held at pass 40000/);
  await page.locator('#to-pass').pressSequentially('20000');  // the numbers are the box's, not the program's keys
  await land(page, () => page.click('#go-to'), 20000);
  await page.locator('#screen').focus();
  await page.keyboard.press('e');  // paused, the pass that takes it runs and the run stays paused
  await waitForLine(page, /^World erased$/);
  assert.equal(await shownPasses(page), 20001);
  await page.click('#pause');  // Run
  await page.waitForFunction(() => Number(document.getElementById('passes').textContent.replace(/\D/g, '')) > 60000);
  await page.click('#pause');
  await waitForLine(page, /^Paused at pass \d+:/);
  const shown = await shownPasses(page);
  await page.click('#copy');
  await page.waitForFunction(() => document.getElementById('link').value !== '');
  const params = new URLSearchParams(new URL(await page.locator('#link').inputValue()).hash.slice(1));
  assert.equal(params.get('keys'), '100:t,1500:g,3000:c,20001:e', 'the old run\'s f at 30000 is dropped');
  assert.equal(params.get('passes'), String(shown));
  assertSamePixels(await screenPixels(page), replayPicture(replay, scratch,
    ['--time', params.get('time'), '--passes', String(shown), ...params.get('keys').split(',')]), 'the new run');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('after x the run goes back from its end, ends there again, and a key typed back there keeps it going', async () => {
  const page = await openPage(browser, site, `?time=${run.time}&keys=1:g,2:t,3000:x`);
  await waitForLine(page, /^The program has ended: Start again$/);
  await land(page, () => page.click('#back-1'), 2999);
  assertSamePixels(await screenPixels(page), replayPicture(replay, scratch, ['--time', run.time, '--passes', '2999', '1:g', '2:t']),
                   'back 1 from the end');
  const ended = replayPicture(replay, scratch, ['--time', run.time, '--passes', '3000', '1:g', '2:t', '3000:x']);
  await page.click('#on-1');
  await waitForLine(page, /^The program has ended: Start again$/);
  assertSamePixels(await screenPixels(page), ended, 'on 1 to the end again');
  await land(page, () => page.click('#back-1'), 2999);
  await page.click('#keys [data-key="c"]');
  await waitForLine(page, /^Body colours (on|off)$/);
  await page.click('#pause');  // Run, past where x was
  await page.waitForFunction(() => Number(document.getElementById('passes').textContent.replace(/\D/g, '')) > 5000);
  await page.click('#copy');
  await page.waitForFunction(() => document.getElementById('link').value !== '');
  const params = new URLSearchParams(new URL(await page.locator('#link').inputValue()).hash.slice(1));
  assert.equal(params.get('keys'), '1:g,2:t,3000:c');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a long jump shows its progress, and Cancel leaves the run paused at the pass it reached', async () => {
  const page = await openPage(browser, site, `?time=${run.time}&keys=1:g,2:t&passes=2`);
  await waitForLine(page, /Held at pass 2/);
  await page.fill('#to-pass', '2000000000');
  await page.click('#go-to');
  await page.locator('#jump-progress').waitFor({ state: 'visible' });
  await waitForLine(page, /^Going to pass 2000000000: \d+ of 1999999998 passes/);
  await page.click('#jump-cancel');
  await waitForLine(page, /^Stopped at pass \d+ on the way to pass 2000000000\.$/);
  assert.equal(await page.locator('#jump-progress').isHidden(), true);
  const reached = Number((await page.locator('#line').textContent()).match(/pass (\d+)/)[1]);
  assert.ok(reached > 2);
  assert.equal(await shownPasses(page), reached);
  await page.waitForTimeout(200);
  assert.equal(await shownPasses(page), reached, 'paused there');
  assertSamePixels(await screenPixels(page), replayPicture(replay, scratch,
    ['--time', run.time, '--passes', String(reached), '1:g', '2:t']), 'where the jump stopped');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('in another language the controls, their titles and the line are the catalogue\'s, and Pause keeps saying how the run stands', async () => {
  const page = await openPage(browser, site, '#lang=de&time=1234.5&passes=3000');
  await waitForLine(page, /^Angehalten bei Durchlauf 3\.000/);
  const words = () => page.evaluate(() => ['pause', 'back-1', 'go-to', 'timeline-title'].map((id) => {
    const e = document.getElementById(id);
    return [e.textContent, e.title, e.getAttribute('aria-label')];
  }));
  assert.deepEqual(await words(), [
    ['Pausieren', 'den Lauf bei diesem Durchlauf anhalten (die Pause der Seite, nicht das h des Programms)', null],
    ['◀ 1', '1 Durchlauf zurück', '1 Durchlauf zurück'],
    ['Los', 'zu diesem Durchlauf gehen', null],
    ['Vor und zurück', '', null],
  ]);
  await page.click('#back-1');
  await waitForLine(page, /^Pausiert bei Durchlauf 2\.999: /);
  assert.equal(await page.locator('#pause').textContent(), 'Fortsetzen');
  // Worded again in French while paused: Pause still says Run.
  await page.selectOption('#language', 'fr');
  await page.waitForFunction(() => document.documentElement.lang === 'fr');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('pause').textContent, document.getElementById('pause').title,
                                              document.getElementById('pause').getAttribute('aria-pressed')]),
                   ['Reprendre', 'reprendre à partir de cette passe', 'true']);
  await page.fill('#to-pass', '2500');
  await page.press('#to-pass', 'Enter');
  await waitForLine(page, /^En pause à la passe 2.500 : /);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
