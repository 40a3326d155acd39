// The page as a player: Space and the pause button hold the show and its sound at once and let
// them go on from the same retrace and the same sample, Esc still ends a paused show; the volume's
// slider, keys and mute reach the output and are kept in the page's storage, never in MIDAS.CFG;
// "Save this frame" downloads the frame as the screen shows it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withBrowser, openPage, sleep, SoundBlaster16 } from './harness.mjs';

// What the page knows at one moment.
const sample = (page) => page.evaluate(() => {
  const device = vartelio.device();
  return {
    ms: performance.now(), retraces: vartelio.retraces(), heard: device.heard(), rate: device.audio.rate,
    context: device.audio.context.state, clock: vartelio.songClock(), gaps: device.audio.gaps,
    gain: device.audio.gain.gain.value, button: document.getElementById('player-pause').textContent,
  };
});

// The show playing in real time, its sound heard.
async function playing(browser, site, options = {}) {
  const page = await openPage(browser, site.url, { storage: SoundBlaster16, ...options });
  await page.waitForFunction(() => vartelio.page.state === 'waiting', { timeout: 20000 });
  await page.mouse.click(100, 100);
  await page.waitForFunction(() => vartelio.device().heard() > 0 && player.status() !== null, { timeout: 20000, polling: 50 });
  await sleep(1000);
  return page;
}

test('Space and the pause button hold the show and its sound, which go on from where they stood', { timeout: 90000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const page = await playing(browser, site);
    await page.keyboard.press(' ');
    await page.waitForFunction(() => vartelio.device().audio.context.state === 'suspended', { timeout: 2000, polling: 5 });
    const a = await sample(page);
    await sleep(1500);
    const b = await sample(page);
    assert.deepEqual([b.retraces, b.heard, b.clock, b.button], [a.retraces, a.heard, a.clock, 'Play'], 'nothing moves while paused');

    // The button goes on; the speaker plays on from the sample it stood at, in real time, no gap.
    const box = await page.$eval('#player-pause', (e) => { const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; });
    await page.mouse.click(...box);
    await page.waitForFunction(() => vartelio.device().heard() > 0 && vartelio.device().audio.context.state === 'running', { timeout: 2000, polling: 5 });
    const c = await sample(page);
    await sleep(2000);
    const d = await sample(page);
    const played = (d.heard - b.heard) / d.rate, seconds = (d.ms - c.ms) / 1000;
    assert.ok(played > seconds * 0.9 && played < seconds + 0.25, `${played.toFixed(3)} s played in the ${seconds.toFixed(3)} s since the resume`);
    assert.ok(d.retraces > b.retraces + 100 && d.clock > b.clock, 'the show goes on');
    assert.deepEqual([d.gaps, d.button], [0, 'Pause']);
    // The focus is not left on the button, whose Space would be the pause key's twice.
    assert.equal(await page.evaluate(() => document.activeElement.id), '');

    // A second pause, and Esc ends the show from it.
    await page.keyboard.press(' ');
    await page.waitForFunction(() => player.status().paused, { timeout: 2000 });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => vartelio.page.state === 'ended', { timeout: 10000 });
    assert.equal(await page.evaluate(() => vartelio.page.exitCode), 0);
    assert.equal(await page.evaluate(() => document.getElementById('player').hidden), true);
    assert.deepEqual(page.problems, []);
  });
});

// The output's gain, once it is `level`.
const gainIs = (page, level) => page.waitForFunction((level) => Math.abs(vartelio.device().audio.gain.gain.value - level) < 1e-6,
  { timeout: 5000, polling: 10 }, level);

