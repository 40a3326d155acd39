// Measures the page's CPU against its floors, in the browser VARTELIO_BROWSER names (chromium by
// default, or firefox): each round runs, side by side over the same seconds and each in a browser
// of its own, the show, the show as another build has it (VARTELIO_SITE_BEFORE, a site folder, when
// given), the bare page and the bare page playing the show's PCM (floors.mjs). It says each one's
// CPU time, the show's ratios to the floors, its retraces a second and the gaps in its sound.
// With --whole it plays the show to its end instead, and says the gaps in the sound over it; with
// --hand-over it compares two ways of handing the sound over instead, side by side: the bare page
// with the sound as buffers queued back to back, and as the same top-ups posted to an AudioWorklet.
// Usage: node tests/web/measure-page.mjs [seconds] [rounds]   (default 20 s, 3 rounds)
//        node tests/web/measure-page.mjs --whole
//        node tests/web/measure-page.mjs --hand-over [seconds] [rounds]
//   (after make web and the native build; vartelio-capture makes the floor's WAV)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { serveSite, launchBrowser, openPage, projectDir, browserName, sleep, SoundBlaster16 } from './harness.mjs';
import { BarePage, BareSoundPage, BareWorkletPage, cpuTicksOfTree, ticksSince, seconds2 } from './floors.mjs';

const whole = process.argv[2] === '--whole';
const handOver = process.argv[2] === '--hand-over';
const numbers = process.argv.slice(handOver ? 3 : 2);
const seconds = whole ? 0 : Number(numbers[0] || 20);
const rounds = Number(numbers[1] || 3);
const capture = process.env.VARTELIO_CAPTURE || path.join(projectDir, 'build/vartelio-capture');
const before = process.env.VARTELIO_SITE_BEFORE || null;

// The show started with a Sound Blaster 16 setup, playing: its page.
async function startShow(browser, url) {
  const page = await openPage(browser, url, { storage: SoundBlaster16 });
  await page.setViewport({ width: 960, height: 720 });
  await page.waitForFunction(() => vartelio.page.state === 'waiting', { timeout: 20000 });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => vartelio.device().heard() > 0, { timeout: 20000 });
  return page;
}

const showState = (page) => page.evaluate(() => ({
  ms: performance.now(), retraces: vartelio.retraces(), gaps: vartelio.device().audio?.gaps ?? null,
  state: vartelio.page.state, heard: vartelio.device().heard(), rate: vartelio.device().audio?.rate,
}));

if (whole) {
  // The whole show: the gaps the sound had when it ended (polled, as the device closes at the end).
  const site = await serveSite();
  const browser = await launchBrowser();
  try {
    const page = await startShow(browser, site.url);
    const first = await showState(page);
    let last = first;
    for (;;) {
      const now = await showState(page);
      if (now.state !== 'running' || now.gaps === null) break;
      last = now;
      await sleep(1000);
    }
    console.log(`${browserName}, the whole show: ${((last.ms - first.ms) / 1000).toFixed(1)} s until its last second, ` +
      `${(last.heard / last.rate).toFixed(1)} s of sound heard, ${last.gaps} gaps in the sound, ` +
      `${((last.retraces - first.retraces) / ((last.ms - first.ms) / 1000)).toFixed(2)} retraces a second; the page ended ${(await showState(page)).state}`);
    if (page.problems.length) console.log('problems:', page.problems);
  } finally {
    await browser.close();
    await site.close();
  }
  process.exit(0);
}

// The show's sound as vartelio-capture makes it, for the floor that plays it.
const wavDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vartelio-measure-'));
execFileSync(capture, ['-o', wavDir, '--no-frames', '--no-sheet', '--no-mp4', '-q', '--max-seconds', String(seconds + 60),
  path.join(projectDir, 'vartelio.s3m')], { stdio: ['ignore', 'ignore', 'inherit'] });
const wav = fs.readFileSync(path.join(wavDir, 'vartelio.wav'));
fs.rmSync(wavDir, { recursive: true, force: true });

