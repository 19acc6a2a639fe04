// gravbox in a web page: runs the WebAssembly module's passes as fast as the
// page allows (or at a chosen pace), shows its screen on a canvas once per
// animation frame, and gives it the keys typed on the page or pressed in its
// legend; halted with nothing to take, it runs nothing until a key comes.

const screenWidth = 640;
const screenHeight = 480;
// Unpaced passes run in slices this long, so the page stays responsive.
const sliceMilliseconds = 8;
const passesPerTimeCheck = 256;
const counterMilliseconds = 100;

// Thrown from the module's `ended` import to unwind the program's stack.
class ProgramEnded extends Error {}

// A fresh instance of the module: one program, from start-up to its end.
// It runs `link`'s parameters, or the text of a run file as gravbox-replay
// --keys reads one. `onKey(pass, first, second)` hears of every key queued
// for the program.
export async function startProgram(module, { link = [], runFile = null, secondsSinceMidnight, onKey = () => {} }) {
  let memory = null;
  const ending = { status: null, line: '' };
  const decoder = new TextDecoder();
  const cString = (pointer) => {
    const bytes = new Uint8Array(memory.buffer, pointer);
    return decoder.decode(bytes.subarray(0, bytes.indexOf(0)));
  };
  const imports = {
    env: {
      ended(status, line) {
        ending.status = status;
        ending.line = cString(line);
        throw new ProgramEnded();
      },
      keyQueued: (pass, first, second) => onKey(pass, first, second),
      emscripten_notify_memory_growth() {},
    },
    wasi_snapshot_preview1: {
      fd_write(fd, iovs, count, written) {
        // Only an internal error writes; keep it for the report line.
        const view = new DataView(memory.buffer);
        let total = 0;
        for (let i = 0; i < count; ++i) {
          const base = view.getUint32(iovs + 8 * i, true);
          const length = view.getUint32(iovs + 8 * i + 4, true);
          ending.line += decoder.decode(new Uint8Array(memory.buffer, base, length));
          total += length;
        }
        view.setUint32(written, total, true);
        return 0;
      },
      fd_close: () => 0,
      fd_seek: () => 0,
      proc_exit(status) {
        ending.status = status;
        throw new ProgramEnded();
      },
    },
  };
  const instance = await WebAssembly.instantiate(module, imports);
  const m = instance.exports;
  memory = m.memory;
  m._initialize();

  // The link's parameters, in order; the first bad one refuses the run.
  const encoder = new TextEncoder();
  for (const [name, value] of link) {
    const room = m.text_capacity();
    const text = new Uint8Array(memory.buffer, m.text(), room);
    const nameBytes = encoder.encodeInto(name, text);
    const valueBytes = encoder.encodeInto(value, text.subarray(nameBytes.written));
    if (nameBytes.read < name.length || valueBytes.read < value.length) {
      return { refused: `the link is too long: at most ${room} bytes of ${name}` };
    }
    const refusal = m.read_parameter(nameBytes.written, valueBytes.written);
    if (refusal > 0) return { refused: decoder.decode(new Uint8Array(memory.buffer, m.text(), refusal)) };
  }
  let refusal;
  if (runFile === null) {
    refusal = m.read_link_end();
  } else {
    const bytes = encoder.encode(runFile);
    const room = m.text_capacity();
    if (bytes.length > room) return { refused: `the file is too long: at most ${room} bytes` };
    new Uint8Array(memory.buffer, m.text(), room).set(bytes);
    refusal = m.read_run_file(bytes.length);
  }
  if (refusal > 0) return { refused: decoder.decode(new Uint8Array(memory.buffer, m.text(), refusal)) };

  const program = {
    exports: m,
    ending,
    ended: () => ending.status !== null,
    // Runs up to `count` passes; false once the program has ended.
    run(count) {
      if (program.ended()) return false;
      try {
        m.run_passes(count);
      } catch (e) {
        if (!(e instanceof ProgramEnded)) {
          ending.status = 1;
          ending.line = `gravbox: the program stopped (${e.message}); start it again`;
        }
        return false;
      }
      return true;
    },
    screen: () => new Uint8Array(memory.buffer, m.screen_pixels(), screenWidth * screenHeight),
    report: () => decoder.decode(new Uint8Array(memory.buffer, m.text(), m.report())),
    // The run so far as a run file; null when it is too long for the text.
    runFile() {
      const length = m.run_file();
      return length < 0 ? null : decoder.decode(new Uint8Array(memory.buffer, m.text(), length));
    },
    keyName(first, second) {
      return decoder.decode(new Uint8Array(memory.buffer, m.text(), m.key_name(first, second)));
    },
  };
  try {
    m.start(secondsSinceMidnight);
  } catch (e) {
    if (!(e instanceof ProgramEnded)) throw e;
  }
  return { program };
}

