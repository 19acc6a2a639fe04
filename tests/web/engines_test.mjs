// The page in each browser engine (Chromium, Firefox ESR, WebKitGTK): a
// link's run and typed keys give gravbox-replay's picture pixel for pixel.
//   GRAVBOX_SITE=build-web/site GRAVBOX_REPLAY=build/gravbox-replay node --test engines_test.mjs
// GRAVBOX_ENGINES=firefox,webkit picks some of them (all three by default).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { engineNames, launch, serveSite } from './engines.mjs';
import { assertSamePixels, replayPicture as replayPictureIn } from './pictures.mjs';

const site = process.env.GRAVBOX_SITE;
const replay = process.env.GRAVBOX_REPLAY;
const engines = (process.env.GRAVBOX_ENGINES ?? engineNames.join(',')).split(',');
const scratch = mkdtempSync(path.join(tmpdir(), 'gravbox-engines-'));
// The drivers' own temporary profiles go in it too.
process.env.TMPDIR = scratch;

let server;
before(async () => {
  assert.ok(site && replay, 'set GRAVBOX_SITE and GRAVBOX_REPLAY');
  server = await serveSite(site);
});
after(async () => {
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

const replayPicture = (args) => replayPictureIn(replay, scratch, args);

const passCount = (page) => page.evaluate(() => Number(document.getElementById('passes').textContent.replace(/\D/g, '') || 0));
const running = (page) => page.waitFor(() => /\d/.test(document.getElementById('passes').textContent), null,
                                       { what: 'the first pass' });
// Two frames: whatever a key did is on the canvas by then.
const frames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

// The copied link's run: its time, its keys as PASS:KEY and its pass limit if it has one.
async function copiedRun(page) {
  await page.evaluate(() => { document.getElementById('link').value = ''; });
  await page.click('#copy');
  const copied = new URL(await page.waitFor(() => document.getElementById('link').value, null, { what: 'the link' }));
  const params = new URLSearchParams(copied.hash.length > 1 ? copied.hash.slice(1) : copied.search);
  const keys = params.get('keys') ? params.get('keys').split(/,(?=\d+:)/) : [];
  return { time: params.get('time'), keys, passes: params.has('passes') ? Number(params.get('passes')) : null };
}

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
      if (page.errors) assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('typed keys reach the program at their passes, as in gravbox-replay; Shift+g is the key G', async () => {
      const page = await browser.open(`${server.origin}/?time=3000`);
      await running(page);
      await page.type('gt');
      await page.press('Shift+G');
      await page.press('h');
      await frames(page);
      const halted = await page.canvasPixels();
      const run = await copiedRun(page);
      assert.equal(run.time, '3000');
      assert.deepEqual(run.keys.map((k) => k.split(':')[1]), ['g', 't', 'G', 'h']);
      const haltPass = Number(run.keys.at(-1).split(':')[0]);
      assertSamePixels(halted, replayPicture(['--time', run.time, '--passes', String(run.passes ?? haltPass + 5), ...run.keys]),
                       'after g t G h');
      if (page.errors) assert.deepEqual(page.errors, []);
      await page.close();
    });
  });
}
