// One small interface over the three browser engines the page is tested in:
//   chromium  Debian's chromium through Playwright
//   firefox   Debian's firefox-esr through puppeteer-core over WebDriver BiDi
//   webkit    WebKitGTK's MiniBrowser through WebKitWebDriver (classic W3C
//             WebDriver over HTTP), on a private Xvfb: it has no headless mode
// A page offers open, evaluate, waitFor, press, type, click, clickAt, tap,
// focused, canvasPixels, errors and close; where the driver can make it hidden
// as a user does (Firefox: another tab over it; WebKit: its window minimised;
// not Playwright, which keeps every page visible), hide and show. Every driver call has a time limit, and every
// process started here is stopped by close(), or at the latest when node exits.
import { spawn, execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { decodePng } from './png.mjs';

export const engineNames = ['chromium', 'firefox', 'webkit'];

const callSeconds = 20;

// Rejects with what was being done when the call takes longer than `seconds`.
export function within(what, promise, seconds = callSeconds) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer in ${seconds} s`)), seconds * 1000);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

// Processes still running when node exits are killed with their children.
const running = new Set();
process.on('exit', () => {
  for (const child of running) {
    try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ }
  }
});
for (const [signal, number] of [['SIGINT', 2], ['SIGTERM', 15]]) process.once(signal, () => process.exit(128 + number));

function startProcess(command, args, options = {}) {
  const child = spawn(command, args, { detached: true, stdio: 'ignore', ...options });
  running.add(child);
  child.once('exit', () => running.delete(child));
  return child;
}

async function stopProcess(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  try { process.kill(-child.pid, 'SIGTERM'); } catch { return; }
  try {
    await within(`stopping ${child.spawnfile}`, exited, 5);
  } catch {
    try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ }
    await exited;
  }
}

// The environment a browser runs in: its home, caches and temporary files in `scratch`.
function browserEnvironment(scratch, extra = {}) {
  const env = { ...process.env, ...extra };
  for (const [name, dir] of [['HOME', 'home'], ['XDG_CONFIG_HOME', 'config'], ['XDG_CACHE_HOME', 'cache'],
                             ['XDG_DATA_HOME', 'data'], ['XDG_RUNTIME_DIR', 'runtime'], ['TMPDIR', 'tmp']]) {
    env[name] = path.join(scratch, dir);
    mkdirSync(env[name], { recursive: true, mode: 0o700 });
  }
  return env;
}

const dataUrlPixels = (url) => decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64')).rgba;

// What every engine's page has over its own few primitives.
class Page {
  // Evaluates `fn(arg)` in the page and gives back its (JSON) result.
  evaluate(fn, arg = null) {
    return within(`${this.engine}: evaluate`, this.raw.evaluate(fn, arg));
  }

  // Polls `fn(arg)` until it gives something truthy, which it returns.
  async waitFor(fn, arg = null, { seconds = 20, what = String(fn) } = {}) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const value = await this.evaluate(fn, arg);
      if (value) return value;
      if (Date.now() > end) throw new Error(`${this.engine}: waited ${seconds} s for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 40));
    }
  }

  // A key as the keyboard gives it: 'g', 'G', 'Tab', 'Shift+Tab', 'Enter', ' ', 'Alt+g'.
  press(key) {
    const parts = key.length > 1 && key.includes('+') ? key.split('+') : [key];
    return within(`${this.engine}: press ${key}`, this.raw.press(parts.slice(0, -1), parts.at(-1)));
  }

  async type(text) {
    for (const character of text) await this.press(character);
  }

  click(selector) {
    return within(`${this.engine}: click ${selector}`, this.raw.click(selector));
  }

  get canHide() { return typeof this.raw.hide === 'function'; }

  // Hidden as a user hides it, then shown again: document.visibilityState follows.
  hide() {
    return within(`${this.engine}: hide`, this.raw.hide());
  }

  show() {
    return within(`${this.engine}: show`, this.raw.show());
  }

  // A mouse's click at a point of the window, in CSS pixels.
  clickAt(x, y) {
    return within(`${this.engine}: click at ${x}, ${y}`, this.raw.clickAt(x, y));
  }

  // A touch on the element's centre; in WebKit a mouse's, which is what
  // WebKitWebDriver makes of a touch pointer.
  tap(selector) {
    return within(`${this.engine}: tap ${selector}`, this.raw.tap(selector));
  }

  // The focused element, as a selector: '#id', 'button[data-key="g"]', or its tag.
  focused() {
    return this.evaluate(() => {
      const e = document.activeElement;
      if (!e || e === document.body) return 'body';
      if (e.id) return `#${e.id}`;
      if (e.dataset.key !== undefined) return `${e.localName}[data-key="${e.dataset.key}"]`;
      return e.localName;
    });
  }

  // The canvas's pixels, RGBA, as the page reads them back.
  async canvasPixels(selector = '#screen') {
    return dataUrlPixels(await this.evaluate((s) => document.querySelector(s).toDataURL('image/png'), selector));
  }

  // The script errors the page has had: all of them, but in WebKit only those since it loaded.
  errors() {
    return within(`${this.engine}: errors`, this.raw.errors());
  }

  close() {
    return within(`${this.engine}: close page`, this.raw.close());
  }
}

