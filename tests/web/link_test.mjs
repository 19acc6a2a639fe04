// A link's parameters in the module itself, below the page: what is refused
// and with which line, how keys split, and the pass each key is taken in,
// which copy link writes down.
//   GRAVBOX_SITE=SITE_DIR node --test link_test.mjs
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { loadScript, loadSite } from './load_page_module.mjs';

let site;
before(async () => { site = await loadSite(process.env.GRAVBOX_SITE); });

async function start(link, secondsSinceMidnight = 0) {
  const keys = [];
  const started = await site.page.startProgram(site.module, {
    link, secondsSinceMidnight, onKey: (pass, first, second) => keys.push([pass, first, second]),
  });
  return { ...started, keys };
}

// Runs the program to its pass limit, handing back each key as [pass taken, name].
async function keysTaken(link) {
  const { program, refused, keys } = await start(link);
  assert.equal(refused, undefined);
  while (program.run(1 << 16) && !program.exports.at_pass_limit());
  return keys.map(([pass, first, second]) => [pass, program.keyName(first, second)]);
}

test('keys split at commas, a comma key right after its colon, and are taken one a pass in order', async () => {
  assert.deepEqual(await keysTaken([['passes', '20'], ['keys', '9:g,5:,,5:t,5::,6:up,5:space']]), [
    [5, ','], [6, 't'], [7, ':'], [8, ' '], [9, 'up'], [10, 'g'],
  ]);
});

test('a typed key is taken after the keys already waiting, and a full buffer drops it', async () => {
  const { program, keys } = await start([['keys', '3:x']]);
  program.run(1);
  for (let i = 0; i < 300; ++i) program.exports.type_key('f'.charCodeAt(0), 0);
  assert.equal(keys.length, 256, 'the buffer holds 256 keys');
  assert.deepEqual(keys.slice(0, 2).map(([pass]) => pass), [2, 3]);
  assert.equal(keys.at(-1)[0], 257);
  program.run(1);  // pass 2 takes the first f; the scripted x of pass 3 waits behind the rest
  program.run(1);
  assert.equal(keys.at(-1)[0], 3 + 255, 'the scripted key queues behind the 255 typed ones still waiting');
});

test('the first bad parameter refuses the link with one line naming it', async () => {
  const cases = [
    [[['time', '12'], ['pace', '3']], "unknown parameter 'pace'"],
    [[['passes', '1e3']], "passes: '1e3' is not a whole number"],
    [[['passes', '2147483648']], null],
    [[['time', '0x10']], "time: '0x10' is not a number"],
    [[['time', '1e-50']], null],
    [[['time', '1e39']], "time: '1e39' is out of range"],
    [[['keys', '5:g,,6:t']], "keys: event ',6:t': the pass is not a whole number"],
    [[['keys', '5:f13']], /^keys: event '5:f13': unknown key after the colon; a key is a printable character or one of up, down, .*, f12, esc, enter, tab, backspace, space$/],
    [[['keys', '5:F1,6:Esc,7:UP']], null],
    [[['passes', '6'], ['keys', '5:g,6:t']], null],
    [[['keys', '7:x'], ['passes', '6']], 'keys: key at pass 7 comes after the last pass, 6'],
    [[['time', '86399.999']], "time: '86399.999' is not a time of day (0 <= SECONDS < 86400)"],
    [[['keys', 'x'.repeat(10)]], "keys: event 'xxxxxxxxxx' is not PASS:KEY"],
    [[['keys', '5:\u00e9']], /^keys: event '5:\u00e9': unknown key after the colon; /],
    [[['keys', '5:\u202e']], /^keys: event '5:\?': unknown key after the colon; /],
    [[['keys', '5:\n']], /^keys: event '5:\?': unknown key after the colon; /],
    [[['keys', '5:' + 'y'.repeat(100)]], `keys: event '5:${'y'.repeat(64)}...' (102 bytes): unknown key after the colon; ` +
      'a key is a printable character or one of up, down, left, right, home, end, pgup, pgdn, ins, del, ' +
      'f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, esc, enter, tab, backspace, space'],
    [[['time', '1'], ['keys', ''], ['time', '2']], 'time given twice'],
    [[['keys', Array(1000000).fill('1:g').join(',')]], /^the link is too long: at most 1048576 bytes of keys$/],
  ];
  for (const [link, refusal] of cases) {
    const { refused } = await start(link);
    if (refusal === null) assert.equal(refused, undefined, JSON.stringify(link));
    else if (refusal instanceof RegExp) assert.match(refused, refusal);
    else assert.equal(refused, refusal, JSON.stringify(link));
  }
});

test('a link\'s time seeds the run, to the last bit of the float', async () => {
  const { program } = await start([['time', '43200.0019531250001']]);
  assert.equal(program.exports.time_of_day(), 43200.00390625);
  // Without one, the page's time of day, which the clock cuts to whole ticks
  // of 1/18.2065 s: two starts within one tick get one arrangement.
  const bodiesAfterStart = async (link, seconds) => {
    const { program } = await start(link, seconds);
    program.run(50);
    return program.report();
  };
  assert.equal(await bodiesAfterStart([], 1.0), await bodiesAfterStart([], 1.03), 'one tick, one arrangement');
  assert.notEqual(await bodiesAfterStart([], 1.0), await bodiesAfterStart([], 1.06));
  assert.equal(await bodiesAfterStart([['time', '1.03']], 500), await bodiesAfterStart([], 1.0), 'a link\'s time too');
});

