// The page's start whatever it is given: files the server does not give (or breaks off) and a page
// opened from disk are said at once, in the page's words; whatever local storage holds, the
// program starts; an Esc held from before the start does not end the show; `?gentle=` as asked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { withBrowser, openPage, siteDir, SoundBlaster16, axeViolations } from './harness.mjs';

const notice = (page) => page.evaluate(() => ({
  state: vartelio.page.state,
  title: document.getElementById('notice-title').textContent,
  text: document.getElementById('notice-text').textContent,
  shown: !document.getElementById('notice').hidden,
}));

const Unserved = [
  { what: 'the module missing', missing: ['vartelio.s3m'], title: 'vartelio.s3m could not be loaded: HTTP 404 Not Found' },
  { what: 'the font missing', missing: ['cp437-8x16.psf'], title: 'cp437-8x16.psf could not be loaded: HTTP 404 Not Found' },
];

for (const { what, missing, title } of Unserved) {
  test(`${what} is said before any question`, { timeout: 60000 }, async () => {
    await withBrowser(async ({ browser, site }) => {
      const page = await openPage(browser, site.url, { allowMissing: missing });
      await page.waitForFunction(() => vartelio.page.state === 'failed', { timeout: 20000 });
      const said = await notice(page);
      assert.deepEqual([said.state, said.title, said.shown], ['failed', title, true]);
      assert.match(said.text, /make web/);
      assert.equal(await page.evaluate(() => vartelio.keyReads()), 0, 'no dialog');
      assert.deepEqual(page.problems, []);
    }, { missing });
  });
}

test('index.html opened from disk says how to serve it', { timeout: 60000 }, async () => {
  await withBrowser(async ({ browser }) => {
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    await page.goto('file://' + path.join(siteDir, 'index.html'));
    await page.waitForFunction(() => window.vartelio && vartelio.page.state === 'failed', { timeout: 10000 });
    const said = await notice(page);
    assert.equal(said.title, 'This page must be served, not opened as a file');
    assert.match(said.text, /python3 -m http\.server -d build-web\/site/);
    assert.deepEqual(await axeViolations(page), []);
    assert.deepEqual(problems, []);
  });
});

// Keys of the page's prefix whose names no file in the program's folder can have, and values
// that are not bytes: each is forgotten, and MIDAS.CFG beside them still skips the dialog.
const Unplaceable = ['', 'platform', 'a/b', 'dev', 'tmp', '..'].map((name) => `vartelio:file:${name}`);

test('stored names the folder cannot take are skipped and forgotten', { timeout: 60000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const storage = { ...SoundBlaster16, 'vartelio:file:notes.txt': 'not hex', 'other:key': 'kept' };
    for (const key of Unplaceable) storage[key] = '00';
    const page = await openPage(browser, site.url, { storage });
    await page.waitForFunction(() => vartelio.page.state === 'waiting', { timeout: 20000 });
    const keys = await page.evaluate(() => Object.keys(localStorage).sort());
    assert.deepEqual(keys, ['other:key', 'vartelio:file:MIDAS.CFG']);
    assert.deepEqual(page.problems, []);
  });
});

test('a storage that cannot be read is taken as empty', { timeout: 60000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const page = await openPage(browser, site.url, {
      storage: SoundBlaster16,
      before: () => {
        for (const name of ['key', 'getItem', 'setItem', 'removeItem']) {
          Storage.prototype[name] = () => { throw new DOMException('refused', 'SecurityError'); };
        }
      },
    });
    await page.waitForFunction(() => vartelio.keyReads() >= 1, { timeout: 20000 });
    assert.deepEqual(page.problems, []);
  });
});

test('an Esc held from before the start does not end the show; a new press does', { timeout: 60000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const page = await openPage(browser, site.url, { storage: SoundBlaster16 });
    await page.waitForFunction(() => vartelio.page.state === 'waiting', { timeout: 20000 });
    // Esc does not start the show; Enter with it still held does.
    await page.keyboard.down('Escape');
    await page.keyboard.down('Escape');
    assert.equal(await page.evaluate(() => vartelio.page.state), 'waiting');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => vartelio.page.state === 'running' && vartelio.retraces() > 10, { timeout: 20000 });
    for (let i = 0; i < 5; i++) await page.keyboard.down('Escape'); // the key's repeats
    const at = await page.evaluate(() => vartelio.retraces());
    await page.waitForFunction((at) => vartelio.retraces() === null || vartelio.retraces() > at + 70, { timeout: 20000 }, at);
    assert.equal(await page.evaluate(() => vartelio.page.state), 'running');
    await page.keyboard.up('Escape');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => vartelio.page.state === 'ended', { timeout: 10000 });
    assert.deepEqual(page.problems, []);
  });
});