const floors = { 'bare.html': BarePage, 'bare-sound.html': BareSoundPage, 'bare-worklet.html': BareWorkletPage, 'show.wav': wav };
const site = await serveSite(new Set(), floors);
if (handOver) {
  try {
    for (let round = 1; round <= rounds; round++) {
      const browsers = {}, pages = {}, ticks0 = {}, ticks = {};
      try {
        for (const name of ['sound', 'worklet']) {
          browsers[name] = await launchBrowser();
          pages[name] = await openPage(browsers[name], site.url + `bare-${name}.html`);
          await pages[name].setViewport({ width: 960, height: 720 });
          await pages[name].mouse.click(100, 100);
          await pages[name].evaluate(() => window.startSound());
        }
        await sleep(3000);
        for (const name in browsers) ticks0[name] = cpuTicksOfTree(browsers[name].process().pid);
        await sleep(seconds * 1000);
        for (const name in browsers) ticks[name] = ticksSince(ticks0[name], cpuTicksOfTree(browsers[name].process().pid)).total;
        const played = {};
        for (const name in pages) played[name] = await pages[name].evaluate(() => [heardFrames() / 44100, audio.context.state]);
        console.log(`${browserName} round ${round}, CPU over ${seconds} s: buffers ${seconds2(ticks.sound)} s (played ${played.sound[0].toFixed(1)} s, ` +
          `${played.sound[1]}), worklet ${seconds2(ticks.worklet)} s (${played.worklet[0].toFixed(1)} s, ${played.worklet[1]}); ` +
          `worklet to buffers ${(ticks.worklet / ticks.sound).toFixed(2)}`);
      } finally {
        for (const b of Object.values(browsers)) await b.close();
      }
    }
  } finally {
    await site.close();
  }
  process.exit(0);
}

const beforeSite = before ? await serveSite(new Set(), {}, path.resolve(before)) : null;
const ratios = { bare: [], sound: [], before: [] };
try {
  for (let round = 1; round <= rounds; round++) {
    const runs = [['show', site.url]];
    if (beforeSite) runs.push(['before', beforeSite.url]);
    runs.push(['bare', site.url + 'bare.html'], ['sound', site.url + 'bare-sound.html']);
    const browsers = {}, pages = {};
    try {
      for (const [name, url] of runs) {
        browsers[name] = await launchBrowser();
        if (name === 'show' || name === 'before') pages[name] = await startShow(browsers[name], url);
        else {
          pages[name] = await openPage(browsers[name], url);
          await pages[name].setViewport({ width: 960, height: 720 });
        }
        if (name === 'sound') {
          await pages.sound.mouse.click(100, 100); // the gesture before sound
          await pages.sound.evaluate(() => window.startSound());
        }
      }
      // The wasm's optimising compile runs in the background for the first seconds: not counted.
      await sleep(5000);
      const ticks0 = {}, state0 = {};
      for (const [name] of runs) ticks0[name] = cpuTicksOfTree(browsers[name].process().pid);
      for (const name of ['show', 'before']) if (pages[name]) state0[name] = await showState(pages[name]);
      await sleep(seconds * 1000);
      const ticks = {}, line = [];
      for (const [name] of runs) ticks[name] = ticksSince(ticks0[name], cpuTicksOfTree(browsers[name].process().pid)).total;
      for (const name of ['show', 'before']) {
        if (!pages[name]) continue;
        const s = await showState(pages[name]);
        const rate = (s.retraces - state0[name].retraces) / ((s.ms - state0[name].ms) / 1000);
        line.push(`${name} ${seconds2(ticks[name])} s (${rate.toFixed(2)} retraces a second, ${s.gaps} gaps)`);
      }
      const played = await pages.sound.evaluate(() => heardFrames() / 44100);
      line.push(`bare page ${seconds2(ticks.bare)} s`, `bare page with the sound ${seconds2(ticks.sound)} s (played ${played.toFixed(1)} s)`);
      ratios.bare.push(ticks.show / ticks.bare);
      ratios.sound.push(ticks.show / ticks.sound);
      if (beforeSite) ratios.before.push(ticks.before / ticks.sound);
      console.log(`${browserName} round ${round}, CPU over ${seconds} s, whole browser: ${line.join(', ')}`);
      console.log(`  show to the bare page ${(ticks.show / ticks.bare).toFixed(2)}, to the bare page with the sound ` +
        `${(ticks.show / ticks.sound).toFixed(2)}` + (beforeSite ? `; the other build to the bare page with the sound ${(ticks.before / ticks.sound).toFixed(2)}, the show to the other build ${(ticks.show / ticks.before).toFixed(2)}` : ""));
    } finally {
      for (const b of Object.values(browsers)) await b.close();
    }
  }
  const list = (v) => v.map((r) => r.toFixed(2)).join(', ');
  console.log(`${browserName}, ${rounds} rounds: show to the bare page ${list(ratios.bare)}; to the bare page with the sound ${list(ratios.sound)}` +
    (beforeSite ? `; the other build to the bare page with the sound ${list(ratios.before)}` : ''));
} finally {
  await site.close();
  if (beforeSite) await beforeSite.close();
}
