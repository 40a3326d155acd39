// The setup dialog in the page against the native one: the same keys give the same screens, cell
// for cell, at every key read, and the same 14 bytes of MIDAS.CFG, kept in the browser's storage;
// a reload then skips the dialog. Esc gives "Configuration NOT saved" and the error screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { withBrowser, openPage, projectDir, sleep, axeViolations } from './harness.mjs';

const reference = process.env.VARTELIO_DIALOG_REFERENCE || path.join(projectDir, 'build/dialog_reference');

// Each key as the page is sent it and as its DOS code.
const Keys = {
  Enter: 13, Escape: 27, Backspace: 8, ArrowUp: 0x148, ArrowDown: 0x150,
};
const dosCode = (key) => Keys[key] ?? key.codePointAt(0);

function native(keys) {
  return JSON.parse(execFileSync(reference, keys.map((k) => String(dosCode(k))), { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));
}

const hex = (cells) => cells.map((b) => b.toString(16).padStart(2, '0')).join('');
const rowText = (cells, row) => String.fromCharCode(...cells.filter((_, i) => i % 2 === 0).slice(row * 80, row * 80 + 80)).trimEnd();

// The VGA's 16 text colours.
const TextColours = ['000000', '0000aa', '00aa00', '00aaaa', 'aa0000', 'aa00aa', 'aa5500', 'aaaaaa',
  '555555', '5555ff', '55ff55', '55ffff', 'ff5555', 'ff55ff', 'ffff55', 'ffffff'];

// The canvas against text memory: each cell's 8x16 block holds only its attribute's two colours,
// a blank is all background, and a letter or digit shows some foreground.
async function canvasAgainstCells(page) {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return page.evaluate((colours) => {
    const cells = vartelio.textCells();
    const canvas = document.getElementById('screen');
    const pixels = canvas.getContext('2d').getImageData(0, 0, 640, 400).data;
    const wrong = [];
    let inked = 0;
    for (let cell = 0; cell < 2000; cell++) {
      const column = cell % 80, row = Math.floor(cell / 80);
      const fg = colours[cells[cell * 2 + 1] & 15], bg = colours[cells[cell * 2 + 1] >> 4];
      let ink = 0, stray = 0;
      for (let y = 0; y < 16; y++) {
        for (let x = 0; x < 8; x++) {
          const at = ((row * 16 + y) * 640 + column * 8 + x) * 4;
          const rgb = [0, 1, 2].map((i) => pixels[at + i].toString(16).padStart(2, '0')).join('');
          if (rgb === fg && fg !== bg) ink++;
          else if (rgb !== bg) stray++;
        }
      }
      const character = String.fromCharCode(cells[cell * 2]);
      if (stray || (character === ' ' && ink) || (/[A-Za-z0-9]/.test(character) && !ink)) wrong.push([column, row, character]);
      if (ink) inked++;
    }
    return { cells: canvas.width === 640 && canvas.height === 400 ? 2000 : 0, wrong, inked };
  }, TextColours);
}

async function storedConfig(page) {
  return page.evaluate(() => localStorage.getItem('vartelio:file:MIDAS.CFG'));
}

// Sends the keys one at a time, each once the dialog waits for it; answers the screen at every read.
async function typeKeys(page, keys) {
  const screens = [];
  for (const key of keys) {
    await page.waitForFunction((n) => vartelio.keyReads() >= n, { timeout: 20000, polling: 10 }, screens.length + 1);
    screens.push(hex(await page.evaluate(() => vartelio.textCells())));
    await page.keyboard.press(key);
  }
  return screens;
}

test('the dialog gives the native screens and MIDAS.CFG, and a reload skips it', { timeout: 120000 }, async () => {
  // The card (Sound Blaster 16, as found), a typed port with a correction, an IRQ and a DMA
  // channel moved from the found ones, a rate and a mode moved from the defaults.
  const keys = ['Enter', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter',
    '2', 'A', '9', 'Backspace', '0', 'Enter', 'ArrowDown', 'Enter', 'ArrowUp', 'Enter', 'ArrowUp', 'Enter',
    'ArrowDown', 'Enter'];
  const expected = native(keys);
  assert.match(expected.console, /Configuration written to MIDAS\.CFG/);
  assert.equal(expected.config.length, 28);

  await withBrowser(async ({ browser, site }) => {
    const page = await openPage(browser, site.url);
    await page.setViewport({ width: 800, height: 600 });
    await page.waitForFunction(() => vartelio.keyReads() >= 1, { timeout: 20000 });
    const drawn = await canvasAgainstCells(page);
    assert.equal(drawn.cells, 2000, 'a 640x400 canvas');
    assert.deepEqual(drawn.wrong, [], 'cells drawn in other colours than their own');
    assert.ok(drawn.inked > 200, `${drawn.inked} cells show ink`);
    const screens = await typeKeys(page, keys);
    // The native dialog asked for exactly these keys: it ended on the last one.
    assert.equal(expected.screens.length, keys.length);
    screens.forEach((screen, i) => assert.equal(screen, expected.screens[i], `screen at key read ${i + 1}`));
    await page.waitForFunction(() => vartelio.page.lines.length > 0, { timeout: 10000 });
    assert.deepEqual(await page.evaluate(() => vartelio.page.lines), ['Configuration written to MIDAS.CFG']);
    assert.equal(await storedConfig(page), expected.config);
    // Only the file the program wrote is kept: not the module the page put beside it, nor the
    // file layer's working copy.
    assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('vartelio:'))),
      ['vartelio:file:MIDAS.CFG']);
    // The dialog's keys were the gesture the browser wants before it plays sound.
    await page.waitForFunction(() => vartelio.device().audio?.context.state === 'running' && vartelio.device().heard() > 0,
      { timeout: 10000 });

    // The next visit: no dialog, a start screen with the first picture as its poster; Tab reaches
    // the gentle box and the Start button without starting anything, and Space on it starts the show.
    await page.reload();
    await page.waitForFunction(() => vartelio.page.state === 'waiting', { timeout: 20000 });
    const poster = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let lit = 0;
      for (let i = 0; i < pixels.length; i += 4) if (pixels[i] + pixels[i + 1] + pixels[i + 2] > 0) lit++;
      return { width: canvas.width, lit, start: !document.getElementById('start').hidden && document.getElementById('start').offsetHeight > 0 };
    });
    assert.equal(poster.width, 640);
    assert.ok(poster.lit > 20000, `the poster lights ${poster.lit} pixels`);
    assert.equal(poster.start, true, 'a Start button');
    for (const id of ['gentle', 'start']) {
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), id);
      assert.equal(await page.evaluate(() => vartelio.page.state), 'waiting');
    }
    await page.keyboard.press(' ');
    await page.waitForFunction(() => vartelio.retraces() > 70, { timeout: 20000 });
    assert.equal(await page.evaluate(() => vartelio.keyReads()), 0);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => vartelio.page.state === 'ended', { timeout: 20000 });
    assert.equal(await page.evaluate(() => vartelio.page.exitCode), 0);

    // "Set up sound again" forgets the file: the dialog comes back.
    await page.click('#setup-again');
    await page.waitForFunction(() => window.vartelio && vartelio.keyReads() >= 1, { timeout: 20000 });
    assert.equal(await storedConfig(page), null);
    assert.equal(hex(await page.evaluate(() => vartelio.textCells())), expected.screens[0]);
    assert.deepEqual(page.problems, []);
  });
});

