// Measures the page on a local server, in Debian's headless chromium: what it loads (raw and
// gzip), the time from load to its first picture and from the start key to the show's first
// frame, the main thread's time per show frame (in the program between two retrace waits, and in
// the canvas draw), the song clock against the sound the speaker plays, and the CPU time of the
// whole browser running the show against two floors, each in a browser of its own over the same
// seconds: a bare page that only converts a 320x200 indexed frame and puts it on the canvas at the
// same 70.086 Hz, and the same page playing the show's own sound (vartelio-capture's WAV, the same
// PCM as the show's 44.1 kHz 16-bit stereo) through the same Web Audio path as the show: topped up
// every three pulls of 1024 frames to the same lead ahead of the output timestamp, each top-up
// converted to float and queued as one buffer.
// Usage: node tests/web/measure.mjs [seconds]   (after make web and the native build; default 20 s)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFileSync } from 'node:child_process';
import { serveSite, launchBrowser, openPage, projectDir, siteDir, sleep, SoundBlaster16 } from './harness.mjs';
import { BarePage, BareSoundPage, cpuTicksOfTree, ticksSince, seconds2, breakdown } from './floors.mjs';

const seconds = Number(process.argv[2] || 20);
const capture = process.env.VARTELIO_CAPTURE || path.join(projectDir, 'build/vartelio-capture');


const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
const ms = (v) => `${v.toFixed(3)} ms`;

const sizes = {};
for (const name of ['vartelio.wasm', 'vartelio.js', 'page.js', 'index.html', 'page.css', 'cp437-8x16.psf', 'vartelio.s3m']) {
  const bytes = fs.readFileSync(path.join(siteDir, name));
  sizes[name] = { raw: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length };
}
const code = ['vartelio.wasm', 'vartelio.js', 'page.js'];
console.log('what the page loads (bytes, raw / gzip -9):');
for (const [name, s] of Object.entries(sizes)) console.log(`  ${name.padEnd(16)} ${String(s.raw).padStart(8)} / ${String(s.gzip).padStart(8)}`);
console.log(`  wasm + scripts    ${code.reduce((a, n) => a + sizes[n].raw, 0)} / ${code.reduce((a, n) => a + sizes[n].gzip, 0)}`);

// The show's sound as vartelio-capture makes it, for the floor that plays it.
const wavDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vartelio-measure-'));
execFileSync(capture, ['-o', wavDir, '--no-frames', '--no-sheet', '--no-mp4', '-q', '--max-seconds', String(seconds + 60),
  path.join(projectDir, 'vartelio.s3m')], { stdio: ['ignore', 'ignore', 'inherit'] });
const wav = fs.readFileSync(path.join(wavDir, 'vartelio.wav'));
fs.rmSync(wavDir, { recursive: true, force: true });

