// The page as a player around the show: a bar under the picture (pause, the time elapsed and the
// whole, the 18 scenes marked on a track that a click or a tap seeks on, the volume, a link to the
// moment, the frame as a PNG), the player's keys as the window has them (Space, Right, Left, Home,
// + and -, M), the level kept in the page's storage, and `#t=WHEN` in the address to start at a
// moment once the setup and the notice are done.
'use strict';

const player = (() => {
  const Scenes = 18;
  // The show's player's commands, by their number in the program (platform::Command).
  const Command = { PauseToggle: 0, NextScene: 1, PreviousScene: 2, Restart: 3, SeekTo: 4, VolumeUp: 5,
    VolumeDown: 6, MuteToggle: 7, SetVolume: 8 };

  // The bar, right under the picture: built here, so that the page's own markup stays as it is.
  const bar = document.createElement('section');
  bar.id = 'player';
  bar.hidden = true;
  bar.setAttribute('aria-label', 'Player');
  bar.innerHTML = `
    <button type="button" id="player-pause" aria-keyshortcuts="Space">Pause</button>
    <span id="player-time">0:00 / 0:00</span>
    <div id="player-track" role="slider" tabindex="0" aria-labelledby="player-scene" aria-valuemin="0"
         aria-valuemax="0" aria-valuenow="0" aria-keyshortcuts="ArrowLeft ArrowRight Home"><div id="player-played"></div></div>
    <span id="player-scene">Scene 1 of 18</span>
    <button type="button" id="player-mute" aria-keyshortcuts="M">Mute</button>
    <label id="player-volume-label">Volume <input type="range" id="player-volume" min="0" max="100" step="10" value="100"></label>
    <button type="button" id="player-link">Copy link to this moment</button>
    <button type="button" id="player-save">Save this frame</button>
    <span id="player-said" role="status"></span>`;
  const region = document.getElementById('player-region'); // the page's room for it, where it has one
  if (region) region.appendChild(bar);
  else document.getElementById('screen').after(bar);
  // The page's own controls (fullscreen, end the show) stand above the bar, never over it.
  new ResizeObserver(() => {
    document.body.style.setProperty('--player-height', `${bar.hidden ? 0 : bar.getBoundingClientRect().height}px`);
  }).observe(bar);
  const $ = (id) => document.getElementById(id);
  const pauseButton = $('player-pause'), time = $('player-time'), track = $('player-track'),
    played = $('player-played'), sceneText = $('player-scene'), muteButton = $('player-mute'),
    slider = $('player-volume'), said = $('player-said');

  // The moment asked for in the address: `#t=WHEN` (the WHEN of --start).
  const askedStart = () => {
    const match = /(?:^#|&)t=([^&]*)/.exec(window.location.hash);
    return match ? decodeURIComponent(match[1]).trim() : '';
  };

  const device = () => Module.vartelioDevice;

  let status = null; // the latest answer of the show's player
  let scenesDrawn = false;
  let ticker = null;

  // What the bar shows, once the show's picture is up and its music has started.
  function readStatus() {
    const d = device();
    if (page.state !== 'running' || !d || !d.image || d.image.width !== 320 || !Module._vartelio_player_status) return null;
    const at = Module._vartelio_player_status() >> 3;
    const [elapsed, total, scene, paused, rebuilding, volume, muted] = Module.HEAPF64.subarray(at, at + 7);
    if (scene < 1) return null;
    let starts = null;
    if (Module._vartelio_scene_starts) {
      const first = Module._vartelio_scene_starts() >> 3;
      starts = Array.from(Module.HEAPF64.subarray(first, first + Scenes));
    }
    return { elapsed, total, scene, paused: paused !== 0, rebuilding: rebuilding !== 0, volume, muted: muted !== 0, starts };
  }

  // m:ss as the bar says it; the link keeps tenths when there are any.
  const clock = (seconds) => {
    const whole = Math.max(0, Math.floor(seconds + 1e-6));
    return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
  };
  const linkTime = (seconds) => {
    const tenths = Math.max(0, Math.floor(seconds * 10 + 1e-6));
    const m = Math.floor(tenths / 600), s = (tenths % 600) / 10;
    return `${m}:${s < 10 ? '0' : ''}${s % 1 ? s.toFixed(1) : s}`;
  };

  function sceneLabel(number) {
    const label = Module._vartelio_scene_label ? Module.UTF8ToString(Module._vartelio_scene_label(number)) : '';
    return label ? `Scene ${number} of ${Scenes}: ${label}` : `Scene ${number} of ${Scenes}`;
  }

  function drawScenes(s) {
    for (let n = 1; n <= Scenes; n++) {
      if (s.starts[n - 1] < 0) continue;
      const mark = document.createElement('span');
      mark.className = 'mark';
      mark.style.left = `${(100 * s.starts[n - 1]) / s.total}%`;
      mark.title = sceneLabel(n);
      track.appendChild(mark);
    }
    scenesDrawn = true;
  }

  // The bar from the show's player's state.
  function update() {
    const s = readStatus();
    status = s;
    const on = s !== null;
    if (bar.hidden === on) {
      bar.hidden = !on;
      document.body.classList.toggle('player-on', on);
    }
    if (!on) {
      if (ticker === null && page.state === 'running') ticker = setInterval(update, 250);
      return;
    }
    if (!scenesDrawn && s.starts && s.total > 0) drawScenes(s);
    pauseButton.textContent = s.paused ? 'Play' : 'Pause';
    pauseButton.classList.toggle('on', s.paused);
    time.textContent = `${clock(s.elapsed)} / ${clock(s.total)}`;
    played.style.width = `${s.total ? Math.min(100, (100 * s.elapsed) / s.total) : 0}%`;
    const scene = sceneLabel(s.scene);
    if (sceneText.textContent !== scene) sceneText.textContent = scene;
    track.setAttribute('aria-valuemax', String(Math.round(s.total)));
    track.setAttribute('aria-valuenow', String(Math.floor(s.elapsed)));
    track.setAttribute('aria-valuetext', `${clock(s.elapsed)} of ${clock(s.total)}, ${scene}`);
    if (document.activeElement !== slider) slider.value = String(s.volume);
    slider.setAttribute('aria-valuetext', s.muted ? `muted (${s.volume}%)` : `${s.volume}%`);
    muteButton.textContent = s.muted ? 'Unmute' : 'Mute';
    muteButton.classList.toggle('on', s.muted);
    // Nothing is looked at while paused: the page then costs what an idle one does.
    if (s.paused && ticker !== null) { clearInterval(ticker); ticker = null; }
    else if (!s.paused && ticker === null) ticker = setInterval(update, 250);
  }

  // A command to the show's player, which takes it after its frame (at once while paused); the
  // bar follows once it has.
  function command(what, { when = '', level = 0 } = {}) {
    if (!status) return;
    // The moment's text on the program's stack, as ccall would put it (ccall itself, called while
    // the program sleeps, would keep the runtime alive past the program's exit).
    const text = new TextEncoder().encode(when).subarray(0, 23);
    const stack = Module.stackSave();
    const at = Module.stackAlloc(24);
    Module.HEAPU8.fill(0, at, at + 24);
    Module.HEAPU8.set(text, at);
    Module._vartelio_command(what, at, level);
    Module.stackRestore(stack);
    device().wakeCommandWaiter();
    setTimeout(update, 30);
    setTimeout(update, 150);
  }
  const togglePause = () => command(Command.PauseToggle);
  // Seconds as the program's words for them, to the millisecond.
  const seekTo = (when) => command(Command.SeekTo, { when: String(when) });
  const seek = (seconds) => seekTo(Math.min(Math.max(0, seconds), status ? status.total : 0).toFixed(3));

  // A short line beside the bar for what a control did (the link copied, the frame saved).
  let saidTimer = null;
  function say(text) {
    said.textContent = text;
    clearTimeout(saidTimer);
    saidTimer = setTimeout(() => { said.textContent = ''; }, 4000);
  }

  function linkToNow() {
    const url = new URL(window.location.href);
    url.hash = `t=${linkTime(status ? status.elapsed : 0)}`;
    return url.href;
  }
  async function copyLink() {
    if (!status) return;
    const link = linkToNow();
    window.history.replaceState(null, '', link);
    try {
      await navigator.clipboard.writeText(link);
      say(`Link copied: ${link}`);
    } catch (e) {
      say(`Link (in the address bar): ${link}`);
    }
  }

  // The frame as the screen shows it, 4:3 at 960x720: each pixel three times wide and high, then
  // the rows stretched linearly, as vartelio-capture --aspect does.
  function frameAsShown() {
    const screen = $('screen');
    const wide = document.createElement('canvas');
    wide.width = screen.width * 3;
    wide.height = screen.height * 3;
    const w = wide.getContext('2d');
    w.imageSmoothingEnabled = false;
    w.drawImage(screen, 0, 0, wide.width, wide.height);
    const out = document.createElement('canvas');
    out.width = 960;
    out.height = 720;
    const o = out.getContext('2d', { alpha: false });
    o.imageSmoothingEnabled = true;
    o.imageSmoothingQuality = 'low';
    o.drawImage(wide, 0, 0, 960, 720);
    return out;
  }
  function saveFrame() {
    if (!status) return;
    const name = `vartelio-${linkTime(status.elapsed).replace(':', 'm')}s-scene${String(status.scene).padStart(2, '0')}.png`;
    frameAsShown().toBlob((blob) => {
      if (!blob) { say('The frame could not be made into a PNG'); return; }
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      say(`Frame saved as ${name}`);
    }, 'image/png');
  }

  // A click or a tap on the track seeks to that point, on a scene's mark to the scene's start; a
  // drag follows the pointer.
  const MarkReach = 6; // pixels either side of a mark
  function seekAt(e) {
    if (!status) return;
    const r = track.getBoundingClientRect();
    if (status.starts && status.total > 0) {
      for (let n = Scenes; n >= 1; n--) {
        const x = r.left + (status.starts[n - 1] / status.total) * r.width;
        if (status.starts[n - 1] >= 0 && Math.abs(e.clientX - x) <= MarkReach) { seekTo(`scene:${n}`); return; }
      }
    }
    seek(((e.clientX - r.left) / r.width) * status.total);
  }
  track.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    track.focus({ preventScroll: true });
    if (track.setPointerCapture) track.setPointerCapture(e.pointerId);
    seekAt(e);
  });
  track.addEventListener('pointermove', (e) => { if (e.buttons && track.hasPointerCapture && track.hasPointerCapture(e.pointerId)) seekAt(e); });

  pauseButton.addEventListener('click', togglePause);
  muteButton.addEventListener('click', () => command(Command.MuteToggle));
  slider.addEventListener('input', () => command(Command.SetVolume, { level: Number(slider.value) }));
  $('player-link').addEventListener('click', copyLink);
  $('player-save').addEventListener('click', saveFrame);
  // A button clicked keeps no focus that Space would press again: Space is the pause key.
  for (const button of bar.querySelectorAll('button')) button.addEventListener('pointerup', () => button.blur());

  // The player's keys, ahead of the program's (which read only Esc during the show).
  const Keys = {
    ' ': Command.PauseToggle,
    ArrowRight: Command.NextScene,
    ArrowLeft: Command.PreviousScene,
    Home: Command.Restart,
    '+': Command.VolumeUp,
    '=': Command.VolumeUp,
    '-': Command.VolumeDown,
    m: Command.MuteToggle,
    M: Command.MuteToggle,
  };
  window.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey || !(e.key in Keys)) return;
    update();
    if (!status) return;
    const on = e.target && e.target.closest ? e.target : null;
    // A focused control keeps its own keys: a button its Space, the slider its arrows and Home.
    if (on && on.closest('button') && e.key === ' ') return;
    if (on && on === slider && /^Arrow|^Home$/.test(e.key)) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (!e.repeat || e.key !== ' ') command(Keys[e.key]);
  }, true);

  // A new #t= while the show plays seeks there.
  window.addEventListener('hashchange', () => {
    const when = askedStart();
    if (when && status) seekTo(when);
  });

  // Whether the program takes `when` as a moment (its --start would end the run on one it does not).
  function validWhen(when) {
    const text = new TextEncoder().encode(when);
    const stack = Module.stackSave();
    const at = Module.stackAlloc(text.length + 1);
    Module.HEAPU8.set(text, at);
    Module.HEAPU8[at + text.length] = 0;
    const valid = Module._vartelio_when_valid(at) === 1;
    Module.stackRestore(stack);
    return valid;
  }
  let startSaid = null; // what the bar says once it is up, about the address's moment

  return {
    // The program's arguments for the moment in the address; one it does not know is said, and the
    // show plays from its start.
    args: () => {
      const when = askedStart();
      if (!when) return [];
      if (validWhen(when)) return ['--start', when];
      startSaid = `"${when}" in the address is no moment of the show (83.5, 1:23.5, 12:32 or scene:4): it plays from the start`;
      return [];
    },
    // Called by the page once the program runs, at every draw until the bar is up, and at the end.
    started: update,
    drawn: () => {
      if (!bar.hidden || page.state !== 'running') return;
      update();
      if (!bar.hidden && startSaid) { say(startSaid); startSaid = null; }
    },
    ended: () => {
      clearInterval(ticker);
      ticker = null;
      status = null;
      bar.hidden = true;
      document.body.classList.remove('player-on');
    },
    status: () => { update(); return status; },
    seekToScene: (n) => seekTo(`scene:${n}`),
    linkToNow,
    frameAsShown,
  };
})();
