// The page around the program: fetches the module and the font into the program's folder (saying
// how far the download is, and at once which one the server would not give or broke off), shows
// a start screen before a show that needs no setup (browsers start sound only after a gesture:
// Enter, Space, a click or a tap on the start), runs the program, says its console lines, turns
// taps into the setup dialog's keys, and ends on a card that says how the show ended.
// `?time=virtual` runs it in virtual time (deterministic), `&hold=N,M-P` holds it at those
// retraces for the tests.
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
  startedMs: null,    // page time the program started, and how long it ran
  ranMs: null,
};

const element = (id) => document.getElementById(id);

// A page opened from disk cannot fetch its program, its module or its font.
const served = window.location.protocol !== 'file:';

// A file's bytes, or why the server did not give them or broke the download off;
// `progress(name, got, total)` follows a download as it comes (total 0 when the server does not
// say). A request, not a fetch: its load event comes only once the response is whole, and its
// progress events say how far it is.
function fetchFile(name, progress) {
  return new Promise((resolve) => {
    const request = new XMLHttpRequest();
    request.open('GET', name);
    request.responseType = 'arraybuffer';
    request.onprogress = (e) => progress(name, e.loaded, e.lengthComputable ? e.total : 0);
    request.onload = () => {
      if (request.status < 200 || request.status > 299) {
        resolve({ name, why: `HTTP ${request.status}${request.statusText ? ' ' + request.statusText : ''}` });
      } else {
        resolve(request.response);
      }
    };
    // Nothing came at all, or the connection dropped before the whole file had come.
    request.onerror = () => resolve({
      name, why: downloads[name] && downloads[name].got > 0
        ? `the download broke off after ${downloads[name].got}${downloads[name].total ? ` of ${downloads[name].total}` : ''} bytes`
        : 'the server did not answer',
    });
    request.send();
  });
}

// What the page has of each download, said in the loading line.
const downloads = {};
function downloadProgress(name, got, total) {
  downloads[name] = { got, total };
  const said = Object.entries(downloads).map(([n, d]) =>
    (d.total ? `${n} ${Math.floor(d.got * 100 / d.total)}%` : `${n} ${Math.round(d.got / 1024)} kB`)).join(', ');
  element('loading').textContent = `Loading the show: ${said}`;
}
const fetched = served ? Promise.all([fetchFile('vartelio.s3m', downloadProgress), fetchFile('cp437-8x16.psf', downloadProgress)]) : null;

var Module = {
  canvas: element('screen'),
  print: (line) => { page.lines.push(line); console.log(line); sayLine(line); },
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
  element('about').hidden = true;
  setState();
}

// The page's state as classes of the body, for its layout; the page is touched only when the
// state changes, not at every frame of the show.
let stateShown = '';
function setState() {
  const now = [page.state, showShown(), dialogShown()].join();
  if (now === stateShown) return;
  stateShown = now;
  document.body.classList.toggle('showing', page.state === 'running' && showShown());
  document.body.classList.toggle('ended', page.state === 'ended');
  element('loading').hidden = page.state !== 'loading';
  element('intro-setup').hidden = !(page.state === 'loading' || dialogShown());
  element('screen').setAttribute('aria-label', dialogShown() ? 'The sound setup, in words below'
    : page.state === 'waiting' ? 'The show\'s first picture' : showShown() ? 'The show' : 'The show\'s screen');
}

// A console line, said in words as it comes.
function sayLine(line) {
  const said = document.createElement('p');
  said.textContent = line;
  element('console').appendChild(said);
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
    setState();
    Module._vartelio_poster();
    showPanel('start-panel');
    // G on the start screen answers the notice as the program's own notice does: the gentle show.
    if (await startPressed() === 'gentle') flashNotice.chooseGentle();
    showPanel(null);
    flashNotice.hide();
  }
  Module.vartelioDevice.forgetKeys();
  Module.vartelioStorage.tracking = true;
  page.state = 'running';
  page.startedMs = performance.now();
  setState();
  player.started();
  Module.callMain([...flashNotice.args(), ...player.args()]);
}

