// What every browser test shares: a static server for the built site on the loopback address
// (with a way to take files away from it), Debian's chromium or firefox-esr (VARTELIO_BROWSER)
// driven headless by puppeteer-core, and a page whose console errors and failed loads are collected.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { execFileSync, spawn } from 'node:child_process';
import { pathToFileURL } from 'node:url';

export const projectDir = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
export const siteDir = process.env.VARTELIO_SITE || path.join(projectDir, 'build-web/site');

// puppeteer-core from the node modules scripts/web-deps.sh installed into the web build folder
// (VARTELIO_NODE_MODULES names them; `make web`'s own are in build-web/node), so the source tree
// holds none; loaded through its package's ESM entry, as a bare import would find it.
const nodeModules = process.env.VARTELIO_NODE_MODULES ||
  [path.join(projectDir, 'build-web/node/node_modules'), path.join(projectDir, 'tests/web/node_modules')]
    .find((folder) => fs.existsSync(path.join(folder, 'puppeteer-core'))) ||
  path.join(projectDir, 'build-web/node/node_modules');
const puppeteerDir = path.join(nodeModules, 'puppeteer-core');
const puppeteerEntry = JSON.parse(fs.readFileSync(path.join(puppeteerDir, 'package.json'), 'utf8')).exports['.'].import;
const { default: puppeteer } = await import(pathToFileURL(path.join(puppeteerDir, puppeteerEntry)).href);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };

// Serves siteDir (or `dir`); names in `missing` answer 404, names in `extra` their text (or, for a
// function, what it answers itself: it is called with the request and the response).
export async function serveSite(missing = new Set(), extra = {}, dir = siteDir) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname).replace(/^\/+/, '') || 'index.html';
    if (typeof extra[name] === 'function') {
      extra[name](request, response);
      return;
    }
    if (name in extra) {
      response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'text/plain', 'Cache-Control': 'no-store' });
      response.end(extra[name]);
      return;
    }
    const file = path.join(dir, name);
    if (missing.has(name) || !file.startsWith(dir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((r) => { server.close(r); server.closeAllConnections(); }),
  };
}

// The browser the tests drive: chromium (the default) or firefox.
export const browserName = process.env.VARTELIO_BROWSER || 'chromium';

// The browser's program: VARTELIO_CHROMIUM or the first chromium on PATH; VARTELIO_FIREFOX or
// Debian's firefox-esr. Null when there is none.
function browserPath() {
  const named = browserName === 'firefox' ? process.env.VARTELIO_FIREFOX : process.env.VARTELIO_CHROMIUM;
  if (named) return named;
  for (const name of browserName === 'firefox' ? ['firefox-esr', 'firefox'] : ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  return null;
}

// Firefox keeps its audio context suspended where no sound server answers: each firefox gets a
// PulseAudio server of its own with one null sink, in a private runtime folder, ended by its id
// with the browser.
async function startSoundServer() {
  const runtime = fs.mkdtempSync(path.join(os.tmpdir(), 'vartelio-pulse-'));
  const socket = path.join(runtime, 'native');
  const server = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--disable-shm=yes',
    '--use-pid-file=no', '-L', 'module-null-sink', '-L', `module-native-protocol-unix socket=${socket}`],
  { env: { ...process.env, XDG_RUNTIME_DIR: runtime, HOME: runtime }, stdio: 'ignore' });
  const failed = new Promise((resolve) => { server.on('error', resolve); server.on('exit', resolve); });
  const stop = () => {
    if (server.exitCode === null && server.signalCode === null) process.kill(server.pid, 'SIGTERM');
    fs.rmSync(runtime, { recursive: true, force: true });
  };
  for (let waited = 0; !fs.existsSync(socket); waited += 50) {
    const ended = await Promise.race([failed, sleep(50).then(() => null)]);
    if (ended !== null || waited > 5000) {
      stop();
      throw new Error('pulseaudio did not start (Debian package pulseaudio, installed by scripts/web-deps.sh)');
    }
  }
  return { env: { XDG_RUNTIME_DIR: runtime, PULSE_SERVER: `unix:${socket}` }, stop };
}

