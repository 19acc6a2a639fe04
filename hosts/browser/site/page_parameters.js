// The page's own parameters in a link (embed, lang): the page's, not the
// program's. The page takes them out before the module reads the link, whose
// reader (as gravbox-replay's) refuses any name it does not know. It imports
// nothing, so that node's tests load it as it is served.

export const pageParameterNames = ['embed', 'lang'];

// A link's parameters split in two: the page's, by name, and the program's, in order.
export function splitLink(parameters) {
  const page = new Map();
  const program = [];
  for (const [name, value] of parameters) {
    if (pageParameterNames.includes(name)) page.set(name, value);
    else program.push([name, value]);
  }
  return { page, program };
}

// The page's parameters of this address as a fragment ('#embed&lang=de'), or
// '' without any: what stays of the address once its run is left.
export function pageFragment(location) {
  const fragment = location.hash.replace(/^#/, '');
  const { page } = splitLink([...new URLSearchParams(fragment !== '' ? fragment : location.search)]);
  const kept = [...page].map(([name, value]) => (value === '' ? name : `${name}=${encodeURIComponent(value)}`));
  return kept.length === 0 ? '' : `#${kept.join('&')}`;
}
