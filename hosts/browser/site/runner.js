// The runner: a program's passes at the pace chosen (or as fast as the page
// allows), its screen and pass count on the page once an animation frame;
// halted with nothing to take, it runs nothing until a key comes. A link's
// run reaches the pass it holds at as fast as the page allows, whatever the
// pace: the pace governs what follows.
import { screenHeight, screenWidth } from './program.js';
import { createSlices } from './slices.js';

const passesPerTimeCheck = 256;
const counterMilliseconds = 100;
// The time the last slice leaves for the screen: a running mean of what
// presenting took (its share for each new one), which a clock in
// millisecond steps (Firefox, WebKit) still gives right on the whole, within a bound.
const presentWeight = 0.1;
const longestPresent = 2;

// After each frame's passes `show(program)` brings the rest of the page up
// to date; `stop(program)` hears, every frame it stays so, that the run has
// ended or is held at its last pass, once its last screen is on the canvas.
// `pace` is pace.js's; `presented(rgba, first, end)` hears which rows of the
// screen went on the canvas; `countText(pass)` words the pass counter.
export function createRunner({ canvas, pace, passCounter, show, stop, presented = () => {},
                               countText = (pass) => `pass ${pass}` }) {
  // Kept in memory, not on the graphics processor: its pixels come from the
  // module every frame, and the tests read them back.
  const context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
  context.fillRect(0, 0, screenWidth, screenHeight);  // black until the program draws

  let program = null;
  let generation = 0;          // which run the animation frames belong to
  let awake = false;           // a loop of frames is going for this run
  let image = null;            // the canvas's pixels in the module's memory
  let words = null;            // the same, a word a pixel
  // What the canvas shows, a word a pixel (none yet: the first screen goes on whole).
  const onCanvas = new Uint32Array(screenWidth * screenHeight);
  const runs = new Int32Array(screenHeight);  // the runs of changed rows present finds, [first, end) each
  let counterShownAt = -Infinity;
  let holding = false;         // held at the start, until Go on or a key
  let paused = false;          // paused by the page (timeline.js): frames show, no pass runs

  const unpaced = () => pace.unpaced || program.beforeHold();

  // Hidden (behind another tab, minimised), the page runs no pass: the slices
  // and frames stop where they are, and the run goes on from the same pass
  // once the page shows again, so its keys keep their passes.
  const hidden = () => document.visibilityState === 'hidden';
  document.addEventListener('visibilitychange', () => { if (!hidden()) wake(); });

  // The counter as the frame finds it; while the passes run unpaced, ten
  // times a second at most: faster it is a blur, and every change of its text
  // costs the frame a layout and a paint, some 8 % of the passes.
  function showPassCount(always) {
    const now = performance.now();
    if (!always && now - counterShownAt < counterMilliseconds) return;
    counterShownAt = now;
    passCounter.textContent = countText(program.exports.passes());
  }

  function present(always = true) {
    const m = program.exports;
    showPassCount(always);
    const band = m.present();
    if (band === 0) return;
    if (image?.data.buffer !== m.memory.buffer) {
      const pixels = new Uint8ClampedArray(m.memory.buffer, m.canvas_pixels(), screenWidth * screenHeight * 4);
      image = new ImageData(pixels, screenWidth, screenHeight);
      words = new Uint32Array(pixels.buffer, pixels.byteOffset, screenWidth * screenHeight);
    }
    // Only the rows that differ from the canvas: of the band the module
    // gives (from the first row drawn in to the last, some 300 rows while
    // bodies move) a few dozen change, and every row drawn costs the frame's
    // paint, WebKit's most of all in the enlarged copy. The canvas takes them
    // in one call from the first to the last (Chromium copies the whole
    // image at each), the enlarged copy run by run.
    const end = band >>> 16;
    let ends = 0;  // into runs
    let run = -1;  // the first row of the run of changed rows under way
    for (let y = band & 0xffff; y <= end; ++y) {
      const changed = y < end && takeRow(y);
      if (changed && run < 0) {
        run = y;
      } else if (!changed && run >= 0) {
        runs[ends++] = run;
        runs[ends++] = y;
        run = -1;
      }
    }
    if (ends === 0) return;
    context.putImageData(image, 0, 0, 0, runs[0], screenWidth, runs[ends - 1] - runs[0]);
    for (let i = 0; i < ends; i += 2) presented(image.data, runs[i], runs[i + 1]);
  }

  // True when the screen's row `y` differs from the canvas's; onCanvas then takes it.
  function takeRow(y) {
    const rowEnd = (y + 1) * screenWidth;
    for (let x = y * screenWidth; x < rowEnd; ++x) {
      if (words[x] === onCanvas[x]) continue;
      for (; x < rowEnd; ++x) onCanvas[x] = words[x];
      return true;
    }
    return false;
  }

  // True once the program has ended or is held at its last pass.
  function stopped() {
    if (!program.ended() && !program.held()) return false;
    present();
    show(program);
    stop(program);
    return true;
  }

  // Unpaced: slices of passes between the frames (slices.js). The last one
  // before a frame puts the screen on the canvas, done by the frame's time,
  // so that the frame's own callback has next to nothing left to do: a key
  // that comes just as a frame begins waits for the next, and that frame's
  // callback is part of its wait.
  let presentMilliseconds = 0;  // what putting the screen on the canvas takes
  const slices = createSlices((end, last) => {
    if (!unpaced() || hidden() || paused || stopped() || program.asleep()) return false;
    const until = last ? end - presentMilliseconds : end;
    while (performance.now() < until && program.run(passesPerTimeCheck) && !program.held() && !program.asleep());
    if (last) {
      const start = performance.now();
      present(false);
      const took = performance.now() - start;
      presentMilliseconds = Math.min(presentMilliseconds + (took - presentMilliseconds) * presentWeight, longestPresent);
    }
    return true;
  });

  // One loop of frames per run, which ends while the program waits for a key
  // and starts again with it: a run started again leaves the old loop behind.
  function frame(run, frameTime) {
    if (run !== generation) return;
    if (hidden()) {
      awake = false;
      return;
    }
    slices.frame(frameTime);
    if (!holding && !paused && !unpaced() && !stopped()) {
      const due = pace.due(performance.now());
      if (due > 0) program.run(due);
    }
    present(!unpaced());
    show(program);
    if (holding || paused || stopped() || program.asleep()) {
      present();
      awake = false;
      return;
    }
    if (unpaced()) slices.start();
    requestAnimationFrame((time) => frame(run, time));
  }
  function wake() {
    if (awake || !program) return;
    awake = true;
    pace.restart();  // asleep, no pass was due
    const run = generation;
    requestAnimationFrame((time) => frame(run, time));
  }
  pace.onChange(wake);

  return {
    get program() { return program; },
    // A new run, from its first frame; `held`, it shows what it has drawn
    // and runs nothing until Go on or a key.
    begin(next, { held = false } = {}) {
      ++generation;
      program = next;
      holding = held;
      paused = false;
      awake = false;
      wake();
    },
    // Held at its last pass or at the start.
    get held() { return holding || (program?.held() ?? false); },
    wake,
    // A key went into the buffer: the pass that takes it runs now and its
    // screen goes on the canvas, so the next frame shows what it did; paced,
    // that pass counts against those due.
    keyTyped() {
      if (paused) {
        wake();
        return;  // timeline.js runs the pass that takes it
      }
      if (!unpaced()) pace.spend(1);
      program.run(1);
      // On the canvas and the page now, so that the next frame has it whatever
      // comes before that frame's callback.
      if (!stopped()) {
        present();
        show(program);
      }
      wake();
    },
    // The held run goes on beyond its last pass, taking keys as any run does.
    goOn() {
      if (holding) holding = false;
      else program.exports.lift_pass_limit();
      wake();
    },
    // The page's pause: no pass runs until resume; showNow puts the screen
    // and counter as they stand on the page (after a jump in time).
    get holding() { return paused; },
    hold() { paused = true; },
    resume() {
      paused = false;
      wake();
    },
    showNow() {
      if (stopped()) return;
      present();
      show(program);
    },
  };
}
