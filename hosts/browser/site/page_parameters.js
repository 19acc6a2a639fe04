// The page's own parameters in a link: how the page shows the run (its pace,
// its language, whether it stands in another page), not what the run is. The
// page takes them out before the module reads the rest, whose reader (as
// gravbox-replay's) refuses any name it does not know. It imports nothing, so
// that node's tests load it as it is served.

export const pageParameterNames = ['pace', 'lang', 'embed'];

// A link's [name, value] pairs split in two: the page's, by name (the first of
// each counts), and the program's, in order.
export function splitLink(parameters) {
  const page = new Map();
  const program = [];
  for (const [name, value] of parameters) {
    if (!pageParameterNames.includes(name)) program.push([name, value]);
    else if (!page.has(name)) page.set(name, value);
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
