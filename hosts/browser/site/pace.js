// The pace: how many passes a second the page runs, whatever the display's
// refresh rate. The program itself is unpaced, as in the window; the pace is
// the page's, so that a person can follow a body by eye: at the default the
// outer orbits take some three seconds a turn, and a scatter's captures come
// one by one. As fast as the machine goes stays one choice away, and the
// visitor's choice is kept in the browser.

import { words } from './words.js';

// The choices, fastest first: 'fast', or passes a second.
export const paceChoices = ['fast', '10000', '3000', '1000', '250', '60', '10'];
export const defaultPace = '250';
const storageKey = 'gravbox.pace';
// The most a frame makes up for: after a stall (a busy machine, a tab away)
// the run goes on at its pace, not in a burst.
const longestGap = 100;

const paceLabel = (value) => (value === 'fast' ? words.pace.fast : words.pace.rate(Number(value)));

// Storage can be refused (a sandboxed frame, a browser's privacy setting):
// then the choice lasts as long as the page.
function browserStorage() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

// The pace control `select`, filled with the choices and set to the one kept.
export function createPace(select, { storage = browserStorage() } = {}) {
  select.replaceChildren(...paceChoices.map((value) => new Option(paceLabel(value), value)));
  // The choices in the page's words, whichever is chosen.
  const word = () => {
    for (const option of select.options) option.text = paceLabel(option.value);
  };
  let kept = null;
  try {
    kept = storage?.getItem(storageKey) ?? null;
  } catch { /* as if none were kept */ }
  select.value = paceChoices.includes(kept) ? kept : defaultPace;

  let last = null;  // when the passes were last counted, in ms
  let owed = 0;     // passes due and not yet run, with a fraction
  const restart = () => {
    last = null;
    owed = 0;
  };
  select.addEventListener('change', () => {
    restart();
    try {
      storage?.setItem(storageKey, select.value);
    } catch { /* kept for this page only */ }
  });

  return {
    get value() { return select.value; },
    get unpaced() { return select.value === 'fast'; },
    word,
    // A link's pace, for this page only: the visitor's own choice stays kept.
    // False when the page has no such pace.
    take(value) {
      if (!paceChoices.includes(value)) return false;
      select.value = value;
      restart();
      return true;
    },
    // The passes due by `now` (performance.now()): the first call after a
    // restart starts the count.
    due(now) {
      if (last === null) {
        last = now;
        return 0;
      }
      owed += (Number(select.value) * Math.min(now - last, longestGap)) / 1000;
      last = now;
      const passes = Math.floor(owed);
      owed -= passes;
      return Math.max(passes, 0);
    },
    // Passes run out of turn (the one that takes a typed key at once) count against what is due.
    spend(passes) { owed -= passes; },
    restart,
    onChange(listener) { select.addEventListener('change', listener); },
    // A system that asks for less motion opens the page held.
    opensHeld: window.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false,
  };
}
