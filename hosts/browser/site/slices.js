// Unpaced passes in slices, each a task of its own so that keys and frames
// come between them. A slice ends by the time the next animation frame is
// due, and once that time has come no slice follows until the frame has: an
// engine may otherwise put its frames off while the slices chain on (Firefox
// drew one frame where it could draw five or six). Each slice posts the next
// to the window itself: a MessageChannel's message costs WebKit more.

// The longest slice: what a key waits at most for its handler.
const sliceMilliseconds = 4;
// The last slice before a frame, short: a key that comes during the one
// before it is taken before the frame, where an engine would run the frame
// first once its time has come (Firefox, whose clock's millisecond steps let
// a slice run on past its end), or take the key only after the slice posted
// next (WebKit).
const lastSliceMilliseconds = 1;
const sliceMessage = 'gravbox: the next slice';
// Frame times kept for the interval between frames: their gaps' median
// passes over a frame dropped now and then.
const framesKept = 9;

// `slice(end, last)` runs passes until performance.now() reaches `end`; it
// returns false when there is nothing to run (then the slices stop until
// start()). `last`: `end` is the next frame's time, and no slice follows
// until that frame has come.
export function createSlices(slice) {
  let posted = false;
  let lastFrame = -Infinity;  // the last frame's own time
  let interval = 1000 / 60;   // between frames, in ms
  const times = new Float64Array(framesKept).fill(NaN);  // the frames' own times, a ring
  const gaps = new Float64Array(framesKept - 1);
  let next = 0;

  function post() {
    if (posted) return;
    posted = true;
    window.postMessage(sliceMessage, '*');
  }
  window.addEventListener('message', (event) => {
    if (event.source !== window || event.data !== sliceMessage) return;
    posted = false;
    const now = performance.now();
    const due = lastFrame + interval;
    if (now >= due) return;  // the frame's turn: it starts the slices again
    const last = due <= now + lastSliceMilliseconds;
    const end = last ? due : Math.min(now + sliceMilliseconds, due - lastSliceMilliseconds);
    if (slice(end, last) && !last) post();
  });

  // The median gap between the frames' own times (vsync, where the engine gives it).
  function measure(frameTime) {
    times[next] = frameTime;
    next = (next + 1) % framesKept;
    let count = 0;
    for (let i = 1; i < framesKept; ++i) {
      const later = times[(next + i) % framesKept];
      const earlier = times[(next + i - 1) % framesKept];
      if (later > earlier) gaps[count++] = later - earlier;
    }
    if (count === 0) return;
    const sorted = gaps.subarray(0, count).sort();
    interval = Math.min(sorted[count >> 1], 100);
  }

  return {
    // Every animation frame, with its time as requestAnimationFrame gives it:
    // the next is due an interval after that, however late this one's
    // callbacks run (unless it gives a time out of reach).
    frame(frameTime) {
      const now = performance.now();
      measure(frameTime);
      lastFrame = frameTime <= now && now - frameTime < interval ? frameTime : now;
    },
    // Slices from now on, until the next frame is due.
    start: post,
  };
}
