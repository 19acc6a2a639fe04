// make web-serve's server on a free port of 127.0.0.1, for a test; stop() ends
// it, and it ends by itself when the test's process does (its standard input
// closes). options.args go before the site (--timeout 1).
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const script = process.env.GRAVBOX_SERVER
  ?? path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'hosts', 'browser', 'serve_site.py');

export async function startServer(site, { args = [] } = {}) {
  const child = spawn('python3', [script, '--until-eof', ...args, site, '0'], { stdio: ['pipe', 'pipe', 'ignore'] });
  let output = '';
  child.stdout.setEncoding('utf8');
  while (!/\n/.test(output)) {
    const [chunk] = await Promise.race([once(child.stdout, 'data'), once(child, 'exit').then(() => {
      throw new Error('serve_site.py ended before it served');
    })]);
    output += chunk;
  }
  const origin = output.match(/http:\/\/127\.0\.0\.1:\d+/)[0];
  return { origin, port: Number(new URL(origin).port), pid: child.pid, stop: () => child.kill() };
}