const site = await serveSite(new Set(), { 'bare.html': BarePage, 'bare-sound.html': BareSoundPage, 'show.wav': wav });
const browser = await launchBrowser();
const pid = browser.process().pid;
// The floors run in browsers of their own beside the show's, over the same seconds.
const bareBrowser = await launchBrowser();
const barePid = bareBrowser.process().pid;
const soundBrowser = await launchBrowser();
const soundPid = soundBrowser.process().pid;
try {
  // First visit: load to the setup screen.
  const loads = [];
  for (let i = 0; i < 5; i++) {
    const first = await openPage(browser, site.url);
    await first.waitForFunction(() => vartelio.page.firstDrawMs !== null, { timeout: 20000 });
    loads.push(await first.evaluate(() => vartelio.page.firstDrawMs));
    await first.close();
  }
  loads.sort((a, b) => a - b);
  console.log(`load to the first picture (setup screen), 5 loads: median ${ms(percentile(loads, 0.5))}, range ${ms(loads[0])} to ${ms(loads[4])}`);

  // The show.
  const page = await openPage(browser, site.url, { storage: SoundBlaster16 });
  await page.setViewport({ width: 960, height: 720 });
  await page.waitForFunction(() => vartelio.page.state === 'waiting', { timeout: 20000 });
  await page.evaluate(() => { vartelio.noteRows(); window.shown = []; });
  const keyAt = await page.evaluate(() => performance.now());
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => vartelio.page.showDrawMs !== null && vartelio.device().heard() > 0, { timeout: 20000 });
  await page.evaluate(() => {
    const device = vartelio.device();
    device.trace = { work: [], draws: [] };
    // When the song clock first shows each row: the display refresh that shows its frame.
    let last = -1;
    const watch = (t) => {
      const clock = vartelio.songClock();
      if (clock !== last) { window.shown.push([clock, t]); last = clock; }
      requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  });
  const toShow = (await page.evaluate(() => vartelio.page.showDrawMs)) - keyAt;
  const bare = await openPage(bareBrowser, site.url + 'bare.html');
  await bare.setViewport({ width: 960, height: 720 });
  const bareSound = await openPage(soundBrowser, site.url + 'bare-sound.html');
  await bareSound.setViewport({ width: 960, height: 720 });
  await bareSound.mouse.click(100, 100); // the gesture before sound
  await bareSound.evaluate(() => window.startSound());
  // The wasm's optimising compile runs in the background for the first seconds: not counted.
  await sleep(5000);
  const before = cpuTicksOfTree(pid), bareBefore = cpuTicksOfTree(barePid), soundBefore = cpuTicksOfTree(soundPid);
  await sleep(seconds * 1000);
  const showTicks = ticksSince(before, cpuTicksOfTree(pid));
  const bareTicks = ticksSince(bareBefore, cpuTicksOfTree(barePid));
  const soundTicks = ticksSince(soundBefore, cpuTicksOfTree(soundPid));
  const floorPlayed = await bareSound.evaluate(() => [heardFrames() / 44100, audio.context.state]);
  const run = await page.evaluate(() => {
    const device = vartelio.device(), a = device.audio, stamp = a.context.getOutputTimestamp();
    // Each noted row's first frame, as the moment the speaker plays it, on the page's clock.
    const heardAt = vartelio.rowNotes().map(([frame, position, row]) =>
      [position * 64 + row, stamp.performanceTime + ((a.start + frame / a.rate) - stamp.contextTime) * 1000]);
    return { trace: device.trace, heardAt, shown: window.shown, latency: [a.context.baseLatency, a.context.outputLatency],
      lead: vartelio.device().audio && a.rate };
  });
  await page.keyboard.press('Escape');

  const work = run.trace.work.slice().sort((a, b) => a - b), draws = run.trace.draws.slice().sort((a, b) => a - b);
  console.log(`start key to the show's first frame: ${ms(toShow)}`);
  console.log(`main thread per show frame, ${work.length} frames: program median ${ms(percentile(work, 0.5))}, 99th percentile ${ms(percentile(work, 0.99))}; ` +
    `canvas draw (${draws.length}) median ${ms(percentile(draws, 0.5))}, 99th percentile ${ms(percentile(draws, 0.99))}`);
  const heard = new Map();
  for (const [row, t] of run.heardAt) if (!heard.has(row)) heard.set(row, t);
  const leads = [];
  // The clock reads (0, 0) before the first row is heard: only its changes are sightings.
  for (const [row, t] of run.shown.slice(1)) if (heard.has(row)) leads.push(t - heard.get(row));
  if (process.env.MEASURE_VERBOSE) console.log(JSON.stringify(run.shown.slice(0, 12)), JSON.stringify(run.heardAt.slice(0, 12)));
  leads.sort((a, b) => a - b);
  console.log(`song clock shown against the sound heard, ${leads.length} rows: median ${ms(percentile(leads, 0.5))} ` +
    `(1st to 99th percentile ${ms(percentile(leads, 0.01))} to ${ms(percentile(leads, 0.99))}); context latency base ${run.latency[0]} s, output ${run.latency[1]} s`);
  console.log(`CPU over ${seconds} s, whole browser: show ${seconds2(showTicks.total)} s (${breakdown(showTicks)}), ` +
    `bare page ${seconds2(bareTicks.total)} s (${breakdown(bareTicks)}), ` +
    `bare page with the sound ${seconds2(soundTicks.total)} s (${breakdown(soundTicks)}; it played ${floorPlayed[0].toFixed(1)} s, ${floorPlayed[1]})`);
  console.log(`ratio to the bare page ${(showTicks.total / bareTicks.total).toFixed(2)}, ` +
    `to the bare page with the sound ${(showTicks.total / soundTicks.total).toFixed(2)}`);
} finally {
  await browser.close();
  await bareBrowser.close();
  await soundBrowser.close();
  await site.close();
}
