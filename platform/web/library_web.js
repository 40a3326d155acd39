// The JavaScript half of the web platform (an emscripten library): the page's clock, held while
// the page is hidden; the waits in which the browser runs (Asyncify); the canvas and its refresh;
// the keys; the audio context. web_bridge.h declares what the C++ half calls.
mergeInto(LibraryManager.library, {
  $Web__postset: 'Web.init();',
  $Web: {
    deterministic: false,
    holds: null, // the retraces to hold at (a Set, made at init)
    // The page's clock stands still while the page is hidden: page time spent so, and since when
    // it stands now (null while it runs).
    frozenTotal: 0,
    frozenSince: null,
    // Called once the clock runs again.
    onThaw: [],
    // The canvas refresh stops while the clock stands or the show is paused, until a new picture.
    refreshStopped: false,
    // The show paused: its output held (the context suspended, its queued sound kept).
    audioHeld: false,
    // The output level, 0 to 1, applied at a gain before the context's output.
    volume: 1,
    // A paused show's wait for the page's next command (or Esc, or its timeout), and its timeout.
    commandWaiter: null,
    commandTimer: null,
    // Text screen keys not yet read (DOS codes, or minus a typed character's code point), and
    // the read waiting for one.
    keys: [],
    keyWaiter: null,
    keyReads: 0,
    escLatched: false,
    escHeld: false,
    // An Esc held since before the program's start (the key that started it): its repeats are not
    // presses, until it is let go or pressed anew.
    escStale: false,
    // The latest picture, its cursor, and whether the canvas shows it yet.
    image: null,
    cursor: { column: -1, row: 0, colour: '#aaaaaa' },
    dirty: false,
    blinkOn: true,
    // Deterministic mode: the retrace the show is held at, and how to let it go on.
    held: 0,
    release: null,
    retraces: 0,
    audio: null,
    // Why the show went silent, once the program has said so.
    silence: null,
    // Measurements: when set to { work: [], draws: [] }, the main thread's time in the program
    // between two retrace waits and in each canvas draw, in milliseconds.
    trace: null,
    woke: null,
    channel: null,
    canvas: null,
    context2d: null,

    init: function () {
      Module['vartelioDevice'] = Web;
      if (typeof window === 'undefined') return;
      const params = new URLSearchParams(window.location.search);
      Web.deterministic = params.get('time') === 'virtual';
      Web.holds = new Set();
      // Retraces, or runs of them as first-last.
      for (const k of (params.get('hold') || '').split(',')) {
        const [first, last] = k.split('-').map(Number);
        for (let n = first; k && n <= (last || first); n++) Web.holds.add(n);
      }
      Web.channel = new MessageChannel();
      Web.channel.port1.onmessage = function () {
        const go = Web.yielded;
        Web.yielded = null;
        if (!go) return;
        if (Web.frozenSince !== null) Web.onThaw.push(function () { Web.resume(go); });
        else Web.resume(go);
      };
      document.addEventListener('visibilitychange', Web.visibilityChanged);
      window.addEventListener('keydown', Web.keyDown, true);
      window.addEventListener('keyup', Web.keyUp, true);
      window.addEventListener('pointerdown', Web.gesture, true);
      Web.refresh();
      Web.blink(true);
    },

    // Goes on with the program after a wait; its exit (std::exit) ends the run here, quietly.
    resume: function (wake, value) {
      try {
        wake(value);
      } catch (e) {
        if (!(e instanceof ExitStatus) && e !== 'unwind') throw e;
      }
    },

    now: function () {
      const t = performance.now() - Web.frozenTotal;
      return Web.frozenSince === null ? t : t - (performance.now() - Web.frozenSince);
    },

    // The clock, the retrace waits and the sound stop together while the page is hidden, at once
    // (the audio context is suspended, its queued sound kept), and go on together from the same
    // retrace and the same sample.
    freezeChanged: function () {
      const frozen = document.hidden;
      if (frozen) {
        if (Web.frozenSince !== null) return;
        Web.frozenSince = performance.now();
        Web.blink(false);
        if (Web.audio) Web.audio.context.suspend();
        return;
      }
      if (Web.frozenSince === null) return;
      Web.frozenTotal += performance.now() - Web.frozenSince;
      Web.frozenSince = null;
      if (Web.audio && !Web.audioHeld) Web.audio.context.resume().catch(function () {});
      Web.blink(!Web.audioHeld);
      Web.startRefresh();
      const waiting = Web.onThaw;
      Web.onThaw = [];
      for (const f of waiting) f();
    },

    visibilityChanged: function () { Web.freezeChanged(); },

    // The text screen's cursor blinks while the clock runs.
    blinkTimer: null,
    blink: function (on) {
      if (on && Web.blinkTimer === null) {
        Web.blinkTimer = setInterval(function () { Web.blinkOn = !Web.blinkOn; if (Web.cursor.column >= 0) Web.dirty = true; }, 267);
      } else if (!on && Web.blinkTimer !== null) {
        clearInterval(Web.blinkTimer);
        Web.blinkTimer = null;
      }
    },

    holdAudio: function (held) {
      Web.audioHeld = Boolean(held);
      Web.blink(!Web.audioHeld && Web.frozenSince === null);
      const a = Web.audio;
      if (!a) return;
      if (Web.audioHeld) a.context.suspend();
      else if (Web.frozenSince === null) a.context.resume().catch(function () {});
    },

    setVolume: function (level) {
      Web.volume = Math.min(1, Math.max(0, Number(level) || 0));
      const a = Web.audio;
      if (a && a.gain) a.gain.gain.value = Web.volume;
    },

    // A command pushed by the page, or Esc: a paused show looks at once.
    wakeCommandWaiter: function () {
      const wake = Web.commandWaiter;
      if (!wake) return;
      Web.commandWaiter = null;
      clearTimeout(Web.commandTimer);
      Web.resume(wake);
    },

    // Browsers start sound only after a user gesture: every key and click is offered as one. (A
    // resume the close of the context overtakes, at the show's end, is refused: nothing is lost.)
    gesture: function () {
      if (Web.audio && Web.audio.context.state === 'suspended' && Web.frozenSince === null && !Web.audioHeld) Web.audio.context.resume().catch(function () {});
    },

    toggleFullscreen: function () {
      if (document.fullscreenElement) document.exitFullscreen();
      else document.documentElement.requestFullscreen().catch(function () {});
    },

    // The PC's extended keys: 256 plus the scan code.
    extendedKeys: { ArrowUp: 0x148, ArrowDown: 0x150, ArrowLeft: 0x14B, ArrowRight: 0x14D },

    keyDown: function (e) {
      Web.gesture();
      if ((e.key === 'Enter' && e.altKey) || e.key === 'F11') {
        e.preventDefault();
        if (!e.repeat) Web.toggleFullscreen();
        return;
      }
      if (e.ctrlKey || e.metaKey || e.altKey) return;
      // Enter and Space on one of the page's buttons, links or check boxes work that control.
      if ((e.key === 'Enter' || e.key === ' ') && e.target && e.target.closest &&
          e.target.closest('button, a[href], input[type="checkbox"], summary')) return;
      if (e.key === 'Escape' && Web.escStale && e.repeat) { e.preventDefault(); return; }
      let code = null;
      if (e.key === 'Escape') { code = 27; Web.escLatched = true; Web.escHeld = true; Web.escStale = false; Web.wakeCommandWaiter(); }
      else if (e.key === 'Enter') code = 13;
      else if (e.key === 'Backspace') code = 8;
      else if (e.key in Web.extendedKeys) code = Web.extendedKeys[e.key];
      else if ([...e.key].length === 1) code = -e.key.codePointAt(0);
      if (code === null) return;
      e.preventDefault();
      Web.press(code);
    },

    // A key for the text screen (a DOS code, or minus a typed character's code point): the BIOS
    // keeps 15; later ones are lost until the program reads some.
    press: function (code) {
      if (Web.keys.length < 15) Web.keys.push(code);
      Web.wakeKeyReader();
    },

    // Esc as the show reads it, from a button of the page.
    pressEsc: function () {
      Web.escLatched = true;
      Web.wakeCommandWaiter();
      Web.press(27);
    },

    keyUp: function (e) {
      if (e.key === 'Escape') { Web.escHeld = false; Web.escStale = false; }
    },

    wakeKeyReader: function () {
      if (!Web.keyWaiter || Web.keys.length === 0) return;
      const wake = Web.keyWaiter;
      Web.keyWaiter = null;
      Web.resume(wake, Web.keys.shift());
    },

    // Forgets keys and Esc typed before the program asked for any (the key that started it).
    forgetKeys: function () {
      Web.keys = [];
      Web.escLatched = false;
      Web.escStale = Web.escHeld;
      Web.escHeld = false;
    },

    present: function (pointer, width, height, column, row, colour) {
      if (!Web.image || Web.image.width !== width || Web.image.height !== height) {
        Web.image = new ImageData(width, height);
      }
      Web.image.data.set(HEAPU8.subarray(pointer, pointer + width * height * 4));
      Web.cursor.column = column;
      Web.cursor.row = row;
      Web.cursor.colour = '#' + colour.toString(16).padStart(6, '0');
      Web.blinkOn = true;
      Web.dirty = true;
      Web.startRefresh();
    },

    draw: function () {
      const began = Web.trace ? performance.now() : 0;
      Web.drawImage();
      if (Web.trace) Web.trace.draws.push(performance.now() - began);
    },

    drawImage: function () {
      Web.dirty = false;
      if (!Web.image) return;
      if (!Web.canvas) {
        Web.canvas = Module['canvas'] || document.getElementById('screen');
        if (!Web.canvas) return;
      }
      if (Web.canvas.width !== Web.image.width || Web.canvas.height !== Web.image.height || !Web.context2d) {
        Web.canvas.width = Web.image.width;
        Web.canvas.height = Web.image.height;
        Web.context2d = Web.canvas.getContext('2d', { alpha: false });
      }
      Web.context2d.putImageData(Web.image, 0, 0);
      if (Web.cursor.column >= 0 && Web.blinkOn) {
        // The VGA's underline cursor: the cell's two bottom scan lines in its foreground colour.
        Web.context2d.fillStyle = Web.cursor.colour;
        Web.context2d.fillRect(Web.cursor.column * 8, Web.cursor.row * 16 + 14, 8, 2);
      }
      if (Module['onDraw']) Module['onDraw']();
    },

    refresh: function () {
      if (Web.dirty) Web.draw();
      if (Web.frozenSince !== null || Web.audioHeld) { Web.refreshStopped = true; return; }
      requestAnimationFrame(Web.refresh);
    },

    startRefresh: function () {
      if (!Web.refreshStopped) return;
      Web.refreshStopped = false;
      requestAnimationFrame(Web.refresh);
    },

    // A wait of the program. Short ones (a retrace) end at an animation frame: the program takes
    // every retrace due by then in one turn and its latest picture goes on the canvas in the same
    // frame, so the page wakes once a display frame instead of once a retrace as well. Longer ones
    // sleep on a timer until the last display frame or so before their end.
    sleepUntil: function (deadline, wake) {
      if (Web.trace && Web.woke !== null) Web.trace.work.push(performance.now() - Web.woke);
      const check = function () {
        if (Web.frozenSince !== null) { Web.onThaw.push(check); return; }
        const left = deadline - Web.now();
        if (left <= 0.5) {
          Web.woke = performance.now();
          Web.resume(wake);
          if (Web.dirty) Web.draw();
        }
        else if (left > Web.FrameTimerMs) setTimeout(check, left - Web.FrameTimerMs);
        else requestAnimationFrame(check);
      };
      check();
    },
    // How close to its end a wait goes over to animation frames.
    FrameTimerMs: 20,

    // The frames of the queued stream the speaker has played, never going back.
    heard: function () {
      const a = Web.audio;
      if (!a || a.start === null) return -1;
      if (a.context.state !== 'running') return a.heard;
      const stamp = a.context.getOutputTimestamp ? a.context.getOutputTimestamp() : null;
      let time;
      if (stamp && stamp.performanceTime > 0) time = stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
      else time = a.context.currentTime - (a.context.outputLatency || a.context.baseLatency || 0);
      const frames = Math.min(a.queued, Math.floor((time - a.start) * a.rate));
      if (frames > a.heard) a.heard = frames;
      return a.heard;
    },
  },

  web_now_ms__deps: ['$Web'],
  web_now_ms: function () { return Web.now(); },

  web_deterministic__deps: ['$Web'],
  web_deterministic: function () { return Web.deterministic ? 1 : 0; },

  web_sleep_until__deps: ['$Web'],
  web_sleep_until: function (deadline) {
    return Asyncify.handleSleep(function (wake) { Web.sleepUntil(deadline, wake); });
  },

  web_yield__deps: ['$Web'],
  web_yield: function () {
    return Asyncify.handleSleep(function (wake) {
      Web.yielded = wake;
      Web.channel.port2.postMessage(0);
    });
  },

  web_hold_wanted__deps: ['$Web'],
  web_hold_wanted: function (retrace) {
    Web.retraces = retrace;
    return Web.holds.has(retrace) ? 1 : 0;
  },

  web_hold__deps: ['$Web'],
  web_hold: function (retrace) {
    return Asyncify.handleSleep(function (wake) {
      Web.draw();
      Web.held = retrace;
      Web.release = function () { Web.held = 0; Web.release = null; Web.resume(wake); };
    });
  },

  web_next_key__deps: ['$Web'],
  web_next_key: function () {
    return Asyncify.handleSleep(function (wake) {
      Web.keyReads++;
      Web.keyWaiter = wake;
      Web.wakeKeyReader();
    });
  },

  web_esc_down__deps: ['$Web'],
  web_esc_down: function () {
    const down = Web.escLatched || Web.escHeld;
    Web.escLatched = false;
    return down ? 1 : 0;
  },

  // The keys of the notice the program can show before the show (the page shows its own and
  // starts the program without it): kept by listeners of their own, which take no event from the
  // page's. A press counts even when let go before the program looks; a key down at the last
  // forget counts only once let go and pressed anew.
  $NoticeKeys: {
    down: null,
    heldFromBefore: null,
    first: 0,
    listen: function () {
      if (NoticeKeys.down) return;
      NoticeKeys.down = new Set();
      NoticeKeys.heldFromBefore = new Set();
      window.addEventListener('keydown', (e) => {
        NoticeKeys.down.add(e.code);
        if (e.repeat || NoticeKeys.heldFromBefore.has(e.code) || NoticeKeys.first) return;
        if (['Shift', 'Control', 'Alt', 'Meta', 'F11'].includes(e.key) || (e.key === 'Enter' && e.altKey)) return;
        NoticeKeys.first = e.key === 'Escape' ? 1 : e.code === 'KeyG' ? 2 : 3;
      });
      window.addEventListener('keyup', (e) => {
        NoticeKeys.down.delete(e.code);
        NoticeKeys.heldFromBefore.delete(e.code);
      });
      window.addEventListener('blur', () => NoticeKeys.down.clear());
    },
  },
  web_take_key_press__deps: ['$NoticeKeys'],
  web_take_key_press: function () {
    NoticeKeys.listen();
    const first = NoticeKeys.first;
    NoticeKeys.first = 0;
    return first;
  },
  web_forget_key_presses__deps: ['$NoticeKeys'],
  web_forget_key_presses: function () {
    NoticeKeys.listen();
    NoticeKeys.first = 0;
    NoticeKeys.heldFromBefore = new Set(NoticeKeys.down);
  },

  web_present__deps: ['$Web'],
  web_present: function (pointer, width, height, column, row, colour) {
    Web.present(pointer, width, height, column, row, colour);
  },

  web_audio_open__deps: ['$Web'],
  web_audio_open: function (rate, channels) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    if (rate === 0) return 1; // only asked whether there is an output
    let context;
    try {
      context = new Context({ sampleRate: rate, latencyHint: 'playback' });
    } catch (e) {
      try { context = new Context({ latencyHint: 'playback' }); } catch (e2) { return 0; }
    }
    const gain = context.createGain();
    gain.gain.value = Web.volume;
    gain.connect(context.destination);
    Web.audio = { context: context, gain: gain, rate: rate, channels: channels, start: null, queued: 0, heard: -1, gaps: 0,
      sources: new Set() };
    if (Web.audioHeld) context.suspend();
    else if (context.state === 'suspended' && Web.frozenSince === null) context.resume().catch(function () {});
    return 1;
  },

  web_audio_heard__deps: ['$Web'],
  web_audio_heard: function () { return Web.heard(); },

  web_audio_lead_frames__deps: ['$Web'],
  web_audio_lead_frames: function () {
    const a = Web.audio;
    // What the output holds itself (not yet known before it first plays: 100 ms is taken), and
    // 300 ms for the main loop's turns and the larger blocks a context renders at a low rate: on a
    // busy machine the page's thread can stand still for a few hundred milliseconds, and the
    // sound must outlast that. The song clock follows the speaker, so the lead costs no sync.
    const output = a.context.outputLatency || 0.1;
    return Math.ceil(((a.context.baseLatency || 0) + output + 0.3) * a.rate);
  },

  web_audio_queue__deps: ['$Web'],
  web_audio_queue: function (pointer, frames, channels) {
    const a = Web.audio;
    if (!a) return;
    const context = a.context;
    if (a.start === null) a.start = context.currentTime + 0.02;
    let when = a.start + a.queued / a.rate;
    if (context.state === 'running' && when < context.currentTime + 0.003) {
      // The main loop came too late: the stream goes on after a gap, and the speaker with it.
      const gap = context.currentTime + 0.02 - when;
      a.start += gap;
      when += gap;
      a.gaps++;
    }
    const buffer = context.createBuffer(channels, frames, a.rate);
    const first = pointer >> 2;
    for (let c = 0; c < channels; c++) {
      buffer.copyToChannel(HEAPF32.subarray(first + c * frames, first + (c + 1) * frames), c);
    }
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(a.gain);
    source.start(when);
    a.sources.add(source);
    source.onended = function () { a.sources.delete(source); };
    a.queued += frames;
  },

  web_report_silence__deps: ['$Web'],
  web_report_silence: function (neverStarted) {
    Web.silence = neverStarted ? 'never started' : 'stopped';
    if (Module['onSilence']) Module['onSilence'](neverStarted !== 0);
  },

  // The sound queued and not yet played is dropped: the next frames queued start a new stream.
  web_audio_drop__deps: ['$Web'],
  web_audio_drop: function () {
    const a = Web.audio;
    if (!a) return;
    for (const source of a.sources) { source.onended = null; source.stop(); source.disconnect(); }
    a.sources.clear();
    a.start = null;
    a.queued = 0;
    a.heard = -1;
  },

  web_audio_hold__deps: ['$Web'],
  web_audio_hold: function (held) { Web.holdAudio(held !== 0); },

  web_audio_volume__deps: ['$Web'],
  web_audio_volume: function (level) { Web.setVolume(level); },

  web_wait_for_command__deps: ['$Web'],
  web_wait_for_command: function (timeoutMs) {
    return Asyncify.handleSleep(function (wake) {
      Web.commandWaiter = wake;
      Web.commandTimer = setTimeout(Web.wakeCommandWaiter, timeoutMs);
    });
  },

  web_audio_close__deps: ['$Web'],
  web_audio_close: function () {
    if (!Web.audio) return;
    Web.audio.context.close();
    Web.audio = null;
  },
});
