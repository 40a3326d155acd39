// The page for everyone: axe-core finds no WCAG 2.1 A or AA violation in any state (the first
// visit, each screen of the setup dialog and its entry box, the flash notice, the start, the show,
// the end, each error); a keyboard alone, with what a screen reader hears, completes the setup
// and gets the native 14 bytes; a phone held upright reads and taps the dialog in words, one on
// its side sees the picture at full height; the controls over the show never cover the picture.
// Each test keeps a screenshot when it fails.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import {
  withBrowser, openPage, projectDir, browserName, SoundBlaster16, axeViolations, screenshotOnFailure, sleep,
} from './harness.mjs';

const reference = process.env.VARTELIO_DIALOG_REFERENCE || path.join(projectDir, 'build/dialog_reference');
const dosCode = (key) => ({ Enter: 13, Escape: 27, Backspace: 8, ArrowUp: 0x148, ArrowDown: 0x150 })[key] ?? key.codePointAt(0);
const native = (keys) => JSON.parse(execFileSync(reference, keys.map((k) => String(dosCode(k))),
  { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));

// The whole setup: the card found, the port typed (with a correction), IRQ, DMA, rate and mode
// moved from what is suggested.
const SetupKeys = ['Enter', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter',
  '2', 'A', '9', 'Backspace', '0', 'Enter', 'ArrowDown', 'Enter', 'ArrowUp', 'Enter', 'ArrowUp', 'Enter',
  'ArrowDown', 'Enter'];

const Phone = { width: 390, height: 844, isMobile: true, hasTouch: browserName === 'chromium', deviceScaleFactor: 2 };
const Sideways = { ...Phone, width: 844, height: 390 };

const readsAtLeast = (page, n) => page.waitForFunction((n) => vartelio.keyReads() >= n, { timeout: 20000, polling: 10 }, n);

async function noViolations(page, state) {
  assert.deepEqual(await axeViolations(page), [], `axe-core on ${state}`);
}

// What text memory shows (read here, apart from the page's own reading) beside what the page's
// words and their accessibility say: the question, the highlighted entry, the entry box's prompt
// and what it holds.
async function screenAndWords(page) {
  // The page follows the screen as the canvas draws it.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return page.evaluate(() => {
    const cells = vartelio.textCells();
    // A row's words from column `from` to `to`, only those in `colour` when given.
    const text = (row, from, to, colour) => Array.from({ length: to - from + 1 }, (_, i) => (row * 80 + from + i) * 2)
      .map((at) => (cells[at] >= 0x20 && cells[at] < 0x7f && (colour === undefined || cells[at + 1] === colour) ? String.fromCharCode(cells[at]) : ' '))
      .join('').replace(/\s+/g, ' ').trim();
    let highlighted = null;
    for (let row = 6; row <= 19; row++) if (cells[(row * 80 + 9) * 2 + 1] === 0x07) highlighted = text(row, 10, 70);
    const cursor = vartelio.device().cursor;
    const boxOpen = cursor.column >= 0;
    let typed = null;
    if (boxOpen) {
      let from = cursor.column;
      while (from > 0 && cells[(12 * 80 + from - 1) * 2] !== 0xB3) from--;
      typed = Array.from({ length: cursor.column - from }, (_, i) => String.fromCharCode(cells[(12 * 80 + from + i) * 2])).join('');
    }
    const list = document.getElementById('mirror-list');
    const active = list.getAttribute('aria-activedescendant') && document.getElementById(list.getAttribute('aria-activedescendant'));
    const entry = document.getElementById('entry');
    return {
      screen: { question: text(4, 8, 72), highlighted: boxOpen ? null : highlighted, boxOpen, typed },
      words: {
        question: document.getElementById('mirror-question').textContent,
        highlighted: boxOpen ? null : (active && active.getAttribute('aria-selected') === 'true' ? active.textContent : null),
        boxOpen: !document.getElementById('mirror-entry').hidden && list.hidden,
        typed: boxOpen ? entry.value : null,
      },
      prompt: boxOpen ? text(10, 0, 79, 0x30) : null, // the box is black on cyan
      label: entry.labels[0] ? entry.labels[0].textContent : null,
      focus: document.activeElement ? document.activeElement.id : null,
    };
  });
}