// A Playwright or puppeteer page (they share these calls) at `url`, with its
// script errors kept; closing it closes its context. `own` has the calls an
// engine makes its own way.
async function drivenPage(page, context, url, press, own = {}) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  return {
    errors: async () => errors,
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    press,
    click: (selector) => page.click(selector),
    clickAt: (x, y) => page.mouse.click(x, y),
    tap: (selector) => page.tap(selector),
    close: () => context.close(),
    ...own,
  };
}

// Playwright: one context per page, so pages share nothing.
async function launchChromium(scratch) {
  const { chromium } = await import('playwright-core');
  const browser = await within('chromium: launch', chromium.launch({
    executablePath: process.env.GRAVBOX_CHROMIUM ?? '/usr/bin/chromium',
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
    env: browserEnvironment(scratch),
    timeout: callSeconds * 1000,
  }), callSeconds + 5);
  return {
    async open(url, { width, height, touch }) {
      const context = await browser.newContext({ viewport: { width, height }, hasTouch: touch });
      context.setDefaultTimeout(callSeconds * 1000);
      const page = await context.newPage();
      // Playwright's names for the keys, but for Space.
      const press = (modifiers, key) => page.keyboard.press([...modifiers, key === ' ' ? 'Space' : key].join('+'));
      return drivenPage(page, context, url, press);
    },
    close: () => browser.close(),
  };
}

// puppeteer-core over BiDi, with a profile of its own in `scratch`.
async function launchFirefox(scratch) {
  const { default: puppeteer } = await import('puppeteer-core');
  const browser = await within('firefox: launch', puppeteer.launch({
    browser: 'firefox',
    executablePath: process.env.GRAVBOX_FIREFOX ?? '/usr/bin/firefox-esr',
    headless: true,
    userDataDir: path.join(scratch, 'profile'),
    env: browserEnvironment(scratch),
    timeout: callSeconds * 1000,
    protocolTimeout: callSeconds * 1000,
  }), callSeconds + 5);
  return {
    async open(url, { width, height, touch }) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      page.setDefaultTimeout(callSeconds * 1000);
      await page.setViewport({ width, height, hasTouch: touch });
      const press = async (modifiers, key) => {
        for (const m of modifiers) await page.keyboard.down(m);
        await page.keyboard.press(key);
        for (const m of modifiers.reverse()) await page.keyboard.up(m);
      };
      // puppeteer's own tap and click wait a good while on each element over BiDi;
      // at its centre, once it is in view, they take a third of the time.
      const centre = (selector) => page.evaluate((sel) => {
        const element = document.querySelector(sel);
        element.scrollIntoView({ block: 'center' });
        const box = element.getBoundingClientRect();
        return [box.x + box.width / 2, box.y + box.height / 2];
      }, selector);
      let over = null;  // the tab that hides it
      return drivenPage(page, context, url, press, {
        tap: async (selector) => page.touchscreen.tap(...await centre(selector)),
        click: async (selector) => page.mouse.click(...await centre(selector)),
        async hide() {
          over = await context.newPage();
          await over.bringToFront();
        },
        async show() {
          await page.bringToFront();
          await over?.close();
          over = null;
        },
      });
    },
    close: () => browser.close(),
  };
}

