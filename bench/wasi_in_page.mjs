// Runs a standalone WebAssembly program (main, and the few WASI calls a
// program that only prints and reads the clock makes) in a page of the
// browser given, and gives what it printed. The page is cross-origin
// isolated, so that performance.now() counts in microseconds, not in the
// tenths of a millisecond that other pages get.
import { readFileSync } from 'node:fs';

const origin = 'http://127.0.0.1:8754';

export async function runInPage(browser, program) {
  const context = await browser.newContext();
  const isolated = { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' };
  await context.route(`${origin}/**`, (route) => {
    if (new URL(route.request().url()).pathname === '/program.wasm')
      return route.fulfill({ body: readFileSync(program), contentType: 'application/wasm', headers: isolated });
    const body = '<!doctype html><title>program</title>';
    return route.fulfill({ body, contentType: 'text/html', headers: isolated });
  });
  const page = await context.newPage();
  await page.goto(`${origin}/`);
  const printed = await page.evaluate(async () => {
    if (!crossOriginIsolated) throw new Error('the page is not cross-origin isolated');
    let memory;
    let out = '';
    const exited = {};
    const view = () => new DataView(memory.buffer);
    const wasi = {
      args_sizes_get(count, size) { view().setUint32(count, 0, true); view().setUint32(size, 0, true); return 0; },
      args_get() { return 0; },
      environ_sizes_get(count, size) { view().setUint32(count, 0, true); view().setUint32(size, 0, true); return 0; },
      environ_get() { return 0; },
      clock_time_get(_id, _precision, at) {
        view().setBigUint64(at, BigInt(Math.round(performance.now() * 1e6)), true);
        return 0;
      },
      fd_write(_fd, iovs, count, written) {
        let total = 0;
        for (let i = 0; i < count; ++i) {
          const at = view().getUint32(iovs + 8 * i, true);
          const length = view().getUint32(iovs + 8 * i + 4, true);
          out += new TextDecoder().decode(new Uint8Array(memory.buffer, at, length));
          total += length;
        }
        view().setUint32(written, total, true);
        return 0;
      },
      fd_close() { return 0; },
      fd_seek() { return 0; },
      proc_exit() { throw exited; },
    };
    const { instance } = await WebAssembly.instantiateStreaming(fetch('/program.wasm'),
                                                                { wasi_snapshot_preview1: wasi });
    memory = instance.exports.memory;
    try {
      instance.exports._start();
    } catch (e) {
      if (e !== exited) throw e;
    }
    return out;
  });
  await context.close();
  return printed;
}
