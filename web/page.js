// The page around the program: fetches the module and the font into the program's folder (saying
// at once which one the server would not give), asks for a key, a click or a tap before a show
// that needs no setup (browsers start sound only after one), runs the program, turns taps into
// the setup dialog's keys, and says when the show is over. `?time=virtual` runs it in virtual time
// (deterministic), `&hold=N,M-P` holds it at those retraces for the tests.
'use strict';

const page = {
  params: new URLSearchParams(window.location.search),
  lines: [],        // the console lines the program wrote
  state: 'loading', // loading, waiting (for the start key), running, ended; failed (could not start)
  exitCode: null,
  errors: [],
  firstDrawMs: null,  // page time of the first picture on the canvas
  showDrawMs: null,   // and of the first one after the program started
  silence: null,      // why the show went on without sound, once the program said so
};

const element = (id) => document.getElementById(id);

// A page opened from disk cannot fetch its program, its module or its font.
const served = window.location.protocol !== 'file:';

// A file's bytes, or why the server did not give them.
function fetchFile(name) {
  return fetch(name).then(
    (r) => (r.ok ? r.arrayBuffer() : { name, why: `HTTP ${r.status}${r.statusText ? ' ' + r.statusText : ''}` }),
    (e) => ({ name, why: `the server did not answer (${e.message})` }));
}
const fetched = served ? Promise.all([fetchFile('vartelio.s3m'), fetchFile('cp437-8x16.psf')]) : null;

var Module = {
  canvas: element('screen'),
  print: (line) => { page.lines.push(line); console.log(line); },
  printErr: (line) => { page.errors.push(line); console.warn(line); },
  onDraw: () => {
    if (page.firstDrawMs === null) page.firstDrawMs = performance.now();
    if (page.showDrawMs === null && page.state === 'running') page.showDrawMs = performance.now();
    followDialog();
    player.drawn();
  },
  onRuntimeInitialized: () => { start(); },
  onExit: (code) => { ended(code); },
  onAbort: (what) => { failed('The program could not start', escapeHtml(String(what))); },
  onSilence: (neverStarted) => {
    page.silence = neverStarted ? 'never started' : 'stopped';
    const notice = element('sound-notice');
    notice.textContent = neverStarted
      ? 'No sound: the browser did not start playing it. The show goes on silent; a reload tries again.'
      : 'No sound: the sound output stopped playing. The show goes on silent; a reload tries again.';
    notice.hidden = false;
  },
};

function deterministic() { return page.params.get('time') === 'virtual'; }

// The page's own message in place of the show, when it cannot run; `html` is the page's own text.
function failed(title, html) {
  page.state = 'failed';
  element('notice-title').textContent = title;
  element('notice-text').innerHTML = html;
  element('notice').hidden = false;
  element('stage').hidden = true;
}

const escapeHtml = (text) => text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);

if (served) {
  const script = document.createElement('script');
  script.src = 'vartelio.js';
  script.onerror = () => failed('vartelio.js could not be loaded', 'The server did not give the program: build the site with <code>make web</code> and serve <code>build-web/site</code>.');
  document.body.appendChild(script);
} else {
  failed('This page must be served, not opened as a file',
    'A browser does not let a page opened from disk load its program and its music. ' +
    'In the project\'s folder, run <code>python3 -m http.server -d build-web/site</code> ' +
    'and open <code>http://localhost:8000/</code>.');
}

async function start() {
  const files = await fetched;
  const missing = files.filter((f) => !(f instanceof ArrayBuffer));
  if (missing.length) {
    failed(missing.map((f) => `${f.name} could not be loaded: ${f.why}`).join('; '),
      `The show needs ${missing.map((f) => `<code>${escapeHtml(f.name)}</code>`).join(' and ')} beside ` +
      '<code>index.html</code> on the server; <code>make web</code> puts it in <code>build-web/site</code>.');
    return;
  }
  const [module, font] = files;
  Module.FS.mkdir('/platform');
  Module.FS.writeFile('/platform/cp437-8x16.psf', new Uint8Array(font));
  Module.FS.writeFile('/vartelio.s3m', new Uint8Array(module));
  if (!deterministic()) flashNotice.show();
  if (Module.vartelioStorage.hasFile('MIDAS.CFG') && !deterministic()) {
    page.state = 'waiting';
    Module._vartelio_start_screen();
    element('start-touch').hidden = !touchSeen;
    showPanel('start-panel');
    // G on the start screen answers the notice as the program's own notice does: the gentle show.
    const answer = await gesture();
    if (answer.type === 'keydown' && answer.code === 'KeyG') flashNotice.chooseGentle();
    showPanel(null);
    flashNotice.hide();
  }
  Module.vartelioDevice.forgetKeys();
  Module.vartelioStorage.tracking = true;
  page.state = 'running';
  player.started();
  Module.callMain([...flashNotice.args(), ...player.args()]);
}

