// The page's start whatever it is given: files the server does not give and a page opened from
// disk are said at once, in the page's words; whatever local storage holds, the program starts;
// an Esc held as the key that starts the show does not also end it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { withBrowser, openPage, siteDir, SoundBlaster16 } from './harness.mjs';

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
