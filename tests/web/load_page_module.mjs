// The page's own script and module, loaded in node: the tests run the very
// files that build-web/site serves.
import { readFile } from 'node:fs/promises';
import path from 'node:path';

export async function loadSite(site) {
  const script = await readFile(path.join(site, 'gravbox.js'));
  // A data: URL is a module wherever it lies; the site has no package.json to say so.
  const page = await import(`data:text/javascript;base64,${script.toString('base64')}`);
  const module = await WebAssembly.compile(await readFile(path.join(site, 'gravbox.wasm')));
  return { page, module };
}

// FNV-1a 64 of the colour indices, as gravbox-replay's screen line gives it.
export function screenHash(pixels) {
  let hash = 0xcbf29ce484222325n;
  for (const byte of pixels) hash = BigInt.asUintN(64, (hash ^ BigInt(byte)) * 0x100000001b3n);
  return hash.toString(16).padStart(16, '0');
}
