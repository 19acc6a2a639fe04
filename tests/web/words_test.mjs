// The page's catalogues: the same entries in every language, the English one
// the page's own HTML and the module's command table, and the module's
// refusals worded by the page: in English exactly the module's own line, in
// the others every kind the module gives, with its values.
//   GRAVBOX_SITE=SITE_DIR node --test words_test.mjs
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { loadScript, loadSite } from './load_page_module.mjs';

const siteDir = process.env.GRAVBOX_SITE;
const sourceDir = new URL('../../', import.meta.url);
let site;
let english;
let catalogues;
let wordRefusal;
before(async () => {
  site = await loadSite(siteDir);
  ({ english } = await loadScript(siteDir, 'words.js'));
  ({ wordRefusal } = await loadScript(siteDir, 'i18n.js'));
  catalogues = { en: english };
  for (const code of ['de', 'fr', 'es']) catalogues[code] = (await loadScript(siteDir, `words-${code}.js`)).default;
});

// An entry's shape: its keys, each as a function's arity, a text, or the shape of what it holds.
const shape = (entry) => (typeof entry === 'function' ? `function(${entry.length})`
  : typeof entry === 'object' ? Object.fromEntries(Object.keys(entry).sort().map((k) => [k, shape(entry[k])])) : typeof entry);

test('every catalogue has the entries of the English one, each of the same shape, and its own language', () => {
  for (const [code, catalogue] of Object.entries(catalogues)) {
    assert.deepEqual(shape(catalogue), shape(english), code);
    assert.equal(catalogue.language, code);
    if (code !== 'en') {
      const same = Object.entries(catalogue.page).filter(([key, text]) => text === english.page[key]).map(([key]) => key);
      assert.deepEqual(same, [], `${code}: the page's words translated`);
    }
  }
});

test('the English catalogue is the page\'s HTML and the module\'s command table, word for word', async () => {
  const html = await readFile(path.join(siteDir, 'index.html'), 'utf8');
  const unescape = (text) => text.replace(/&amp;/g, '&').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"');
  const named = new Map();
  for (const [, key, text] of html.matchAll(/data-w="(\w+)"[^>]*>([^<]*)</g)) named.set(key, unescape(text));
  for (const [, key, text] of html.matchAll(/data-w-label="(\w+)"[^>]*?aria-label="([^"]*)"/gs)) named.set(key, unescape(text));
  for (const [, key, text] of html.matchAll(/data-w-title="(\w+)"[^>]*?title="([^"]*)"/gs)) named.set(key, unescape(text));
  assert.deepEqual(Object.fromEntries([...named].sort()), Object.fromEntries(Object.entries(english.page).sort()));
  const { program } = await site.page.startProgram(site.module, { link: [], secondsSinceMidnight: 0 });
  assert.deepEqual(Object.fromEntries(program.commands().map(([key, , meaning]) => [key, meaning])), english.commands);
});

// A bad link or run file for every kind of refusal the module gives.
const badLinks = [
  [['time', 'noon']], [['time', '1e39']], [['time', '86400']], [['passes', '1.5']], [['passes', '0']],
  [['keys', 'g']], [['keys', 'x:g']], [['keys', '0:g']], [['keys', '5:gt']], [['keys', '5:']], [['passes', '10'], ['keys', '5:g,11:t']],
  [['time', '1'], ['time', '2']], [['keys', '1:g'], ['keys', '2:t']], [['embed', '1']],
];
const badFiles = ['time', 'passes', 'time 5 6', '1:g time 5', 'passes 3\n\n  5:g', 'time 10\n12345:q:'];

async function refusalsOf() {
  const found = [];
  for (const link of badLinks) found.push({ ...await site.page.startProgram(site.module, { link, secondsSinceMidnight: 0 }), link });
  for (const runFile of badFiles) found.push({ ...await site.page.startProgram(site.module, { runFile, secondsSinceMidnight: 0 }), runFile });
  return found;
}

test('worded in English, every refusal is the module\'s own line; every kind the module gives is in the cases', async () => {
  const kinds = new Set();
  for (const { refused, refusal, link, runFile } of await refusalsOf()) {
    const what = JSON.stringify(link ?? runFile);
    assert.ok(refused, `${what} is refused`);
    assert.equal(wordRefusal(refusal, english), refused, what);
    kinds.add(refusal.parts.at(refusal.parts[0] === 'file' ? 3 : 2));
  }
  // The kinds in the sources, but the replay command's own (needsValue).
  const sources = await Promise.all(['runs/run_values.cpp', 'runs/run_builder.cpp', 'runs/run_file.cpp', 'hosts/browser/link.cpp']
    .map((file) => readFile(new URL(file, sourceDir), 'utf8')));
  const given = new Set(sources.flatMap((text) => [...text.matchAll(/\{"(\w+)", \{|"(needs[A-Z]\w+)"/g)].map((m) => m[1] ?? m[2])));
  given.delete('needsValue');
  assert.deepEqual([...kinds].sort(), [...given].sort());
});

test('in German, French and Spanish every refusal is worded in the language, with its values and place', async () => {
  for (const code of ['de', 'fr', 'es']) {
    for (const { refused, refusal, link, runFile } of await refusalsOf()) {
      const what = `${code}: ${JSON.stringify(link ?? runFile)}`;
      const worded = wordRefusal(refusal, catalogues[code]);
      assert.notEqual(worded, refused, what);
      const values = refusal.parts[0] === 'file' ? refusal.parts.slice(4) : refusal.parts.slice(3);
      for (const value of values) {
        assert.ok(worded.includes(/^\d+$/.test(value) ? Number(value).toLocaleString(code) : value), `${what}: ${value} in '${worded}'`);
      }
    }
  }
  // The page's own refusals, of what does not fit the module's text.
  assert.equal(wordRefusal({ kind: 'fileTooLong', values: [1048576] }, catalogues.de), 'die Datei ist zu lang: höchstens 1.048.576 Bytes');
});
