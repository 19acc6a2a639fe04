// The legend and the status line: the legend's buttons show the switches as
// the program has them, and the line says what the last command typed
// changed, or why the run stopped.

import { words } from './words.js';

// What a command typed on the page changed, for the status line; `on` is
// which switches are on once its pass has run. A key that is no command says
// nothing, but for the upper-case commands, which a user may well try.
export function commandMessage(key, on) {
  if (Object.hasOwn(words.switchOn, key)) return on[key] ? words.switchOn[key] : words.switchOff[key];
  switch (key) {
    case 'h': return on.h ? words.halted : words.running;
    case 'e': return words.erased;
    case 's': return words.scattered;
    case 'p': return words.orbits;
    default:
      return /^[GTCFESPHX]$/.test(key) ? words.notACommand(key) : null;
  }
}

// `buttons` are the legend's key buttons, `line` the status line; `again`
// takes the focus once the run has ended, `goOn` shows while it is held.
// After a command the line also gives `describe(program)`, to screen readers only.
export function createLegend({ buttons, line, again, goOn, describe }) {
  let typedKeys = [];          // [pass, key] of keys typed on the page whose pass has not run yet
  let shownStop = false;       // the line has said why the run stopped
  let note = '';               // what the page had to say about the run as it began

  const said = line.querySelector('#said');
  const aside = line.querySelector('#aside');
  // Both parts in one go, so that a screen reader reads the message once. The line's box
  // holds two lines (gravbox.css): the title of what it says holds the whole of a longer
  // message (on the words, not on the live region, whose name it would become).
  const say = (text, unseen = '') => {
    said.textContent = text;
    aside.textContent = unseen === '' ? '' : `${/[.:!?]$/.test(text) ? '' : '.'} ${unseen}`;
    if (text === '') said.removeAttribute('title');
    else said.title = text;
  };

  return {
    say,
    // A new run: nothing typed yet, and nothing to say but `what`.
    begin(what = '') {
      typedKeys = [];
      shownStop = false;
      goOn.hidden = true;
      note = what;
      say(note);
    },
    // A key typed on the page, which the program takes in pass `pass`.
    typed(pass, key) { typedKeys.push([pass, key]); },
    // One message a frame at most: the last typed command whose pass has run.
    show(program) {
      const ended = program.ended();
      const on = program.switches();
      // Written only where they change: every frame comes here.
      for (const button of buttons) {
        const key = button.dataset.key;
        if (key in on) {
          const pressed = String(on[key]);
          if (button.getAttribute('aria-pressed') !== pressed) button.setAttribute('aria-pressed', pressed);
        }
        if (button.disabled !== ended) button.disabled = ended;
      }
      if (ended) return;
      const done = program.exports.passes();
      let message = null;
      while (typedKeys.length > 0 && typedKeys[0][0] <= done) message = commandMessage(typedKeys.shift()[1], on) ?? message;
      if (message !== null) say(message, describe(program));
    },
    // The run has ended or is held: said once.
    stop(program) {
      goOn.hidden = !program.held();
      if (shownStop) return;
      shownStop = true;
      if (program.held()) {
        const held = words.heldAt(program.exports.passes());
        say(note === '' ? held : `${held} ${note}`);
      } else {
        const { status, failure, line: ended } = program.ending;
        say(status === 0 ? words.ended : failure !== undefined ? words.stopped(failure) : ended.trim());
        // The legend's buttons are off now: the focus goes on to what is left to do.
        if (document.activeElement === document.body || buttons.includes(document.activeElement)) again.focus();
      }
    },
    // The held run went on; `halted` says it is halted still, and `h` resumes it.
    wentOn(halted) {
      goOn.hidden = true;
      shownStop = false;
      note = '';
      say(halted ? words.goneOnHalted : '');
    },
  };
}