// The width of the focused control's outline, in pixels (0 for none).
const focusRing = (page) => page.evaluate(() => {
  const style = getComputedStyle(document.activeElement);
  return style.outlineStyle === 'none' ? 0 : parseFloat(style.outlineWidth);
});

// What a screen reader is given (chromium's accessibility tree): the heading, the selected option
// of the list box, or the text field with its name and value. Null where the browser has no such
// snapshot for puppeteer.
async function spoken(page) {
  let tree;
  try {
    tree = await page.accessibility.snapshot({ interestingOnly: false });
  } catch {
    return null;
  }
  if (!tree) return null;
  const found = { headings: [], selected: null, field: null };
  const walk = (node) => {
    if (node.role === 'heading') found.headings.push(node.name);
    if (node.role === 'option' && node.selected) found.selected = node.name;
    if (node.role === 'textbox') found.field = { name: node.name, value: node.value ?? '' };
    for (const child of node.children || []) walk(child);
  };
  walk(tree);
  return found;
}

test('no WCAG 2.1 A or AA violation in any state of the page', { timeout: 300000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    // The first visit and every screen of the setup dialog, the flash notice beside it.
    const page = await openPage(browser, site.url);
    await page.setViewport({ width: 1366, height: 768 });
    await screenshotOnFailure(page, 'axe first visit', async () => {
      const seen = new Set();
      for (let i = 0; i < SetupKeys.length; i++) {
        await readsAtLeast(page, i + 1);
        const { screen } = await screenAndWords(page);
        const state = `${screen.question}${screen.boxOpen ? ' (entry box)' : ''}`;
        if (!seen.has(state)) {
          seen.add(state);
          assert.equal(await page.evaluate(() => !document.getElementById('flash-notice').hidden), true, 'the notice shown');
          await noViolations(page, `the dialog's "${state}"`);
        }
        await page.keyboard.press(SetupKeys[i]);
      }
      assert.ok(seen.size >= 7, `${seen.size} screens checked`);
      // The show, with its controls up.
      await page.waitForFunction(() => vartelio.retraces() > 100, { timeout: 20000 });
      await page.mouse.move(200, 200);
      await page.mouse.move(210, 210);
      await noViolations(page, 'the show');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => vartelio.page.state === 'ended', { timeout: 20000 });
      await noViolations(page, 'the end');
      // The start of a later visit.
      await page.reload();
      await page.waitForFunction(() => vartelio.page.state === 'waiting', { timeout: 20000 });
      await noViolations(page, 'the start');
      assert.deepEqual(page.problems, []);
    });
    await page.close();

    // Each way the start can fail, and a cancelled setup.
    const fresh = () => { if (!sessionStorage.getItem('cleared')) { localStorage.clear(); sessionStorage.setItem('cleared', '1'); } };
    const cancelled = await openPage(browser, site.url, { before: fresh });
    await screenshotOnFailure(cancelled, 'axe cancelled', async () => {
      await readsAtLeast(cancelled, 1);
      await cancelled.keyboard.press('Escape');
      await cancelled.waitForFunction(() => vartelio.page.state === 'ended', { timeout: 20000 });
      assert.equal(await cancelled.evaluate(() => document.getElementById('over-text').textContent), 'The sound setup was cancelled.');
      assert.match(await cancelled.evaluate(() => document.getElementById('over-detail').textContent), /MIDAS Error: File does not exist/);
      await noViolations(cancelled, 'a cancelled setup');
    });
    await cancelled.close();

    const broken = await openPage(browser, site.url, { storage: { 'vartelio:file:MIDAS.CFG': '03000500200205000100' } });
    await screenshotOnFailure(broken, 'axe sound error', async () => {
      await broken.waitForFunction(() => vartelio.page.state === 'waiting', { timeout: 20000 });
      await broken.keyboard.press('Enter');
      await broken.waitForFunction(() => vartelio.page.state === 'ended', { timeout: 20000 });
      const said = await broken.evaluate(() => [document.getElementById('over-text').textContent, document.getElementById('over-detail').textContent]);
      assert.deepEqual(said, ['The show ended on a sound error.',
        'The program said "MIDAS Error: Unexpected end of file". "Set up sound again" asks the sound questions again.']);
      await noViolations(broken, 'a sound error');
    });
    await broken.close();
  });

  await withBrowser(async ({ browser, site }) => {
    const page = await openPage(browser, site.url, { allowMissing: ['vartelio.s3m'] });
    await screenshotOnFailure(page, 'axe missing file', async () => {
      await page.waitForFunction(() => vartelio.page.state === 'failed', { timeout: 20000 });
      await noViolations(page, 'a file the server does not give');
    });
  }, { missing: ['vartelio.s3m'] });
});