// A private X display for MiniBrowser, open only to holders of a fresh cookie.
async function startXvfb(scratch) {
  const cookie = randomBytes(16).toString('hex');
  const serverAuth = path.join(scratch, 'xvfb.auth');
  const clientAuth = path.join(scratch, 'x.auth');
  for (const file of [serverAuth, clientAuth]) writeFileSync(file, '', { mode: 0o600 });
  execFileSync('xauth', ['-q', '-f', serverAuth, 'add', ':0', 'MIT-MAGIC-COOKIE-1', cookie], { timeout: 10000 });
  const xvfb = startProcess('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp',
                                     '-auth', serverAuth], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  let text = '';
  const display = await within('Xvfb: start', new Promise((resolve, reject) => {
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    xvfb.once('exit', (code) => reject(new Error(`Xvfb exited (${code}) before it gave a display`)));
  }), 10).catch(async (e) => { await stopProcess(xvfb); throw e; });
  execFileSync('xauth', ['-q', '-f', clientAuth, 'add', display, 'MIT-MAGIC-COOKIE-1', cookie], { timeout: 10000 });
  return { display, authority: clientAuth, stop: () => stopProcess(xvfb) };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// WebDriver's codes for the keys used here that type no character, and its name for an element.
const webdriverKeys = { Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009', Alt: '\uE00A',
                        Escape: '\uE00C', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014',
                        ArrowDown: '\uE015', Backspace: '\uE003' };
const elementKey = 'element-6066-11e4-a52e-4f735466cecf';

async function launchWebKit(scratch) {
  const x = await startXvfb(scratch);
  let driver = null;
  try {
    let root = null;
    const call = async (method, route, body, seconds = callSeconds) => {
      const response = await fetch(`${root}${route}`, {
        method,
        headers: body ? { 'Content-Type': 'application/json' } : {},
        body: body ? JSON.stringify(body) : undefined,
        signal: AbortSignal.timeout(seconds * 1000),
      });
      const answer = await response.json();
      if (!response.ok) throw new Error(`webkit: ${method} ${route}: ${answer.value?.error}: ${answer.value?.message}`);
      return answer.value;
    };
    // The driver is up once it answers. Another program may take the free port
    // first on a busy machine: the driver then exits, and another port is tried.
    for (let tries = 1; ; ++tries) {
      const port = await freePort();
      root = `http://127.0.0.1:${port}`;
      driver = startProcess(process.env.GRAVBOX_WEBKITWEBDRIVER ?? 'WebKitWebDriver', ['--host=127.0.0.1', `--port=${port}`], {
        env: browserEnvironment(scratch, { DISPLAY: x.display, XAUTHORITY: x.authority }),
      });
      const end = Date.now() + 10000;
      let answered = false;
      while (!answered && driver.exitCode === null && Date.now() < end) {
        answered = await call('GET', '/status', null, 2).then(() => true, () => false);
        if (!answered) await new Promise((resolve) => setTimeout(resolve, 50));
      }
      if (answered) break;
      await stopProcess(driver);
      if (tries === 3) throw new Error('webkit: WebKitWebDriver did not answer');
    }
    const session = await call('POST', '/session', { capabilities: { alwaysMatch: { browserName: 'MiniBrowser' } } }, 30);
    const s = (method, route = '', body = undefined) => call(method, `/session/${session.sessionId}${route}`, body);
    const element = async (selector) => (await s('POST', '/element', { using: 'css selector', value: selector }))[elementKey];
    const actions = async (sources) => {
      await s('POST', '/actions', { actions: sources });
      await s('DELETE', '/actions');
    };
    return {
      async open(url, { width, height }) {
        // A fresh load, even of the same address with another fragment, and after a test that failed.
        await s('POST', '/url', { url: 'about:blank' });
        const evaluate = (fn, arg) => s('POST', '/execute/sync', { script: `return (${fn})(arguments[0]);`, args: [arg] });
        // The window's size is MiniBrowser's with its toolbar: grown by that, the page gets the size asked for.
        let rect = { width, height };
        await s('POST', '/window/rect', rect);
        const [innerWidth, innerHeight] = await evaluate(() => [window.innerWidth, window.innerHeight]);
        if (innerWidth !== width || innerHeight !== height) {
          rect = { width: 2 * width - innerWidth, height: 2 * height - innerHeight };
          await s('POST', '/window/rect', rect);
        }
        await s('POST', '/url', { url });
        // The driver has no way to the console: the page keeps its own errors, from here on.
        await evaluate(() => {
          window.gravboxTestErrors = [];
          window.addEventListener('error', (e) => window.gravboxTestErrors.push(e.message));
          window.addEventListener('unhandledrejection', (e) => window.gravboxTestErrors.push(String(e.reason)));
        });
        return {
          errors: () => evaluate(() => window.gravboxTestErrors),
          evaluate,
          press(modifiers, key) {
            const value = (k) => webdriverKeys[k] ?? k;
            const steps = [...modifiers.map((m) => ({ type: 'keyDown', value: value(m) })),
                           { type: 'keyDown', value: value(key) }, { type: 'keyUp', value: value(key) },
                           ...modifiers.reverse().map((m) => ({ type: 'keyUp', value: value(m) }))];
            return actions([{ type: 'key', id: 'keyboard', actions: steps }]);
          },
          click: async (selector) => s('POST', `/element/${await element(selector)}/click`, {}),
          clickAt: (x, y) => actions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
            { type: 'pointerMove', origin: 'viewport', x: Math.round(x), y: Math.round(y) },
            { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }]),
          async tap(selector) {
            // A pointer's element must be in view; the others' taps scroll it there themselves.
            await evaluate((sel) => document.querySelector(sel).scrollIntoView({ block: 'center' }), selector);
            const origin = { [elementKey]: await element(selector) };
            return actions([{ type: 'pointer', id: 'finger', parameters: { pointerType: 'touch' }, actions: [
              { type: 'pointerMove', origin, x: 0, y: 0 }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }]);
          },
          hide: () => s('POST', '/window/minimize', {}),
          show: () => s('POST', '/window/rect', rect),  // restores it
          close: () => s('POST', '/url', { url: 'about:blank' }),
        };
      },
      async close() {
        try {
          await s('DELETE');
        } finally {
          await stopProcess(driver);
          await x.stop();
        }
      },
    };
  } catch (e) {
    await stopProcess(driver);
    await x.stop();
    throw e;
  }
}