// The start: the Start button (by a click, a tap, Enter or Space on it), a click or a tap on the
// poster or beside it, Enter or Space while no control has the focus, or G for the gentle show
// (answers 'gentle' then). No other key starts the show, so that Tab reaches the gentle box and
// "Set up sound again" first.
function startPressed() {
  return new Promise((resolve) => {
    const button = element('start');
    const done = (how) => {
      window.removeEventListener('keydown', key);
      button.removeEventListener('click', begin);
      element('stage').removeEventListener('pointerdown', pointer);
      resolve(how);
    };
    const begin = () => done('start');
    const pointer = (e) => { if (!e.target.closest('a, button, label, input')) begin(); };
    const key = (e) => {
      if (e.altKey || e.ctrlKey || e.metaKey || e.repeat) return;
      if (e.code === 'KeyG') {
        e.preventDefault();
        done('gentle');
        return;
      }
      if (e.key !== 'Enter' && e.key !== ' ') return;
      const at = document.activeElement;
      if (at && at !== document.body && at !== element('screen')) return; // the control's own
      e.preventDefault();
      begin();
    };
    window.addEventListener('keydown', key);
    button.addEventListener('click', begin);
    element('stage').addEventListener('pointerdown', pointer);
  });
}

// How long the show ran, in words.
function ranFor(ms) {
  const seconds = Math.round(ms / 1000);
  const minutes = Math.floor(seconds / 60);
  return minutes ? `${minutes} min ${seconds % 60} s` : `${seconds} s`;
}

// The end card: how the show ended, in words, and what can come next.
function ended(code) {
  page.state = 'ended';
  // A start that could not play ends before the show's first picture: the notice goes with it.
  flashNotice.hide();
  page.exitCode = code;
  page.ranMs = page.startedMs === null ? 0 : performance.now() - page.startedMs;
  element('controls').hidden = true;
  player.ended();
  const error = page.lines.find((line) => line.startsWith('MIDAS Error') || line.startsWith('FATAL MIDAS'));
  const cancelled = page.lines.includes('Configuration NOT saved');
  if (error) {
    element('over-text').textContent = cancelled ? 'The sound setup was cancelled.' : 'The show ended on a sound error.';
    element('over-detail').textContent = cancelled
      ? `No sound setup was saved, so the show could not start ("${error}"). "Set up sound again" asks the questions again.`
      : `The program said "${error}".${error === 'MIDAS Error: Disk full' ? ' The browser\'s storage for this page is full, so the sound setup could not be kept.' : ''} "Set up sound again" asks the sound questions again.`;
  } else {
    element('over-text').textContent = 'The show is over.';
    element('over-detail').textContent = `It ran for ${ranFor(page.ranMs)}.`;
  }
  followDialog();
  showPanel('over');
  setState();
  element('over-text').focus({ preventScroll: true });
}

