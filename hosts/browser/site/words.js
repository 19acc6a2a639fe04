// The page's words, one catalogue a language: this file holds the English
// one and the catalogue in use; words-de.js, words-fr.js and words-es.js the
// others, each with the same entries. `page` words the page's elements (by
// their data-w and data-w-label names), `commands` the command table's
// meanings by key, `refusals` the module's refusals of a link or a run file by
// their kind; an entry with values is a function. Names (gravbox, the key
// letters, the parameters of links and the words of run files) stay as they
// are. It imports nothing, so that node's tests load it as it is served.

const number = (n) => Number(n).toLocaleString('en');
const list = (items) => new Intl.ListFormat('en', { type: 'conjunction' }).format(items);

export const english = {
  language: 'en',
  page: {
    title: 'gravbox: a gravity sandbox',
    about: 'Fifteen bodies pull at one another around a heavy centre; one that comes too close is captured, and a new one falls in from outside.',
    language: 'Language',
    keysTitle: 'Keys',
    keysHint: 'Type a key anywhere on the page, or press its button. Only lower-case letters count.',
    keysHelp: 'is the help.',
    keyG: 'Gauges',
    on: 'on',
    keyT: 'Trails',
    keyC: 'Body colours',
    keyF: 'Friction',
    keyE: 'Erase the world',
    keyS: 'Scatter the bodies',
    keyP: 'Orbits again',
    keyH: 'Halt',
    keyX: 'Exit',
    examplesTitle: 'Try',
    exampleFriction: 'Friction: the orbits spiral in, with trails',
    exampleScatter: 'A scatter: bodies fall in and are captured',
    exampleGauges: 'The orbits with their heading gauges',
    pace: 'Pace',
    again: 'Start again',
    goOn: 'Go on',
    copy: 'Copy link',
    save: 'Save run',
    open: 'Open run',
    picture: 'Save picture',
    pictureTitle: 'the screen as a PNG, as gravbox-replay --png makes it',
    gif: 'Save GIF',
    gifTitle: 'the run as an animated GIF, as gravbox-replay --gif makes it',
    share: 'Share',
    shareTitle: 'the link to this moment, with the picture',
    qrCode: 'QR code',
    qrCodeTitle: 'the link to this moment as a QR code',
    commandLabel: 'The gravbox-replay command that makes the same file',
    gifAbout: 'A frame after pass From, then one every so many passes up to To, each shown for the frame delay. The run is run again for it: the page goes on meanwhile.',
    gifFrom: 'From pass',
    gifTo: 'To pass',
    gifEvery: 'Passes between frames',
    gifDelay: 'Frame delay',
    gifHundredths: 'hundredths of a second',
    gifMake: 'Make GIF',
    cancel: 'Cancel',
    qrTitle: 'QR code of the link',
    helpPicture: 'the screen as a PNG file, with the gravbox-replay command that makes the same one in a box',
    helpGif: 'the run from one pass to another as an animated GIF, made beside the run, which goes on; with its gravbox-replay command',
    helpShare: 'the link to this moment through the browser\'s share sheet, with the picture; without a sheet the link is copied',
    helpQr: 'the link to this moment as a QR code, to be read with a phone',
    helpPanelName: 'The screen\'s panel',
    helpPanel: 'a click or a tap on one of its pictures types its key, as the legend\'s buttons do',
    helpMotion: 'Where the system asks for less motion, the page opens held after the first pass: Go on or a key starts the run.',
    full: 'Full screen',
    describe: 'Describe',
    help: 'Help',
    fullPage: 'gravbox, the full page',
    helpKeysCaption: "The program's keys, typed on the page or pressed in the legend",
    helpKey: 'Key',
    helpWhat: 'What it does',
    helpOtherKeys: 'Only lower-case letters count; the program takes any other key and does nothing with it.',
    helpPageKeys: "The page's own keys",
    helpThisHelp: 'this help',
    helpDescribeKey: 'the world in words on the status line: the pass, whether the program runs, the bodies inside the world, the switches that are on',
    helpTab: 'move the focus through the screen, the legend and the controls; the program never gets them',
    helpEscape: 'closes this help, back where you were',
    helpWhere: 'Where keys act',
    screenOnly: 'Keys act only while the screen has the focus',
    helpWhereText: "Off (as it starts), keys typed anywhere on the page go to the program. On, only those typed on the screen do, for speech input and for typing on the page without meaning the program; the legend's buttons work either way. The browser remembers the choice.",
    helpControls: "The page's controls",
    helpPace: 'as fast as the machine goes, or a number of passes a second, which the browser remembers (pace= in a link chooses one for that link); the passes are the same at every pace',
    helpAgain: 'a fresh start-up on the time of day',
    helpGoOn: 'shows while a run is held, at a link\'s or a file\'s last pass or at the start, and runs on from there',
    helpCopy: 'a link to the moment on the screen: its time, its keys and the pass it shows',
    helpFiles: 'the run as a text file that gravbox-replay --keys reads, and such a file played here',
    helpFull: 'the screen alone; keys still reach it',
    helpAs: 'as',
    helpLanguage: "the page's words in English, German, French or Spanish; lang=de (en, fr, es) in a link does the same",
    helpHidden: 'While the page is hidden, behind another tab or minimised, it runs no pass; it goes on where it was when shown again.',
    close: 'Close',
    screenLabel: "gravbox's screen: the bodies in their square world, the heading gauges and the switch panel",
    linkLabel: 'Link to this moment of the run',
    timelineTitle: 'Back and forth',
    pause: 'Pause',
    pauseTitle: 'hold the run at this pass (the page\'s pause, not the program\'s h)',
    run: 'Run',
    back1: '1 pass back',
    on1: '1 pass on',
    backN: 'the step\'s passes back',
    onN: 'the step\'s passes on',
    step: 'Step',
    stepTitle: 'passes a step of ◀◀ and ▶▶',
    toPass: 'To pass',
    toPassTitle: 'the pass to go to',
    go: 'Go',
    goTitle: 'go to that pass',
    progress: 'Passes run on the way',
    helpPause: 'holds the run at the pass on the screen (the page\'s pause, not the program\'s h), and Run goes on from there; a key typed while paused runs the pass that takes it, and typed after going back it starts a new run from there, without the old run\'s later keys',
    helpSteps: 'one pass back or on, or the passes in Step; the screen is then what gravbox-replay --passes shows of the same run',
    helpToPass: 'any pass the run has been at or can reach, with Go or Enter in the box; a long way shows its progress, and Cancel stops it where it has got to; after x the run can still go back',
  },

  // The command table's meanings, as the module's own table has them.
  commands: {
    g: 'heading gauges on or off', t: 'trails on or off', c: 'body colours on or off', f: 'friction on or off',
    e: 'erase the world', s: 'scatter: a random arrangement of the bodies', p: 'orbits: the start-up arrangement',
    h: 'halt or resume', x: 'exit',
  },

  // What a command typed changed, for the status line.
  switchOn: { g: 'Gauges on', t: 'Trails on', c: 'Body colours on', f: 'Friction on' },
  switchOff: { g: 'Gauges off', t: 'Trails off', c: 'Body colours off', f: 'Friction off' },
  halted: 'Halted',
  running: 'Running',
  erased: 'World erased',
  scattered: 'Scatter',
  orbits: 'Orbits',
  notACommand: (key) => `${key} is not a command: only lower-case letters count`,
  heldAt: (pass) => `Held at pass ${pass}, where the run ends: a key or Go on runs on from there.`,
  ended: 'The program has ended: Start again',
  passCount: (pass) => `pass ${pass}`,

  // The bar's links and files.
  copied: 'The link to this moment of the run is copied.',
  inTheBox: 'The link to this moment of the run is in the box below.',
  tooLongToSave: 'This run is too long to save; Copy link still gives it.',
  savedAs: (name) => `The run is saved as ${name}.`,
  linkRefused: (why) => `This link cannot be run: ${why}`,
  fileRefused: (why) => `This run file cannot be run: ${why}`,
  notLoaded: (why) => `gravbox could not load: ${why}; reload the page`,
  stopped: (why) => `gravbox: the program stopped (${why}); start it again`,
  linkTooLong: (room, name) => `the link is too long: at most ${room} bytes of ${name ?? 'an unknown parameter'}`,
  fileTooLong: (room) => `the file is too long: at most ${room} bytes`,
  // Open run, of a file it does not read: one too large, known from its size, or one the browser cannot read.
  fileTooLarge: (size, room) =>
    `This run file cannot be run: it has ${number(size)} bytes, and a run file may have at most ${number(room)}`,
  fileUnreadable: (why) => `This run file cannot be read (${why}): choose it again`,
  nothingRead: 'the browser gave none of its bytes',

  // The module's refusals, by kind; a value the module quotes comes quoted.
  refusals: {
    notANumber: (name, value) => `${name}: ${value} is not a number`,
    outOfRange: (name, value) => `${name}: ${value} is out of range`,
    notATimeOfDay: (name, value) => `${name}: ${value} is not a time of day (0 <= SECONDS < 86400)`,
    notAWholeNumber: (name, value) => `${name}: ${value} is not a whole number`,
    belowOne: (name, value) => `${name}: ${value} is below 1`,
    notPassKey: (event) => `event ${event} is not PASS:KEY`,
    passNotAWholeNumber: (event) => `event ${event}: the pass is not a whole number`,
    passBelowOne: (event) => `event ${event}: the pass is below 1`,
    noKeyAfterColon: (event, names) => `event ${event}: no key after the colon; a key is a printable character or one of ${names}`,
    unknownKeyAfterColon: (event, names) => `event ${event}: unknown key after the colon; a key is a printable character or one of ${names}`,
    keyAfterLastPass: (pass, last) => `key at pass ${number(pass)} comes after the last pass, ${number(last)}`,
    givenTwice: (name) => `${name} given twice`,
    needsSeconds: (name) => `${name} needs a number of seconds`,
    needsWholeNumber: (name) => `${name} needs a whole number`,
    unknownParameter: (name) => `unknown parameter ${name}`,
    standsAlone: (name) => `${name} stands at the start of a line of its own`,
    followsValue: (extra, name) => `${extra} follows the ${name}; its line holds one value`,
  },
  inParameter: (name, why) => `${name}: ${why}`,
  atPlace: (line, column, why) => `line ${number(line)}, column ${number(column)}: ${why}`,

  // The pace chooser's words.
  pace: {
    fast: 'as fast as the machine goes',
    rate: (passes) => `${number(passes)} passes a second`,
    unknown: (value, rate) => `pace: '${value}' is no pace of this page; the run goes at ${rate}`,
    heldForMotion: 'Held at the start, as your system asks for less motion: Go on or a key starts the run.',
  },

  // Save picture and Save GIF.
  pictures: {
    pictureSaved: (name) => `The screen is saved as ${name}; the command in the box makes the same picture.`,
    pictureFailed: 'The picture could not be made; try again.',
    tooLong: 'This run is too long to replay from a file; Copy link still gives it.',
    gifRange: (last) => `Choose passes from 1 to ${number(last)}, From at most To, and passes between frames at most To.`,
    gifDelay: 'The frame delay is 1 to 65535 hundredths of a second.',
    gifProgress: (done, total, seconds) =>
      `${number(done)} of ${number(total)} passes` + (seconds === null ? '' : `, about ${number(Math.ceil(seconds))} s left`),
    gifSaved: (name, frames) => `The GIF is saved as ${name} (${number(frames)} frames); the command in the box makes the same.`,
    gifCancelled: 'Save GIF is cancelled; no file was made.',
    gifFailed: (why) => `The GIF could not be made (${why}); try again.`,
  },

  // Share and the QR code.
  share: {
    title: 'gravbox',
    text: 'A moment of a gravity sandbox: the link runs it again.',
    shared: 'The link is shared.',
    noSheet: 'This browser has no share sheet: the link is copied.',
    noSheetNoClipboard: 'This browser has no share sheet: the link is in the box below.',
    notShared: (why) => `The link could not be shared (${why}); it is in the box below.`,
    qrLabel: (url) => `QR code of the link ${url}`,
    qrTooLong: (length) =>
      `This link is too long for a QR code (${number(length)} characters); Save run or Copy link gives it.`,
  },

  // The description of the world.
  switchNames: { g: 'gauges', t: 'trails', c: 'body colours', f: 'friction' },
  described: ({ pass, state, inside, bodies, on }) =>
    `Pass ${number(pass)}, ${state}. ${number(inside)} of ${number(bodies)} bodies inside the world. `
    + (on.length === 0 ? 'No switch on.' : `On: ${list(on)}.`),
  stateRunning: 'running',
  stateHalted: 'halted (h resumes)',
  stateHeld: 'held at the run\'s last pass',
  stateEnded: 'the program has ended',
  notStarted: 'The program has not started yet.',

  // Go on, when the run it goes on with is halted.
  goneOnHalted: 'Gone on past the hold, but the run is halted: h resumes it.',

  // Pause and going back and forth (timeline.js).
  timeline: {
    runTitle: 'run on from this pass',
    paused: (pass) => `Paused at pass ${pass}: step back or on, go to a pass, or Run. A key typed here starts a new run from this pass.`,
    going: (target, done, total) => `Going to pass ${target}: ${done} of ${total} passes`,
    stopped: (pass, target) => `Stopped at pass ${pass} on the way to pass ${target}.`,
    cannot: (pass, target) => `The run cannot reach pass ${target}: it stops at pass ${pass} (the end of its link, or halted with no key to come).`,
  },

  // What Open run does with a file; each is said after the hold or start.
  emptyFile: 'The file holds no time, passes or keys: it runs as a fresh start-up on the time of day.',
  beyondReach: (passes) =>
    `The file's run holds at pass ${number(passes)}, more than the page runs in a day: `
    + 'it starts from the beginning and runs on, taking your keys.',
  // `shown` are the first few of `count` such keys, as PASS:KEY.
  otherKeys: ({ shown, count }) =>
    `${count === 1 ? 'One key is' : `${number(count)} keys are`} no command `
    + `(${list(count > shown.length ? [...shown, '…'] : shown)}): kept, and the program does nothing with them.`,
};

// The catalogue in use: English until the page picks another.
export const words = { ...english };

// The languages there are catalogues for, by code, each in its own name.
export const languages = { en: 'English', de: 'Deutsch', fr: 'Français', es: 'Español' };

// Makes `catalogue` the one in use: every module that reads `words` reads it from now on.
export function useCatalogue(catalogue) {
  for (const key of Object.keys(words)) delete words[key];
  Object.assign(words, catalogue);
}
