// The page around the program: fetches the module and the font into the program's folder, asks
// for a key or a click before a show that needs no setup (browsers start sound only after one),
// runs the program, and offers a new run when it has ended. `?time=virtual` runs it in virtual
// time (deterministic), `&hold=N,M` holds it at those retraces for the tests.
'use strict';

const page = {
  params: new URLSearchParams(window.location.search),
  lines: [],        // the console lines the program wrote
  state: 'loading', // loading, waiting (for the start key), running, ended
  exitCode: null,
  errors: [],
  firstDrawMs: null,  // page time of the first picture on the canvas
  showDrawMs: null,   // and of the first one after the program started
};

const fetched = Promise.all([
  fetch('vartelio.s3m').then((r) => (r.ok ? r.arrayBuffer() : null)).catch(() => null),
  fetch('cp437-8x16.psf').then((r) => (r.ok ? r.arrayBuffer() : null)).catch(() => null),
]);

var Module = {
  canvas: document.getElementById('screen'),
  print: (line) => { page.lines.push(line); console.log(line); },
  printErr: (line) => { page.errors.push(line); console.warn(line); },
  onDraw: () => {
    if (page.firstDrawMs === null) page.firstDrawMs = performance.now();
    if (page.showDrawMs === null && page.state === 'running') page.showDrawMs = performance.now();
  },
  onRuntimeInitialized: () => { start(); },
  onExit: (code) => { ended(code); },
};

function deterministic() { return page.params.get('time') === 'virtual'; }

function hasSavedSetup() {
  const localStorage = Module.vartelioStorage.store();
  if (!localStorage) return false;
  for (let i = 0; i < localStorage.length; i++) {
    if (localStorage.key(i).toLowerCase() === 'vartelio:file:midas.cfg') return true;
  }
  return false;
}

async function start() {
  const [module, font] = await fetched;
  Module.FS.mkdir('/platform');
  if (font) Module.FS.writeFile('/platform/cp437-8x16.psf', new Uint8Array(font));
  // A module that is missing on the server is missing in the program's folder too.
  if (module) Module.FS.writeFile('/vartelio.s3m', new Uint8Array(module));
  if (!deterministic()) flashNotice.show();
  if (hasSavedSetup() && !deterministic()) {
    page.state = 'waiting';
    Module._vartelio_start_screen();
    showLinks(['setup-again']);
    await gesture();
    showLinks([]);
    flashNotice.hide();
  }
  Module.vartelioDevice.forgetKeys();
  Module.vartelioStorage.tracking = true;
  page.state = 'running';
  Module.callMain(flashNotice.args());
}

function gesture() {
  return new Promise((resolve) => {
    const go = (e) => {
      if (e.type === 'keydown' && (e.altKey || e.ctrlKey || e.metaKey || e.key === 'F11')) return;
      if (e.target && e.target.closest && e.target.closest('a, button, label, input')) return;
      window.removeEventListener('keydown', go);
      window.removeEventListener('pointerdown', go);
      resolve();
    };
    window.addEventListener('keydown', go);
    window.addEventListener('pointerdown', go);
  });
}

function ended(code) {
  page.state = 'ended';
  page.exitCode = code;
  showLinks(['again', 'setup-again']);
}

function showLinks(ids) {
  const nav = document.getElementById('links');
  for (const a of nav.querySelectorAll('a')) a.hidden = !ids.includes(a.id);
  nav.hidden = ids.length === 0;
}

document.getElementById('setup-again').addEventListener('click', (e) => {
  e.preventDefault();
  Module.vartelioStorage.clear();
  window.location.reload();
});
document.getElementById('again').addEventListener('click', (e) => {
  e.preventDefault();
  window.location.reload();
});

// The fullscreen button and the mouse pointer show while the mouse moves, and go after two quiet
// seconds.
const fullscreenButton = document.getElementById('fullscreen');
let buttonTimer = null;
document.body.classList.add('quiet');
window.addEventListener('mousemove', () => {
  fullscreenButton.hidden = false;
  document.body.classList.remove('quiet');
  clearTimeout(buttonTimer);
  buttonTimer = setTimeout(() => {
    fullscreenButton.hidden = true;
    document.body.classList.add('quiet');
  }, 2000);
});
fullscreenButton.addEventListener('click', () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch(() => {});
});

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
