// The page's translation from keydown to the program's keys, which follows
// the window's: a table of events as a PC keyboard gives them; and the codes
// it sends for the keys without a character, against the module's names.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadScript, loadSite } from './load_page_module.mjs';

const site = process.env.GRAVBOX_SITE;
const page = await loadScript(site, 'keys.js');

const key = (k, code, mods = {}) => ({ key: k, code, shiftKey: false, altKey: false, ctrlKey: false, metaKey: false,
                                       isComposing: false, ...mods });

test('keydowns become what pollKey gives for the key', () => {
  const cases = [
    [key('g', 'KeyG'), [103, 0]],
    [key('G', 'KeyG', { shiftKey: true }), [71, 0]],              // Shift, or Caps Lock: the upper case letter
    [key('G', 'KeyG', { getModifierState: (m) => m === 'CapsLock' }), [71, 0]],  // Caps Lock alone: still no command
    [key('1', 'Digit1'), [49, 0]],
    [key(' ', 'Space'), [32, 0]],
    [key('é', 'KeyE'), [0x80, 0]],                               // beyond ASCII: one key that matches nothing
    [key('@', 'KeyQ', { ctrlKey: true, altKey: true, getModifierState: (m) => m === 'AltGraph' }), [64, 0]],  // AltGr
    [key('g', 'KeyG', { altKey: true }), [0, 34]],               // Alt: the scan code of the key's place
    [key('x', 'KeyX', { altKey: true, shiftKey: true }), [0, 45]],
    [key('1', 'Digit1', { altKey: true }), [0, 120]],
    [key('=', 'Equal', { altKey: true }), [0, 131]],
    [key('Enter', 'Enter', { altKey: true }), [0, 28]],
    [key('g', 'KeyG', { ctrlKey: true, altKey: true }), [0, 34]], // Ctrl and left Alt: Alt's
    [key('F1', 'F1', { altKey: true }), [0, 59]],                // keys without a character: whatever is held
    [key('q', 'KeyQ', { ctrlKey: true }), [17, 0]],              // Ctrl: the control code
    [key('A', 'KeyA', { ctrlKey: true, shiftKey: true }), [1, 0]],
    [key('[', 'BracketLeft', { ctrlKey: true }), [27, 0]],
    [key(']', 'BracketRight', { ctrlKey: true }), [29, 0]],
    [key('Enter', 'Enter', { ctrlKey: true }), [13, 0]],
    [key('1', 'Digit1', { ctrlKey: true }), null],               // Ctrl and a digit types nothing on a PC
    [key('ArrowUp', 'ArrowUp', { ctrlKey: true }), [0, 72]],
    [key('g', 'KeyG', { metaKey: true }), null],                 // Super/Meta: nothing at all
    [key('ArrowUp', 'ArrowUp', { metaKey: true }), null],
    [key('ArrowUp', 'ArrowUp'), [0, 72]],
    [key('ArrowRight', 'Numpad6', { shiftKey: true }), [0, 77]],   // the keypad without Num Lock
    [key('PageDown', 'PageDown'), [0, 81]],
    [key('Delete', 'Delete'), [0, 83]],
    [key('F10', 'F10'), [0, 68]],
    [key('F12', 'F12'), [0, 134]],
    [key('Enter', 'NumpadEnter'), [13, 0]],
    [key('Escape', 'Escape'), [27, 0]],
    [key('Backspace', 'Backspace'), [8, 0]],
    [key('Tab', 'Tab'), [9, 0]],
    [key('Shift', 'ShiftLeft', { shiftKey: true }), null],
    [key('CapsLock', 'CapsLock'), null],
    [key('Dead', 'BracketLeft'), null],
    [key('g', 'KeyG', { isComposing: true }), null],
  ];
  for (const [event, expected] of cases) assert.deepEqual(page.programKey(event), expected, JSON.stringify(event));
});

test('the page\'s named keys are the module\'s: every name it reads, each with the codes it names', async () => {
  const { page: face, module } = await loadSite(site);
  // The module lists its names in the line that refuses an unknown one; space is a character.
  const { refused } = await face.startProgram(module, { link: [['keys', '1:nokey']], secondsSinceMidnight: 0 });
  const names = refused.replace(/^.* or one of /, '').split(', ').filter((name) => name !== 'space');
  assert.ok(names.length > 20, refused);
  assert.deepEqual(Object.keys(page.namedKeys), names);
  const { program } = await face.startProgram(module, { link: [], secondsSinceMidnight: 0 });
  for (const [name, [first, second]] of Object.entries(page.namedKeys)) {
    assert.equal(program.keyName(first, second), name, `${name}: [${first}, ${second}]`);
  }
});
