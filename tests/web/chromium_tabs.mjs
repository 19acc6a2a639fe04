// Debian's chromium started by hand and spoken to over its DevTools protocol,
// for what Playwright hides: it keeps every page visible. Here a second tab
// activated over the first hides it, as a user's does.
// Needs node's WebSocket (node 20: --experimental-websocket).
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A tab at `url` in a browser of its own, its files in `scratch`: evaluate(expression)
// gives back the (awaited, JSON) value; hide() opens another tab over it, show() closes that one.
export async function openTab(url, scratch) {
  const profile = path.join(scratch, 'chromium-tabs');
  mkdirSync(profile, { recursive: true });
  const browser = spawn(process.env.GRAVBOX_CHROMIUM ?? '/usr/bin/chromium', [
    '--headless=new', '--no-sandbox', '--remote-debugging-port=0', `--user-data-dir=${profile}`, '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', 'about:blank',
  ], { stdio: 'ignore', detached: true });
  const stop = () => { try { process.kill(-browser.pid, 'SIGKILL'); } catch { /* gone */ } };
  process.once('exit', stop);
  try {
    let port = null;
    const portFile = path.join(profile, 'DevToolsActivePort');
    for (let i = 0; i < 200 && port === null; ++i) {
      await sleep(50);
      if (existsSync(portFile)) port = readFileSync(portFile, 'utf8').split('\n')[0] || null;
    }
    if (port === null) throw new Error('chromium gave no DevTools port in 10 s');
    const http = async (method, route) => {
      const text = await (await fetch(`http://127.0.0.1:${port}${route}`, { method, signal: AbortSignal.timeout(10000) })).text();
      try { return JSON.parse(text); } catch { return text; }
    };
    const tab = await http('PUT', `/json/new?${encodeURIComponent(url)}`);
    const socket = new WebSocket(tab.webSocketDebuggerUrl);
    await new Promise((resolve, reject) => { socket.onopen = resolve; socket.onerror = reject; });
    let next = 0;
    const answers = new Map();
    socket.onmessage = (message) => {
      const answer = JSON.parse(message.data);
      answers.get(answer.id)?.(answer);
    };
    const send = (method, params) => new Promise((resolve, reject) => {
      const id = ++next;
      const timer = setTimeout(() => reject(new Error(`${method}: no answer in 20 s`)), 20000);
      answers.set(id, (answer) => {
        clearTimeout(timer);
        if (answer.error) reject(new Error(`${method}: ${answer.error.message}`));
        else resolve(answer.result);
      });
      socket.send(JSON.stringify({ id, method, params }));
    });
    let over = null;
    return {
      async evaluate(expression) {
        const { result, exceptionDetails } = await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
        if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
        return result.value;
      },
      async hide() {
        over = await http('PUT', '/json/new?about:blank');
        await http('GET', `/json/activate/${over.id}`);
      },
      async show() {
        await http('GET', `/json/close/${over.id}`);
        await http('GET', `/json/activate/${tab.id}`);
      },
      close() {
        socket.close();
        stop();
      },
    };
  } catch (e) {
    stop();
    throw e;
  }
}
