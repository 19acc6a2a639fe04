// What the page says about the world and about a run file it opens, from the
// module's own reading of the program's state: the bodies inside the world
// against the bodies' own positions, the description's changes after a
// scatter and a capture, and what a run file holds.
//   GRAVBOX_SITE=SITE_DIR node --test describe_test.mjs
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { loadScript, loadSite } from './load_page_module.mjs';

const siteDir = process.env.GRAVBOX_SITE;
let site;
let describeWorld;
let words;
before(async () => {
  site = await loadSite(siteDir);
  ({ describeWorld } = await loadScript(siteDir, 'describe.js'));
  ({ words } = await loadScript(siteDir, 'words.js'));
});

const start = (options) => site.page.startProgram(site.module, { secondsSinceMidnight: 0, ...options });

// The bodies inside the world by their positions in the report ("body I X Y ...").
function insideByReport(program) {
  const bodies = program.report().split('\n').filter((line) => line.startsWith('body '))
    .map((line) => line.split(' ').slice(2, 4).map(Number));
  return { count: bodies.length, inside: bodies.filter(([x, y]) => x >= 24 && x <= 455 && y >= 24 && y <= 455).length };
}

const insideOf = (text) => Number(/(\d+) of 15 bodies inside/.exec(text)?.[1]);

test('the bodies inside the world are those the report places there, pass by pass through a scatter and its captures', async () => {
  const { program } = await start({ link: [['time', '1234.5'], ['keys', '1:t,2:s'], ['passes', '3000']] });
  const counts = [];
  for (let pass = 1; pass <= 3000; ++pass) {
    program.run(1);
    const { count, inside } = insideByReport(program);
    assert.equal(program.exports.body_count(), count);
    assert.equal(program.exports.bodies_inside(), inside, `pass ${pass}`);
    // The description says it where it changes: after the scatter, and where a
    // capture respawns the captured body outside.
    if (inside !== counts.at(-1)) assert.equal(insideOf(describeWorld(program, words)), inside, `pass ${pass}`);
    counts.push(inside);
  }
  assert.equal(counts[0], 15, 'the orbits start inside');
  assert.ok(counts[1] < 15, `the scatter puts some outside: ${counts[1]}`);
  const drops = counts.slice(2).filter((n, i) => n < counts[i + 1]).length;
  assert.ok(drops > 0, 'a capture in 3000 passes');
});

test('the description says the pass, the state and the switches as the program has them, and changes nothing', async () => {
  const { program } = await start({ link: [['time', '1234.5'], ['keys', '1:g,2:f,3:c,20:h'], ['passes', '30']] });
  program.run(10);
  assert.equal(describeWorld(program, words), 'Pass 10, running. 15 of 15 bodies inside the world. On: gauges and friction.');
  const before = program.report();
  describeWorld(program, words);
  assert.equal(program.report(), before, 'reading it moves nothing');
  program.run(15);
  assert.match(describeWorld(program, words), /^Pass 25, halted \(h resumes\)\./);
  program.run(100);
  assert.match(describeWorld(program, words), /^Pass 30, held at the run's last pass\./);
  program.exports.lift_pass_limit();
  program.exports.type_key('x'.charCodeAt(0), 0);
  program.exports.type_key('h'.charCodeAt(0), 0);
  program.run(100);
  assert.match(describeWorld(program, words), /^Pass \d+, the program has ended\..* On: gauges and friction\.$/);
  assert.equal(describeWorld(null, words), words.notStarted);
});

test('a run file\'s passes, keys, time and keys that are no command, as the page reads them to say what it does', async () => {
  const cases = [
    ['', { passes: 0, keys: 0, hasTime: false, otherKeys: [] }],
    ['# only a comment\n', { passes: 0, keys: 0, hasTime: false, otherKeys: [] }],
    ['passes 99999999999999\n', { passes: 99999999999999, keys: 0, hasTime: false, otherKeys: [] }],
    ['\uFEFFtime 10\n3:g 4:z 4:G 5:space 6:up 7:h 8:?\n', { passes: 0, keys: 7, hasTime: true,
                                                              otherKeys: ['4:z', '4:G', '5:space', '6:up', '8:?'] }],
  ];
  for (const [file, expected] of cases) {
    const { opened, refused } = await start({ runFile: file });
    assert.equal(refused, undefined, file);
    assert.deepEqual(opened, expected, JSON.stringify(file));
  }
  const { opened } = await start({ link: [['keys', '4:z']] });
  assert.equal(opened, null, 'a link is no file');
});