test('a keyboard alone completes the setup, the page saying what the screen shows', { timeout: 180000 }, async () => {
  const expected = native(['ArrowDown', 'ArrowUp', ...SetupKeys]);
  await withBrowser(async ({ browser, site }) => {
    const page = await openPage(browser, site.url);
    await page.setViewport({ width: 1024, height: 768 });
    await screenshotOnFailure(page, 'keyboard setup', async () => {
      await readsAtLeast(page, 1);
      // The flash warning's box first, then the list; the entry box's field is not in the order.
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'gentle');
      assert.ok(await focusRing(page) >= 2, 'a focus ring on the gentle box');
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'mirror-list');
      assert.equal(await page.evaluate(() => document.body.classList.contains('mirror-focus')), true, 'the screen shows the focus');

      // The highlight follows the list's keys, and a click on an option moves the highlight to it.
      const first = await screenAndWords(page);
      assert.equal(first.words.highlighted, first.screen.highlighted, JSON.stringify(first));
      const below = await page.evaluate(() => {
        const option = document.querySelector('#mirror-list [aria-selected="true"]').nextElementSibling;
        option.scrollIntoView({ block: 'center' });
        const r = option.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2, text: option.textContent };
      });
      await page.mouse.click(below.x, below.y);
      await readsAtLeast(page, 2);
      let now = await screenAndWords(page);
      assert.deepEqual([now.screen.highlighted, now.words.highlighted], [below.text, below.text]);
      await page.focus('#mirror-list');
      await page.keyboard.press('ArrowUp');
      await readsAtLeast(page, 3);

      let reads = 3;
      const questions = new Set();
      for (const key of SetupKeys) {
        await readsAtLeast(page, reads);
        now = await screenAndWords(page);
        assert.deepEqual(now.words, now.screen, `the words at key read ${reads}`);
        if (now.screen.boxOpen) {
          assert.equal(now.focus, 'entry', 'the entry box has the focus');
          assert.ok(await focusRing(page) >= 2, 'a focus ring on the entry box');
          assert.equal(now.label, now.prompt);
        } else {
          assert.equal(now.focus, 'mirror-list');
        }
        questions.add(now.screen.question);
        const heard = await spoken(page);
        if (heard) {
          assert.ok(heard.headings.includes(now.screen.question), `the heading "${now.screen.question}" in ${JSON.stringify(heard)}`);
          if (now.screen.boxOpen) assert.deepEqual(heard.field, { name: now.prompt, value: now.screen.typed });
          else assert.equal(heard.selected, now.screen.highlighted);
        }
        await page.keyboard.press(key);
        reads++;
      }
      assert.ok(questions.size >= 6, `${questions.size} questions`);
      await page.waitForFunction(() => localStorage.getItem('vartelio:file:MIDAS.CFG') !== null, { timeout: 20000 });
      assert.equal(await page.evaluate(() => localStorage.getItem('vartelio:file:MIDAS.CFG')), expected.config);
      // The console's line said in the live region.
      const live = await page.evaluate(() => {
        const log = document.getElementById('console');
        return { live: log.getAttribute('aria-live'), text: log.textContent };
      });
      assert.deepEqual(live, { live: 'polite', text: 'Configuration written to MIDAS.CFG' });
      await page.waitForFunction(() => vartelio.retraces() > 30, { timeout: 20000 });
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => vartelio.page.state === 'ended', { timeout: 20000 });
      // The end card has the focus, its links next in the order.
      assert.equal(await page.evaluate(() => document.activeElement.id), 'over-text');
      assert.match(await page.evaluate(() => document.getElementById('over-detail').textContent), /^It ran for \d+ s\.$/);
      for (const id of ['again', 'setup-again']) {
        await page.keyboard.press('Tab');
        assert.equal(await page.evaluate(() => document.activeElement.id), id);
        assert.ok(await focusRing(page) >= 2, `a focus ring on ${id}`);
      }

      // A later visit: nothing but Enter, Space, a click or a tap on the start starts the show.
      await page.reload();
      await page.waitForFunction(() => vartelio.page.state === 'waiting', { timeout: 20000 });
      for (const key of ['Shift', 'Alt', 'Escape', 'a', 'ArrowDown']) await page.keyboard.press(key);
      const order = [];
      for (let i = 0; i < 3; i++) {
        await page.keyboard.press('Tab');
        order.push(await page.evaluate(() => document.activeElement.id || document.activeElement.className));
        assert.ok(await focusRing(page) >= 2, `a focus ring on ${order[i]}`);
      }
      assert.deepEqual(order, ['gentle', 'start', 'setup-again']);
      await sleep(200);
      assert.equal(await page.evaluate(() => vartelio.page.state), 'waiting');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => vartelio.page.state === 'running', { timeout: 5000 });
      assert.deepEqual(page.problems, []);
    });
  });
});