// A browser that cannot be had fails every later launch at once with the same line.
let launchFailure = null;

export async function launchBrowser(extraArgs = []) {
  if (launchFailure) throw launchFailure;
  const executablePath = browserPath();
  try {
    if (!executablePath) throw new Error(`no ${browserName} on PATH (scripts/web-deps.sh installs it)`);
    fs.accessSync(executablePath, fs.constants.X_OK);
  } catch (e) {
    launchFailure = new Error(`${browserName} cannot be run: ${e.message}`);
    throw launchFailure;
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `vartelio-${browserName}-`));
  let sound = null;
  let browser;
  try {
    if (browserName === 'firefox') {
      sound = await startSoundServer();
      browser = await puppeteer.launch({ browser: 'firefox', executablePath, headless: true, userDataDir: profile,
        args: extraArgs, env: { ...process.env, ...sound.env }, timeout: 30000 });
    } else {
      const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, ...extraArgs];
      if (process.getuid?.() === 0) args.push('--no-sandbox');
      browser = await puppeteer.launch({ executablePath, headless: true, args, userDataDir: profile, timeout: 30000 });
    }
  } catch (e) {
    sound?.stop();
    fs.rmSync(profile, { recursive: true, force: true });
    launchFailure = new Error(`${browserName} at ${executablePath} did not start: ${e.message.split('\n')[0]}`);
    throw launchFailure;
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      sound?.stop();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  };
  return browser;
}

// Runs body({ browser, site }) with a browser and the site served, both ended afterwards whatever
// happens; the browser is launched first, so one that cannot be had leaves nothing open.
export async function withBrowser(body, { missing = [], extra = {}, args = [] } = {}) {
  const browser = await launchBrowser(args);
  let site = null;
  try {
    site = await serveSite(new Set(missing), extra);
    return await body({ browser, site });
  } finally {
    await browser.close();
    if (site) await site.close();
  }
}

// A page with its console errors, uncaught exceptions and failed requests (other than those
// expected) gathered in page.problems; `storage` is put into local storage and then `before` runs,
// both ahead of the page's own scripts.
export async function openPage(browser, url, { allowMissing = [], storage = {}, before = null } = {}) {
  const page = await browser.newPage();
  if (Object.keys(storage).length) {
    await page.evaluateOnNewDocument((items) => {
      for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
    }, storage);
  }
  if (before) await page.evaluateOnNewDocument(before);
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

// The WCAG 2.1 A and AA rules that axe-core finds broken on the page as it stands, one line each
// (the rule and the elements it names); none on a page that passes.
const WcagTags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];
export async function axeViolations(page) {
  // From the same node modules as puppeteer-core: the source tree holds none.
  const requireThere = createRequire(path.join(nodeModules, 'resolve-from-here.js'));
  const { AxePuppeteer } = await import(pathToFileURL(requireThere.resolve('@axe-core/puppeteer')).href);
  const results = await new AxePuppeteer(page).withTags(WcagTags).analyze();
  return results.violations.map((v) => `${v.id} (${v.help}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

// Where a failed test keeps its screenshot.
export const failureShots = path.join(siteDir, '..', 'test-failures');

// Runs body(page); when it fails, the page's screenshot is kept as failureShots/NAME-BROWSER.png
// (the failure goes on as it was).
export async function screenshotOnFailure(page, name, body) {
  try {
    return await body(page);
  } catch (e) {
    try {
      fs.mkdirSync(failureShots, { recursive: true });
      const file = path.join(failureShots, `${name.replace(/[^A-Za-z0-9]+/g, '-')}-${browserName}.png`);
      await page.screenshot({ path: file, fullPage: true });
      e.message += `\n(screenshot: ${file})`;
    } catch {}
    throw e;
  }
}
