// The page's seeks are frame-exact: in virtual time, after a start at a moment of the address
// (#t=), a click or a tap on the bar's track, Right, Left and Home, and a seek while paused, the
// first frames the canvas shows are, pixel for pixel, those vartelio-capture -r native shows at
// the same retraces of an unbroken run; the bar says the scene and the time it went to.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { withBrowser, projectDir, browserName } from './harness.mjs';
import { readIndexedPng } from './png.mjs';

const capture = process.env.VARTELIO_CAPTURE || path.join(projectDir, 'build/vartelio-capture');
// vartelio-capture's sound settings, as MIDAS.CFG's seven words (frames.test.mjs).
const CaptureConfig = '0300050020020500010044ac0a00';
// Every retrace held: the page stops at the first frame it shows after a seek, whichever it is.
const EveryRetrace = 'hold=1-20000';

let frames = null;
before(() => {
  frames = fs.mkdtempSync(path.join(os.tmpdir(), 'vartelio-seek-'));
  execFileSync(capture, ['-r', 'native', '-o', frames, '--no-audio', '--no-sheet', '--no-mp4', '-q',
    path.join(projectDir, 'vartelio.s3m')], { stdio: ['ignore', 'ignore', 'pipe'] });
});
after(() => fs.rmSync(frames, { recursive: true, force: true }));

async function openShow(browser, url) {
  const page = await browser.newPage();
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') page.problems.push(m.text()); });
  await page.evaluateOnNewDocument((config) => localStorage.setItem('vartelio:file:MIDAS.CFG', config), CaptureConfig);
  await page.goto(url);
  return page;
}

// The retrace the page is held at next, after `after`.
async function heldAfter(page, after) {
  await page.waitForFunction((after) => vartelio.held() > after, { timeout: 60000, polling: 10 }, after);
  return page.evaluate(() => vartelio.held());
}

// The canvas against the capture's frame k: the first pixel that differs, or null.
async function differs(page, k) {
  const shown = Buffer.from(await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let text = '';
    for (let i = 0; i < rgba.data.length; i += 0x8000) text += String.fromCharCode(...rgba.data.subarray(i, i + 0x8000));
    return btoa(text);
  }), 'base64');
  const expected = readIndexedPng(path.join(frames, 'frames', String(k).padStart(6, '0') + '.png'));
  if (shown.length !== expected.width * expected.height * 4) return `retrace ${k}: a canvas of ${shown.length / 4} pixels`;
  for (let i = 0; i < expected.width * expected.height; i++) {
    for (let c = 0; c < 3; c++) {
      if (shown[i * 4 + c] !== expected.rgb[i * 3 + c]) {
        return `retrace ${k}: pixel (${i % 320}, ${Math.floor(i / 320)}) is ${[...shown.subarray(i * 4, i * 4 + 3)]} ` +
          `on the page, ${[...expected.rgb.subarray(i * 3, i * 3 + 3)]} in the capture`;
      }
    }
  }
  return null;
}

// From a hold at the first frame after a seek: that frame and the two after it, then one a
// second later, each against the capture's. Answers the first retrace and the bar's state there.
async function checkFramesFrom(page, what) {
  const first = await heldAfter(page, 0);
  const status = await page.evaluate(() => player.status());
  for (const k of [first, first + 1, first + 2, first + 70]) {
    if (k !== first) {
      await page.evaluate((k) => { vartelio.device().holds = new Set([k]); vartelio.resume(); }, k);
      assert.equal(await heldAfter(page, k - 1), k, `${what}: held at ${k}`);
    }
    assert.equal(await differs(page, k), null, what);
  }
  return { first, status };
}

// Lets the held page go on with every retrace held again, so that it stops at the first frame of
// the next seek.
const holdEvery = (page) => page.evaluate(() => {
  vartelio.device().holds = new Set(Array.from({ length: 20000 }, (_, i) => i + 1));
  vartelio.resume();
});

// The middle of the track at a share of its width.
const trackAt = (page, share) => page.$eval('#player-track', (e, share) => {
  const r = e.getBoundingClientRect();
  return [r.x + r.width * share, r.y + r.height / 2];
}, share);

test('a start at #t=scene:5 shows the capture\'s frames from the scene\'s first', { timeout: 180000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const page = await openShow(browser, `${site.url}?time=virtual&${EveryRetrace}#t=scene:5`);
    const { first, status } = await checkFramesFrom(page, '#t=scene:5');
    assert.equal(status.scene, 5);
    // The bar's marks stand where the scenes begin.
    assert.ok(Math.abs(status.starts[4] - status.elapsed) < 0.1, `scene 5 marked at ${status.starts[4]} s, begun at ${status.elapsed} s`);
    const marks = await page.$$eval('#player-track .mark', (m) => m.map((e) => e.title));
    assert.equal(marks.length, 18);
    assert.match(marks[4], /^Scene 5 of 18: /);
    assert.ok(first > 1000, `the first frame shown is retrace ${first}`);
    assert.deepEqual(page.problems, []);
  });
});

// The address's moment in each of its forms (a copied link's among them), and one that is none.
const Moments = [
  { hash: 't=1:23.5', elapsed: 83.5 },
  { hash: 't=83.5', elapsed: 83.5 },
  { hash: 't=12:32', scene: 11 },
  { hash: 't=nonsense', elapsed: 0, said: /^"nonsense" in the address is no moment of the show/ },
];

