// Measures the page as a player, in Debian's headless chromium: the CPU time of the whole browser
// while the show stands paused against a browser of its own showing an idle page (the page's
// stylesheet and a still picture on a canvas, no script running) over the same seconds, and the
// time from a seek to the last scene to the first frame after it.
// Usage: node tests/web/measure-player.mjs [seconds]   (after make web; default 20 s)
import fs from 'node:fs';
import { serveSite, launchBrowser, openPage, sleep, SoundBlaster16 } from './harness.mjs';

const seconds = Number(process.argv[2] || 20);

const IdlePage = `<!doctype html><html><head><meta charset="utf-8"><link rel="stylesheet" href="page.css">
<link rel="icon" href="data:,"></head><body><main id="stage"><canvas id="screen" width="320" height="200"></canvas></main>
<script>
const context = document.getElementById('screen').getContext('2d', { alpha: false });
const image = new ImageData(320, 200);
for (let i = 0; i < image.data.length; i++) image.data[i] = (i * 7) & 255;
context.putImageData(image, 0, 0);
</script></body></html>`;

// CPU ticks (1/100 s) of the process tree under rootPid.
function cpuTicksOfTree(rootPid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {}
  }
  let total = 0;
  const stack = [rootPid];
  while (stack.length) {
    const pid = stack.pop();
    stack.push(...(children.get(pid) || []));
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      total += Number(fields[11]) + Number(fields[12]);
    } catch {}
  }
  return total;
}

const site = await serveSite(new Set(), { 'idle.html': IdlePage });
const browser = await launchBrowser(['--autoplay-policy=no-user-gesture-required']);
const idleBrowser = await launchBrowser();
try {
  const page = await openPage(browser, site.url, { storage: SoundBlaster16 });
  await page.setViewport({ width: 960, height: 800 });
  await page.waitForFunction(() => vartelio.page.state === 'waiting', { timeout: 20000 });
  await page.mouse.click(100, 100);
  await page.waitForFunction(() => vartelio.device().heard() > 0, { timeout: 20000 });
  const idle = await openPage(idleBrowser, site.url + 'idle.html');
  await idle.setViewport({ width: 960, height: 800 });
  // The wasm's optimising compile runs in the background for the first seconds: not counted.
  await sleep(5000);
  await page.keyboard.press(' ');
  await page.waitForFunction(() => vartelio.device().audio.context.state === 'suspended', { timeout: 5000 });
  await sleep(1000);
  const pid = browser.process().pid, idlePid = idleBrowser.process().pid;
  const before = cpuTicksOfTree(pid), idleBefore = cpuTicksOfTree(idlePid);
  await sleep(seconds * 1000);
  const paused = cpuTicksOfTree(pid) - before, idleTicks = cpuTicksOfTree(idlePid) - idleBefore;
  const still = await page.evaluate(() => [vartelio.retraces(), player.status().paused]);
  console.log(`CPU over ${seconds} s, whole browser: the show paused ${(paused / 100).toFixed(2)} s, ` +
    `an idle page ${(idleTicks / 100).toFixed(2)} s; ratio ${(paused / Math.max(1, idleTicks)).toFixed(2)} ` +
    `(paused at retrace ${still[0]}: ${still[1]})`);
  await page.keyboard.press(' ');

  // A seek to the last scene: from the command to the first frame the page shows after it.
  if (await page.evaluate(() => Boolean(player.status() && player.status().starts))) {
    const took = [];
    for (let i = 0; i < 3; i++) {
      took.push(await page.evaluate(() => new Promise((resolve) => {
        const drawn = Module.onDraw, began = performance.now();
        player.seekToScene(18);
        Module.onDraw = () => {
          drawn();
          if (player.status() && player.status().scene === 18) {
            Module.onDraw = drawn;
            resolve(performance.now() - began);
          }
        };
      })));
      await page.keyboard.press('Home');
      await sleep(1000);
    }
    console.log(`seek to the last scene, to the first frame after it: ${took.map((ms) => `${ms.toFixed(0)} ms`).join(', ')}`);
  }
  await page.keyboard.press('Escape');
} finally {
  await browser.close();
  await idleBrowser.close();
  await site.close();
}
