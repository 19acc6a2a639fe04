// The embed form (embed in the link), for an iframe on another page: the
// screen, the legend in a row and a link to the full page, which opens on its
// own; gravbox.css lays it out under the class "embedded".
import { linkParameters } from './links.js';
import { splitLink } from './page_parameters.js';

// `full` is the link to the full page: this address without embed.
export function embedIfAsked(full) {
  if (!splitLink(linkParameters(location)).page.has('embed')) return;
  document.documentElement.classList.add('embedded');
  const address = new URL(location.href);
  const fragment = address.hash.replace(/^#/, '');
  const kept = [...new URLSearchParams(fragment !== '' ? fragment : address.search)]
    .filter(([name]) => name !== 'embed');
  if (fragment !== '') address.hash = new URLSearchParams(kept).toString();
  else address.search = new URLSearchParams(kept).toString();
  full.href = address.href;
  full.hidden = false;
}