test('the address\'s moment in its forms: seconds, m:ss, p:r; one that is none plays from the start', { timeout: 300000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    for (const { hash, elapsed, scene, said } of Moments) {
      const page = await openShow(browser, `${site.url}?time=virtual&${EveryRetrace}#${hash}`);
      const first = await heldAfter(page, 0);
      assert.equal(await differs(page, first), null, hash);
      const status = await page.evaluate(() => player.status());
      if (elapsed !== undefined) assert.ok(Math.abs(status.elapsed - elapsed) < 0.1, `${hash}: at ${status.elapsed} s`);
      if (scene !== undefined) assert.equal(status.scene, scene, hash);
      const line = await page.$eval('#player-said', (e) => e.textContent);
      if (said) assert.match(line, said);
      else assert.equal(line, '', hash);
      assert.deepEqual(page.problems, [], hash);
      await page.close();
    }
  });
});

test('"Copy link to this moment" puts the moment in the address (and the clipboard); the link starts there', { timeout: 180000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const page = await openShow(browser, `${site.url}?time=virtual&hold=4321`);
    await heldAfter(page, 0);
    const at = await page.evaluate(() => player.status().elapsed);
    await page.click('#player-link');
    await page.waitForFunction(() => /^Link/.test(document.getElementById('player-said').textContent), { timeout: 5000 });
    const link = await page.evaluate(() => window.location.href);
    const tenths = Math.floor(at * 10);
    assert.equal(new URL(link).hash, `#t=${Math.floor(tenths / 600)}:${String(Math.floor(tenths % 600 / 10)).padStart(2, '0')}${tenths % 10 ? '.' + (tenths % 10) : ''}`);
    // Copied where the browser lets the page write the clipboard (a headless one may not: then
    // the line points to the address bar).
    const line = await page.$eval('#player-said', (e) => e.textContent);
    assert.ok([`Link copied: ${link}`, `Link (in the address bar): ${link}`].includes(line), line);
    await page.close();

    const again = await openShow(browser, link.replace('hold=4321', EveryRetrace));
    const first = await heldAfter(again, 0);
    assert.equal(await differs(again, first), null, 'the link\'s first frame');
    const status = await again.evaluate(() => player.status());
    assert.ok(status.elapsed <= at + 0.02 && status.elapsed > at - 0.12, `the link starts at ${status.elapsed} s, the moment was ${at} s`);
    assert.deepEqual(again.problems, []);
  });
});

test('seeks by a click on the track, Right, Left, Home and a seek while paused stay frame-exact', { timeout: 300000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const page = await openShow(browser, `${site.url}?time=virtual&hold=400`);
    await heldAfter(page, 0);
    await page.evaluate(() => player.status());
    const total = await page.evaluate(() => player.status().total);

    // Halfway along the track, by the mouse: the show goes on from there.
    await page.mouse.click(...await trackAt(page, 0.5));
    await holdEvery(page);
    const half = await checkFramesFrom(page, 'a click halfway');
    assert.ok(Math.abs(half.status.elapsed - total / 2) < 0.5, `at ${half.status.elapsed} s of ${total} s`);

    // Right: the next scene's start; Left within its first 2 s: the one before; Home: the start.
    const scenes = [['ArrowRight', half.status.scene + 1], ['ArrowLeft', half.status.scene], ['Home', 1]];
    let at = half;
    for (const [key, scene] of scenes) {
      await page.keyboard.press(key);
      await holdEvery(page);
      at = await checkFramesFrom(page, key);
      assert.equal(at.status.scene, scene, key);
    }

    // Paused, then a seek: the canvas shows the moment it went to, and the show stays paused there.
    await page.keyboard.press(' ');
    await page.evaluate(() => { vartelio.device().holds = new Set(); vartelio.resume(); });
    await page.waitForFunction(() => player.status().paused, { timeout: 10000, polling: 10 });
    const before = await page.evaluate(() => vartelio.retraces());
    await page.mouse.click(...await trackAt(page, 0.8));
    await page.waitForFunction((before) => vartelio.retraces() !== before && player.status().paused && !player.status().rebuilding,
      { timeout: 10000, polling: 10 }, before);
    const paused = await page.evaluate(() => [vartelio.retraces(), player.status().elapsed]);
    assert.ok(Math.abs(paused[1] - total * 0.8) < 0.5, `paused at ${paused[1]} s of ${total} s`);
    assert.equal(await differs(page, paused[0]), null, 'a seek while paused');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => vartelio.page.state === 'ended', { timeout: 20000 });
    assert.equal(await page.evaluate(() => vartelio.page.exitCode), 0);
    assert.deepEqual(page.problems, []);
  });
});

test('a tap on the track seeks as a click does', { timeout: 180000, skip: browserName !== 'chromium' && 'touch emulation is chromium\'s' }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const page = await openShow(browser, `${site.url}?time=virtual&hold=400`);
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    await heldAfter(page, 0);
    await page.evaluate(() => player.status());
    await page.touchscreen.tap(...await trackAt(page, 0.25));
    await holdEvery(page);
    const { status } = await checkFramesFrom(page, 'a tap at a quarter');
    assert.ok(Math.abs(status.elapsed - status.total / 4) < 0.5, `at ${status.elapsed} s of ${status.total} s`);
    assert.deepEqual(page.problems, []);
  });
});
