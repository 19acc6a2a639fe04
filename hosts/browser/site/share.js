// Share and QR code: the link to the moment on the screen through the
// browser's share sheet, with the picture where the browser takes files (or
// onto the clipboard where there is no sheet), and as a QR code drawn on the
// page, large enough to be read from a projected screen.
import { linkToMoment } from './links.js';
import { qrcode } from './qrcode.js';
import { words } from './words.js';

// Modules of white around the code, as its readers expect.
const quietModules = 4;
// Canvas pixels a module: the page shows it larger, unsmoothed.
const modulePixels = 8;

// `runner` holds the run, `say` the status line, `linkBox` shows the link.
export function createSharing({ runner, say, linkBox, pageParameters = () => [] }) {
  const showLink = (url) => {
    linkBox.value = url;
    linkBox.hidden = false;
  };

  document.getElementById('share').addEventListener('click', async () => {
    const program = runner.program;
    if (!program) return;
    const url = linkToMoment(program, pageParameters());
    const png = program.png();
    if (!navigator.share) {
      showLink(url);
      const copied = await navigator.clipboard?.writeText(url).then(() => true, () => false);
      say(copied ? words.share.noSheet : words.share.noSheetNoClipboard);
      return;
    }
    const data = { title: words.share.title, text: words.share.text, url };
    if (png !== null) {
      const files = [new File([png], `gravbox-${program.exports.passes()}.png`, { type: 'image/png' })];
      if (navigator.canShare?.({ files })) data.files = files;
    }
    try {
      await navigator.share(data);
      say(words.share.shared);
    } catch (e) {
      if (e.name === 'AbortError') return;  // the visitor closed the sheet
      showLink(url);
      say(words.share.notShared(e.message));
    }
  });

  const dialog = document.getElementById('qr-dialog');
  const canvas = document.getElementById('qr');
  const shownLink = document.getElementById('qr-link');
  dialog.addEventListener('keydown', (event) => event.stopPropagation());
  document.getElementById('qr-close').addEventListener('click', () => dialog.close());

  document.getElementById('qr-code').addEventListener('click', () => {
    const program = runner.program;
    if (!program) return;
    const url = linkToMoment(program, pageParameters());
    const code = qrcode(0, 'M');  // the smallest version that holds it; a quarter of it may be misread
    try {
      code.addData(url, 'Byte');
      code.make();
    } catch {
      say(words.share.qrTooLong(url.length));
      return;
    }
    const count = code.getModuleCount();
    const side = (count + 2 * quietModules) * modulePixels;
    canvas.width = side;
    canvas.height = side;
    const context = canvas.getContext('2d', { alpha: false });
    context.fillStyle = '#fff';
    context.fillRect(0, 0, side, side);
    context.fillStyle = '#000';
    for (let row = 0; row < count; ++row) {
      for (let column = 0; column < count; ++column) {
        if (!code.isDark(row, column)) continue;
        context.fillRect((column + quietModules) * modulePixels, (row + quietModules) * modulePixels,
                         modulePixels, modulePixels);
      }
    }
    canvas.setAttribute('aria-label', words.share.qrLabel(url));
    shownLink.textContent = url;
    dialog.showModal();
  });
}