function gesture() {
  return new Promise((resolve) => {
    const go = (e) => {
      if (e.type === 'keydown' && (e.altKey || e.ctrlKey || e.metaKey || e.key === 'F11')) return;
      if (e.target && e.target.closest && e.target.closest('a, button, label, input')) return;
      window.removeEventListener('keydown', go);
      window.removeEventListener('pointerdown', go);
      resolve(e);
    };
    window.addEventListener('keydown', go);
    window.addEventListener('pointerdown', go);
  });
}

function ended(code) {
  page.state = 'ended';
  // A start that could not play ends before the show's first picture: the notice goes with it.
  flashNotice.hide();
  page.exitCode = code;
  element('controls').hidden = true;
  player.ended();
  element('over-text').textContent = page.lines.some((line) => line.startsWith('MIDAS Error'))
    ? 'The show ended on the sound error above.' : 'The show is over.';
  followDialog();
  showPanel('over');
}

// One panel under the picture (or none); the picture leaves room for it.
function showPanel(id) {
  for (const panel of document.querySelectorAll('#below .panel')) panel.hidden = panel.id !== id;
  document.body.classList.toggle('panel', id !== null);
}

for (const link of document.querySelectorAll('.setup-again')) {
  link.addEventListener('click', (e) => {
    e.preventDefault();
    Module.vartelioStorage.clear();
    window.location.reload();
  });
}
element('again').addEventListener('click', (e) => {
  e.preventDefault();
  window.location.reload();
});

// Touch. The setup dialog is the program's text screen: a tap on an entry of its list moves the
// highlight there with the arrow keys, a tap on the highlighted entry takes it with Enter, the
// keys under the picture give Esc, the arrows and Enter, and the entry box types through a hidden
// input, which brings up the on-screen keyboard.
let touchSeen = window.matchMedia('(pointer: coarse)').matches;
const device = () => Module.vartelioDevice;
const dialogShown = () => page.state === 'running' && device() && device().keyReads > 0 && device().image &&
  device().image.width === 640;
const showShown = () => page.state === 'running' && device() && device().image && device().image.width === 320;

// The dialog's list: rows 6 to 19, each entry from column 9 on, the highlighted one grey on black
// (attribute 07h), the others black on grey (70h).
const ListRows = [6, 19], ListColumns = [9, 71], Highlighted = 0x07, Entry = 0x70;

function cellAt(cells, column, row) { return [cells[(row * 80 + column) * 2], cells[(row * 80 + column) * 2 + 1]]; }

function listEntries() {
  const at = Module._vartelio_text_memory();
  const cells = Module.HEAPU8.subarray(at, at + 4000);
  let highlighted = -1;
  const entries = [];
  for (let row = ListRows[0]; row <= ListRows[1]; row++) {
    const attribute = cellAt(cells, ListColumns[0], row)[1];
    let text = false;
    for (let column = ListColumns[0] + 1; column <= ListColumns[1] && !text; column++) text = cellAt(cells, column, row)[0] !== 0x20;
    if (attribute === Highlighted) highlighted = row;
    if (attribute === Highlighted || (attribute === Entry && text)) entries.push(row);
  }
  return { highlighted, entries };
}

// The entry box's prompt: row 10.
function promptText() {
  const at = Module._vartelio_text_memory();
  const cells = Module.HEAPU8.subarray(at + 10 * 160, at + 11 * 160);
  return String.fromCharCode(...cells.filter((_, i) => i % 2 === 0));
}

const entry = element('entry');
let entryOpen = false;

// Called at every draw: the touch keys show while the dialog asks, the hidden input takes the
// focus while its entry box is open.
function followDialog() {
  const dialog = dialogShown();
  const keys = element('touch-keys');
  if (page.state === 'running') {
    const want = dialog && touchSeen;
    if (keys.hidden === want) showPanel(want ? 'touch-keys' : null);
  }
  const open = dialog && device().cursor.column >= 0;
  if (open && !entryOpen) {
    entry.inputMode = /HEXADECIMAL/.test(promptText()) ? 'text' : 'numeric';
    entry.value = '';
    if (touchSeen) entry.focus({ preventScroll: true });
  } else if (!open && entryOpen) {
    entry.blur();
  }
  entryOpen = open;
}

