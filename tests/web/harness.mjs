// What every browser test shares: a static server for the built site on the loopback address
// (with a way to take files away from it), Debian's chromium driven headless by puppeteer-core,
// and a page whose console errors and failed loads are collected.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';

export const projectDir = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
export const siteDir = process.env.VARTELIO_SITE || path.join(projectDir, 'build-web/site');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };

// Serves siteDir; names in `missing` answer 404, names in `extra` their text.
export async function serveSite(missing = new Set(), extra = {}) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname).replace(/^\/+/, '') || 'index.html';
    if (name in extra) {
      response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'text/plain', 'Cache-Control': 'no-store' });
      response.end(extra[name]);
      return;
    }
    const file = path.join(siteDir, name);
    if (missing.has(name) || !file.startsWith(siteDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) };
}

// The chromium to drive: VARTELIO_CHROMIUM, or the first chromium on PATH.
export function chromiumPath() {
  if (process.env.VARTELIO_CHROMIUM) return process.env.VARTELIO_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (Debian package chromium), nor VARTELIO_CHROMIUM');
}

export async function launchBrowser(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vartelio-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, ...extraArgs];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args, userDataDir: profile });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A page with its console errors, uncaught exceptions and failed requests (other than those
// expected) gathered in page.problems.
export async function openPage(browser, url, { allowMissing = [], storage = {} } = {}) {
  const page = await browser.newPage();
  if (Object.keys(storage).length) {
    await page.evaluateOnNewDocument((items) => {
      for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
    }, storage);
  }
  page.problems = [];
  const expected = (url) => allowMissing.some((name) => url.endsWith('/' + name));
  page.on('console', (m) => {
    if (m.type() === 'error' && !(m.text().startsWith('Failed to load resource') && expected(m.location()?.url || ''))) {
      page.problems.push(`console: ${m.text()}`);
    }
  });
  page.on('pageerror', (e) => page.problems.push(`exception: ${e.message}`));
  page.on('requestfailed', (r) => { if (!expected(r.url())) page.problems.push(`request failed: ${r.url()}`); });
  page.on('response', (r) => {
    if (r.status() >= 400 && !expected(r.url())) page.problems.push(`HTTP ${r.status()}: ${r.url()}`);
  });
  await page.goto(url);
  return page;
}

// MIDAS.CFG for a Sound Blaster 16 at 220h, IRQ 5, DMA 1, 44.1 kHz 16-bit stereo, as kept in storage.
export const SoundBlaster16 = { 'vartelio:file:MIDAS.CFG': '0300050020020500010044ac0a00' };

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
