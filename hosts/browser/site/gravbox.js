// gravbox in a web page: loads the WebAssembly module, starts a run (a
// link's, a run file's, or a fresh start-up) and gives it the keys typed on
// the page or pressed in its legend. Each job has a file of its own:
// program.js the module's face, runner.js the passes and frames, slices.js
// the unpaced passes between the frames, pace.js their pace, timeline.js
// Pause and going back and forth, display.js the screen's size,
// screen_buttons.js clicks on the panel, legend.js the legend and the status
// line, links.js links and run files, pictures.js Save picture and Save GIF
// (gif_maker.js its Worker), share.js Share and the QR code, keys.js the
// translation of keydowns, help.js the help, settings.js where keys act,
// describe.js the world in words, words.js and words-LANG.js the page's
// words, language.js which of them, i18n.js the page worded, embed.js the
// embed form, page_parameters.js the link's parameters that are the page's.
import { describeWorld } from './describe.js';
import { createDisplay } from './display.js';
import { embedIfAsked } from './embed.js';
import { createHelp } from './help.js';
import { wordRefusal } from './i18n.js';
import { programKey } from './keys.js';
import { createLanguage } from './language.js';
import { createLegend } from './legend.js';
import { createLinksAndFiles, leaveLink, linkParameters } from './links.js';
import { createPace, defaultPace } from './pace.js';
import { splitLink } from './page_parameters.js';
import { createPictures } from './pictures.js';
import { startProgram } from './program.js';
import { createRunner } from './runner.js';
import { createScreenButtons } from './screen_buttons.js';
import { createSettings } from './settings.js';
import { createSharing } from './share.js';
import { createTimeline } from './timeline.js';
import { words } from './words.js';

const stage = document.getElementById('stage');
const canvas = document.getElementById('screen');
const pace = createPace(document.getElementById('pace'));
const linkBox = document.getElementById('link');
const commandBox = document.getElementById('command');
const again = document.getElementById('again');
const goOn = document.getElementById('goon');
const legendKeys = [...document.querySelectorAll('#keys button')];

const display = createDisplay({ stage, canvas, shown: document.getElementById('shown') });
const legend = createLegend({ buttons: legendKeys, line: document.getElementById('line'), again, goOn,
                              describe: (program) => describeWorld(program, words) });
const help = createHelp({ dialog: document.getElementById('help'), closer: document.getElementById('help-close') });
const settings = createSettings(document.getElementById('screen-only'));
let timeline = null;
const runner = createRunner({
  canvas, pace, passCounter: document.getElementById('passes'), stop: legend.stop,
  presented: display.presented, countText: (pass) => words.passCount(pass),
  show(program) {
    legend.show(program);
    timeline.show(program);
    const held = runner.held;
    if (goOn.hidden === held) goOn.hidden = !held;  // gone back from the link's last pass, or on to it
  },
});
timeline = createTimeline({ runner, say: legend.say, goOn: () => goOnPastHold(false), resumed: () => legend.wentOn(false) });
// The page's own words that a link to the moment carries (its pace).
const pageParameters = () => [['pace', pace.value]];
const links = createLinksAndFiles({
  runner, say: legend.say, linkBox, open: (runFile) => start({ runFile }), room: runFileRoom, pageParameters,
});
const screenButtons = createScreenButtons({
  canvas, display, press: (key) => typeKey([key.charCodeAt(0), 0], key), active: () => runner.program?.ended() === false,
});
const pictures = createPictures({
  runner, compiled: () => module, say: legend.say, commandBox,
});
createSharing({ runner, say: legend.say, linkBox, pageParameters });

// The run a link carries, for the module; the page's own words in it (its
// pace) the page takes itself. A pace the page has not is said once the run begins.
let unknownPace = null;
function linkRun() {
  const { page, program } = splitLink(linkParameters(location));
  unknownPace = page.has('pace') && !pace.take(page.get('pace')) ? page.get('pace') : null;
  return program;
}

function secondsSinceMidnight() {
  const now = new Date();
  return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() + now.getMilliseconds() / 1000;
}

// The most bytes a run file may have: the module's text, which any instance tells.
async function runFileRoom() {
  const program = runner.program ?? (await startProgram(module, { secondsSinceMidnight: 0 })).program;
  return program.exports.text_capacity();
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
    const why = wordRefusal(started.refusal, words);
    legend.say(runFile === null ? words.linkRefused(why) : words.fileRefused(why));
    return;
  }
  commandKeys = started.program.commands().map(([key]) => key);
  fillHelp();
  legend.begin(started.opened ? openedNote(started.opened) : '');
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
  timeline.begin();
  if (held) {
    goOn.hidden = false;
    legend.say(words.pace.heldForMotion);
  } else if (unknownPace !== null) {
    legend.say(words.pace.unknown(unknownPace, words.pace.rate(Number(defaultPace))));
    unknownPace = null;
  }
}

