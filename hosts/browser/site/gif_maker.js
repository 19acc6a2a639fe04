// Save GIF's maker, in a Worker of its own: a second instance of the module
// runs the run again from start-up, as gravbox-replay does, and takes a frame
// after pass `first` and then every `every` passes up to `last`, by the
// replay's own GIF writer. The page's run goes on meanwhile; Cancel ends the
// Worker.
import { startProgram } from './program.js';

// How often the page hears how far the run has come.
const progressMilliseconds = 100;
// Passes run between two looks at the clock.
const passesPerSlice = 4096;

self.onmessage = async ({ data: { module, runFile, first, last, every, delay } }) => {
  const started = await startProgram(module, { runFile, secondsSinceMidnight: 0 });
  if (started.refused) {
    self.postMessage({ failed: started.refused });
    return;
  }
  const { program } = started;
  const m = program.exports;
  if (m.gif_open(delay) !== 1) {
    self.postMessage({ failed: 'gif_open' });
    return;
  }
  let next = first;
  let toldAt = performance.now();
  const frame = () => m.gif_add_frame() === 1;
  let written = true;
  // The screen after each frame's pass; a run that ends before its first
  // frame's pass gives its last screen, as the replay's does.
  while (written && next <= last) {
    if (m.passes() === next) {
      written = frame();
      next += every;
      continue;
    }
    const before = m.passes();
    if (!program.run(Math.min(next - before, passesPerSlice))) {
      if (m.passes() === next) written = frame();
      break;
    }
    if (m.passes() === before) break;  // held: no pass left to run
    const now = performance.now();
    if (now - toldAt >= progressMilliseconds) {
      toldAt = now;
      self.postMessage({ done: m.passes() });
    }
  }
  if (written && m.gif_frames() === 0) written = frame();
  const frames = m.gif_frames();
  const length = written ? m.gif_close() : 0;
  if (length === 0) {
    self.postMessage({ failed: 'gif_add_frame' });
    return;
  }
  const gif = new Uint8Array(m.memory.buffer, m.gif_bytes(), length).slice();
  self.postMessage({ gif, frames }, [gif.buffer]);
};
