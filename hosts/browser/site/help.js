// The help: a modal dialog with the program's keys, from the module's own
// command table, and the page's keys and controls. It opens with ? or the
// Help button; Escape or Close shuts it, and the focus goes back where it was.

// `dialog` holds a table body `#help-keys tbody` to fill; `closer` shuts it.
export function createHelp({ dialog, closer }) {
  const rows = dialog.querySelector('#help-keys tbody');
  let returnTo = null;

  // The program's commands, as [key, meaning], in the order of the module's
  // table; filled again when the words change.
  function fill(commands) {
    if (commands.length === 0) return;
    rows.replaceChildren();
    for (const [key, meaning] of commands) {
      const row = rows.insertRow();
      const cap = document.createElement('kbd');
      cap.textContent = key;
      row.insertCell().append(cap);
      row.insertCell().textContent = meaning;
    }
  }

  dialog.addEventListener('close', () => {
    // Back where the focus was, if it is still there to take it.
    if (returnTo?.isConnected && typeof returnTo.focus === 'function') returnTo.focus();
    returnTo = null;
  });
  closer.addEventListener('click', () => dialog.close());

  return {
    fill,
    get open() { return dialog.open; },
    show() {
      if (dialog.open) return;
      returnTo = document.activeElement;
      dialog.showModal();
      // The dialog itself takes the focus, so that it opens at its top and is read from there.
      dialog.focus();
      dialog.scrollTop = 0;
    },
  };
}