// The help's table: the module's commands in their order, in the page's words.
let commandKeys = [];
const fillHelp = () => help.fill(commandKeys.map((key) => [key, words.commands[key]]));
// Everything worded in the page's language once it changes: the help's table, the pace's choices
// and Pause's words, which say whether the run is paused.
const worded = () => {
  fillHelp();
  pace.word();
  timeline.word();
};

const language = createLanguage({ chooser: document.getElementById('language'), worded });

// More passes than the page runs in a day, at the 4 million a second of a fast machine.
const passesInADay = 4e6 * 86400;
// Which keys of a file that are no command the line names.
const otherKeysShown = 5;

// What the page does with an opened run file, where that may surprise.
function openedNote({ passes, keys, hasTime, otherKeys }) {
  const notes = [];
  if (passes === 0 && keys === 0 && !hasTime) notes.push(words.emptyFile);
  if (passes > passesInADay) notes.push(words.beyondReach(passes));
  if (otherKeys.length > 0) {
    notes.push(words.otherKeys({ shown: otherKeys.slice(0, otherKeysShown), count: otherKeys.length }));
  }
  return notes.join(' ');
}

// The world in words on the status line, for whoever asks.
function describe() {
  legend.say(describeWorld(runner.program, words));
}

// A key for the program, typed or pressed in the legend: into the keyboard
// buffer, as the window's keys go.
function typeKey(key, character) {
  const program = runner.program;
  if (!program || program.ended() || timeline.busy) return;
  if (runner.held) goOnPastHold(false);  // a command given to a held run is one given after it
  const pass = program.typeKey(key);
  if (pass > 0) legend.typed(pass, character);
  runner.keyTyped();
  if (pass > 0) timeline.keyTyped(pass);
}

// `sayHalted`: say so when the run goes on halted, where Go on would seem to do nothing.
function goOnPastHold(sayHalted) {
  runner.goOn();
  legend.wentOn(sayHalted && runner.program.switches().h);
}

// Keys typed anywhere go to the program (or, with the setting, only those
// typed on the screen), but Tab, which moves the focus, whatever goes to the
// link box, the command box, the timeline's number boxes or the help, and the
// page's own ? (the help) and d (the description). On a control, only the characters (Space aside) are the
// program's: Enter, Space and the arrows work the control.
window.addEventListener('keydown', (event) => {
  const ownKeys = event.target === linkBox || event.target === commandBox || event.target.closest?.('#timeline input');
  if (event.key === 'Tab' || ownKeys || event.defaultPrevented || help.open) return;
  if (settings.keysOnScreenOnly && event.target !== canvas) return;
  const onControl = event.target !== canvas && event.target.closest?.('button, select, a, input') != null;
  if (onControl && ([...event.key].length !== 1 || event.key === ' ')) return;
  const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
  const pageKeys = { '?': () => help.show(), d: describe };
  if (plain && Object.hasOwn(pageKeys, event.key)) {
    pageKeys[event.key]();
    event.preventDefault();
    return;
  }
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
window.addEventListener('hashchange', async () => {
  await language.followLink();  // first, so that the run's words are in it
  start({ link: linkRun() });
});
again.addEventListener('click', () => {
  // A fresh start-up on the time of day, without the link's keys.
  leaveLink();
  start({});
});
goOn.addEventListener('click', () => {
  if (!runner.program || !runner.held) return;
  canvas.focus();  // the button goes; the focus stays on the run
  goOnPastHold(true);
  if (runner.holding) timeline.resume();
});
document.getElementById('full').addEventListener('click', () => stage.requestFullscreen?.());
document.getElementById('describe').addEventListener('click', describe);
document.getElementById('help-open').addEventListener('click', () => help.show());

embedIfAsked(document.getElementById('full-page'));

// After one visit the page works offline (offline.js), where the browser lets a page keep its files.
navigator.serviceWorker?.register('offline.js').catch(() => {});

display.fit();
fetch('gravbox.wasm')
  .then((response) => response.arrayBuffer())
  .then((bytes) => WebAssembly.compile(bytes))
  .then(async (compiled) => {
    module = compiled;
    await language.ready;
    return start({ link: linkRun() });
  })
  .catch((e) => legend.say(words.notLoaded(e.message)));
