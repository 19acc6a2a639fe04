// Runs a standalone WebAssembly program (main, WASI's few calls) in node,
// its output on this process's: `node --no-liftoff bench/wasi_run.mjs PROGRAM.wasm`
// times the code V8's optimizing compiler makes, as a page's hot loop gets.
import { readFileSync } from 'node:fs';
import { WASI } from 'node:wasi';

const wasi = new WASI({ version: 'preview1', args: [], env: {} });
const module = await WebAssembly.compile(readFileSync(process.argv[2]));
wasi.start(await WebAssembly.instantiate(module, wasi.getImportObject()));
