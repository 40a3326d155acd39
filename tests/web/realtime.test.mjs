// The page in real time: after the start key the show runs with the audio context playing, the
// retraces at 70.086 a second and the song clock on the row the speaker has reached; a hidden tab
// holds all three; Esc ends the run in text mode. A sound error at the start ends on its line; an
// audio context that never runs gives way to silence, and the page says so.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withBrowser, openPage, sleep, SoundBlaster16 } from './harness.mjs';

// What the page knows at one moment: page time, retraces, the speaker's frames, the song clock,
// and the row the speaker has reached by the player's notes.
function sample(page) {
  return page.evaluate(() => {
    const device = vartelio.device();
    const heard = device.heard();
    let heardRow = -1;
    for (const [frame, position, row] of vartelio.rowNotes()) if (frame <= heard) heardRow = position * 64 + row;
    return {
      ms: performance.now(), retraces: vartelio.retraces(), heard, rate: device.audio?.rate,
      context: device.audio?.context.state, clock: vartelio.songClock(), heardRow, gaps: device.audio?.gaps,
    };
  });
}

// Starts the show with the given MIDAS.CFG and checks, over four seconds, that the speaker plays
// in real time with no gap, the retraces come at 70.086 a second and the song clock shows the
// row the speaker has reached. Answers the page and the last sample.
async function runsInStep(browser, site, config) {
  const page = await openPage(browser, site.url, { storage: { 'vartelio:file:MIDAS.CFG': config } });
  await page.waitForFunction(() => vartelio.page.state === 'waiting', { timeout: 20000 });
  await page.evaluate(() => vartelio.noteRows());
  await page.mouse.click(100, 100);
  await page.waitForFunction(() => vartelio.device().heard() > 0, { timeout: 20000 });
  await sleep(1000);
  const a = await sample(page);
  await sleep(4000);
  const b = await sample(page);
  assert.equal(b.context, 'running');
  const seconds = (b.ms - a.ms) / 1000;
  const played = (b.heard - a.heard) / b.rate;
  assert.ok(Math.abs(played / seconds - 1) < 0.03, `the speaker played ${played.toFixed(3)} s in ${seconds.toFixed(3)} s`);
  assert.equal(b.gaps, 0, 'the sound never ran dry');
  const retraceRate = (b.retraces - a.retraces) / seconds;
  // A late timer may cost a retrace now and then; none is ever counted twice.
  assert.ok(retraceRate / 70.086 > 0.97 && retraceRate / 70.086 < 1.01, `${retraceRate.toFixed(2)} retraces a second`);
  // The clock shows the row the speaker has reached, or the one before while a frame is due.
  for (const s of [a, b]) assert.ok(s.clock === s.heardRow || s.clock === s.heardRow - 1, `clock ${s.clock}, speaker at row ${s.heardRow}`);
  assert.ok(b.clock - a.clock >= 20, `the clock went from ${a.clock} to ${b.clock}`);
  return { page, last: b };
}

test('8-bit mono at 8000 Hz plays in step too', { timeout: 60000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const { page, last } = await runsInStep(browser, site, '03000500200205000100401f0500');
    assert.deepEqual([last.rate, await page.evaluate(() => vartelio.device().audio.channels)], [8000, 1]);
    assert.deepEqual(page.problems, []);
  });
});

