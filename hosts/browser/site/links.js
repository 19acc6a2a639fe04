// Links and files: the run a link carries, a link to the moment on the
// screen, and a session saved as a run file or one played from a file.

// The run a link carries: its fragment (#time=…&keys=…&passes=…), which no
// server sees, or else its query, the older form.
export function linkParameters(location) {
  const fragment = location.hash.replace(/^#/, '');
  return [...new URLSearchParams(fragment !== '' ? fragment : location.search)];
}

// The page's address without the link's run, once the run is no longer the link's.
export function leaveLink() {
  history.replaceState(null, '', location.pathname);
}

// The link to the moment on the screen: the keys taken so far and the pass it
// shows. Copy link, Share and the QR code all give this one.
export function linkToMoment(program) {
  return `${location.origin}${location.pathname}#${program.linkText()}`;
}

// What Open run says of a file it does not play, in one place.
const words = {
  tooLarge: (size, room) => `This run file cannot be run: it has ${size.toLocaleString('en')} bytes, ` +
    `and a run file may have at most ${room.toLocaleString('en')}`,
  unreadable: (why) => `This run file cannot be read (${why}): choose it again`,
  nothingRead: 'the browser gave none of its bytes',
};

// The bar's Copy link, Save run and Open run: `runner` holds the run,
// `linkBox` shows a copied link, `open(text)` plays a run file's text, and
// `room()` is the most bytes one may have (the module's text).
export function createLinksAndFiles({ runner, say, linkBox, open, room }) {
  // The moment on the screen: the keys taken so far and the pass it shows.
  document.getElementById('copy').addEventListener('click', () => {
    const program = runner.program;
    if (!program) return;
    const url = linkToMoment(program);
    linkBox.value = url;
    linkBox.hidden = false;
    navigator.clipboard?.writeText(url).then(() => say('The link to this moment of the run is copied.'),
                                             () => say('The link to this moment of the run is in the box below.'));
  });

  // A session as a file of PASS:KEY items with its time and passes, which
  // gravbox-replay --keys reads; and one such file, saved or written by hand, played here.
  document.getElementById('save').addEventListener('click', () => {
    const program = runner.program;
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
    // By its size first: a file too large is never read (a browser gives
    // one of hundreds of megabytes as '', and throws on one of gigabytes).
    const most = await room();
    if (file.size > most) {
      say(words.tooLarge(file.size, most));
      return;
    }
    let text;
    try {
      text = await file.text();
    } catch (e) {
      say(words.unreadable(e.message || e.name));
      return;
    }
    if (text === '' && file.size > 0) {
      say(words.unreadable(words.nothingRead));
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
