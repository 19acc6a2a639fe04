// The page's one setting, kept in the browser: whether letters (and every
// other key the program takes) act anywhere on the page, as by default, or
// only while the screen has the focus, for speech input and whoever types
// on a page without meaning the program. The legend's buttons work either way.

const storageKey = 'gravbox-keys-on-screen-only';

// `box` is the setting's checkbox.
export function createSettings(box) {
  let screenOnly = false;
  try {
    screenOnly = localStorage.getItem(storageKey) === 'true';
  } catch { /* storage refused: the default, for this visit */ }
  box.checked = screenOnly;
  box.addEventListener('change', () => {
    screenOnly = box.checked;
    try {
      localStorage.setItem(storageKey, String(screenOnly));
    } catch { /* kept for this visit only */ }
  });
  return {
    get keysOnScreenOnly() { return screenOnly; },
  };
}
