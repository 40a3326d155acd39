// The page's gentle choice in deterministic mode (virtual time): every screen the program hands
// the canvas is measured in the page by the flash rules of vartelio-flashes (WCAG 2.x general and
// red flashes over a quarter of the screen, per sliding second). Where the browser asks for
// reduced motion the page plays the gentle show, which stays within three flashes a second; the
// default page plays the show as it is, with its two stretches over three.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withBrowser, SoundBlaster16 } from './harness.mjs';

// Runs in the page before its scripts: every frame the program presents (a 320 x 200 RGBA copy
// into the canvas's image) is measured as it arrives, at the retrace it belongs to.
function countFlashes() {
  const Pixels = 320 * 200, SecondNs = 1e9, RetraceNs = 14368000000 / 1007;
  const linear = (v8) => { const c = Math.round(v8 * 63 / 255) / 63; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
  const kind = (step, strict, allowed) => ({
    low: new Float32Array(Pixels), high: new Float32Array(Pixels), way: new Int8Array(Pixels),
    lowSat: new Uint8Array(Pixels), highSat: new Uint8Array(Pixels), count: new Uint16Array(Pixels),
    with: new Uint32Array(129), step, strict, allowed, most: 0, mostAt: 0, over: [], open: false,
  });
  const general = kind(0.1, false, (darker) => darker < 0.8);
  const red = kind(20, true, (darker, lowEnd, highEnd) => lowEnd || highEnd);
  const second = []; // [ns, general changes, red changes]
  let first = true, screens = 0;
  const follow = (k, p, value, sat) => {
    const far = (a, b) => (k.strict ? a - b > k.step : a - b >= k.step);
    if (k.way[p] >= 0 && value > k.high[p]) { k.high[p] = value; k.highSat[p] = sat; }
    if (k.way[p] <= 0 && value < k.low[p]) { k.low[p] = value; k.lowSat[p] = sat; }
    if (k.way[p] <= 0 && far(value, k.low[p]) && k.allowed(k.low[p], k.lowSat[p], sat)) {
      k.low[p] = k.high[p] = Math.fround(value); k.way[p] = 1; k.lowSat[p] = k.highSat[p] = sat; return true;
    }
    if (k.way[p] >= 0 && far(k.high[p], value) && k.allowed(value, sat, k.highSat[p])) {
      k.low[p] = k.high[p] = Math.fround(value); k.way[p] = -1; k.lowSat[p] = k.highSat[p] = sat; return true;
    }
    return false;
  };
  const add = (k, pixels, delta) => { for (const p of pixels) { k.with[k.count[p]]--; k.count[p] += delta; k.with[k.count[p]]++; } };
  const judge = (k) => {
    let atLeast = 0, changes = 0;
    for (let c = 128; c > 0; c--) { atLeast += k.with[c]; if (atLeast >= Pixels / 4) { changes = c; break; } }
    const flashes = changes / 2;
    if (!second.length) { k.open = false; return; }
    if (flashes > k.most) { k.most = flashes; k.mostAt = second[0][0]; }
    const over = flashes > 3, last = k.over[k.over.length - 1];
    if (over && !k.open && !(last && second[0][0] <= last.to)) k.over.push({ from: second[0][0], to: second[0][0], flashes });
    if (over) { const place = k.over[k.over.length - 1]; place.to = second[second.length - 1][0]; place.flashes = Math.max(place.flashes, flashes); }
    k.open = over;
  };
  general.with[0] = red.with[0] = Pixels;
  const measure = (rgba, ns) => {
    screens++;
    let dropped = false;
    while (second.length && second[0][0] + SecondNs <= ns) {
      const [, g, r] = second.shift();
      add(general, g, -1); add(red, r, -1); dropped = true;
    }
    const colours = new Map(), g = [], r = [];
    for (let p = 0; p < Pixels; p++) {
      const key = rgba[p * 4] << 16 | rgba[p * 4 + 1] << 8 | rgba[p * 4 + 2];
      let c = colours.get(key);
      if (!c) {
        const R = linear(rgba[p * 4]), G = linear(rgba[p * 4 + 1]), B = linear(rgba[p * 4 + 2]);
        c = [Math.fround(0.2126 * R + 0.7152 * G + 0.0722 * B), Math.fround(Math.max(0, (R - G - B) * 320)),
          R + G + B > 0 && R / (R + G + B) >= 0.8 ? 1 : 0];
        colours.set(key, c);
      }
      if (first) {
        general.low[p] = general.high[p] = c[0]; red.low[p] = red.high[p] = c[1];
        general.lowSat[p] = general.highSat[p] = red.lowSat[p] = red.highSat[p] = c[2];
        continue;
      }
      if (follow(general, p, c[0], c[2])) g.push(p);
      if (follow(red, p, c[1], c[2])) r.push(p);
    }
    first = false;
    if (g.length || r.length) { add(general, g, 1); add(red, r, 1); second.push([ns, g, r]); }
    if (g.length || r.length || dropped) { judge(general); judge(red); }
  };
  const set = Uint8ClampedArray.prototype.set;
  Uint8ClampedArray.prototype.set = function (source, offset) {
    set.call(this, source, offset);
    if (this.length === Pixels * 4 && window.Module && Module._vartelio_retraces) measure(this, Module._vartelio_retraces() * RetraceNs);
  };
  window.flashCount = () => ({
    screens, most: general.most, mostAt: general.mostAt / 1e9, red: red.most,
    over: general.over.concat(red.over).map((o) => ({ from: o.from / 1e9, to: o.to / 1e9, flashes: o.flashes })),
  });
}

// The whole show in virtual time, asking for reduced motion or not. Where the browser cannot be
// told to ask (puppeteer emulates media features in chromium only), `?gentle=` stands in for it.
async function playInVirtualTime(browser, url, reducedMotion) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  let query = '?time=virtual';
  try {
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: reducedMotion ? 'reduce' : 'no-preference' }]);
  } catch {
    query += reducedMotion ? '&gentle=1' : '&gentle=0';
  }
  await page.evaluateOnNewDocument((items) => {
    for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
  }, SoundBlaster16);
  await page.evaluateOnNewDocument(countFlashes);
  await page.goto(url + query);
  await page.waitForFunction(() => vartelio.page.state === 'ended', { timeout: 250000, polling: 200 });
  const result = await page.evaluate(() => ({
    exitCode: vartelio.page.exitCode, gentle: document.getElementById('gentle').checked, count: flashCount(),
    noticeShown: !document.getElementById('flash-notice').hidden,
  }));
  await page.close();
  assert.deepEqual(problems, []);
  assert.equal(result.exitCode, 0);
  assert.equal(result.noticeShown, false, 'no notice in deterministic mode');
  assert.ok(result.count.screens > 1000, `only ${result.count.screens} screens measured`);
  return result;
}

test('the page plays the gentle show where reduced motion is asked for, within three flashes a second',
  { timeout: 580000 }, async () => {
    await withBrowser(async ({ browser, site }) => {
      const gentle = await playInVirtualTime(browser, site.url, true);
      assert.equal(gentle.gentle, true);
      assert.deepEqual(gentle.count.over, [], JSON.stringify(gentle.count));
      assert.ok(gentle.count.most <= 3 && gentle.count.most > 0, JSON.stringify(gentle.count));
      assert.equal(gentle.count.red, 0);

      const plain = await playInVirtualTime(browser, site.url, false);
      assert.equal(plain.gentle, false);
      assert.equal(plain.count.most, 4, JSON.stringify(plain.count));
      assert.deepEqual(plain.count.over.map((o) => o.flashes), [4, 3.5], JSON.stringify(plain.count));
      assert.ok(Math.abs(plain.count.over[0].from - 38.0) < 0.1, JSON.stringify(plain.count));
    });
  });