// A module whose download breaks off midway (a 200 with its whole length, then the connection
// dropped): while it comes the page says how far it is, then which file broke off and where.
test('a download cut midway is said, after its progress', { timeout: 60000 }, async () => {
  const whole = fs.readFileSync(path.join(siteDir, 'vartelio.s3m'));
  let cut = null;
  const cutAfterHalf = (request, response) => {
    response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': whole.length, 'Cache-Control': 'no-store' });
    response.write(whole.subarray(0, whole.length >> 1));
    cut = () => response.socket.destroy();
  };
  await withBrowser(async ({ browser, site }) => {
    const page = await openPage(browser, site.url, { allowMissing: ['vartelio.s3m'] });
    await page.waitForFunction(() => /vartelio\.s3m 50%/.test(document.getElementById('loading').textContent), { timeout: 20000 });
    assert.equal(await page.evaluate(() => vartelio.page.state), 'loading');
    cut();
    await page.waitForFunction(() => vartelio.page.state === 'failed', { timeout: 20000 });
    const said = await notice(page);
    assert.equal(said.title, `vartelio.s3m could not be loaded: the download broke off after ${whole.length >> 1} of ${whole.length} bytes`);
    assert.match(said.text, /make web/);
    assert.equal(await page.evaluate(() => vartelio.keyReads()), 0, 'no dialog');
    assert.deepEqual(await axeViolations(page), []);
    assert.deepEqual(page.problems.filter((p) => !p.includes('vartelio.s3m')), []);
  }, { extra: { 'vartelio.s3m': cutAfterHalf } });
});

// `?gentle=` as the page takes it, with and without reduced motion asked for: a value it does not
// know counts as none given.
const GentleAsked = [
  { query: '', reduced: true, ticked: true },
  { query: '?gentle=0', reduced: true, ticked: false },
  { query: '?gentle=off', reduced: true, ticked: false },
  { query: '?gentle=1', reduced: false, ticked: true },
  { query: '?gentle=on', reduced: false, ticked: true },
  { query: '?gentle=maybe', reduced: true, ticked: true },
  { query: '?gentle=toString', reduced: false, ticked: false },
  { query: '?gentle=', reduced: true, ticked: true },
];

test('?gentle= takes 1, on, 0 and off; any other value counts as none given', { timeout: 60000 }, async (t) => {
  await withBrowser(async ({ browser, site }) => {
    const page = await browser.newPage();
    try {
      await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    } catch {
      t.skip('this browser cannot be told to ask for reduced motion');
      return;
    }
    for (const { query, reduced, ticked } of GentleAsked) {
      await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: reduced ? 'reduce' : 'no-preference' }]);
      await page.goto(site.url + query);
      await page.waitForFunction(() => window.vartelio && vartelio.keyReads() >= 1, { timeout: 20000 });
      assert.equal(await page.evaluate(() => document.getElementById('gentle').checked), ticked, `${query || 'no query'}, reduced motion ${reduced}`);
    }
  });
});

// The page's notice answers as the program's does: G on the start screen gives the gentle show,
// Enter the show as the box says; another key starts nothing.
for (const { key, gentle } of [{ key: 'g', gentle: true }, { key: 'Enter', gentle: false }]) {
  test(`${key} on the start screen: ${gentle ? 'the gentle show' : 'the show as the box says'}`, { timeout: 60000 }, async () => {
    await withBrowser(async ({ browser, site }) => {
      const page = await openPage(browser, site.url, { storage: SoundBlaster16 });
      await page.waitForFunction(() => vartelio.page.state === 'waiting', { timeout: 20000 });
      assert.equal(await page.evaluate(() => document.getElementById('gentle').checked), false);
      await page.keyboard.press('x');
      assert.equal(await page.evaluate(() => vartelio.page.state), 'waiting');
      await page.keyboard.press(key);
      await page.waitForFunction(() => vartelio.page.state === 'running', { timeout: 20000 });
      assert.equal(await page.evaluate(() => document.getElementById('gentle').checked), gentle);
      assert.deepEqual(page.problems, []);
    });
  });
}

// A start that cannot play (the setup cancelled) ends on its line with the notice gone.
test('a cancelled setup ends on its line, the flash notice gone with the start', { timeout: 60000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const page = await openPage(browser, site.url);
    await page.waitForFunction(() => vartelio.keyReads() >= 1, { timeout: 20000 });
    assert.equal(await page.evaluate(() => document.getElementById('flash-notice').hidden), false);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => vartelio.page.state === 'ended', { timeout: 20000 });
    assert.deepEqual(await page.evaluate(() => vartelio.page.lines.slice()), ['Configuration NOT saved', 'MIDAS Error: File does not exist']);
    assert.equal(await page.evaluate(() => document.getElementById('flash-notice').hidden), true);
    assert.deepEqual(page.problems, []);
  });
});
