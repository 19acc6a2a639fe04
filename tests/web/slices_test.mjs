// The page's unpaced slices (slices.js) on a clock and an event loop of the
// test's own: they fill the time to the next frame and stop there, whatever
// the display's rate, and the next frame starts them again.
//   GRAVBOX_SITE=build-web/site node --test slices_test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadScript } from './load_page_module.mjs';

const site = process.env.GRAVBOX_SITE;

// A clock that moves only when the test or a slice moves it, and, for each
// scheduler, a window of its own whose posted messages wait in `tasks` until run().
let now = 0;
const tasks = [];
function freshWindow() {
  const window = new EventTarget();
  window.postMessage = (data) => tasks.push(() => {
    const event = new Event('message');
    Object.assign(event, { data, source: window });
    window.dispatchEvent(event);
  });
  globalThis.window = window;
  return window;
}
Object.defineProperty(globalThis, 'performance', { value: { now: () => now }, configurable: true });
const { createSlices } = await loadScript(site, 'slices.js');

// Runs the posted tasks until none is left, at most `limit` of them.
function run(limit = 1000) {
  let count = 0;
  while (tasks.length > 0 && count++ < limit) tasks.shift()();
  assert.ok(count <= limit, 'the slices never stopped');
}

// Slices that run to their end and say where each one ran, [start, end, last].
function recorded({ runs = () => true } = {}) {
  const window = freshWindow();
  const slices = [];
  const scheduler = createSlices((end, last) => {
    assert.ok(end > now, `a slice given no time (${now} -> ${end})`);
    slices.push([now, end, last]);
    now = end;
    return runs();
  });
  return { scheduler, slices, window };
}

// Frames `gaps` ms apart on the clock, the slices started after each, each
// frame's callbacks `late` ms after its own time; the last frame's time.
// Until a second frame, the scheduler knows no rate.
function frames(scheduler, gaps, late = 0) {
  let at = now;
  for (const [i, gap] of gaps.entries()) {
    at += gap;
    assert.ok(i < 2 || now <= at + late + 1e-6, `the slices ran ${now - at} ms into frame ${i}`);
    now = at + late;
    scheduler.frame(at);
    scheduler.start();
    run();
  }
  return at;
}

test('the slices fill the time to the next frame, 4 ms at most each, the last 1 ms, and stop until it comes', () => {
  const sixty = Array(9).fill(1000 / 60);
  for (const [rate, gaps, late = 0] of [['60 Hz', sixty], ['120 Hz', Array(9).fill(1000 / 120)],
                                        ['60 Hz, a frame dropped', [...sixty.slice(4), 2000 / 60, ...sixty.slice(4)]],
                                        ['60 Hz, callbacks 5 ms late', sixty, 5]]) {
    const { scheduler, slices } = recorded();
    const interval = rate.startsWith('120') ? 1000 / 120 : 1000 / 60;
    const last = frames(scheduler, gaps, late);
    const since = slices.filter(([start]) => start >= last);
    assert.ok(since.length > 1, `${rate}: slices after the last frame`);
    assert.equal(since[0][0], last + late, `${rate}: the first slice starts with the frame's callbacks`);
    for (let i = 1; i < since.length; ++i) assert.equal(since[i][0], since[i - 1][1], `${rate}: slices back to back`);
    assert.ok(since.every(([start, end]) => end - start <= 4), `${rate}: a slice longer than 4 ms`);
    assert.ok(Math.abs(since.at(-1)[1] - (last + interval)) < 1e-6, `${rate}: the last slice ends ${since.at(-1)[1] - last} ms after the frame`);
    // The one before the frame is short, and told that it is the last.
    assert.ok(since.at(-1)[1] - since.at(-1)[0] <= 1 + 1e-6, `${rate}: the last slice lasts ${since.at(-1)[1] - since.at(-1)[0]} ms`);
    assert.deepEqual(since.map(([, , isLast]) => isLast), since.map((_, i) => i === since.length - 1),
                     `${rate}: which slices are told they are the last`);
    assert.equal(tasks.length, 0, `${rate}: a slice still posted while the frame is due`);
  }
});

test('slices with nothing to run stop, and start() starts them again', () => {
  let left = 2;
  const { scheduler, slices } = recorded({ runs: () => --left > 0 });
  scheduler.frame(now);
  scheduler.start();
  run();
  assert.equal(slices.length, 2);
  left = 1;
  scheduler.start();
  run();
  assert.equal(slices.length, 3);
});

test('messages the page gets from elsewhere run no slice', () => {
  const { scheduler, slices, window } = recorded();
  scheduler.frame(now);
  for (const [data, source] of [['gravbox: the next slice', null], [{ any: 'thing' }, window], [null, window]]) {
    const event = new Event('message');
    Object.assign(event, { data, source });
    window.dispatchEvent(event);
  }
  assert.equal(slices.length, 0);
});
