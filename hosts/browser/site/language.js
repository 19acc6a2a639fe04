// The page's language: chosen at load (a link's lang=, the chooser's earlier
// choice, the browser's languages), changed by the chooser, which the browser
// remembers, or by a link with another lang=. `worded()` hears of each change,
// once the page's elements have their new words.
import { chooseLanguage, wordPage } from './i18n.js';
import { linkParameters } from './links.js';
import { splitLink } from './page_parameters.js';
import { english, languages, useCatalogue, words } from './words.js';

const storageKey = 'gravbox-language';

function storedLanguage() {
  try {
    return localStorage.getItem(storageKey);
  } catch {
    return null;  // storage refused: the browser's languages decide
  }
}

const linkLanguage = () => splitLink(linkParameters(location)).page.get('lang') ?? null;

export function createLanguage({ chooser, worded }) {
  async function speak(code) {
    try {
      useCatalogue(code === 'en' ? english : (await import(`./words-${code}.js`)).default);
    } catch {
      useCatalogue(english);  // a catalogue that cannot load: the page stays in English
    }
    wordPage(document, words);
    chooser.value = words.language;
    worded();
  }
  chooser.addEventListener('change', () => {
    try {
      localStorage.setItem(storageKey, chooser.value);
    } catch { /* for this visit only */ }
    speak(chooser.value);
  });
  return {
    // The page in its language, once the promise resolves.
    ready: speak(chooseLanguage({ link: linkLanguage(), chosen: storedLanguage(), browser: navigator.languages ?? [] },
                                languages)),
    // A new link's language, if it names another: resolves once the page speaks it.
    async followLink() {
      const code = linkLanguage();
      if (code !== null && code !== words.language) await speak(chooseLanguage({ link: code }, languages));
    },
  };
}
