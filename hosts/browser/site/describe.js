// The world in words, for a screen reader: the pass, whether the program
// runs, how many bodies stand inside the world and which switches are on.
// It reads the program's state through the module's exports and changes
// nothing; `words` are the page's words (words.js). It imports nothing, so
// that node's tests load it as it is served.
export function describeWorld(program, words) {
  if (!program) return words.notStarted;
  const m = program.exports;
  const on = program.switches();
  let state = words.stateRunning;
  if (program.ended()) state = words.stateEnded;
  else if (program.held()) state = words.stateHeld;
  else if (on.h) state = words.stateHalted;
  return words.described({
    pass: m.passes(),
    state,
    inside: m.bodies_inside(),
    bodies: m.body_count(),
    on: Object.keys(words.switchNames).filter((key) => on[key]).map((key) => words.switchNames[key]),
  });
}