test('Esc in the dialog: "Configuration NOT saved", then the error screen, nothing stored', { timeout: 60000 }, async () => {
  const expected = native(['Escape']);
  await withBrowser(async ({ browser, site }) => {
    const page = await openPage(browser, site.url);
    const screens = await typeKeys(page, ['Escape']);
    assert.equal(screens[0], expected.screens[0]);
    await page.waitForFunction(() => vartelio.page.state === 'ended', { timeout: 20000 });
    const lines = await page.evaluate(() => vartelio.page.lines);
    assert.equal(lines[0], expected.console.split('\n')[0]);
    assert.deepEqual(lines, ['Configuration NOT saved', 'MIDAS Error: File does not exist']);
    const cells = await page.evaluate(() => vartelio.textCells());
    assert.equal(rowText(cells, 0), 'MIDAS Error: File does not exist');
    for (let row = 1; row < 25; row++) assert.equal(rowText(cells, row), '', `row ${row} is blank`);
    assert.equal(await page.evaluate(() => vartelio.page.exitCode), 0);
    assert.equal(await storedConfig(page), null);
    assert.equal(await page.evaluate(() => !document.getElementById('over').hidden), true);
    assert.deepEqual(page.problems, []);
  });
});

// A browser storage too full for the setup's bytes: the save fails as a full disk does natively,
// nothing is kept, and the end card says why.
test('storage full at the save: "MIDAS Error: Disk full", nothing kept', { timeout: 60000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const page = await openPage(browser, site.url, {
      before: () => {
        const setItem = Storage.prototype.setItem;
        Storage.prototype.setItem = function (key, value) {
          if (String(key).startsWith('vartelio:file:')) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
          return setItem.call(this, key, value);
        };
      },
    });
    await typeKeys(page, ['Enter', 'Enter', 'Enter', 'Enter', 'Enter', 'Enter']);
    await page.waitForFunction(() => vartelio.page.state === 'ended', { timeout: 20000 });
    assert.deepEqual(await page.evaluate(() => vartelio.page.lines), ['MIDAS Error: Disk full']);
    assert.equal(rowText(await page.evaluate(() => vartelio.textCells()), 0), 'MIDAS Error: Disk full');
    assert.deepEqual(await page.evaluate(() => Object.keys(localStorage)), []);
    assert.match(await page.evaluate(() => document.getElementById('over-detail').textContent), /storage for this page is full/);
    assert.deepEqual(await axeViolations(page), []);
    assert.deepEqual(page.problems, []);
  });
});