element('screen').addEventListener('pointerdown', (e) => {
  if (!dialogShown()) return;
  if (entryOpen) {
    entry.focus({ preventScroll: true }); // within the tap, as a phone needs to bring up its keyboard
    return;
  }
  const rect = e.currentTarget.getBoundingClientRect();
  const column = Math.floor((e.clientX - rect.left) / rect.width * 80);
  const row = Math.floor((e.clientY - rect.top) / rect.height * 25);
  if (column < ListColumns[0] || column > ListColumns[1]) return;
  const { highlighted, entries } = listEntries();
  if (highlighted < 0 || !entries.includes(row)) return;
  if (row === highlighted) device().press(13);
  for (let k = 0; k < Math.abs(row - highlighted); k++) device().press(row > highlighted ? 0x150 : 0x148);
});

// A tap's mouse events would take the focus from the entry box's input.
element('screen').addEventListener('mousedown', (e) => e.preventDefault());

for (const button of element('touch-keys').querySelectorAll('button')) {
  button.addEventListener('pointerdown', (e) => e.preventDefault()); // the entry box keeps the focus
  button.addEventListener('click', () => { if (dialogShown()) device().press(Number(button.dataset.code)); });
}

// What the on-screen keyboard types: characters, deletions and its Enter (a keyboard with keys
// gives them as key events, which the program takes before they reach the input).
entry.addEventListener('beforeinput', (e) => {
  e.preventDefault();
  if (!dialogShown()) return;
  if (e.inputType === 'insertText' && e.data) for (const c of e.data) device().press(-c.codePointAt(0));
  else if (e.inputType === 'deleteContentBackward') device().press(8);
  else if (e.inputType === 'insertLineBreak') device().press(13);
});
entry.addEventListener('input', () => { entry.value = ''; });

// The controls (fullscreen, and during the show its end) and the mouse pointer show while the
// mouse moves or after a tap, and go after three quiet seconds.
const controls = element('controls');
let controlsTimer = null;
document.body.classList.add('quiet');
function showControls() {
  if (page.state === 'ended' || page.state === 'failed') return;
  element('end-show').hidden = !showShown();
  controls.hidden = false;
  document.body.classList.remove('quiet');
  clearTimeout(controlsTimer);
  controlsTimer = setTimeout(() => {
    controls.hidden = true;
    document.body.classList.add('quiet');
  }, 3000);
}
window.addEventListener('mousemove', showControls);
window.addEventListener('pointerdown', (e) => {
  if (e.pointerType === 'touch') touchSeen = true;
  if (e.pointerType !== 'mouse' && !e.target.closest('button, a')) showControls();
}, true);
element('fullscreen').addEventListener('click', () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch(() => {});
});
element('end-show').addEventListener('click', () => { if (showShown()) device().pressEsc(); });

// What the browser tests read.
window.vartelio = {
  page,
  device: () => Module.vartelioDevice,
  retraces: () => (page.state === 'ended' ? null : Module._vartelio_retraces()),
  held: () => (Module.vartelioDevice ? Module.vartelioDevice.held : 0),
  resume: () => { const d = Module.vartelioDevice; if (d && d.release) d.release(); },
  keyReads: () => (Module.vartelioDevice ? Module.vartelioDevice.keyReads : 0),
  songClock: () => Module._vartelio_song_clock(),
  noteRows: () => Module._vartelio_note_rows(),
  // Row starts noted so far, oldest first: [first frame, position, row].
  rowNotes: () => {
    const count = Module._vartelio_rows_noted(), kept = 4096;
    const all = Module.HEAPF64.subarray(Module._vartelio_row_notes() >> 3, (Module._vartelio_row_notes() >> 3) + kept * 3);
    const out = [];
    for (let i = Math.max(0, count - kept); i < count; i++) out.push(Array.from(all.subarray((i % kept) * 3, (i % kept) * 3 + 3)));
    return out;
  },
  textCells: () => {
    const at = Module._vartelio_text_memory();
    return Array.from(Module.HEAPU8.subarray(at, at + 4000));
  },
};
