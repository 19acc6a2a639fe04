// The service worker: keeps the site's own files, so that after one visit the
// page loads without a network. Each load asks the server first, so that a
// new build is picked up at once, and keeps what it got; only when the
// server cannot be reached does the kept copy answer.
const cacheName = 'gravbox';
const siteFiles = [
  './', 'index.html', 'gravbox.js', 'program.js', 'runner.js', 'legend.js', 'links.js', 'keys.js', 'help.js',
  'settings.js', 'page_parameters.js', 'i18n.js', 'language.js', 'embed.js', 'describe.js',
  'words.js', 'words-de.js', 'words-fr.js', 'words-es.js', 'gravbox.css',
  'gravbox.wasm', 'gravbox.webmanifest',
  'icons/gravbox-16.png', 'icons/gravbox-32.png', 'icons/gravbox-48.png', 'icons/gravbox-64.png',
  'icons/gravbox-128.png', 'icons/gravbox-256.png', 'icons/gravbox-512.png', 'icons/gravbox-maskable-512.png',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(siteFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    // Whatever its query (a link's run, the page's to read), a page is the one file.
    const key = request.mode === 'navigate' ? new URL(request.url).pathname : request;
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(key, response.clone());
      return response;
    } catch (offline) {
      const kept = await cache.match(key);
      if (kept) return kept;
      throw offline;
    }
  })());
});
