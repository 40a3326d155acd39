// The floors the page is measured against, and how its CPU time is read, for the measuring
// scripts: a bare page that only converts a 320x200 indexed frame and puts it on the canvas at the
// page's 70.086 Hz, and the same page playing the show's own sound (vartelio-capture's WAV, the
// same PCM as the show's 44.1 kHz 16-bit stereo) through buffers queued back to back: topped up
// every three pulls of 1024 frames to a lead ahead of the output timestamp, each top-up converted
// to float and queued as one buffer.
import fs from 'node:fs';

export const BarePage = `<!doctype html><html><head><meta charset="utf-8"><link rel="stylesheet" href="page.css">
<link rel="icon" href="data:,"></head><body><main id="stage"><canvas id="screen" width="320" height="200"></canvas></main>
<script>
const canvas = document.getElementById('screen'), context = canvas.getContext('2d', { alpha: false });
const pixels = new Uint8Array(64000), palette = new Uint32Array(256), image = new ImageData(320, 200);
const out = new Uint32Array(image.data.buffer);
for (let i = 0; i < 256; i++) palette[i] = 0xff000000 | (i << 16) | ((255 - i) << 8) | (i ^ 0x55);
const period = 800 * 449 / 25175; // ms
const epoch = performance.now();
let k = 0, dirty = false;
function retrace() {
  k++;
  for (let i = 0; i < 64000; i++) pixels[i] = (i + k) & 255;
  for (let i = 0; i < 64000; i++) out[i] = palette[pixels[i]];
  dirty = true;
  setTimeout(retrace, Math.max(0, epoch + (k + 1) * period - performance.now()));
}
function refresh() { if (dirty) { context.putImageData(image, 0, 0); dirty = false; } requestAnimationFrame(refresh); }
retrace(); refresh();
</script></body></html>`;

// The bare page with the show's sound, handed over as the web audio device does (audio_web.cpp
// and library_web.js): at each retrace, once three 1024-frame pulls have been played, the sound up
// to the lead ahead of what the speaker has played, converted to float planes and queued as one.
export const BareSoundPage = BarePage.replace('retrace(); refresh();', `
const Piece = 1024, TopUp = 3;
let pcm = null, audio = null, handed = 0, heard = 0, lead = 0;
function heardFrames() {
  const c = audio.context;
  if (c.state !== 'running') return heard;
  const stamp = c.getOutputTimestamp();
  const time = stamp.performanceTime > 0 ? stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000
    : c.currentTime - (c.outputLatency || c.baseLatency || 0);
  heard = Math.max(heard, Math.min(handed, Math.floor((time - audio.start) * 44100)));
  return heard;
}
function queue(frames) {
  const c = audio.context;
  const when = audio.start + handed / 44100;
  const buffer = c.createBuffer(2, frames, 44100);
  const planes = new Float32Array(frames * 2);
  for (let ch = 0; ch < 2; ch++) {
    for (let i = 0; i < frames; i++) planes[ch * frames + i] = pcm[((handed + i) % (pcm.length / 2)) * 2 + ch] / 32768;
    buffer.copyToChannel(planes.subarray(ch * frames, (ch + 1) * frames), ch);
  }
  const source = c.createBufferSource();
  source.buffer = buffer;
  source.connect(c.destination);
  source.start(when);
  handed += frames;
}
function serviceSound() {
  if (!audio) return;
  const h = heardFrames();
  if (handed + TopUp * Piece <= h + lead) queue(h + lead - handed);
}
const plainRetrace = retrace;
retrace = function () { plainRetrace(); serviceSound(); };
window.startSound = async () => {
  const wav = new DataView(await (await fetch('show.wav')).arrayBuffer());
  let at = 12;
  while (wav.getUint32(at, false) !== 0x64617461) at += 8 + wav.getUint32(at + 4, true); // 'data'
  pcm = new Int16Array(wav.buffer, at + 8, wav.getUint32(at + 4, true) / 2);
  const context = new AudioContext({ sampleRate: 44100, latencyHint: 'playback' });
  await context.resume();
  audio = { context, start: context.currentTime + 0.02 };
  lead = Math.ceil(((context.baseLatency || 0) + (context.outputLatency || 0.1) + 0.3) * 44100) + TopUp * Piece;
};
retrace(); refresh();`);

// The bare page with the sound handed over through an AudioWorklet instead: the same top-ups,
// each posted to a processor that plays them out of a queue, 128 frames a render.
const RingProcessor = `
class Ring extends AudioWorkletProcessor {
  constructor() { super(); this.pieces = []; this.at = 0; this.port.onmessage = (e) => this.pieces.push(e.data); }
  process(inputs, outputs) {
    const out = outputs[0], n = out[0].length;
    let i = 0;
    while (i < n && this.pieces.length) {
      const piece = this.pieces[0], frames = piece.length / 2, take = Math.min(n - i, frames - this.at);
      out[0].set(piece.subarray(this.at, this.at + take), i);
      out[1].set(piece.subarray(frames + this.at, frames + this.at + take), i);
      i += take;
      this.at += take;
      if (this.at === frames) { this.pieces.shift(); this.at = 0; }
    }
    return true;
  }
}
registerProcessor('ring', Ring);`;
export const BareWorkletPage = BareSoundPage.replace(/function queue\(frames\) \{[^]*?\n\}\n/, `function queue(frames) {
  const planes = new Float32Array(frames * 2);
  for (let ch = 0; ch < 2; ch++)
    for (let i = 0; i < frames; i++) planes[ch * frames + i] = pcm[((handed + i) % (pcm.length / 2)) * 2 + ch] / 32768;
  audio.ring.port.postMessage(planes, [planes.buffer]);
  handed += frames;
}
`).replace('await context.resume();', `await context.audioWorklet.addModule(URL.createObjectURL(new Blob([${JSON.stringify(RingProcessor)}], { type: 'text/javascript' })));
  const ring = new AudioWorkletNode(context, 'ring', { outputChannelCount: [2] });
  ring.connect(context.destination);
  await context.resume();`).replace('audio = { context, start: context.currentTime + 0.02 };',
  'audio = { context, ring, start: context.currentTime };');

// CPU ticks (1/100 s) of the process tree under rootPid, in all and by chromium process type and
// thread name (the renderer's main thread shows as "renderer:chromium").
export function cpuTicksOfTree(rootPid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {}
  }
  const byThread = { total: 0 };
  const stack = [rootPid];
  while (stack.length) {
    const pid = stack.pop();
    stack.push(...(children.get(pid) || []));
    let type = 'browser';
    try {
      const line = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      type = (/--type=([a-z-]+)/.exec(line) || [])[1] || 'browser';
    } catch {}
    let tasks = [];
    try { tasks = fs.readdirSync(`/proc/${pid}/task`); } catch {}
    for (const task of tasks) {
      try {
        const stat = fs.readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')).replace(/[0-9]+$/, '');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const ticks = Number(fields[11]) + Number(fields[12]);
        byThread[`${type}:${name}`] = (byThread[`${type}:${name}`] || 0) + ticks;
        byThread.total += ticks;
      } catch {}
    }
  }
  return byThread;
}

export function ticksSince(before, after) {
  const out = {};
  for (const key of Object.keys(after)) out[key] = after[key] - (before[key] || 0);
  return out;
}
export const seconds2 = (ticks) => (ticks / 100).toFixed(2);
// The threads that took at least 0.05 s, busiest first.
export const breakdown = (t) => Object.entries(t).filter(([k, v]) => k !== 'total' && v >= 5).sort((a, b) => b[1] - a[1])
  .map(([k, v]) => `${k} ${seconds2(v)}`).join(', ');