const launchers = { chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit };

// The address with pace=fast in the part of it the page reads its link from
// (the fragment, else the query), unless it has a pace of its own.
export function fastUnlessPaced(url) {
  const address = new URL(url);
  const inFragment = address.hash.length > 1 || address.search.length <= 1;
  const part = (inFragment ? address.hash : address.search).slice(1);
  if (new URLSearchParams(part).has('pace')) return url;
  const paced = part === '' ? 'pace=fast' : `${part}&pace=fast`;
  if (inFragment) address.hash = paced;
  else address.search = paced;
  return address.href;
}

// A running engine; `scratch` is a folder of the caller's for the browser's files.
export async function launch(engine, scratch) {
  if (!launchers[engine]) throw new Error(`no engine '${engine}': one of ${engineNames.join(', ')}`);
  const folder = path.join(scratch, engine);
  mkdirSync(folder, { recursive: true });
  const raw = await launchers[engine](folder);
  return {
    engine,
    // As fast as the machine goes, unless the address sets a pace: what these tests compare.
    async open(url, { width = 1000, height = 700, touch = false } = {}) {
      url = fastUnlessPaced(url);
      const page = new Page();
      page.engine = engine;
      page.raw = await within(`${engine}: open ${url}`, raw.open(url, { width, height, touch }));
      return page;
    },
    close: () => within(`${engine}: close`, raw.close(), 30),
  };
}
