// The page's own parameters in a link: how the page shows the run (its pace,
// its language, whether it stands in another page), not what the run is. The
// page takes them out before the module reads the rest, so the module and
// gravbox-replay go on refusing every name they do not know.

export const pageParameterNames = ['pace', 'lang', 'embed'];

// A link's [name, value] pairs, in order, as the run's for the module and the
// page's own by name (the first of each counts).
export function splitPageParameters(pairs) {
  const link = [];
  const page = {};
  for (const [name, value] of pairs) {
    if (!pageParameterNames.includes(name)) link.push([name, value]);
    else if (!(name in page)) page[name] = value;
  }
  return { link, page };
}