// One panel under the picture (or none); the picture leaves room for it.
function showPanel(id) {
  for (const panel of document.querySelectorAll('#below .panel')) panel.hidden = panel.id !== id;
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
// highlight there with the arrow keys, a tap on the highlighted entry takes it with Enter; the
// same on the dialog's list in words under it (mirror.js), whose keys give the arrows, Enter and
// a cancel that asks first; the entry box types through its text field, which brings up the
// on-screen keyboard.
let touchSeen = window.matchMedia('(pointer: coarse)').matches;
document.body.classList.toggle('touch', touchSeen);
function device() { return Module.vartelioDevice; }
function dialogShown() {
  return page.state === 'running' && Boolean(device()) && device().keyReads > 0 && Boolean(device().image) && device().image.width === 640;
}
function showShown() {
  return page.state === 'running' && Boolean(device()) && Boolean(device().image) && device().image.width === 320;
}

// The dialog's list: rows 6 to 19, each entry from column 9 on, the highlighted one grey on black
// (attribute 07h), the others black on grey (70h).
const ListRows = [6, 19], ListColumns = [9, 70], Highlighted = 0x07, Entry = 0x70;

function textCells() {
  const at = Module._vartelio_text_memory();
  return Module.HEAPU8.subarray(at, at + 4000);
}

function cellAt(cells, column, row) { return [cells[(row * 80 + column) * 2], cells[(row * 80 + column) * 2 + 1]]; }

function listEntries() {
  const cells = textCells();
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

// Moves the highlight to the list's entry on `row`, or takes it when it is the highlighted one.
function chooseRow(row) {
  const { highlighted, entries } = listEntries();
  if (highlighted < 0 || !entries.includes(row)) return;
  if (row === highlighted) device().press(13);
  for (let k = 0; k < Math.abs(row - highlighted); k++) device().press(row > highlighted ? 0x150 : 0x148);
}

// The entry box's prompt: row 10.
function promptText() {
  return String.fromCharCode(...textCells().subarray(10 * 160, 11 * 160).filter((_, i) => i % 2 === 0));
}

const entry = element('entry');
let entryOpen = false;

// Called at every draw: the dialog in words follows the text screen, the touch keys show while
// the dialog asks on a touch screen, and the entry box's text field takes the focus while the box
// is open where the list in words or a touch had it.
function followDialog() {
  const dialog = dialogShown();
  setState();
  if (page.state === 'running' || page.state === 'ended') {
    const mirror = element('mirror');
    if (mirror.hidden === dialog) showPanel(dialog ? 'mirror' : null);
    if (page.state === 'ended') showPanel('over');
  }
  if (element('touch-keys').hidden !== !(touchSeen && dialog)) element('touch-keys').hidden = !(touchSeen && dialog);
  const open = dialog && device().cursor.column >= 0;
  const focusInMirror = element('mirror').contains(document.activeElement);
  if (dialog) dialogMirror.follow(textCells(), open);
  else dialogMirror.close();
  if (open && !entryOpen) {
    entry.inputMode = /HEXADECIMAL/.test(promptText()) ? 'text' : 'numeric';
    if (touchSeen || focusInMirror) entry.focus({ preventScroll: !focusInMirror });
  } else if (!open && entryOpen) {
    if (dialog && document.activeElement === entry) element('mirror-list').focus({ preventScroll: true });
    else entry.blur();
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
  chooseRow(row);
});

// A tap's mouse events would take the focus from the entry box's text field.
element('screen').addEventListener('mousedown', (e) => e.preventDefault());

for (const button of element('touch-keys').querySelectorAll('button[data-code]')) {
  button.addEventListener('pointerdown', (e) => { if (entryOpen) e.preventDefault(); }); // the entry box keeps the focus
  button.addEventListener('click', () => { if (dialogShown()) device().press(Number(button.dataset.code)); });
}

// "Cancel setup" asks once: the setup's Esc ends it without a sound setup, and with it the show.
element('cancel-setup').addEventListener('click', () => {
  if (!dialogShown()) return;
  element('cancel-ask').hidden = false;
  element('cancel-no').focus();
});
element('cancel-no').addEventListener('click', () => {
  element('cancel-ask').hidden = true;
  element('cancel-setup').focus();
});
element('cancel-yes').addEventListener('click', () => {
  element('cancel-ask').hidden = true;
  if (dialogShown()) device().press(27);
});

// What the on-screen keyboard types: characters, deletions and its Enter (a keyboard with keys
// gives them as key events, which the program takes before they reach the field; the field then
// shows what the box holds).
entry.addEventListener('beforeinput', (e) => {
  e.preventDefault();
  if (!dialogShown()) return;
  if (e.inputType === 'insertText' && e.data) for (const c of e.data) device().press(-c.codePointAt(0));
  else if (e.inputType === 'deleteContentBackward') device().press(8);
  else if (e.inputType === 'insertLineBreak') device().press(13);
});

// The keyboard on the list in words is the keyboard on the screen: the screen shows that focus.
element('mirror-list').addEventListener('focus', () => document.body.classList.add('mirror-focus'));
element('mirror-list').addEventListener('blur', () => document.body.classList.remove('mirror-focus'));

// The controls (fullscreen, and during the show its end) and the mouse pointer show while the
// mouse moves or after a tap, and go after three quiet seconds.
const controls = element('controls');
let controlsTimer = null;
document.body.classList.add('quiet');
function showControls() {
  if (!showShown()) return;
  element('end-show').hidden = !showShown();
  controls.hidden = false;
  placeControls();
  document.body.classList.remove('quiet');
  clearTimeout(controlsTimer);
  controlsTimer = setTimeout(() => {
    controls.hidden = true;
    controls.style.flexDirection = '';
    document.body.classList.add('quiet');
    placeControls();
  }, 3000);
}
// In the black bar beside the picture where it is wide enough for them, else in the one under it,
// else the picture makes room under itself while they show; in the player's bar, they have their
// place in its row.
function placeControls() {
  if (controls.closest('#player')) return;
  if (controls.hidden) { document.body.classList.remove('controls-below'); return; }
  document.body.classList.remove('controls-below');
  const picture = element('screen').getBoundingClientRect();
  const size = controls.getBoundingClientRect();
  const margin = 8;
  controls.style.top = controls.style.left = '';
  controls.style.right = controls.style.bottom = `${margin}px`;
  if (window.innerWidth - picture.right >= size.width + 2 * margin) return;
  if (window.innerHeight - picture.bottom >= size.height + 2 * margin) return;
  controls.style.flexDirection = 'row';
  document.body.classList.add('controls-below');
}
window.addEventListener('resize', () => { if (!controls.hidden) placeControls(); });
window.addEventListener('mousemove', showControls);
window.addEventListener('pointerdown', (e) => {
  if (e.pointerType === 'touch' && !touchSeen) { touchSeen = true; document.body.classList.add('touch'); }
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
