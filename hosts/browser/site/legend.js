// The legend and the status line: the legend's buttons show the switches as
// the program has them, and the line says what the last command typed
// changed, or why the run stopped.

const switchNames = { g: 'Gauges', t: 'Trails', c: 'Body colours', f: 'Friction' };

// What a command typed on the page changed, for the status line; `on` is
// which switches are on once its pass has run. A key that is no command says
// nothing, but for the upper-case commands, which a user may well try.
export function commandMessage(key, on) {
  if (key in switchNames) return `${switchNames[key]} ${on[key] ? 'on' : 'off'}`;
  switch (key) {
    case 'h': return on.h ? 'Halted' : 'Running';
    case 'e': return 'World erased';
    case 's': return 'Scatter';
    case 'p': return 'Orbits';
    default:
      return /^[GTCFESPHX]$/.test(key) ? `${key} is not a command: only lower-case letters count` : null;
  }
}

// `buttons` are the legend's key buttons, `line` the status line; `again`
// takes the focus once the run has ended, `goOn` shows while it is held.
export function createLegend({ buttons, line, again, goOn }) {
  let typedKeys = [];          // [pass, key] of keys typed on the page whose pass has not run yet
  let shownStop = false;       // the line has said why the run stopped

  // The line's box holds two lines (gravbox.css): its title holds the whole of a longer one.
  const say = (text) => {
    line.textContent = text;
    if (text === '') line.removeAttribute('title');
    else line.title = text;
  };

  return {
    say,
    // A new run: nothing typed yet, nothing to say.
    begin() {
      typedKeys = [];
      shownStop = false;
      goOn.hidden = true;
      say('');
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
      if (message !== null) say(message);
    },
    // The run has ended or is held: said once.
    stop(program) {
      goOn.hidden = !program.held();
      if (shownStop) return;
      shownStop = true;
      if (program.held()) {
        say(`Held at pass ${program.exports.passes()}, where the run ends: a key or Go on runs on from there.`);
      } else {
        say(program.ending.status === 0 ? 'The program has ended: Start again' : program.ending.line.trim());
        // The legend's buttons are off now: the focus goes on to what is left to do.
        if (document.activeElement === document.body || buttons.includes(document.activeElement)) again.focus();
      }
    },
    // The held run went on.
    wentOn() {
      goOn.hidden = true;
      shownStop = false;
      say('');
    },
  };
}