// From a keydown to the program's key: [first, second], or null for a key
// it does not get; as the window translates keys. Keys without a character
// (arrows, F-keys, ...) are extended with their PC scan codes, whatever is
// held; Meta (Super) gives nothing at all; Alt and a key of the main block the
// scan code of its place; Ctrl and a letter or [ \ ] its control code, Ctrl
// and Enter, Esc, Backspace or Tab those keys, Ctrl and anything else
// nothing; otherwise the character typed (Shift, Caps Lock and AltGr as the
// layout has them).
const extendedKeys = {
  ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79, PageUp: 73, PageDown: 81,
  Insert: 82, Delete: 83, F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
  F11: 133, F12: 134,
};
const controlKeys = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };
const altScanCodes = {
  KeyQ: 16, KeyW: 17, KeyE: 18, KeyR: 19, KeyT: 20, KeyY: 21, KeyU: 22, KeyI: 23, KeyO: 24, KeyP: 25,
  BracketLeft: 26, BracketRight: 27, KeyA: 30, KeyS: 31, KeyD: 32, KeyF: 33, KeyG: 34, KeyH: 35, KeyJ: 36,
  KeyK: 37, KeyL: 38, Semicolon: 39, Quote: 40, Backquote: 41, Backslash: 43, KeyZ: 44, KeyX: 45, KeyC: 46,
  KeyV: 47, KeyB: 48, KeyN: 49, KeyM: 50, Comma: 51, Period: 52, Slash: 53,
  Digit1: 120, Digit2: 121, Digit3: 122, Digit4: 123, Digit5: 124, Digit6: 125, Digit7: 126, Digit8: 127,
  Digit9: 128, Digit0: 129, Minus: 130, Equal: 131,
  Escape: 1, Backspace: 14, Tab: 15, Enter: 28, NumpadEnter: 28, Space: 57,
};
const controlCharacters = { '[': 27, '\\': 28, ']': 29 };

export function programKey(event) {
  if (event.metaKey || event.isComposing) return null;
  if (event.key in extendedKeys) return [0, extendedKeys[event.key]];
  const altGr = event.getModifierState?.('AltGraph') ?? false;
  if (event.altKey && !altGr) return event.code in altScanCodes ? [0, altScanCodes[event.code]] : null;
  if (event.ctrlKey && !altGr) {
    if (/^[a-zA-Z]$/.test(event.key)) return [event.key.toLowerCase().charCodeAt(0) - 96, 0];
    if (event.key in controlCharacters) return [controlCharacters[event.key], 0];
    return event.key in controlKeys ? [controlKeys[event.key], 0] : null;
  }
  if (event.key in controlKeys) return [controlKeys[event.key], 0];
  if ([...event.key].length !== 1) return null;  // Shift, Dead, Unidentified and the like
  const code = event.key.codePointAt(0);
  return [code < 128 ? code : 0x80, 0];  // a character beyond ASCII is one key that matches nothing
}

