// gravbox in a web page: loads the WebAssembly module, starts a run (a
// link's, a run file's, or a fresh start-up) and gives it the keys typed on
// the page or pressed in its legend. Each job has a file of its own:
// program.js the module's face, runner.js the passes and frames, legend.js
// the legend and the status line, links.js links and run files, keys.js the
// translation of keydowns, timeline.js Pause and going back and forth.
import { programKey } from './keys.js';
import { createLegend } from './legend.js';
import { createLinksAndFiles, leaveLink, linkParameters } from './links.js';
import { screenHeight, screenWidth, startProgram } from './program.js';
import { createRunner } from './runner.js';
import { createTimeline } from './timeline.js';

const stage = document.getElementById('stage');
const canvas = document.getElementById('screen');
const pace = document.getElementById('pace');
const linkBox = document.getElementById('link');
const again = document.getElementById('again');
const goOn = document.getElementById('goon');
const legendKeys = [...document.querySelectorAll('#keys button')];

const legend = createLegend({ buttons: legendKeys, line: document.getElementById('line'), again, goOn });
let timeline = null;
const runner = createRunner({
  canvas, pace, passCounter: document.getElementById('passes'), stop: legend.stop,
  show(program) {
    legend.show(program);
    timeline.show(program);
    if (goOn.hidden === program.held()) goOn.hidden = !program.held();  // gone back from the link's last pass
  },
});
timeline = createTimeline({
  group: document.getElementById('timeline'), runner, say: legend.say, goOn: () => goOnPastHold(), resumed: legend.wentOn,
});
const links = createLinksAndFiles({ runner, say: legend.say, linkBox, open: (runFile) => start({ runFile }) });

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

function secondsSinceMidnight() {
  const now = new Date();
  return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() + now.getMilliseconds() / 1000;
}

// A run: a link's, or a run file's when one is given. One that is refused
// leaves the run before it going.
let module = null;
let opening = 0;
async function start({ link = [], runFile = null }) {
  const attempt = ++opening;
  const started = await startProgram(module, { link, runFile, secondsSinceMidnight: secondsSinceMidnight() });
  if (attempt !== opening) return;  // started again meanwhile
  if (started.refused) {
    legend.say(`This ${runFile === null ? 'link' : 'run file'} cannot be run: ${started.refused}`);
    return;
  }
  legend.begin();
  links.begin();
  runner.begin(started.program);
  timeline.begin();
}

// A key for the program, typed or pressed in the legend: into the keyboard
// buffer, as the window's keys go.
function typeKey(key, character) {
  const program = runner.program;
  if (!program || program.ended() || timeline.busy) return;
  if (program.held()) goOnPastHold();  // a command given to a held run is one given after it
  const pass = program.typeKey(key);
  if (pass > 0) legend.typed(pass, character);
  runner.keyTyped();
  if (pass > 0) timeline.keyTyped(pass);
}

function goOnPastHold() {
  runner.goOn();
  legend.wentOn();
}

// Keys typed anywhere go to the program, but Tab, which moves the focus,
// and whatever goes to the link box or the timeline's number boxes. On a
// control, only the characters (Space aside) are the program's: Enter, Space
// and the arrows work the control.
window.addEventListener('keydown', (event) => {
  const ownKeys = event.target === linkBox || event.target.closest?.('#timeline input');
  if (event.key === 'Tab' || ownKeys || event.defaultPrevented) return;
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
window.addEventListener('hashchange', () => start({ link: linkParameters(location) }));
again.addEventListener('click', () => {
  // A fresh start-up on the time of day, without the link's keys.
  leaveLink();
  start({});
});
goOn.addEventListener('click', () => {
  if (!runner.program?.held()) return;
  canvas.focus();  // the button goes; the focus stays on the run
  goOnPastHold();
  if (runner.holding) timeline.resume();
});
document.getElementById('full').addEventListener('click', () => stage.requestFullscreen?.());

// After one visit the page works offline (offline.js), where the browser lets a page keep its files.
navigator.serviceWorker?.register('offline.js').catch(() => {});

fit();
fetch('gravbox.wasm')
  .then((response) => response.arrayBuffer())
  .then((bytes) => WebAssembly.compile(bytes))
  .then((compiled) => { module = compiled; return start({ link: linkParameters(location) }); })
  .catch((e) => legend.say(`gravbox could not load: ${e.message}; reload the page`));
