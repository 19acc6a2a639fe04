// The panel's pictures as buttons: a click or a tap on one types its key, by
// the path the legend's buttons take, and the pointer turns to a hand over
// one. The panel stays a picture the program draws; where its buttons stand
// comes from the module (the command table and the pictures' widths).

// `display` maps a point of the window to the screen's pixels; `press(key)`
// types a key; `active()` says whether the run still takes keys.
export function createScreenButtons({ canvas, display, press, active }) {
  let buttons = [];

  const under = (event) => {
    const point = display.screenPoint(event.clientX, event.clientY);
    if (point === null || !active()) return null;
    return buttons.find((b) => point.x >= b.left && point.x <= b.right && point.y >= b.top && point.y <= b.bottom) ?? null;
  };
  canvas.addEventListener('click', (event) => {
    const button = under(event);
    if (button !== null) press(button.key);
  });
  canvas.addEventListener('pointermove', (event) => {
    const cursor = under(event) !== null ? 'pointer' : '';
    if (canvas.style.cursor !== cursor) canvas.style.cursor = cursor;
  });

  return {
    // The buttons as the module places them: [{ key, left, top, right, bottom }], edges included.
    use(placed) { buttons = placed; },
  };
}