// Whether two boxes overlap.
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

test('a phone upright reads and taps the dialog in words; "Cancel setup" asks once', { timeout: 120000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const page = await browser.newPage();
    await page.setViewport(Phone);
    await page.goto(site.url);
    await screenshotOnFailure(page, 'phone upright', async () => {
      await readsAtLeast(page, 1);
      const layout = await page.evaluate(() => {
        const box = (e) => e.getBoundingClientRect();
        const options = [...document.querySelectorAll('#mirror-list [role="option"]')];
        return {
          screen: box(document.getElementById('screen')).toJSON(),
          mirror: box(document.getElementById('mirror')).toJSON(),
          fontSizes: options.map((o) => parseFloat(getComputedStyle(o).fontSize)),
          heights: options.map((o) => box(o).height),
          buttons: [...document.querySelectorAll('#mirror button')].filter((b) => b.offsetParent).map((b) => [box(b).width, box(b).height]),
        };
      });
      assert.ok(layout.screen.bottom <= layout.mirror.top, 'the picture above the words');
      assert.equal(Math.round(layout.screen.width), Phone.width);
      assert.ok(layout.fontSizes.length >= 10 && layout.fontSizes.every((s) => s >= 16), `text of ${layout.fontSizes}`);
      assert.ok(layout.heights.every((h) => h >= 44), `options of ${layout.heights} px`);
      if (Phone.hasTouch) {
        assert.ok(layout.buttons.length >= 4 && layout.buttons.every(([w, h]) => w >= 44 && h >= 44), JSON.stringify(layout.buttons));
      }
      await noViolations(page, 'the dialog on a phone');

      // A tap on an option in words moves the highlight there; a second one takes it.
      const tapOption = async (offset) => {
        const point = await page.evaluate((offset) => {
          const options = [...document.querySelectorAll('#mirror-list [role="option"]')];
          const at = options.findIndex((o) => o.getAttribute('aria-selected') === 'true') + offset;
          options[at].scrollIntoView({ block: 'center' });
          const r = options[at].getBoundingClientRect();
          return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
        }, offset);
        if (Phone.hasTouch) await page.touchscreen.tap(point.x, point.y);
        else await page.mouse.click(point.x, point.y);
      };
      await tapOption(-1);
      await readsAtLeast(page, 2);
      assert.equal((await screenAndWords(page)).screen.highlighted, 'Sound Blaster Pro (DSP v3.xx)');
      await tapOption(0);
      await readsAtLeast(page, 3);
      assert.equal((await screenAndWords(page)).words.question, 'Select Sound Card I/O Port Address');

      if (!Phone.hasTouch) return;
      const tap = async (selector) => {
        const point = await page.evaluate((selector) => {
          const e = document.querySelector(selector);
          e.scrollIntoView({ block: 'center' });
          const r = e.getBoundingClientRect();
          return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
        }, selector);
        await page.touchscreen.tap(point.x, point.y);
      };
      // "Cancel setup" asks first; "No, go on" sends nothing.
      const reads = await page.evaluate(() => vartelio.keyReads());
      await tap('#cancel-setup');
      assert.equal(await page.evaluate(() => !document.getElementById('cancel-ask').hidden), true);
      await tap('#cancel-no');
      await sleep(300);
      assert.deepEqual(await page.evaluate(() => [vartelio.keyReads(), vartelio.page.state, document.getElementById('cancel-ask').hidden]),
        [reads, 'running', true]);
      await tap('#cancel-setup');
      await tap('#cancel-yes');
      await page.waitForFunction(() => vartelio.page.state === 'ended', { timeout: 20000 });
      assert.deepEqual(await page.evaluate(() => vartelio.page.lines), ['Configuration NOT saved', 'MIDAS Error: File does not exist']);
      assert.equal(await page.evaluate(() => document.getElementById('over-text').textContent), 'The sound setup was cancelled.');
    });
  });
});

