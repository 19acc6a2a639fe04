// Going back in the module: landing on a pass from the checkpoints leaves the
// whole state (program, platform, gauge cache, the run's place) byte for byte
// as a straight run to that pass leaves it, keys typed on the way and all; a
// key typed after going back starts a new run whose link replays to the same
// state; and the checkpoints stay within their bound.
//   GRAVBOX_SITE=SITE_DIR node --test timeline_test.mjs
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { loadSite, screenHash } from './load_page_module.mjs';

let site;
before(async () => { site = await loadSite(process.env.GRAVBOX_SITE); });

async function start(link) {
  const { program, refused } = await site.page.startProgram(site.module, { link, secondsSinceMidnight: 500 });
  assert.equal(refused, undefined);
  return program;
}

const image = (program) => {
  const m = program.exports;
  return Buffer.from(new Uint8Array(m.memory.buffer, m.state_image(), m.state_image_size()));
};

// Runs to pass `to`, typing each [pass, key] of `typed` once the run stands at its pass.
function runTo(program, to, typed = []) {
  for (;;) {
    const pass = program.exports.passes();
    for (const [at, key] of typed) if (at === pass) program.exports.type_key(key.charCodeAt(0), 0);
    const next = Math.min(to, ...typed.map(([at]) => at).filter((at) => at > pass));
    if (pass >= to || !program.runToward(next, 1 << 20) || program.exports.passes() === pass) break;
  }
  return program.exports.passes();
}

// Back from the furthest pass to the landing passes, in this order, and on again.
function goTo(program, target) {
  program.goNear(target);
  while (program.runToward(target, 1 << 16) && program.exports.passes() < target && program.exports.passes() > 0);
  return program.exports.passes();
}

const runs = [
  // Gauges and trails, then colours and a halt typed on the page and lifted again.
  { name: 'gauges, typed keys, a halt', link: [['keys', '1:g,2:t']],
    typed: [[20000, 'c'], [30001, 'h'], [30001, 'h'], [41000, 'f']], furthest: 70000 },
  // A scatter with friction from the link's script, and a key typed between two of the script's.
  { name: 'a scatter, friction, erase', link: [['keys', '5:s,9000:f,50000:e,50001:p']], typed: [[20000, 'g']],
    furthest: 60000 },
];

test('landing on a pass from the checkpoints leaves the whole state of a straight run to it', async () => {
  for (const { name, link, typed, furthest } of runs) {
    const wandering = await start(link);
    assert.equal(runTo(wandering, furthest, typed), furthest, name);
    const fullImage = image(wandering);
    // Between checkpoints, on one, back 1 from there, pass 0, the last: each against its straight run.
    // Then steps back from 45001, through the checkpoint kept short of where it landed, and past it.
    for (const target of [16383, 16384, 33000, 32999, 0, 1, 45001, 45000, 44000, 40904, 40000, furthest]) {
      assert.equal(goTo(wandering, target), target, `${name}: lands on ${target}`);
      const straight = await start(link);
      runTo(straight, target, typed);
      assert.ok(image(wandering).equals(image(straight)), `${name}: the state at pass ${target}`);
      assert.equal(screenHash(wandering.screen()), screenHash(straight.screen()));
    }
    assert.ok(image(wandering).equals(fullImage), `${name}: back at the furthest pass, as it was`);
  }
});

test('a run held at its link\'s last pass, gone on past it, lands inside its halted stretch too', async () => {
  const link = [['keys', '3:t,100:h'], ['passes', '40000']];
  const program = await start(link);
  runTo(program, 40000);
  assert.equal(program.exports.at_pass_limit(), 1);
  program.exports.lift_pass_limit();
  program.exports.type_key('h'.charCodeAt(0), 0);
  runTo(program, 50000);
  const target = 39000;  // halted, and run only because the link had a limit then
  assert.equal(goTo(program, target), target);
  const straight = await start(link);
  runTo(straight, target);
  assert.ok(image(program).equals(image(straight)));
  assert.equal(program.exports.waits_for_key(), 0, 'a pass of the way run before is no pass to wait at');
  assert.equal(goTo(program, 50000), 50000, 'and on through the typed h');
});

test('a key typed after going back starts a new run there, and its link replays to the same state', async () => {
  const program = await start([['keys', '1:t,40000:g']]);
  runTo(program, 60000, [[30000, 'c']]);
  goTo(program, 25000);
  program.exports.type_key('f'.charCodeAt(0), 0);
  assert.equal(program.exports.furthest(), 25000, 'what lay beyond is dropped');
  runTo(program, 45000);
  const query = new URLSearchParams(program.linkText());
  assert.equal(query.get('keys'), '1:t,25001:f', 'neither the typed c nor the link\'s g of the old way');
  assert.equal(query.get('passes'), '45000');
  const replayed = await start([...query]);
  runTo(replayed, 45000);
  // The run's place aside: the new run's keys came from its own script, the old one's were typed.
  const size = program.exports.state_image_size();
  const hostPart = 24;
  assert.ok(image(program).subarray(0, size - hostPart).equals(image(replayed).subarray(0, size - hostPart)));
  assert.equal(program.runFile(), replayed.runFile());
  // Back before the new key: the checkpoints kept on the way there still hold the old run's passes.
  assert.equal(goTo(program, 22000), 22000);
  const straight = await start([['keys', '1:t,40000:g']]);
  runTo(straight, 22000);
  assert.ok(image(program).subarray(0, size - hostPart).equals(image(straight).subarray(0, size - hostPart)));
});

test('after the program ends itself, the run goes back to any pass before its end, and ends there again', async () => {
  const link = [['keys', '1:g,2:t,30000:x']];
  const program = await start(link);
  while (program.run(1 << 16));
  assert.equal(program.ending.status, 0);
  const endScreen = screenHash(program.screen());
  const straight = await start(link);
  runTo(straight, 29999);
  for (let round = 0; round < 3; ++round) {  // the end's unwinding leaves the module fit to go on, each time
    assert.ok(program.canGoBackFromEnd());
    program.revive();
    assert.equal(goTo(program, 29999), 29999);
    assert.ok(image(program).equals(image(straight)), `round ${round}`);
    assert.equal(program.run(10), false, 'the x of pass 30000 ends it again');
    assert.equal(program.exports.passes(), 30000);
    assert.equal(screenHash(program.screen()), endScreen);
  }
});

test('the checkpoints stay within their bound, thinned as the run goes on', async () => {
  const program = await start([['keys', '1:g,2:t,3:c']]);
  const m = program.exports;
  let most = 0;
  while (m.passes() < 4e6) {
    program.run(1 << 18);
    most = Math.max(most, m.checkpoint_bytes());
  }
  assert.ok(most <= m.checkpoint_bound(), `${most} bytes held, over ${m.checkpoint_bound()}`);
  assert.ok(m.checkpoint_interval() > 1 << 14, 'the spacing has widened');
  assert.ok(m.checkpoint_count() * m.checkpoint_interval() >= m.passes() / 2, 'they span the run');
});
