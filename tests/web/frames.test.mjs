// The browser's frames against vartelio-capture's: the page in deterministic mode (virtual time),
// held at chosen retraces, must show on its canvas, pixel for pixel, what the headless platform's
// capture shows at the same retraces for the same module and the same sound settings.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { withBrowser, openPage, projectDir } from './harness.mjs';
import { readIndexedPng } from './png.mjs';

const capture = process.env.VARTELIO_CAPTURE || path.join(projectDir, 'build/vartelio-capture');
// vartelio-capture plays as a Sound Blaster 16 at 220h, IRQ 5, DMA 1, 44.1 kHz 16-bit stereo:
// the same settings as MIDAS.CFG's seven little-endian words.
const CaptureConfig = '0300050020020500010044ac0a00';

test('the page in virtual time shows the frames of vartelio-capture -r native', { timeout: 240000 }, async () => {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'vartelio-frames-'));
  await withBrowser(async ({ browser, site }) => {
    execFileSync(capture, ['-r', 'native', '-o', out, '--no-audio', '--no-sheet', '--no-mp4', '-q',
      path.join(projectDir, 'vartelio.s3m')], { stdio: ['ignore', 'ignore', 'pipe'] });
    const last = fs.readdirSync(path.join(out, 'frames')).length - 1;
    // The first frames, then one every 499 retraces (through every scene and its flashes), the last.
    const holds = [1, 2, 3];
    for (let k = 499; k < last; k += 499) holds.push(k);
    holds.push(last);

    const page = await browser.newPage();
    page.problems = [];
    page.on('pageerror', (e) => page.problems.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error') page.problems.push(m.text()); });
    await page.evaluateOnNewDocument((config) => localStorage.setItem('vartelio:file:MIDAS.CFG', config), CaptureConfig);
    await page.goto(`${site.url}?time=virtual&hold=${holds.join(',')}`);
    for (const k of holds) {
      await page.waitForFunction((k) => vartelio.held() === k, { timeout: 60000, polling: 10 }, k);
      const shown = Buffer.from(await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
        let text = '';
        for (let i = 0; i < rgba.data.length; i += 0x8000) text += String.fromCharCode(...rgba.data.subarray(i, i + 0x8000));
        return btoa(text);
      }), 'base64');
      const expected = readIndexedPng(path.join(out, 'frames', String(k).padStart(6, '0') + '.png'));
      assert.equal(shown.length, expected.width * expected.height * 4, `retrace ${k}: canvas size`);
      for (let i = 0; i < expected.width * expected.height; i++) {
        if (shown[i * 4] !== expected.rgb[i * 3] || shown[i * 4 + 1] !== expected.rgb[i * 3 + 1] ||
            shown[i * 4 + 2] !== expected.rgb[i * 3 + 2]) {
          assert.fail(`retrace ${k}: pixel (${i % 320}, ${Math.floor(i / 320)}) is ` +
            `${[...shown.subarray(i * 4, i * 4 + 3)]} in the browser, ${[...expected.rgb.subarray(i * 3, i * 3 + 3)]} in the capture`);
        }
      }
      await page.evaluate(() => vartelio.resume());
    }
    await page.waitForFunction(() => vartelio.page.state === 'ended', { timeout: 60000, polling: 50 });
    assert.equal(await page.evaluate(() => vartelio.page.exitCode), 0);
    assert.deepEqual(page.problems, []);
  }).finally(() => fs.rmSync(out, { recursive: true, force: true }));
});
