// The command table as the module hands it to the page for its key legend:
// one line a command, KEY, LABEL, MEANING and BUTTON between tabs; and the
// legend of the page, written out in its HTML, against it.
//   GRAVBOX_SITE=SITE_DIR node --test commands_test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { loadSite } from './load_page_module.mjs';

// The program's command string: command n is the key at position n.
const commandKeys = 'gtcfesphx';

async function commandTable() {
  const site = await loadSite(process.env.GRAVBOX_SITE);
  const { program } = await site.page.startProgram(site.module, { link: [], secondsSinceMidnight: 0 });
  const m = program.exports;
  const length = m.command_table();
  return new TextDecoder().decode(new Uint8Array(m.memory.buffer, m.text(), length));
}

test('the command table holds the command keys in order, each with its panel word and meaning', async () => {
  const text = await commandTable();
  assert.ok(text.endsWith('\n'), 'every line ends');
  const rows = text.slice(0, -1).split('\n').map((line) => line.split('\t'));
  for (const row of rows) assert.equal(row.length, 4, row.join('|'));
  assert.equal(rows.map(([key]) => key).join(''), commandKeys);
  for (const [key, label, meaning, button] of rows) {
    assert.match(label, /^[A-Z]+$/, key);
    assert.ok(meaning.length > 0, key);
    assert.match(button, /^[01]$/, key);
  }
  // The seven buttons stand in the rows of their commands' numbers; s and p have none.
  const buttons = rows.flatMap(([, label, , button], i) => (button === '1' ? [[i + 1, label]] : []));
  assert.deepEqual(buttons, [[1, 'GAUGES'], [2, 'TRAILS'], [3, 'COLORS'], [4, 'FRICTION'], [5, 'ERASE'],
                             [8, 'HALT'], [9, 'EXIT']]);
});

test('the page\'s key legend is the command table: every command in order, each with its key and meaning', async () => {
  const rows = (await commandTable()).slice(0, -1).split('\n').map((line) => line.split('\t'));
  const html = await readFile(path.join(process.env.GRAVBOX_SITE, 'index.html'), 'utf8');
  const legend = [...html.matchAll(/<button type="button" data-key="(.)" title="([^"]*)"[^>]*><kbd>(.)<\/kbd>/g)]
    .map(([, key, title, cap]) => [key, title, cap]);
  assert.deepEqual(legend, rows.map(([key, , meaning]) => [key, meaning, key]));
  // The switches, and only they, show a state: the keys whose meaning is "on or off", and h.
  const pressed = [...html.matchAll(/data-key="(.)"[^>]*aria-pressed=/g)].map(([, key]) => key).join('');
  assert.equal(pressed, rows.filter(([key, , meaning]) => / on or off$/.test(meaning) || key === 'h').map(([key]) => key).join(''));
});

test('the switches the page shows are the module\'s: bit i toggled by the i-th key, the legend\'s pressed buttons', async () => {
  const site = await loadSite(process.env.GRAVBOX_SITE);
  const keys = Object.keys((await site.page.startProgram(site.module, { link: [], secondsSinceMidnight: 0 })).program.switches());
  for (const [i, key] of keys.entries()) {
    const { program } = await site.page.startProgram(site.module, { link: [], secondsSinceMidnight: 0 });
    program.run(5);
    const before = program.exports.switches();
    program.exports.type_key(key.charCodeAt(0), 0);
    program.run(5);
    assert.equal(program.exports.switches() ^ before, 1 << i, key);
    assert.equal(program.switches()[key], (before & (1 << i)) === 0, `${key} as the page reads it`);
  }
  const html = await readFile(path.join(process.env.GRAVBOX_SITE, 'index.html'), 'utf8');
  const pressed = [...html.matchAll(/data-key="(.)"[^>]*aria-pressed=/g)].map(([, key]) => key);
  assert.deepEqual(keys, pressed);
});