// The run a link carries: its fragment (#time=…&keys=…&passes=…), which no
// server sees, or else its query, the older form.
export function linkParameters(location) {
  const fragment = location.hash.replace(/^#/, '');
  return [...new URLSearchParams(fragment !== '' ? fragment : location.search)];
}

// The five switches as the module's `switches` gives them, by the key that toggles each.
const switchBits = { g: 1, t: 2, c: 4, f: 8, h: 16 };
const switchNames = { g: 'Gauges', t: 'Trails', c: 'Body colours', f: 'Friction' };

// What a command typed on the page changed, for the status line; `bits` are
// the switches once its pass has run. A key that is no command says nothing,
// but for the upper-case commands, which a user may well try.
export function commandMessage(key, bits) {
  if (key in switchNames) return `${switchNames[key]} ${bits & switchBits[key] ? 'on' : 'off'}`;
  switch (key) {
    case 'h': return bits & switchBits.h ? 'Halted' : 'Running';
    case 'e': return 'World erased';
    case 's': return 'Scatter';
    case 'p': return 'Orbits';
    default:
      return /^[GTCFESPHX]$/.test(key) ? `${key} is not a command: only lower-case letters count` : null;
  }
}

// The page: only in a browser.
if (typeof document !== 'undefined') runPage();

function runPage() {
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const line = document.getElementById('line');
  const pace = document.getElementById('pace');
  const passCounter = document.getElementById('passes');
  const linkBox = document.getElementById('link');
  const again = document.getElementById('again');
  const goOn = document.getElementById('goon');
  const legendKeys = [...document.querySelectorAll('#keys button')];
  const context = canvas.getContext('2d', { alpha: false });
  context.fillRect(0, 0, screenWidth, screenHeight);  // black until the program draws

  let module = null;
  let program = null;
  let link = linkParameters(location);
  let queuedKeys = [];         // [pass, first, second] of every key the program got
  let typedKeys = [];          // [pass, key] of keys typed on the page whose pass has not run yet
  let slicing = false;
  let generation = 0;          // which run the animation frames belong to
  let awake = false;           // a loop of frames is going for this run
  let image = null;            // the canvas's pixels in the module's memory
  let shownStop = false;       // the line has said why the run stopped

  const say = (text) => { line.textContent = text; };

  // The largest whole factor of device pixels that is at least the screen's
  // own size; where not even that fits, the largest size that does. Either
  // way not smoothed.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = Math.min(stage.clientWidth / screenWidth, stage.clientHeight / screenHeight);
    const whole = Math.floor(room * ratio);
    const scale = whole >= ratio ? whole / ratio : room;
    canvas.style.width = `${scale * screenWidth}px`;
    canvas.style.height = `${scale * screenHeight}px`;
  }

  const held = () => !program.ended() && program.exports.at_pass_limit() === 1;

  // The counter as the frame finds it; while the passes run unpaced, ten
  // times a second at most: faster it is a blur, and every change of its text
  // costs the frame a layout and a paint, some 8 % of the passes.
  let counterShownAt = -Infinity;
  function showPassCount(always) {
    const now = performance.now();
    if (!always && now - counterShownAt < counterMilliseconds) return;
    counterShownAt = now;
    passCounter.textContent = `pass ${program.exports.passes()}`;
  }

  function present(always = true) {
    const m = program.exports;
    showPassCount(always);
    const band = m.present();
    if (band === 0) return;
    if (image?.data.buffer !== m.memory.buffer) {
      const pixels = new Uint8ClampedArray(m.memory.buffer, m.canvas_pixels(), screenWidth * screenHeight * 4);
      image = new ImageData(pixels, screenWidth, screenHeight);
    }
    // Only the rows that changed: a running frame moves a few dots.
    const first = band & 0xffff;
    context.putImageData(image, 0, 0, 0, first, screenWidth, (band >>> 16) - first);
  }

  // The legend shows the switches as the program has them, and says what the
  // last typed command whose pass has run changed: one message a frame at most.
  function showState() {
    const ended = program.ended();
    const bits = program.exports.switches();  // after the end too: as the program left them
    // Written only where they change: every frame comes here.
    for (const button of legendKeys) {
      const key = button.dataset.key;
      if (key in switchBits) {
        const pressed = String((bits & switchBits[key]) !== 0);
        if (button.getAttribute('aria-pressed') !== pressed) button.setAttribute('aria-pressed', pressed);
      }
      if (button.disabled !== ended) button.disabled = ended;
    }
    if (ended) return;
    const done = program.exports.passes();
    let message = null;
    while (typedKeys.length > 0 && typedKeys[0][0] <= done) message = commandMessage(typedKeys.shift()[1], bits) ?? message;
    if (message !== null) say(message);
  }

  // True once the program has ended or is held at the link's last pass; the
  // screen it left is then on the canvas before the line says so.
  function stopped() {
    if (!program.ended() && !held()) return false;
    present();
    showState();
    goOn.hidden = !held();
    if (shownStop) return true;
    shownStop = true;
    if (held()) {
      say(`Held at pass ${program.exports.passes()}, where the run ends: a key or Go on runs on from there.`);
    } else {
      say(program.ending.status === 0 ? 'The program has ended: Start again' : program.ending.line.trim());
      // The legend's buttons are off now: the focus goes on to what is left to do.
      if (document.activeElement === document.body || legendKeys.includes(document.activeElement)) again.focus();
    }
    return true;
  }

  // Halted with no key to take: nothing to run or show until a key comes.
  const asleep = () => program.exports.waits_for_key() === 1;

  // Unpaced: slices of passes one after the other, each a task of its own so
  // that keys and frames come between them.
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    slicing = false;
    if (pace.value !== 'fast' || stopped() || asleep()) return;
    const end = performance.now() + sliceMilliseconds;
    while (performance.now() < end && program.run(passesPerTimeCheck) && !held() && !asleep());
    slice();
  };
  function slice() {
    if (slicing) return;
    slicing = true;
    channel.port2.postMessage(null);
  }

  // One loop of frames per run, which ends while the program waits for a key
  // and starts again with it: a run started again leaves the old loop behind.
  function frame(run) {
    if (run !== generation) return;
    if (pace.value !== 'fast' && !stopped()) program.run(Number(pace.value));
    present(pace.value !== 'fast');
    showState();
    if (stopped() || asleep()) {
      present();
      awake = false;
      return;
    }
    if (pace.value === 'fast') slice();
    requestAnimationFrame(() => frame(run));
  }
  function wake() {
    if (awake || !program) return;
    awake = true;
    const run = generation;
    requestAnimationFrame(() => frame(run));
  }

  function secondsSinceMidnight() {
    const now = new Date();
    return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() + now.getMilliseconds() / 1000;
  }

  // A run: the link's, or a run file's when one is given. One that is
  // refused leaves the run before it going.
  let opening = 0;
  async function start(runFile = null) {
    const attempt = ++opening;
    const keys = [];
    const started = await startProgram(module, {
      link,
      runFile,
      secondsSinceMidnight: secondsSinceMidnight(),
      onKey: (pass, first, second) => keys.push([pass, first, second]),
    });
    if (attempt !== opening) return;  // started again meanwhile
    if (started.refused) {
      say(`This ${runFile === null ? 'link' : 'run file'} cannot be run: ${started.refused}`);
      return;
    }
    ++generation;
    program = started.program;
    queuedKeys = keys;
    typedKeys = [];
    shownStop = false;
    awake = false;
    linkBox.value = '';
    linkBox.hidden = true;
    goOn.hidden = true;
    say('');
    wake();
  }

  // A key for the program, typed or pressed in the legend: into the keyboard
  // buffer, as the window's keys go.
  function typeKey(key, character) {
    if (!program || program.ended()) return;
    if (held()) goOnPastHold();  // a command given to a held run is one given after it
    const before = queuedKeys.length;
    program.exports.type_key(key[0], key[1]);
    if (queuedKeys.length > before) typedKeys.push([queuedKeys.at(-1)[0], character]);
    // Unpaced, the pass that takes the key runs now, so the next frame shows what it did.
    if (pace.value === 'fast') program.run(1);
    wake();
  }

  function copyLink() {
    if (!program) return;
    // The moment on the screen: the keys taken so far and the pass it shows.
    const shown = program.exports.passes();
    const keys = queuedKeys.filter(([pass]) => pass <= shown)
      .map(([pass, first, second]) => [pass, program.keyName(first, second)])
      .filter(([, name]) => name !== '').map(([pass, name]) => `${pass}:${name}`);
    const run = new URLSearchParams({ time: String(program.exports.time_of_day()) });
    if (keys.length > 0) run.set('keys', keys.join(','));
    if (shown > 0) run.set('passes', String(shown));
    const url = `${location.origin}${location.pathname}#${run}`;
    linkBox.value = url;
    linkBox.hidden = false;
    navigator.clipboard?.writeText(url).then(() => say('The link to this moment of the run is copied.'),
                                             () => say('The link to this moment of the run is in the box below.'));
  }

  // Keys typed anywhere go to the program, but Tab, which moves the focus,
  // and whatever goes to the link box. On a control, only the characters
  // (Space aside) are the program's: Enter, Space and the arrows work the control.
  window.addEventListener('keydown', (event) => {
    if (event.key === 'Tab' || event.target === linkBox || event.defaultPrevented) return;
    const onControl = event.target !== canvas && event.target.closest?.('button, select, a, input') != null;
    if (onControl && ([...event.key].length !== 1 || event.key === ' ')) return;
    const key = programKey(event);
    if (key === null) return;
    typeKey(key, event.key);
    // Plain keys are the program's; the browser keeps its shortcuts.
    if (!event.ctrlKey && !event.altKey && !/^F\d+$/.test(event.key)) event.preventDefault();
  });
  for (const button of legendKeys) {
    button.addEventListener('click', () => typeKey([button.dataset.key.charCodeAt(0), 0], button.dataset.key));
  }
  // The screen's room changes with the window, full screen, and the bar's
  // lines (the link box comes and goes).
  new ResizeObserver(fit).observe(stage);
  window.addEventListener('hashchange', () => {
    link = linkParameters(location);
    start();
  });
  pace.addEventListener('change', wake);
  again.addEventListener('click', () => {
    // A fresh start-up on the time of day, without the link's keys.
    link = [];
    history.replaceState(null, '', location.pathname);
    start();
  });
  // The held run goes on beyond its last pass, taking keys as any run does.
  function goOnPastHold() {
    program.exports.lift_pass_limit();
    goOn.hidden = true;
    shownStop = false;
    say('');
    wake();
  }
  goOn.addEventListener('click', () => {
    if (!program || !held()) return;
    canvas.focus();  // the button goes; the focus stays on the run
    goOnPastHold();
  });
  document.getElementById('copy').addEventListener('click', copyLink);

  // A session as a file of PASS:KEY items with its time and passes, which
  // gravbox-replay --keys reads; and one such file, saved or written by hand, played here.
  document.getElementById('save').addEventListener('click', () => {
    if (!program) return;
    const text = program.runFile();
    if (text === null) {
      say('This run is too long to save; Copy link still gives it.');
      return;
    }
    const file = document.createElement('a');
    file.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    file.download = `gravbox-run-${program.exports.passes()}.txt`;
    file.click();
    setTimeout(() => URL.revokeObjectURL(file.href), 0);
    say(`The run is saved as ${file.download}.`);
  });
  const openFile = document.getElementById('open-file');
  document.getElementById('open').addEventListener('click', () => openFile.click());
  openFile.addEventListener('change', async () => {
    const file = openFile.files[0];
    openFile.value = '';
    if (!file) return;
    link = [];
    history.replaceState(null, '', location.pathname);
    await start(await file.text());
  });
  document.getElementById('full').addEventListener('click', () => stage.requestFullscreen?.());

  // After one visit the page works offline (offline.js), where the browser lets a page keep its files.
  navigator.serviceWorker?.register('offline.js').catch(() => {});

  fit();
  fetch('gravbox.wasm')
    .then((response) => response.arrayBuffer())
    .then((bytes) => WebAssembly.compile(bytes))
    .then((compiled) => { module = compiled; return start(); })
    .catch((e) => say(`gravbox could not load: ${e.message}; reload the page`));
}
