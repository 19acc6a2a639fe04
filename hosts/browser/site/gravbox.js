// gravbox in a web page: loads the WebAssembly module, starts a run (a
// link's, a run file's, or a fresh start-up) and gives it the keys typed on
// the page or pressed in its legend. Each job has a file of its own:
// program.js the module's face, runner.js the passes and frames, slices.js
// the unpaced passes between the frames, pace.js their pace, display.js the
// screen's size, screen_buttons.js clicks on the panel, legend.js the legend
// and the status line, links.js links and run files, page_parameters.js the
// link's words for the page, pictures.js Save picture and Save GIF
// (gif_maker.js its Worker), share.js Share and the QR code, keys.js the
// translation of keydowns.
import { createDisplay } from './display.js';
import { programKey } from './keys.js';
import { createLegend } from './legend.js';
import { createLinksAndFiles, leaveLink, linkParameters } from './links.js';
import { createPace, paceWords } from './pace.js';
import { splitPageParameters } from './page_parameters.js';
import { createPictures } from './pictures.js';
import { startProgram } from './program.js';
import { createRunner } from './runner.js';
import { createScreenButtons } from './screen_buttons.js';
import { createSharing } from './share.js';

const stage = document.getElementById('stage');
const canvas = document.getElementById('screen');
const pace = createPace(document.getElementById('pace'));
const linkBox = document.getElementById('link');
const again = document.getElementById('again');
const goOn = document.getElementById('goon');
const legendKeys = [...document.querySelectorAll('#keys button')];

const display = createDisplay({ stage, canvas, shown: document.getElementById('shown') });
const legend = createLegend({ buttons: legendKeys, line: document.getElementById('line'), again, goOn });
const runner = createRunner({
  canvas, pace, passCounter: document.getElementById('passes'), show: legend.show, stop: legend.stop,
  presented: display.presented,
});
// The page's own words that a link to the moment carries (its pace).
const pageParameters = () => [['pace', pace.value]];
const links = createLinksAndFiles({ runner, say: legend.say, linkBox, open: (runFile) => start({ runFile }), pageParameters });
const screenButtons = createScreenButtons({
  canvas, display, press: (key) => typeKey([key.charCodeAt(0), 0], key), active: () => runner.program?.ended() === false,
});
const pictures = createPictures({
  runner, compiled: () => module, say: legend.say, commandBox: document.getElementById('command'),
});
createSharing({ runner, say: legend.say, linkBox, pageParameters });

// The run a link carries, for the module; the page's own words in it (its
// pace) the page takes itself. A pace the page has not is said once the run begins.
let unknownPace = null;
function linkRun() {
  const { link, page } = splitPageParameters(linkParameters(location));
  unknownPace = 'pace' in page && !pace.take(page.pace) ? page.pace : null;
  return link;
}

function secondsSinceMidnight() {
  const now = new Date();
  return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() + now.getMilliseconds() / 1000;
}

// A run: a link's, or a run file's when one is given. One that is refused
// leaves the run before it going.
let module = null;
let opening = 0;
let opened = false;  // the page's first run has begun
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
  pictures.begin();
  // Opened where the system asks for less motion, the page waits for a go
  // (a link's run still goes to the pass it holds at), after the first pass,
  // which draws the bodies.
  const held = !opened && pace.opensHeld && !started.program.beforeHold();
  if (held) started.program.run(1);
  if (!opened) screenButtons.use(started.program.panelButtons());
  opened = true;
  runner.begin(started.program, { held });
  if (held) {
    goOn.hidden = false;
    legend.say(paceWords.heldForMotion);
  } else if (unknownPace !== null) {
    legend.say(paceWords.unknown(unknownPace));
    unknownPace = null;
  }
}

// A key for the program, typed or pressed in the legend: into the keyboard
// buffer, as the window's keys go.
function typeKey(key, character) {
  const program = runner.program;
  if (!program || program.ended()) return;
  if (runner.held) goOnPastHold();  // a command given to a held run is one given after it
  const pass = program.typeKey(key);
  if (pass > 0) legend.typed(pass, character);
  runner.keyTyped();
}

function goOnPastHold() {
  runner.goOn();
  legend.wentOn();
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
new ResizeObserver(display.fit).observe(stage);
document.addEventListener('fullscreenchange', display.fit);
window.addEventListener('hashchange', () => start({ link: linkRun() }));
again.addEventListener('click', () => {
  // A fresh start-up on the time of day, without the link's keys.
  leaveLink();
  start({});
});
goOn.addEventListener('click', () => {
  if (!runner.program || !runner.held) return;
  canvas.focus();  // the button goes; the focus stays on the run
  goOnPastHold();
});
document.getElementById('full').addEventListener('click', () => stage.requestFullscreen?.());

// After one visit the page works offline (offline.js), where the browser lets a page keep its files.
navigator.serviceWorker?.register('offline.js').catch(() => {});

display.fit();
fetch('gravbox.wasm')
  .then((response) => response.arrayBuffer())
  .then((bytes) => WebAssembly.compile(bytes))
  .then((compiled) => { module = compiled; return start({ link: linkRun() }); })
  .catch((e) => legend.say(`gravbox could not load: ${e.message}; reload the page`));
