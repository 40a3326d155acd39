// The setup dialog's text screen in words, for a screen reader and for a screen too small to read
// 80 columns on: the dialog's title, its question as a heading, its list as a list box whose
// selected option is the highlighted entry, and the entry box as a labelled text field holding
// what the box holds. It follows text memory at every draw; a click or a tap on an option moves
// the highlight there (or takes it, when it is the highlighted one), as a tap on the screen does,
// and the keys on the list box are the dialog's own (the program reads them from the page).
'use strict';

const dialogMirror = (() => {
  const list = document.getElementById('mirror-list');
  const title = document.getElementById('mirror-title');
  const question = document.getElementById('mirror-question');
  const help = document.getElementById('mirror-help');
  const entryBlock = document.getElementById('mirror-entry');
  const entryLabel = document.getElementById('entry-label');
  const entryField = document.getElementById('entry');

  // Code page 437 as text: the box-drawing and block characters the dialog frames itself with
  // read as blanks; the rest of the upper half is not used by the dialog's words.
  const cellText = (cells, row, from, to, attribute) => {
    let text = '';
    for (let column = from; column <= to; column++) {
      const [code, colour] = [cells[(row * 80 + column) * 2], cells[(row * 80 + column) * 2 + 1]];
      text += (attribute !== undefined && colour !== attribute) || code < 0x20 || code >= 0x7f ? ' ' : String.fromCharCode(code);
    }
    return text.replace(/\s+/g, ' ').trim();
  };

  let shown = '';    // the list's entries as last built, to rebuild only on a change
  let selected = -1; // the highlighted one's row
  let open = false;  // whether the words stand for a dialog now

  // Only a change is written (the canvas redraws for the cursor's blink too).
  const setText = (element, text) => { if (element.textContent !== text) element.textContent = text; };

  function option(row, text) {
    const item = document.createElement('li');
    item.id = `mirror-option-${row}`;
    item.setAttribute('role', 'option');
    item.dataset.row = String(row);
    item.textContent = text;
    return item;
  }

  // The title (row 0), the question (row 4), the entries (rows 6 to 19 from column 10) and the
  // help line (row 23); with the entry box open (the cursor shown), its prompt (row 10) and what
  // it holds (row 12, from the box's left edge to the cursor).
  function follow(cells, boxOpen) {
    open = true;
    setText(title, cellText(cells, 0, 0, 79));
    setText(question, cellText(cells, 4, 8, 72));
    setText(help, cellText(cells, 23, 0, 79));
    const { highlighted, entries } = listEntries();
    const texts = entries.map((row) => `${row}:${cellText(cells, row, 10, 70)}`).join('\n');
    if (texts !== shown) {
      shown = texts;
      list.replaceChildren(...entries.map((row) => option(row, cellText(cells, row, 10, 70))));
      selected = -1;
    }
    if (highlighted !== selected) {
      selected = highlighted;
      for (const item of list.children) item.setAttribute('aria-selected', String(Number(item.dataset.row) === highlighted));
      if (highlighted >= 0) {
        list.setAttribute('aria-activedescendant', `mirror-option-${highlighted}`);
        const item = document.getElementById(`mirror-option-${highlighted}`);
        if (item && list.contains(document.activeElement)) item.scrollIntoView({ block: 'nearest' });
      } else {
        list.removeAttribute('aria-activedescendant');
      }
    }
    if (list.hidden !== boxOpen) list.hidden = boxOpen;
    if (entryBlock.hidden === boxOpen) entryBlock.hidden = !boxOpen;
    if (boxOpen) {
      setText(entryLabel, cellText(cells, 10, 0, 79, 0x30));
      const cursor = Module.vartelioDevice.cursor;
      let from = cursor.column;
      while (from > 0 && cells[(12 * 80 + from - 1) * 2] !== 0xB3) from--;
      let value = '';
      for (let column = from; column < cursor.column; column++) value += String.fromCharCode(cells[(12 * 80 + column) * 2]);
      if (entryField.value !== value) entryField.value = value;
    }
  }

  function close() {
    if (!open) return;
    open = false;
    shown = '';
    selected = -1;
    list.replaceChildren();
    list.removeAttribute('aria-activedescendant');
    entryBlock.hidden = true;
    entryField.value = '';
  }

  list.addEventListener('click', (e) => {
    const item = e.target.closest('[role="option"]');
    if (item && dialogShown()) chooseRow(Number(item.dataset.row));
  });

  return { follow, close };
})();
