// From a keydown to the program's key, as the window translates keys. It
// imports nothing, so that node's tests load it as it is served.

// The keys without a character by the names links give them, with what the
// program gets for each: [0, scan code] or [control code, 0], the codes of
// platform/keyboard.h (keys_test holds them to the module's own names).
export const namedKeys = {
  up: [0, 72], down: [0, 80], left: [0, 75], right: [0, 77], home: [0, 71], end: [0, 79], pgup: [0, 73],
  pgdn: [0, 81], ins: [0, 82], del: [0, 83],
  ...Object.fromEntries(Array.from({ length: 10 }, (_, i) => [`f${i + 1}`, [0, 59 + i]])),  // F1..F10: 59..68
  f11: [0, 133], f12: [0, 134],
  esc: [27, 0], enter: [13, 0], tab: [9, 0], backspace: [8, 0],
};

// The browser's names of those keys.
const extendedKeys = {
  ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right', Home: 'home', End: 'end',
  PageUp: 'pgup', PageDown: 'pgdn', Insert: 'ins', Delete: 'del',
  ...Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`F${i + 1}`, `f${i + 1}`])),
};
const controlKeys = { Enter: 'enter', Escape: 'esc', Backspace: 'backspace', Tab: 'tab' };
// What Alt and a key of the main block give on a PC: code 0, then the scan
// code of the key's place (set 1); Alt and a digit 120 onwards.
const altScanCodes = {
  KeyQ: 16, KeyW: 17, KeyE: 18, KeyR: 19, KeyT: 20, KeyY: 21, KeyU: 22, KeyI: 23, KeyO: 24, KeyP: 25,
  BracketLeft: 26, BracketRight: 27, KeyA: 30, KeyS: 31, KeyD: 32, KeyF: 33, KeyG: 34, KeyH: 35, KeyJ: 36,
  KeyK: 37, KeyL: 38, Semicolon: 39, Quote: 40, Backquote: 41, Backslash: 43, KeyZ: 44, KeyX: 45, KeyC: 46,
  KeyV: 47, KeyB: 48, KeyN: 49, KeyM: 50, Comma: 51, Period: 52, Slash: 53,
  Digit1: 120, Digit2: 121, Digit3: 122, Digit4: 123, Digit5: 124, Digit6: 125, Digit7: 126, Digit8: 127,
  Digit9: 128, Digit0: 129, Minus: 130, Equal: 131,
  Escape: 1, Backspace: 14, Tab: 15, Enter: 28, NumpadEnter: 28, Space: 57,
};
const controlCharacters = { '[': 27, '\\': 28, ']': 29 };

// [first, second], or null for a key the program does not get. Keys without
// a character (arrows, F-keys, ...) are extended with their PC scan codes,
// whatever is held; Meta (Super) gives nothing at all; Alt and a key of the
// main block the scan code of its place; Ctrl and a letter or [ \ ] its
// control code, Ctrl and Enter, Esc, Backspace or Tab those keys, Ctrl and
// anything else nothing; otherwise the character typed (Shift, Caps Lock and
// AltGr as the layout has them).
export function programKey(event) {
  if (event.metaKey || event.isComposing) return null;
  if (event.key in extendedKeys) return [...namedKeys[extendedKeys[event.key]]];
  const altGr = event.getModifierState?.('AltGraph') ?? false;
  if (event.altKey && !altGr) return event.code in altScanCodes ? [0, altScanCodes[event.code]] : null;
  if (event.ctrlKey && !altGr) {
    if (/^[a-zA-Z]$/.test(event.key)) return [event.key.toLowerCase().charCodeAt(0) - 96, 0];
    if (event.key in controlCharacters) return [controlCharacters[event.key], 0];
    return event.key in controlKeys ? [...namedKeys[controlKeys[event.key]]] : null;
  }
  if (event.key in controlKeys) return [...namedKeys[controlKeys[event.key]]];
  if ([...event.key].length !== 1) return null;  // Shift, Dead, Unidentified and the like
  const code = event.key.codePointAt(0);
  return [code < 128 ? code : 0x80, 0];  // a character beyond ASCII is one key that matches nothing
}
