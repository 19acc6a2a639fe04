// Debian's chromium driven by Playwright, with the site served by request
// routing: no server to start or stop. 127.0.0.1 is a secure origin, so the
// clipboard works as it does for a user.
import path from 'node:path';
import { chromium } from 'playwright-core';
import { decodePng } from './png.mjs';

export const origin = 'http://127.0.0.1:8753';
// The longest any one wait on a page may take (a line, a pass, a click): what
// never comes fails in seconds, not at the end of the whole run's time.
export const waitLimit = 10000;
const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

export function launchChromium(extraArgs = []) {
  return chromium.launch({
    executablePath: process.env.GRAVBOX_CHROMIUM ?? '/usr/bin/chromium',
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
           ...extraArgs],
  });
}

// A fresh page on the site at this window size (or with these context
// options: a phone's touch and scale); its dialogs and script errors are kept.
// It runs at `pace` as the visitor's own choice, kept in its fresh storage
// until the page changes it (as fast as the machine goes, what the tests and
// benches measured against before the page had a pace); null leaves the
// page's default.
export async function openPage(browser, site, query = '', viewport = { width: 1000, height: 560 }, { pace = 'fast' } = {}) {
  const context = await browser.newContext('viewport' in viewport ? viewport : { viewport });
  if (pace !== null) {
    await context.addInitScript((chosen) => {
      if (localStorage.getItem('gravbox.pace') === null) localStorage.setItem('gravbox.pace', chosen);
    }, pace);
  }
  context.setDefaultTimeout(waitLimit);
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
  await context.route(`${origin}/**`, (route) => {
    const file = new URL(route.request().url()).pathname.replace(/^\/$/, '/index.html');
    const type = types[path.extname(file)];
    if (!type || file.includes('..')) return route.fulfill({ status: 404, body: '' });
    return route.fulfill({ path: path.join(site, file), contentType: type });
  });
  const page = await context.newPage();
  page.dialogs = 0;
  page.errors = [];
  page.on('dialog', (d) => { page.dialogs += 1; d.dismiss(); });
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(`${origin}/${query}`);
  return page;
}

// What the status line shows (to a screen reader it may add the description,
// #aside), the pass counter's number, and the screen's 640 x 480 pixels, RGBA.
export const line = (page) => page.locator('#said').textContent();
// The first pass counted: the module is loaded and its run has begun.
export const started = (page) => page.waitForFunction(() => /\d/.test(document.getElementById('passes').textContent));
export const passes = async (page) => Number((await page.locator('#passes').textContent()).replace(/\D/g, '') || 0);

export async function canvasPixels(page) {
  const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
  return decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64')).rgba;
}

// Until the status line matches `pattern`; failing, says what it says instead.
export async function waitForLine(page, pattern) {
  try {
    await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('said').textContent),
                               pattern.source, { timeout: waitLimit });
  } catch (e) {
    throw new Error(`the line never matched ${pattern}: it says '${await line(page)}'`, { cause: e });
  }
}
