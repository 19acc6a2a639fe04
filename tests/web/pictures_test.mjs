// The page's pictures and sharing in real Chromium: Save picture is
// gravbox-replay's PNG of the same run, Save GIF its GIF (frames and delays,
// as PIL decodes them), made without holding up the page and cancelled
// without a file; every file's command on the page makes that file again;
// Share hands the share sheet the link and the picture, or copies the link
// where there is no sheet; the QR code reads back (zbarimg) as the link.
//   GRAVBOX_SITE=build-web/site GRAVBOX_REPLAY=build/gravbox-replay node --test pictures_test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, openPage as openSitePage } from './page_session.mjs';
import { decodePng } from './png.mjs';
import { assertSamePixels } from './pictures.mjs';

const site = process.env.GRAVBOX_SITE;
const replay = process.env.GRAVBOX_REPLAY;
const scratch = mkdtempSync(path.join(tmpdir(), 'gravbox-pictures-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));
const gifFrames = path.join(path.dirname(fileURLToPath(import.meta.url)), 'gif_frames.py');

let browser;
before(async () => {
  assert.ok(site && replay, 'set GRAVBOX_SITE and GRAVBOX_REPLAY');
  browser = await launchChromium();
});
after(async () => browser?.close());

// Runs with captures, trails, gauges, colours off and on, friction, a world erased.
const runs = [
  { time: '1234.5', keys: ['1:g', '2:t'], passes: 2500 },
  { time: '1234.5', keys: ['1:t', '2:s', '3:g', '900:c'], passes: 3000 },
  { time: '86399.5', keys: ['1:t', '2:f', '700:c', '1200:e', '1300:s', '1301:g'], passes: 4000 },
];
const query = (run) => `#time=${run.time}&keys=${run.keys.join(',')}&passes=${run.passes}`;
const replayArgs = (run) => ['--time', run.time, '--passes', String(run.passes), ...run.keys];

// A page held at the end of a link's run.
async function heldPage(run, viewport = { width: 1280, height: 800 }) {
  const page = await openSitePage(browser, site, query(run), viewport);
  await page.waitForFunction((passes) => document.getElementById('line').textContent.startsWith(`Held at pass ${passes},`),
                             run.passes);
  return page;
}

// A click's download, kept in the scratch folder: its suggested name and bytes.
async function downloadOf(page, click) {
  const [download] = await Promise.all([page.waitForEvent('download'), click()]);
  const file = path.join(scratch, download.suggestedFilename());
  await download.saveAs(file);
  return { name: download.suggestedFilename(), bytes: readFileSync(file) };
}

// The command the page shows for its last file, run in a folder of its own
// with this gravbox-replay: the file it writes.
function runShownCommand(command, name) {
  assert.match(command, /^gravbox-replay /);
  const folder = mkdtempSync(path.join(scratch, 'command-'));
  execFileSync('/bin/sh', ['-c', `"$REPLAY" ${command.slice('gravbox-replay '.length)}`],
               { cwd: folder, env: { ...process.env, REPLAY: path.resolve(replay) }, stdio: 'pipe', timeout: 120000 });
  return readFileSync(path.join(folder, name));
}

function replayFile(args, name) {
  const file = path.join(scratch, name);
  execFileSync(replay, [...args, file], { stdio: 'pipe', timeout: 120000 });
  return readFileSync(file);
}

// Each frame as PIL shows it: "delay-in-ms sha256" a line.
function framesOf(bytes, name) {
  const file = path.join(scratch, `decoded-${name}`);
  writeFileSync(file, bytes);
  return execFileSync('/usr/bin/python3', [gifFrames, file], { maxBuffer: 1 << 26 }).toString().trim().split('\n');
}

describe('Save picture', () => {
  test('downloads gravbox-replay\'s PNG of the run, its pixels and palette, and the command that makes it', async () => {
    for (const run of runs) {
      const page = await heldPage(run);
      const png = await downloadOf(page, () => page.click('#picture'));
      assert.equal(png.name, `gravbox-${run.passes}.png`);
      const shown = decodePng(png.bytes);
      const expected = decodePng(replayFile([...replayArgs(run), '--png'], 'replay.png'));
      assert.deepEqual([...shown.palette], [...expected.palette], `${query(run)}: the VGA palette`);
      assertSamePixels(shown.rgba, expected.rgba, `${query(run)}: the saved picture`);
      const command = await page.locator('#command').inputValue();
      assert.ok(await page.locator('#command').isVisible());
      assert.deepEqual(runShownCommand(command, png.name), png.bytes, `${command}: the same file`);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    }
  });
});

describe('Save GIF', () => {
  // The run with captures, trails and gauges; every 100 from the start, every 1 over a range at a delay of its own.
  const run = runs[1];
  const cases = [
    { from: 100, to: 3000, every: 100, delay: 2, replay: ['--every', '100'] },
    { from: 1001, to: 1400, every: 1, delay: 7, replay: ['--every', '1', '--from', '1001', '--delay', '7'] },
  ];
  test('its frames and delays are gravbox-replay --gif\'s, and the command shown makes the same GIF', async () => {
    const page = await heldPage(run);
    for (const c of cases) {
      await page.click('#gif');
      await page.fill('#gif-from', String(c.from));
      await page.fill('#gif-to', String(c.to));
      await page.fill('#gif-every', String(c.every));
      await page.fill('#gif-delay', String(c.delay));
      const gif = await downloadOf(page, () => page.click('#gif-make'));
      assert.equal(gif.name, `gravbox-${c.from}-${c.to}-every-${c.every}.gif`);
      const args = ['--time', run.time, '--passes', String(c.to), ...run.keys, ...c.replay, '--gif'];
      const expected = replayFile(args, `replay-${c.every}.gif`);
      const frames = framesOf(gif.bytes, gif.name);
      assert.equal(frames.length, Math.floor((c.to - c.from) / c.every) + 1);
      assert.ok(frames.every((f) => f.startsWith(`${c.delay * 10} `)), `every frame ${c.delay * 10} ms`);
      assert.deepEqual(frames, framesOf(expected, `replay-${c.every}.gif`), `${gif.name}: frames and delays`);
      assert.deepEqual(gif.bytes, expected, `${gif.name}: the replay's very bytes`);
      const command = await page.locator('#command').inputValue();
      assert.deepEqual(runShownCommand(command, gif.name), gif.bytes, `${command}: the same file`);
      assert.ok(!(await page.locator('#gif-dialog').isVisible()), 'the form closes once the GIF is saved');
    }
    // A range the run has not reached, or frames more than a GIF can space, are refused in the form.
    await page.click('#gif');
    for (const [field, value] of [['#gif-to', '3001'], ['#gif-from', '0'], ['#gif-every', '3001'], ['#gif-delay', '65536']]) {
      await page.fill('#gif-from', '1');
      await page.fill('#gif-to', '3000');
      await page.fill('#gif-every', '10');
      await page.fill('#gif-delay', '2');
      await page.fill(field, value);
      await page.evaluate(() => document.getElementById('gif-form').requestSubmit());
      assert.match(await page.locator('#gif-state').textContent(), /^(Choose passes|The frame delay)/, `${field} ${value}`);
    }
    await page.click('#gif-cancel');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('a long GIF shows its progress while the page goes on; Cancel leaves the page running and no file', async () => {
    const page = await heldPage({ time: '5000', keys: ['1:t', '2:s'], passes: 2000000 });
    let downloads = 0;
    page.on('download', () => { downloads += 1; });
    await page.click('#gif');
    await page.fill('#gif-from', '1000');
    await page.fill('#gif-to', '2000000');
    await page.fill('#gif-every', '1');
    await page.click('#gif-make');
    await page.waitForFunction(() => /^[1-9][\d,]* of 2,000,000 passes, about [\d,]+ s left$/
      .test(document.getElementById('gif-state').textContent));
    const progress = await page.locator('#gif-progress').evaluate((bar) => bar.value);
    assert.ok(progress > 0 && progress < 1, `the bar shows part done: ${progress}`);
    // The page's own run is not held up: it goes on from its hold while the GIF is made.
    await page.evaluate(() => document.getElementById('goon').click());
    await page.waitForFunction(() => Number(document.getElementById('passes').textContent.replace(/\D/g, '')) > 2000000);
    await page.click('#gif-cancel');
    // What the line says, without the description a command adds for screen readers.
    await page.waitForFunction(() => /^Save GIF is cancelled; no file was made\.$/
      .test(document.getElementById('said').textContent));
    const at = Number((await page.locator('#passes').textContent()).replace(/\D/g, ''));
    await page.waitForFunction((then) => Number(document.getElementById('passes').textContent.replace(/\D/g, '')) > then, at);
    await page.waitForTimeout(1500);
    assert.equal(downloads, 0, 'no file');
    assert.ok(!(await page.locator('#gif-dialog').isVisible()));
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

describe('sharing', () => {
  test('the share sheet gets Copy link\'s text and the picture\'s pixels; without one the link is copied', async () => {
    const run = runs[2];
    const page = await heldPage(run);
    assert.equal(await page.evaluate(() => typeof navigator.share), 'undefined', 'Chromium on Linux has no share sheet');
    // None: the link goes onto the clipboard, for real.
    await page.click('#share');
    await page.waitForFunction(() => /share sheet: the link is copied/.test(document.getElementById('line').textContent));
    const copiedByShare = await page.evaluate(() => navigator.clipboard.readText());
    await page.click('#copy');
    await page.waitForFunction(() => /copied/.test(document.getElementById('line').textContent));
    const copied = await page.locator('#link').inputValue();
    assert.equal(copiedByShare, copied);
    assert.match(copied, /#time=86399\.5&keys=.+&passes=4000&pace=fast$/);

    // A sheet, stubbed: what it is handed.
    await page.evaluate(() => {
      window.shared = [];
      navigator.canShare = ({ files }) => files.every((f) => f.type === 'image/png');
      navigator.share = async (data) => {
        const files = await Promise.all((data.files ?? []).map(async (f) => ({
          name: f.name, type: f.type, bytes: [...new Uint8Array(await f.arrayBuffer())],
        })));
        window.shared.push({ url: data.url, text: data.text, title: data.title, files });
      };
    });
    await page.click('#share');
    await page.waitForFunction(() => window.shared.length === 1);
    const [data] = await page.evaluate(() => window.shared);
    assert.equal(data.url, copied, 'the link Copy link gives');
    assert.equal(data.files.length, 1);
    assert.equal(data.files[0].name, `gravbox-${run.passes}.png`);
    const picture = decodePng(Buffer.from(data.files[0].bytes));
    assertSamePixels(picture.rgba, decodePng(replayFile([...replayArgs(run), '--png'], 'shared.png')).rgba,
                     'the shared picture');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('the QR code reads back as exactly the link, large on the screen', async () => {
    for (const [run, viewport] of [[runs[0], { width: 1280, height: 800 }], [runs[2], { width: 390, height: 844 }]]) {
      const page = await heldPage(run, viewport);
      await page.click('#copy');
      await page.waitForFunction(() => document.getElementById('link').value !== '');
      const link = await page.locator('#link').inputValue();
      await page.click('#qr-code');
      const code = page.locator('#qr');
      await code.waitFor({ state: 'visible' });
      const box = await code.boundingBox();
      const side = Math.min(viewport.width, viewport.height);
      assert.ok(box.width >= 0.75 * side && box.width === box.height, `${box.width} px of a ${side} px side`);
      const file = path.join(scratch, 'qr.png');
      await code.screenshot({ path: file });
      const read = execFileSync('zbarimg', ['-q', '--raw', file], { stdio: ['ignore', 'pipe', 'ignore'] }).toString();
      assert.equal(read.replace(/\n$/, ''), link);
      assert.equal(await page.locator('#qr-link').textContent(), link);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.getElementById('qr-dialog').open);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    }
  });
});
