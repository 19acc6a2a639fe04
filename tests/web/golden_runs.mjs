// The golden runs of tests/golden/runs.txt in the WebAssembly module, each
// given as a link's parameters: the output must be byte for byte the
// expected output of gravbox-replay --bodies.
//   node golden_runs.mjs SITE_DIR
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadSite, screenHash } from './load_page_module.mjs';

const golden = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'golden');

// The replay arguments of one run as a link: --time, --passes, PASS:KEY ...
function linkOf(args) {
  const link = [];
  const keys = [];
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--time') link.push(['time', args[++i]]);
    else if (args[i] === '--passes') link.push(['passes', args[++i]]);
    else if (args[i].startsWith('--')) throw new Error(`no link parameter for ${args[i]}`);
    else keys.push(args[i]);
  }
  if (keys.length > 0) link.push(['keys', keys.join(',')]);
  return link;
}

async function main() {
  const { page, module } = await loadSite(process.argv[2]);
  const runs = readFileSync(path.join(golden, 'runs.txt'), 'utf8').split('\n')
    .map((line) => line.replace(/#.*/, '').trim()).filter((line) => line !== '')
    .map((line) => line.split(/\s+/));
  let passed = 0;
  let failed = 0;
  for (const [name, ...args] of runs) {
    const { program, refused } = await page.startProgram(module, { link: linkOf(args), secondsSinceMidnight: 0 });
    if (refused) throw new Error(`${name}: the link was refused: ${refused}`);
    while (program.run(1 << 20) && !program.exports.at_pass_limit());
    const output = `${program.report()}screen ${screenHash(program.screen())}\n`;
    const expected = readFileSync(path.join(golden, `${name}.expected`), 'utf8');
    if (output === expected) {
      console.log(`${name}: ok`);
      ++passed;
    } else {
      console.log(`${name}: differs from ${name}.expected`);
      const got = output.split('\n');
      expected.split('\n').forEach((line, i) => {
        if (line !== got[i]) console.log(`  expected: ${line}\n  wasm:     ${got[i]}`);
      });
      ++failed;
    }
  }
  console.log(`golden runs in WebAssembly: ${passed} passed, ${failed} failed`);
  process.exit(failed === 0 && passed > 0 ? 0 : 1);
}

main().catch((e) => { console.error(`golden_runs: ${e.message}`); process.exit(1); });
