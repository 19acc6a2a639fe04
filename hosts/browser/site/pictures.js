// Save picture and Save GIF: the screen as gravbox-replay --png writes it,
// and an animation of the run as gravbox-replay --gif writes it, made by
// running the run again in a second instance of the module, in a Worker, so
// that the page goes on. Each comes with the gravbox-replay command that
// makes the same file.
import { words } from './words.js';

// A word of a command as a POSIX shell reads it.
const shellWord = (word) => (/^[A-Za-z0-9_.,:/=+@%-]+$/.test(word) ? word : `'${word.replaceAll("'", "'\\''")}'`);

// gravbox-replay's command for a run file's run with these outputs: its time
// and passes, the outputs, then its PASS:KEY items after "--".
export function replayCommand(runFile, outputs) {
  const options = [];
  const keys = [];
  for (const line of runFile.split('\n')) {
    const items = line.trim().split(/\s+/).filter((item) => item !== '');
    if (items[0] === 'time' || items[0] === 'passes') options.push(`--${items[0]}`, items[1]);
    else keys.push(...items);
  }
  const args = ['gravbox-replay', ...options, ...outputs, ...(keys.length > 0 ? ['--', ...keys] : [])];
  return args.map(shellWord).join(' ');
}

function download(bytes, type, name) {
  const file = document.createElement('a');
  file.href = URL.createObjectURL(new Blob([bytes], { type }));
  file.download = name;
  file.click();
  setTimeout(() => URL.revokeObjectURL(file.href), 0);
}

// `runner` holds the run, `compiled()` the module for the Worker's instance,
// `say` the status line, `commandBox` shows a file's command.
export function createPictures({ runner, compiled, say, commandBox }) {
  const showCommand = (command) => {
    commandBox.value = command;
    commandBox.hidden = false;
  };

  document.getElementById('picture').addEventListener('click', () => {
    const program = runner.program;
    if (!program) return;
    const pass = program.exports.passes();
    const png = program.png();
    const runFile = program.runFileTo(pass);
    if (png === null) {
      say(words.pictures.pictureFailed);
      return;
    }
    const name = `gravbox-${pass}.png`;
    download(png, 'image/png', name);
    if (runFile !== null) showCommand(replayCommand(runFile, ['--png', name]));
    say(words.pictures.pictureSaved(name));
  });

  const dialog = document.getElementById('gif-dialog');
  const form = document.getElementById('gif-form');
  const field = (id) => document.getElementById(id);
  const [from, to, every, delay] = ['gif-from', 'gif-to', 'gif-every', 'gif-delay'].map(field);
  const progress = field('gif-progress');
  const state = field('gif-state');
  const make = field('gif-make');
  let worker = null;
  // Typed into the form, digits are the form's, not the program's.
  dialog.addEventListener('keydown', (event) => event.stopPropagation());

  function stop() {
    worker?.terminate();
    worker = null;
    progress.hidden = true;
    make.disabled = false;
  }

  document.getElementById('gif').addEventListener('click', () => {
    const program = runner.program;
    if (!program) return;
    const last = program.exports.passes();
    const k = Math.max(1, Math.ceil(last / 500));
    to.value = last;
    to.max = last;
    every.value = k;
    from.value = Math.min(k, Math.max(last, 1));
    delay.value = delay.value || 2;
    state.textContent = '';
    progress.hidden = true;
    dialog.showModal();
  });

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const program = runner.program;
    if (!program || worker) return;
    const passes = program.exports.passes();
    const [first, last, k, cs] = [from, to, every, delay].map((input) => Number(input.value));
    if (![first, last, k].every(Number.isInteger) || first < 1 || last > passes || first > last || k < 1 || k > last) {
      state.textContent = words.pictures.gifRange(passes);
      return;
    }
    if (!Number.isInteger(cs) || cs < 1 || cs > 65535) {
      state.textContent = words.pictures.gifDelay;
      return;
    }
    const runFile = program.runFileTo(last);
    if (runFile === null) {
      state.textContent = words.pictures.tooLong;
      return;
    }
    const name = `gravbox-${first}-${last}-every-${k}.gif`;
    const command = replayCommand(runFile, ['--gif', name, '--every', `${k}`, '--from', `${first}`,
                                            '--delay', `${cs}`]);
    const began = performance.now();
    const shown = (done) => {
      progress.value = done / last;
      const rate = done / (performance.now() - began);
      state.textContent = words.pictures.gifProgress(done, last, done > 0 ? (last - done) / rate / 1000 : null);
    };
    worker = new Worker('gif_maker.js', { type: 'module' });
    worker.onmessage = ({ data }) => {
      if (data.done !== undefined) {
        shown(data.done);
        return;
      }
      stop();
      if (data.failed !== undefined) {
        state.textContent = words.pictures.gifFailed(data.failed);
        return;
      }
      download(data.gif, 'image/gif', name);
      showCommand(command);
      dialog.close();
      say(words.pictures.gifSaved(name, data.frames));
    };
    worker.onerror = (e) => {
      stop();
      state.textContent = words.pictures.gifFailed(e.message);
    };
    progress.hidden = false;
    make.disabled = true;
    shown(0);
    worker.postMessage({ module: compiled(), runFile, first, last, every: k, delay: cs });
  });

  // Cancel, Escape or the dialog closed otherwise: the GIF being made, if any, is dropped.
  field('gif-cancel').addEventListener('click', () => dialog.close());
  dialog.addEventListener('close', () => {
    if (worker !== null) say(words.pictures.gifCancelled);
    stop();
  });

  return {
    // A new run: no command of the old one left in the box.
    begin() {
      commandBox.value = '';
      commandBox.hidden = true;
    },
  };
}