test('the show runs in time with its sound, holds while hidden, and Esc ends it', { timeout: 120000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const { page } = await runsInStep(browser, site, SoundBlaster16['vartelio:file:MIDAS.CFG']);

    // Another tab in front: this one is hidden, its show and sound held.
    const other = await browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.hidden, { timeout: 5000 });
    await sleep(300);
    const c = await sample(page);
    await sleep(1500);
    const d = await sample(page);
    assert.equal(d.context, 'suspended');
    assert.deepEqual([d.retraces, d.heard, d.clock], [c.retraces, c.heard, c.clock], 'nothing moves while hidden');
    await page.bringToFront();
    await other.close();
    await page.waitForFunction(() => !document.hidden, { timeout: 5000 });
    // Measured on the show's own clock, not a fixed wait: a busy machine takes the browser longer
    // to run the audio context again, and the show goes on from then.
    const resumed = (retraces, heard) => page.waitForFunction((r, h) => vartelio.device().audio?.context.state === 'running' &&
      vartelio.retraces() > r + 50 && vartelio.device().heard() > h, { timeout: 20000 }, retraces, heard);
    await resumed(d.retraces, d.heard).catch(() => {});
    const e = await sample(page);
    assert.equal(e.context, 'running');
    assert.ok(e.retraces > d.retraces + 50 && e.heard > d.heard, 'the show goes on where it was');
    assert.ok(e.clock >= d.clock && e.clock - d.clock <= 16, `the clock went on from ${d.clock} to ${e.clock}`);

    // Alt+Enter toggles fullscreen and is not a key of the show.
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
    assert.equal(await page.evaluate(() => vartelio.page.state), 'running');

    await page.keyboard.press('Escape');
    await page.waitForFunction(() => vartelio.page.state === 'ended', { timeout: 10000 });
    assert.equal(await page.evaluate(() => vartelio.page.exitCode), 0);
    const cells = await page.evaluate(() => vartelio.textCells());
    assert.ok(cells.every((b, i) => (i % 2 ? b === 0x07 : b === 0x20)), 'a blank text screen');
    // The page says so beside the picture, never over it.
    const end = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const over = box('over'), screen = box('screen');
      return { shown: !document.getElementById('over').hidden, text: document.getElementById('over-text').textContent,
        apart: over.top >= screen.bottom || over.left >= screen.right, links: [box('again').height, box('setup-again').height] };
    });
    assert.deepEqual(end, { shown: true, text: 'The show is over.', apart: true, links: end.links });
    assert.ok(end.links.every((h) => h > 0), 'both links shown');
    assert.deepEqual(page.problems, []);
  });
});

// Sound errors at the start: the graphics screen gives way to a text screen whose only line is
// the error's, and the run ends with exit code 0.
const StartErrors = [
  { what: 'a MIDAS.CFG of 10 bytes', config: '03000500200205000100', line: 'MIDAS Error: Unexpected end of file' },
  { what: 'a device number of 7', config: '0700050020020500010044ac0a00', line: 'MIDAS Error: Invalid function arguments' },
];

for (const { what, config, line } of StartErrors) {
  test(`${what} ends on "${line}"`, { timeout: 60000 }, async () => {
    await withBrowser(async ({ browser, site }) => {
      const page = await openPage(browser, site.url, { storage: { 'vartelio:file:MIDAS.CFG': config } });
      await page.waitForFunction(() => vartelio.page.state === 'waiting', { timeout: 20000 });
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => vartelio.page.state === 'ended', { timeout: 20000 });
      const cells = await page.evaluate(() => vartelio.textCells());
      const rows = [...Array(25).keys()].map((r) =>
        String.fromCharCode(...cells.filter((_, i) => i % 2 === 0).slice(r * 80, r * 80 + 80)).trimEnd());
      assert.deepEqual(rows, [line, ...Array(24).fill('')]);
      assert.deepEqual(await page.evaluate(() => vartelio.page.lines), [line]);
      assert.equal(await page.evaluate(() => vartelio.page.exitCode), 0);
      assert.deepEqual(page.problems, []);
    });
  });
}

// A browser that never lets the audio context run: after five seconds the show goes on silently
// on the page's clock, and the page says so over the picture.
test('an audio context that never runs: the show goes on, and the page says it is silent', { timeout: 60000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const page = await openPage(browser, site.url, {
      storage: SoundBlaster16,
      before: () => {
        const Plain = window.AudioContext;
        window.AudioContext = class extends Plain {
          constructor(options) { super(options); super.suspend(); }
          resume() { return Promise.resolve(); }
        };
      },
    });
    await page.waitForFunction(() => vartelio.page.state === 'waiting', { timeout: 20000 });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => vartelio.page.silence !== null, { timeout: 20000 });
    const said = await page.evaluate(() => ({
      silence: vartelio.page.silence, shown: !document.getElementById('sound-notice').hidden,
      text: document.getElementById('sound-notice').textContent, clock: vartelio.songClock(),
    }));
    assert.deepEqual([said.silence, said.shown], ['never started', true]);
    assert.match(said.text, /^No sound: the browser did not start playing it/);
    await sleep(2000);
    const clock = await page.evaluate(() => vartelio.songClock());
    assert.ok(clock - said.clock >= 10, `the clock went on from ${said.clock} to ${clock}`);
    assert.equal(await page.evaluate(() => vartelio.page.state), 'running');
    assert.deepEqual(page.problems, []);
  });
});
