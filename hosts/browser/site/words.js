// The page's words for its help, its description of the world and what it
// says about a run it opens: one entry a message, a function where the
// message holds values. Numbers are written in the page's language's form.
// It imports nothing, so that node's tests load it as it is served.

const language = 'en';
const number = (n) => Number(n).toLocaleString(language);
const list = (items) => new Intl.ListFormat(language, { type: 'conjunction' }).format(items);

export const words = {
  switchNames: { g: 'gauges', t: 'trails', c: 'body colours', f: 'friction' },

  // The description of the world.
  described: ({ pass, state, inside, bodies, on }) =>
    `Pass ${number(pass)}, ${state}. ${number(inside)} of ${number(bodies)} bodies inside the world. `
    + (on.length === 0 ? 'No switch on.' : `On: ${list(on)}.`),
  running: 'running',
  halted: 'halted (h resumes)',
  held: 'held at the run\'s last pass',
  ended: 'the program has ended',
  notStarted: 'The program has not started yet.',

  // Go on, when the run it goes on with is halted.
  goneOnHalted: 'Gone on past the hold, but the run is halted: h resumes it.',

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
