// The page on a phone, by taps alone (chromium's touch emulation, 390x844): the setup dialog gives
// the same MIDAS.CFG as the same choices made with keys, its entry box types through the hidden
// input the on-screen keyboard writes into, a tap during the show brings up its controls, and
// "End the show" ends it with the page's words under the picture.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { withBrowser, openPage, projectDir, browserName } from './harness.mjs';

const reference = process.env.VARTELIO_DIALOG_REFERENCE || path.join(projectDir, 'build/dialog_reference');
const Phone = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };

// The dialog's list rows (6 to 19) and the highlighted one, from text memory.
async function highlightedRow(page) {
  return page.evaluate(() => {
    const cells = vartelio.textCells();
    for (let row = 6; row <= 19; row++) if (cells[(row * 80 + 9) * 2 + 1] === 0x07) return row;
    return -1;
  });
}

// The middle of a text cell on the screen.
async function cellCentre(page, column, row) {
  return page.evaluate((column, row) => {
    document.getElementById('screen').scrollIntoView({ block: 'nearest' });
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.left + (column + 0.5) * r.width / 80, y: r.top + (row + 0.5) * r.height / 25 };
  }, column, row);
}

// Waits for the next key read after `reads` of them.
const nextRead = (page, reads) => page.waitForFunction((n) => vartelio.keyReads() > n, { timeout: 20000, polling: 10 }, reads);

// Takes the entry `offset` rows from the highlighted one: a tap moves the highlight, a second tap
// (or the first, on the highlighted entry) takes it. Answers the keys the taps stand for.
async function takeEntry(page, offset) {
  const row = (await highlightedRow(page)) + offset;
  assert.ok(row >= 6, 'a highlighted entry');
  const { x, y } = await cellCentre(page, 30, row);
  const keys = [];
  if (offset !== 0) {
    const reads = await page.evaluate(() => vartelio.keyReads());
    await page.touchscreen.tap(x, y);
    await page.waitForFunction((n, row) => vartelio.keyReads() >= n && vartelio.textCells()[(row * 80 + 9) * 2 + 1] === 0x07,
      { timeout: 20000, polling: 10 }, reads + Math.abs(offset), row);
    keys.push(...Array(Math.abs(offset)).fill(offset > 0 ? 'ArrowDown' : 'ArrowUp'));
  }
  const reads = await page.evaluate(() => vartelio.keyReads());
  await page.touchscreen.tap(x, y);
  await nextRead(page, reads).catch(() => {}); // the last entry ends the dialog: no read follows
  keys.push('Enter');
  return keys;
}

const dosCode = (key) => ({ Enter: 13, Escape: 27, Backspace: 8, ArrowUp: 0x148, ArrowDown: 0x150 })[key] ?? key.codePointAt(0);

test('the whole dialog and the show by taps alone', { timeout: 120000, skip: browserName !== 'chromium' && 'touch emulation is chromium\'s' }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const page = await browser.newPage();
    await page.setViewport(Phone);
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    await page.goto(site.url);
    await page.waitForFunction(() => vartelio.keyReads() >= 1, { timeout: 20000 });
    const width = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().width);
    assert.equal(Math.round(width), Phone.width, 'the picture fills the width');

    const keys = [];
    keys.push(...await takeEntry(page, 0)); // the card found
    keys.push(...await takeEntry(page, 5)); // the port: "Other"
    // The entry box: the on-screen keyboard types into the hidden input, which has the focus.
    await page.waitForFunction(() => document.activeElement.id === 'entry', { timeout: 5000 });
    assert.equal(await page.evaluate(() => document.getElementById('entry').inputMode), 'text', 'hexadecimal digits need letters');
    for (const c of ['2', 'A', '9']) {
      const reads = await page.evaluate(() => vartelio.keyReads());
      await page.keyboard.sendCharacter(c);
      await nextRead(page, reads);
      keys.push(c);
    }
    let reads = await page.evaluate(() => vartelio.keyReads());
    await page.evaluate(() => document.getElementById('entry').dispatchEvent(
      new InputEvent('beforeinput', { inputType: 'deleteContentBackward', cancelable: true, bubbles: true })));
    await nextRead(page, reads);
    keys.push('Backspace');
    reads = await page.evaluate(() => vartelio.keyReads());
    await page.keyboard.sendCharacter('0');
    await nextRead(page, reads);
    keys.push('0');
    // "Enter: take" under the picture.
    reads = await page.evaluate(() => vartelio.keyReads());
    const enter = await page.evaluate(() => {
      const button = document.querySelector('#touch-keys [data-code="13"]');
      button.scrollIntoView({ block: 'center' });
      const r = button.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await page.touchscreen.tap(enter.x, enter.y);
    await nextRead(page, reads);
    keys.push('Enter');
    keys.push(...await takeEntry(page, 1));  // IRQ
    keys.push(...await takeEntry(page, -1)); // DMA
    keys.push(...await takeEntry(page, -1)); // rate
    keys.push(...await takeEntry(page, 1));  // mode: the dialog ends
    await page.waitForFunction(() => localStorage.getItem('vartelio:file:MIDAS.CFG') !== null, { timeout: 20000 });

    const native = JSON.parse(execFileSync(reference, keys.map((k) => String(dosCode(k))), { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));
    assert.match(native.console, /Configuration written to MIDAS\.CFG/);
    assert.equal(await page.evaluate(() => localStorage.getItem('vartelio:file:MIDAS.CFG')), native.config);

    // The show: a tap brings up its controls; "End the show" ends it.
    await page.waitForFunction(() => vartelio.retraces() > 70, { timeout: 20000 });
    assert.equal(await page.evaluate(() => document.getElementById('touch-keys').hidden), true);
    await page.touchscreen.tap(195, 200);
    const controls = await page.evaluate(() => ({
      shown: !document.getElementById('controls').hidden, end: !document.getElementById('end-show').hidden,
    }));
    assert.deepEqual(controls, { shown: true, end: true });
    // On its side the picture fills the screen's height.
    await page.setViewport({ ...Phone, width: Phone.height, height: Phone.width });
    const height = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().height);
    assert.equal(Math.round(height), Phone.width);
    await page.touchscreen.tap(400, 200);
    const end = await page.evaluate(() => {
      const r = document.getElementById('end-show').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await page.touchscreen.tap(end.x, end.y);
    await page.waitForFunction(() => vartelio.page.state === 'ended', { timeout: 10000 });
    const over = await page.evaluate(() => {
      const a = document.getElementById('over').getBoundingClientRect(), s = document.getElementById('screen').getBoundingClientRect();
      return { text: document.getElementById('over-text').textContent, apart: a.left >= s.right || a.top >= s.bottom };
    });
    assert.deepEqual(over, { text: 'The show is over.', apart: true });
    assert.deepEqual(problems, []);
  });
});
