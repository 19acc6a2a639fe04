// The screen as the eye sees it, at the largest size its room allows.
// #screen keeps the module's 640 x 480 pixels (what the tests read); it takes
// the focus and the clicks, and it is itself what is seen when a whole
// factor of device pixels fills the room well. Otherwise #shown, a canvas for
// the eye alone, lies over it at the same place and size:
// - larger than the screen: drawn at the next whole factor up without
//   smoothing, and smoothed down by the browser to its size, so each pixel
//   stays a sharp square within a device pixel;
// - smaller: each shown pixel takes the brightest of the screen pixels it
//   stands for, so that no lit pixel (a body, a gauge's needle, a letter's
//   stroke) is lost to the black around it.
import { screenHeight, screenWidth } from './program.js';

// A whole factor fills the room well from this share of the room's size on;
// in full screen only an exact one does, so that the screen is the display's height.
const wellFilled = 0.9;
const fullScreenFilled = 0.995;

export function createDisplay({ stage, canvas, shown }) {
  // In memory, as #screen is: drawn from it every frame, an accelerated
  // canvas costs WebKit an upload and a flush each time (on software GL, a
  // fifth of its main thread).
  const context = shown.getContext('2d', { alpha: false, willReadFrequently: true });
  let mode = 'whole';
  let factor = 1;       // smooth: the whole factor #shown is drawn at
  let pixels = null;    // the last screen presented, RGBA, as 32-bit words
  let reduction = null; // smaller: the shown picture and which shown pixel each screen pixel falls in

  // The reduced picture's rows [first, end), from the screen's rows they stand for.
  function reduce(first, end) {
    const { width, image, shownPixels, brightness, columnOf, rowOf, firstRowOf } = reduction;
    shownPixels.fill(0xff000000, first * width, end * width);
    brightness.fill(0, first * width, end * width);
    for (let y = firstRowOf[first]; y < firstRowOf[end]; ++y) {
      const into = rowOf[y] * width;
      const from = y * screenWidth;
      for (let x = 0; x < screenWidth; ++x) {
        const pixel = pixels[from + x];
        const light = (pixel & 0xff) + ((pixel >>> 8) & 0xff) + ((pixel >>> 16) & 0xff);
        const at = into + columnOf[x];
        if (light > brightness[at]) {
          brightness[at] = light;
          shownPixels[at] = pixel;
        }
      }
    }
    context.putImageData(image, 0, 0, 0, first, width, end - first);
  }

  // The screen's rows [first, end) changed: #shown follows.
  function draw(first, end) {
    if (mode === 'smooth') {
      context.imageSmoothingEnabled = false;
      context.drawImage(canvas, 0, first, screenWidth, end - first, 0, first * factor, screenWidth * factor,
                        (end - first) * factor);
    } else if (mode === 'reduced' && pixels !== null && pixels.length > 0) {
      reduce(reduction.rowOf[first], reduction.rowOf[end - 1] + 1);
    }
  }

  // The screen's size and #shown's picture for the room the stage has now.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = Math.min(stage.clientWidth / screenWidth, stage.clientHeight / screenHeight) * ratio;
    const whole = Math.floor(room);
    const enough = document.fullscreenElement === stage ? fullScreenFilled : wellFilled;
    const scale = whole >= 1 && whole / room >= enough ? whole : Math.max(room, 1 / screenWidth);
    mode = scale === whole ? 'whole' : scale > 1 ? 'smooth' : 'reduced';
    const width = Math.max(1, Math.floor(screenWidth * scale));
    const height = Math.max(1, Math.floor(screenHeight * scale));
    for (const element of [canvas, shown]) {
      element.style.width = `${width / ratio}px`;
      element.style.height = `${height / ratio}px`;
    }
    shown.hidden = mode === 'whole';
    shown.dataset.mode = mode;
    if (mode === 'smooth') {
      factor = Math.ceil(scale);
      shown.width = screenWidth * factor;
      shown.height = screenHeight * factor;
    } else if (mode === 'reduced') {
      shown.width = width;
      shown.height = height;
      const image = new ImageData(width, height);
      const rowOf = Int32Array.from({ length: screenHeight }, (_, y) => Math.floor((y * height) / screenHeight));
      const firstRowOf = new Int32Array(height + 1).fill(screenHeight);
      for (let y = screenHeight - 1; y >= 0; --y) firstRowOf[rowOf[y]] = y;
      reduction = {
        width, image, rowOf, firstRowOf,
        shownPixels: new Uint32Array(image.data.buffer),
        brightness: new Uint16Array(width * height),
        columnOf: Int32Array.from({ length: screenWidth }, (_, x) => Math.floor((x * width) / screenWidth)),
      };
    }
    draw(0, screenHeight);
  }

  // A window moved to a display of another pixel density keeps its size in
  // CSS pixels, so no resize tells of it: the density's own query does.
  function watchDensity() {
    window.matchMedia?.(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener('change', () => {
      fit();
      watchDensity();
    }, { once: true });
  }
  watchDensity();

  return {
    fit,
    // The runner put the screen's rows [first, end) of `rgba` (the module's
    // RGBA pixels) on #screen.
    presented(rgba, first, end) {
      if (pixels?.buffer !== rgba.buffer || pixels.byteOffset !== rgba.byteOffset || pixels.length === 0) {
        pixels = new Uint32Array(rgba.buffer, rgba.byteOffset, screenWidth * screenHeight);
      }
      draw(first, end);
    },
    // The screen pixel under a point of the window, or null off the screen.
    screenPoint(clientX, clientY) {
      const box = canvas.getBoundingClientRect();
      const x = Math.floor(((clientX - box.left) / box.width) * screenWidth);
      const y = Math.floor(((clientY - box.top) / box.height) * screenHeight);
      return x >= 0 && x < screenWidth && y >= 0 && y < screenHeight ? { x, y } : null;
    },
  };
}