test('halted with no key to come, an open run runs no pass until a key comes; one with a limit runs to it', async () => {
  // Scripted keys still to come keep it running: the h of pass 40 resumes.
  const { program, keys } = await start([['keys', '10:h,40:h,60:h']]);
  assert.equal(program.exports.run_passes(1000), 60, 'runs through both halts to the third h');
  assert.equal(program.exports.waits_for_key(), 1);
  assert.equal(program.exports.run_passes(1000), 0, 'halted: no pass runs');
  const screen = Buffer.from(program.screen()).toString('base64');
  program.exports.type_key('h'.charCodeAt(0), 0);
  assert.equal(keys.at(-1)[0], 61, 'the typed key is taken in the pass after the last one run');
  assert.equal(program.exports.waits_for_key(), 0);
  assert.equal(program.exports.run_passes(5), 5, 'resumed');
  assert.notEqual(Buffer.from(program.screen()).toString('base64'), screen, 'and the bodies move again');

  // The same halt with a pass limit runs every pass up to it.
  const limited = await start([['keys', '10:h'], ['passes', '500']]);
  assert.equal(limited.program.exports.run_passes(1000), 500);
  limited.program.exports.lift_pass_limit();
  assert.equal(limited.program.exports.waits_for_key(), 1, 'past its limit it waits like any open run');
});

test('a copied link is the run up to the pass shown, as URLSearchParams writes its time, keys and passes', async () => {
  // The link as the page once wrote it itself, from the keys the module reported.
  const asThePageWroteIt = (program, keys) => {
    const shown = program.exports.passes();
    const taken = keys.filter(([pass]) => pass <= shown).map(([pass, first, second]) => [pass, program.keyName(first, second)])
      .filter(([, name]) => name !== '').map(([pass, name]) => `${pass}:${name}`);
    const run = new URLSearchParams({ time: String(program.exports.time_of_day()) });
    if (taken.length > 0) run.set('keys', taken.join(','));
    if (shown > 0) run.set('passes', String(shown));
    return run.toString();
  };
  const odd = '1:,,1::,1: ,1:+,1:%,1:&,1:#,1:=,1:~,1:*,1:-,1:.,1:_,1:/,1:?,1:\',1:"';
  const cases = [
    // link, passes to run, keys typed half way ([first, second]: beyond ASCII and Ctrl+A have no name)
    [[['time', '1234.5'], ['keys', '1:t,2:f,40:g,40:c']], 3000, []],
    [[['time', '0'], ['keys', '5:g']], 0, []],
    [[['time', '-0']], 1, [[103, 0]]],
    [[['time', '0.1'], ['keys', odd]], 20, [[0x80, 0], [1, 0], [0, 72], [27, 0], [71, 0], [32, 0]]],
    [[['time', '1e-45'], ['keys', '3:up,3:F12,3:esc,3:enter,3:tab,3:backspace,3:space,3:del']], 2, []],
    [[['time', '0.0000005'], ['keys', '9:h,90:h']], 50, [[104, 0]]],
    [[['time', '0.000001']], 7, []],
    [[['time', '0.00001']], 7, []],
    [[['time', '86399.99']], 12345, []],
    [[['time', '43200.0019531250001'], ['keys', '2:h']], 4, [[104, 0], [104, 0]]],
    [[], 3, [[116, 0]]],
  ];
  for (const [link, passes, typed] of cases) {
    const { program, refused, keys } = await start(link, 1.5);
    assert.equal(refused, undefined, JSON.stringify(link));
    program.run(Math.floor(passes / 2));
    for (const [first, second] of typed) program.exports.type_key(first, second);
    program.run(passes - Math.floor(passes / 2));
    const text = program.linkText();
    assert.equal(text, asThePageWroteIt(program, keys), JSON.stringify(link));
    // And the module reads it back.
    assert.equal((await start([...new URLSearchParams(text)])).refused, undefined, text);
  }
});

test('the page\'s own parameters (embed, lang) are taken out before the module reads a link, which still refuses them', async () => {
  const { splitLink, pageFragment } = await loadScript(process.env.GRAVBOX_SITE, 'page_parameters.js');
  const link = [...new URLSearchParams('embed&time=5&lang=de&keys=3:g&passes=9')];
  const { page, program } = splitLink(link);
  assert.deepEqual([...page], [['embed', ''], ['lang', 'de']]);
  assert.deepEqual(program, [['time', '5'], ['keys', '3:g'], ['passes', '9']]);
  assert.equal((await start(program)).refused, undefined);
  for (const name of ['embed', 'lang']) {
    assert.equal((await start([[name, '1']])).refused, `unknown parameter '${name}'`);
  }
  // What stays of an address once its run is left.
  assert.equal(pageFragment(new URL('http://h/#embed&time=5&lang=de&keys=3:g')), '#embed&lang=de');
  assert.equal(pageFragment(new URL('http://h/?time=5&lang=fr')), '#lang=fr');
  assert.equal(pageFragment(new URL('http://h/#time=5')), '');
});
