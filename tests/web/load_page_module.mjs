// The page's own scripts and module, loaded in node: the tests run the very
// files that build-web/site serves.
import { readFile } from 'node:fs/promises';
import path from 'node:path';

// One of the site's scripts that import nothing (program.js, keys.js). A
// data: URL is a module wherever it lies; the site has no package.json to say so.
export async function loadScript(site, name) {
  const script = await readFile(path.join(site, name));
  return import(`data:text/javascript;base64,${script.toString('base64')}`);
}

// `page` is the module's face, program.js.
export async function loadSite(site) {
  const page = await loadScript(site, 'program.js');
  const module = await WebAssembly.compile(await readFile(path.join(site, 'gravbox.wasm')));
  return { page, module };
}

// FNV-1a 64 of the colour indices, as gravbox-replay's screen line gives it.
export function screenHash(pixels) {
  let hash = 0xcbf29ce484222325n;
  for (const byte of pixels) hash = BigInt.asUintN(64, (hash ^ BigInt(byte)) * 0x100000001b3n);
  return hash.toString(16).padStart(16, '0');
}