test('the volume: slider, + and -, M; kept in storage beside MIDAS.CFG, which stays as it was', { timeout: 90000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const page = await playing(browser, site);
    assert.equal((await sample(page)).gain, 1, 'full by default');
    // The slider by mouse: a click a quarter of the way along.
    const slider = await page.$eval('#player-volume', (e) => { const r = e.getBoundingClientRect(); return [r.x, r.y + r.height / 2, r.width]; });
    await page.mouse.click(slider[0] + slider[2] * 0.25, slider[1]);
    const clicked = await page.evaluate(() => Number(document.getElementById('player-volume').value));
    assert.ok(clicked >= 10 && clicked <= 40, `the slider at ${clicked}`);
    await gainIs(page, clicked / 100);
    await page.evaluate(() => document.activeElement.blur());
    for (const [key, level] of [['+', clicked + 10], ['-', clicked], ['-', clicked - 10]]) {
      await page.keyboard.press(key);
      await gainIs(page, level / 100);
    }
    await page.keyboard.press('m');
    await gainIs(page, 0);
    await page.waitForFunction(() => document.getElementById('player-mute').textContent === 'Unmute', { timeout: 5000 });
    // The level in a file of its own beside MIDAS.CFG, which the page keeps in its storage.
    const kept = await page.evaluate(() => ({ ...localStorage }));
    const { 'vartelio:file:volume.txt': volume, ...rest } = kept;
    assert.deepEqual(rest, SoundBlaster16);
    assert.equal(Buffer.from(volume, 'hex').toString(), `${clicked - 10} muted\n`);

    // The next visit starts at the kept level, muted; M brings the sound back at it.
    await page.reload();
    await page.waitForFunction(() => vartelio.page.state === 'waiting', { timeout: 20000 });
    await page.mouse.click(100, 100);
    await page.waitForFunction(() => vartelio.device().audio && player.status() !== null, { timeout: 20000 });
    await gainIs(page, 0);
    assert.equal(await page.$eval('#player-volume', (e) => Number(e.value)), clicked - 10);
    await page.keyboard.press('M');
    await gainIs(page, (clicked - 10) / 100);
    assert.deepEqual(page.problems, []);
  });
});

// Downloads are taken where the page starts them: the name and the PNG's bytes.
function catchDownloads() {
  window.downloads = [];
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (!this.download) return click.call(this);
    window.downloads.push(fetch(this.href).then((r) => r.blob()).then((blob) => ({ name: this.download, blob })));
  };
}

test('"Save this frame" downloads the frame as the screen shows it, 960x720, named by time and scene', { timeout: 90000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const page = await playing(browser, site, { before: catchDownloads });
    await page.keyboard.press(' ');
    await page.click('#player-save');
    await page.waitForFunction(() => window.downloads.length === 1, { timeout: 10000 });
    const saved = await page.evaluate(async () => {
      const { name, blob } = await window.downloads[0];
      const bitmap = await createImageBitmap(blob);
      const canvas = document.createElement('canvas');
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      const png = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const screen = document.getElementById('screen');
      const shown = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
      // Each screen pixel against the middle of its 3 x 3.6 block, where no row blends with the next.
      let differ = 0;
      for (let y = 0; y < 200; y++) {
        for (let x = 0; x < 320; x++) {
          const at = (Math.floor(y * 3.6 + 1.8) * 960 + x * 3 + 1) * 4, from = (y * 320 + x) * 4;
          if (Math.abs(png[at] - shown[from]) > 2 || Math.abs(png[at + 1] - shown[from + 1]) > 2 || Math.abs(png[at + 2] - shown[from + 2]) > 2) differ++;
        }
      }
      const said = document.getElementById('player-said').textContent;
      return { name, type: blob.type, size: [bitmap.width, bitmap.height], differ, said, scene: player.status().scene };
    });
    assert.deepEqual([saved.type, saved.size, saved.differ], ['image/png', [960, 720], 0]);
    assert.match(saved.name, /^vartelio-\d+m\d\d(\.\d)?s-scene\d\d\.png$/);
    assert.equal(saved.said, `Frame saved as ${saved.name}`);
    assert.deepEqual(page.problems, []);
  });
});
