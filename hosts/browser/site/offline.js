// The service worker: keeps the site's own files, so that after one visit the
// page loads without a network. Each load asks the server first, so that a
// new build is picked up at once, and keeps what it got if it is a whole file
// of its type; only when the server cannot be reached does the kept copy
// answer.
const cacheName = 'gravbox';
const siteFiles = [
  './', 'index.html', 'gravbox.js', 'program.js', 'runner.js', 'timeline.js', 'legend.js', 'links.js', 'keys.js', 'help.js',
  'settings.js', 'page_parameters.js', 'i18n.js', 'language.js', 'embed.js', 'describe.js',
  'words.js', 'words-de.js', 'words-fr.js', 'words-es.js', 'gravbox.css',
  'pictures.js', 'gif_maker.js', 'share.js', 'qrcode.js', 'pace.js', 'display.js', 'screen_buttons.js', 'slices.js',
  'gravbox.wasm', 'gravbox.webmanifest',
  'icons/gravbox-16.png', 'icons/gravbox-32.png', 'icons/gravbox-48.png', 'icons/gravbox-64.png',
  'icons/gravbox-128.png', 'icons/gravbox-256.png', 'icons/gravbox-512.png', 'icons/gravbox-maskable-512.png',
];
// The types a file is kept with, by its name's ending (the first is the site server's).
const types = {
  '/': ['text/html'], '.html': ['text/html'], '.js': ['text/javascript', 'application/javascript'],
  '.css': ['text/css'], '.wasm': ['application/wasm'], '.webmanifest': ['application/manifest+json', 'application/json'],
  '.png': ['image/png'],
};
const keptNames = new Set(siteFiles.map((file) => new URL(file, self.location).href));

// A file is kept under its plain name: whatever its query (a link's run, the
// page's to read), a page is the one file.
function plainName(url) {
  const plain = new URL(url);
  plain.search = '';
  plain.hash = '';
  return plain.href;
}

function typesOf(name) {
  const ending = Object.keys(types).find((end) => new URL(name).pathname.endsWith(end));
  return ending ? types[ending] : [];
}

// Only a site file's own answer, complete, of its type: never an error page,
// a redirect elsewhere or a part.
function worthKeeping(name, response) {
  const type = (response.headers.get('content-type') ?? '').split(';')[0].trim().toLowerCase();
  return keptNames.has(name) && response.status === 200 && response.type === 'basic' && !response.redirected
    && typesOf(name).includes(type);
}

// Stores a copy, the whole body read first (a body cut short stores nothing);
// false when it is not kept.
async function keep(cache, name, response) {
  if (!worthKeeping(name, response)) return false;
  try {
    await cache.put(name, response);
    return true;
  } catch {
    return false;
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    await Promise.all(siteFiles.map(async (file) => {
      const name = new URL(file, self.location).href;
      if (!await keep(cache, name, await fetch(name, { cache: 'no-cache' }))) throw new Error(`${file} could not be kept`);
    }));
    await self.skipWaiting();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  const name = plainName(request.url);
  if (!keptNames.has(name)) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    let response;
    try {
      response = await fetch(request);
    } catch (offline) {
      const kept = await cache.match(name);
      if (kept) return kept;
      throw offline;
    }
    // The copy is stored before the answer goes on, so a reload finds it; what
    // the network answered is the answer, stored or not.
    await keep(cache, name, response.clone());
    return response;
  })());
});
