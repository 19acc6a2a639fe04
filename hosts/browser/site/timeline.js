// Going back and forth in the run: the page's Pause (not the program's h),
// steps of one or N passes either way, and a jump to any pass. The module
// lands on a pass from its checkpoints, running the passes between again
// exactly as they ran; a long jump runs in slices with its progress shown
// and can be cancelled, leaving the run at the pass it reached. A key typed
// after going back starts a new run there (program.js, the module's host).
// Once the program has ended itself (x), the run can still go back.

import { words } from './words.js';

// A jump taking longer than this shows its progress and Cancel.
const progressAfterMilliseconds = 250;
const sliceMilliseconds = 12;
const passesPerTimeCheck = 4096;

// The controls are index.html's, in #timeline. `runner` holds the run,
// `say` writes the status line, `goOn()` takes a run held at its link's last
// pass on past it, `resumed()` hears that the run goes on from a pause.
export function createTimeline({ runner, say, goOn, resumed }) {
  const byId = (id) => document.getElementById(id);
  const [pause, back1, on1, step, backN, onN, toPass, go, progress, cancel] =
    ['pause', 'back-1', 'on-1', 'step', 'back-n', 'on-n', 'to-pass', 'go-to', 'jump-progress', 'jump-cancel'].map(byId);
  const steps = [back1, on1, backN, onN, go];

  let jumping = null;  // the jump under way: { cancelled }

  const passes = () => runner.program.exports.passes();
  const stepSize = () => Math.max(1, Math.floor(Number(step.value)) || 1);

  function showPaused() {
    const held = runner.holding;
    pause.textContent = held ? words.page.run : words.page.pause;
    pause.title = held ? words.timeline.runTitle : words.page.pauseTitle;
    pause.setAttribute('aria-pressed', String(held));
  }

  function resume() {
    runner.resume();
    showPaused();
    resumed();
  }

  function hold() {
    if (!runner.holding) runner.hold();
    showPaused();
  }

  // Runs the passes toward `target` in slices, a task each, so that the page
  // answers meanwhile; true once it stands there.
  async function runToward(program, target, jump) {
    const m = program.exports;
    const from = m.passes();
    const started = performance.now();
    while (m.passes() < target && !jump.cancelled && runner.program === program) {
      const end = performance.now() + sliceMilliseconds;
      let before;
      do {
        before = m.passes();
        if (!program.runToward(target, passesPerTimeCheck)) return false;
      } while (m.passes() < target && m.passes() !== before && performance.now() < end);
      if (m.passes() === before) return false;  // at the link's end, or asleep
      if (performance.now() - started > progressAfterMilliseconds) {
        progress.hidden = false;
        cancel.hidden = false;
        progress.max = target - from;
        progress.value = m.passes() - from;
        say(words.timeline.going(target, m.passes() - from, target - from));
        m.repaint();  // the canvas still shows where the jump began
        runner.showNow();
      }
      await new Promise((resolve) => { setTimeout(resolve, 0); });
    }
    return m.passes() >= target;
  }

  // To pass `target`: back from the checkpoint before it, or on from here;
  // the line then says where the run stands, unless `quiet`.
  async function jumpTo(target, quiet = false) {
    const program = runner.program;
    if (!program || jumping) return;
    target = Math.max(0, Math.floor(target));
    if (program.ended()) {
      // The pass it ended in never finished: back before it, or nowhere.
      if (!program.canGoBackFromEnd()) return;
      target = Math.min(target, passes() - 1);
      program.revive();
      resumed();
    }
    hold();
    const jump = { cancelled: false };
    jumping = jump;
    for (const b of steps) b.disabled = true;
    program.goNear(target);
    let arrived = await runToward(program, target, jump);
    if (!arrived && !jump.cancelled && program.held()) {
      goOn();  // the jump goes on past the link's last pass
      arrived = await runToward(program, target, jump);
    }
    jumping = null;
    progress.hidden = true;
    cancel.hidden = true;
    if (runner.program !== program) return;
    program.exports.repaint();
    runner.showNow();
    show(program);
    if (program.ended() || (quiet && arrived)) return;
    if (jump.cancelled) say(words.timeline.stopped(passes(), target));
    else if (!arrived) say(words.timeline.cannot(passes(), target));
    else say(words.timeline.paused(passes()));
  }

  pause.addEventListener('click', () => {
    const program = runner.program;
    if (!program || program.ended() || jumping) return;
    if (runner.holding) {
      resume();
    } else {
      hold();
      runner.showNow();
      say(words.timeline.paused(passes()));
    }
    showPaused();
  });
  back1.addEventListener('click', () => jumpTo(passes() - 1));
  on1.addEventListener('click', () => jumpTo(passes() + 1));
  backN.addEventListener('click', () => jumpTo(passes() - stepSize()));
  onN.addEventListener('click', () => jumpTo(passes() + stepSize()));
  go.addEventListener('click', () => { if (toPass.value !== '') jumpTo(Number(toPass.value)); });
  toPass.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') go.click();
  });
  cancel.addEventListener('click', () => { if (jumping) jumping.cancelled = true; });

  // Once a frame: what can be done from where the run stands.
  function show(program) {
    if (jumping) return;
    const ended = program.ended();
    const stuck = ended && !program.canGoBackFromEnd();
    const atStart = stuck || program.exports.passes() === 0;
    for (const [b, off] of [[back1, atStart], [backN, atStart], [on1, ended], [onN, ended], [go, stuck], [pause, ended]]) {
      if (b.disabled !== off) b.disabled = off;
    }
  }

  return {
    show,
    resume,
    // The page in another language: Pause's words as the run stands.
    word: showPaused,
    // A jump is under way: keys wait for it to land.
    get busy() { return jumping !== null; },
    // A new run starts running.
    begin() {
      if (jumping) jumping.cancelled = true;
      showPaused();
    },
    // A key typed while paused: the pass that takes it runs, so that the
    // screen and the line show what it did, and the run stays paused there.
    keyTyped(pass) {
      if (runner.holding && pass > passes()) jumpTo(pass, true);
    },
  };
}
