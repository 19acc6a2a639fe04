// The page in the visitor's language: which catalogue to use, the page's
// elements worded from it, and the module's refusals worded in it. It imports
// nothing, so that node's tests load it as it is served.

// The language of a link's lang=, else the one chosen on the page before,
// else the first of the browser's that has a catalogue, else English.
export function chooseLanguage({ link = null, chosen = null, browser = [] }, languages) {
  const candidates = [link, chosen, ...browser.map((tag) => tag.toLowerCase().split('-')[0])];
  return candidates.find((code) => code && Object.hasOwn(languages, code)) ?? 'en';
}

// Every element's words from `words`: data-w its text, data-w-label its
// aria-label, data-w-title its title; the legend's titles from the command
// table's meanings.
export function wordPage(root, words) {
  root.documentElement.lang = words.language;
  for (const element of root.querySelectorAll('[data-w]')) element.textContent = words.page[element.dataset.w];
  for (const element of root.querySelectorAll('[data-w-label]')) {
    element.setAttribute('aria-label', words.page[element.dataset.wLabel]);
  }
  for (const element of root.querySelectorAll('[data-w-title]')) element.title = words.page[element.dataset.wTitle];
  for (const button of root.querySelectorAll('#keys button[data-key]')) {
    button.title = words.commands[button.dataset.key];
  }
}

// A refusal as startProgram gives it, in the words of `words`: the page's own
// (a link or file too long), or the module's by its parts.
export function wordRefusal(refusal, words) {
  if (refusal.kind !== 'module') return words[refusal.kind](...refusal.values);
  const [where, ...rest] = refusal.parts;
  const worded = (kind, values) => (Object.hasOwn(words.refusals, kind) ? words.refusals[kind](...values) : null);
  if (where === 'file') {
    const [line, column, kind, ...values] = rest;
    const why = worded(kind, values);
    return why === null ? refusal.english : words.atPlace(Number(line), Number(column), why);
  }
  const [within, kind, ...values] = rest;
  const why = worded(kind, values);
  if (why === null) return refusal.english;
  return within === '' ? why : words.inParameter(within, why);
}
