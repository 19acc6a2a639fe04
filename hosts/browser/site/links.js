// Links and files: the run a link carries, a link to the moment on the
// screen, and a session saved as a run file or one played from a file.
import { pageFragment } from './page_parameters.js';
import { words } from './words.js';

// The run a link carries: its fragment (#time=…&keys=…&passes=…), which no
// server sees, or else its query, the older form.
export function linkParameters(location) {
  const fragment = location.hash.replace(/^#/, '');
  return [...new URLSearchParams(fragment !== '' ? fragment : location.search)];
}

// The page's address without the link's run, once the run is no longer the
// link's; the page's own parameters (embed, lang) stay.
export function leaveLink() {
  history.replaceState(null, '', location.pathname + pageFragment(location));
}

// The link to the moment on the screen: the keys taken so far and the pass it
// shows, and the page's own [name, value] pairs (its pace). Copy link, Share
// and the QR code all give this one.
export function linkToMoment(program, pageParameters = []) {
  const page = pageParameters.map(([name, value]) => `&${name}=${encodeURIComponent(value)}`).join('');
  return `${location.origin}${location.pathname}#${program.linkText()}${page}`;
}

// The bar's Copy link, Save run and Open run: `runner` holds the run,
// `linkBox` shows a copied link, `open(text)` plays a run file's text,
// `room()` is the most bytes one may have (the module's text), and
// `pageParameters()` gives the page's own [name, value] pairs a link carries (its pace).
export function createLinksAndFiles({ runner, say, linkBox, open, room, pageParameters = () => [] }) {
  // The moment on the screen: the keys taken so far and the pass it shows.
  document.getElementById('copy').addEventListener('click', () => {
    const program = runner.program;
    if (!program) return;
    const url = linkToMoment(program, pageParameters());
    linkBox.value = url;
    linkBox.hidden = false;
    navigator.clipboard?.writeText(url).then(() => say(words.copied), () => say(words.inTheBox));
  });

  // A session as a file of PASS:KEY items with its time and passes, which
  // gravbox-replay --keys reads; and one such file, saved or written by hand, played here.
  document.getElementById('save').addEventListener('click', () => {
    const program = runner.program;
    if (!program) return;
    const text = program.runFile();
    if (text === null) {
      say(words.tooLongToSave);
      return;
    }
    const file = document.createElement('a');
    file.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    file.download = `gravbox-run-${program.exports.passes()}.txt`;
    file.click();
    setTimeout(() => URL.revokeObjectURL(file.href), 0);
    say(words.savedAs(file.download));
  });
  const openFile = document.getElementById('open-file');
  document.getElementById('open').addEventListener('click', () => openFile.click());
  openFile.addEventListener('change', async () => {
    const file = openFile.files[0];
    openFile.value = '';
    if (!file) return;
    // By its size first: a file too large is never read (a browser gives
    // one of hundreds of megabytes as '', and throws on one of gigabytes).
    const most = await room();
    if (file.size > most) {
      say(words.fileTooLarge(file.size, most));
      return;
    }
    let text;
    try {
      text = await file.text();
    } catch (e) {
      say(words.fileUnreadable(e.message || e.name));
      return;
    }
    if (text === '' && file.size > 0) {
      say(words.fileUnreadable(words.nothingRead));
      return;
    }
    leaveLink();
    await open(text);
  });

  return {
    // A new run: no link of the old one left in the box.
    begin() {
      linkBox.value = '';
      linkBox.hidden = true;
    },
  };
}