test('a phone on its side shows the picture at full height, and the controls never cover it', { timeout: 120000 }, async () => {
  await withBrowser(async ({ browser, site }) => {
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    await page.setViewport({ ...Sideways, isMobile: false });
    await page.evaluateOnNewDocument((items) => { for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v); }, SoundBlaster16);
    await page.goto(site.url);
    await screenshotOnFailure(page, 'controls and sideways', async () => {
      await page.waitForFunction(() => vartelio.page.state === 'waiting', { timeout: 20000 });
      const start = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().height);
      assert.ok(start >= 0.9 * Sideways.height, `the poster ${start} px high`);
      await noViolations(page, 'the start on a phone on its side');
      await page.click('#start');
      await page.waitForFunction(() => vartelio.retraces() > 30, { timeout: 20000 });
      // The same touch screen at every size (a change of it reloads the page).
      const sizes = [Sideways, { width: 1366, height: 768 }, { width: 800, height: 600 }, { width: 1024, height: 768 }, Phone]
        .map((size) => ({ ...size, isMobile: false, hasTouch: Phone.hasTouch }));
      for (const size of sizes) {
        await page.setViewport(size);
        if (size.hasTouch) await page.touchscreen.tap(size.width / 2, size.height / 2);
        else {
          await page.mouse.move(size.width / 2, size.height / 2);
          await page.mouse.move(size.width / 2 + 5, size.height / 2 + 5);
        }
        await page.waitForFunction(() => !document.getElementById('controls').hidden, { timeout: 5000 });
        await sleep(100);
        const seen = await page.evaluate(() => {
          const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
          // What shows to the left or the right of the picture, beside its height.
          const picture = box('screen');
          const beside = [...document.querySelectorAll('#stage > *, #below > *, #player-region > *')].filter((e) => {
            if (e.id === 'screen' || e.offsetParent === null) return false;
            const r = e.getBoundingClientRect();
            return r.width > 0 && r.top < picture.bottom && r.bottom > picture.top && (r.right <= picture.left || r.left >= picture.right);
          });
          return { screen: picture, controls: box('controls'), beside: beside.map((e) => e.id) };
        });
        const at = `${size.width}x${size.height}`;
        assert.ok(!overlap(seen.screen, seen.controls), `${at}: the controls ${JSON.stringify(seen.controls)} on the picture ${JSON.stringify(seen.screen)}`);
        assert.ok(seen.controls.right <= size.width && seen.controls.bottom <= size.height, `${at}: the controls in the window`);
        assert.ok(Math.abs(seen.screen.left - (size.width - seen.screen.right)) <= 1, `${at}: centred`);
        assert.deepEqual(seen.beside, [], `${at}: nothing beside the picture`);
        if (size.width === Sideways.width && size.height === Sideways.height) assert.ok(seen.screen.height >= 0.9 * size.height, `${at}: ${seen.screen.height} px high`);
      }
      assert.deepEqual(problems, []);
    });
  });
});
