// Where the page puts its keys, for the layout tests in every engine: run in
// the page (it closes over nothing). Whether the page is scrolled, the keys
// out of view, the controls whose shown part meets the status line's box,
// whether the screen is in view, and its scale.
export function keysLayout() {
  const box = (e) => e.getBoundingClientRect();
  const inView = (b) => b.left >= -0.5 && b.top >= -0.5 && b.right <= innerWidth + 0.5 && b.bottom <= innerHeight + 0.5;
  const line = box(document.getElementById('line'));
  const meets = (b) => b.right > b.left && b.bottom > b.top
    && b.left < line.right && b.right > line.left && b.top < line.bottom && b.bottom > line.top;
  // What shows of an element: its box cut by every scrolling box around it.
  const shown = (e) => {
    const b = box(e);
    let [left, top, right, bottom] = [b.left, b.top, b.right, b.bottom];
    for (let p = e.parentElement; p; p = p.parentElement) {
      if (getComputedStyle(p).overflow === 'visible') continue;
      const c = box(p);
      [left, top, right, bottom] = [Math.max(left, c.left), Math.max(top, c.top), Math.min(right, c.right), Math.min(bottom, c.bottom)];
    }
    return { left, top, right, bottom };
  };
  const keys = [...document.querySelectorAll('#keys button')];
  const controls = [...document.querySelectorAll('button:not([hidden]), select, a, input:not([hidden])')]
    .filter((e) => e.closest('dialog') === null && box(e).width > 0);
  return {
    scrolled: scrollY,
    keysOutOfView: keys.filter((k) => !inView(box(k))).map((k) => k.dataset.key).join(''),
    underTheLine: controls.filter((e) => meets(shown(e))).map((e) => e.dataset.key ?? (e.id || e.textContent)),
    screenInView: inView(box(document.getElementById('screen'))),
    scale: box(document.getElementById('screen')).width / 640,
  };
}
