// Benchmark of the web version's start on a slow link (measures and prints, never asserts):
// DIST_DIR served by a plain static server (python3 -m http.server: no compression, the files'
// Last-Modified and nothing else), the page opened in headless Chromium with the network throttled through the DevTools
// protocol (20 and 8 Mbit/s both ways, 40 ms latency), the dialog's defaults taken with
// BeginDemo pressed as soon as the dialog is shown. Each run is a new viewer (a browser context
// with nothing kept) who comes twice: a first visit, then, once everything the first visit
// fetched is in, a second one in the same context, with whatever the page and the browser kept.
// Prints per run, and as the median, the time from navigation to the dialog and to the show's
// first frame, the bytes on the wire before that frame and over the whole visit.
//
//   node bench/web/start-time.mjs DIST_DIR [RUNS] [MBIT,...]
import { spawn } from 'node:child_process';
import { launch, throttle } from '../../tests/web/harness.mjs';

const [dist, runsArg, ratesArg] = process.argv.slice(2);
if (!dist) {
  console.error('usage: node bench/web/start-time.mjs DIST_DIR [RUNS] [MBIT,...]');
  process.exit(2);
}
const runs = Number(runsArg || 3);
const rates = (ratesArg || '20,8').split(',').map(Number);

// Before any of the page's scripts: the moment the dialog is shown and the moment the first
// frame is presented, on the page's clock (0 is the navigation); the first frame is also told
// to this script at once, so the bytes counted before it stop there.
const marks = `
  window.__marks = {};
  new MutationObserver(() => {
    const dialog = document.getElementById('dialog');
    if (dialog && !dialog.hidden && window.__marks.dialog === undefined) window.__marks.dialog = performance.now();
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['hidden'] });
  (function watch() {
    if (window.Module && Module.page && Module.page.running) {
      window.__marks.frame = performance.now();
      window.__firstFrame();
      return;
    }
    requestAnimationFrame(watch);
  })();
`;

// Counts what `session` (a page's, or its service worker's) receives from the network: bodies
// and headers as sent, not what a service worker answers from its cache.
async function countBytes(session, counter) {
  await session.send('Network.enable');
  const fromWorker = new Set();
  session.on('Network.responseReceived', (e) => {
    if (e.response.fromServiceWorker) fromWorker.add(e.requestId);
    else counter.bytes += e.response.encodedDataLength || 0;
  });
  session.on('Network.dataReceived', (e) => { if (!fromWorker.has(e.requestId)) counter.bytes += e.encodedDataLength; });
}

// The link, also for the page's service worker: its requests are its own target's, which the
// page's network conditions do not reach.
async function throttleWorkers(context, mbit, counter) {
  const done = new Set();
  const attach = async (target) => {
    if (target.type() !== 'service_worker' || done.has(target)) return;
    done.add(target);
    const session = await target.createCDPSession();
    await countBytes(session, counter);
    await session.send('Network.emulateNetworkConditions',
      { offline: false, downloadThroughput: mbit * 1e6 / 8, uploadThroughput: mbit * 1e6 / 8, latency: 40 });
  };
  context.on('targetcreated', attach);
  await Promise.all(context.targets().map(attach));
  return () => context.off('targetcreated', attach);
}

// One visit at `mbit`: the marks, and the bytes received (bodies and headers, as sent) before
// the first frame and over the whole visit: until the soundtrack is in, the page's cache holds
// the visit, and the network has been quiet for two seconds.
async function visit(context, server, mbit) {
  const counter = { bytes: 0 };
  const stop = await throttleWorkers(context, mbit, counter);
  const page = await context.newPage();
  await throttle(page, { mbit, cache: true });
  await countBytes(await page.createCDPSession(), counter);
  let beforeFrame = -1;
  await page.exposeFunction('__firstFrame', () => { if (beforeFrame < 0) beforeFrame = counter.bytes; });
  await page.evaluateOnNewDocument(marks);
  await page.goto(server.url + 'index.html');
  await page.waitForSelector('#dialog:not([hidden])', { timeout: 120000 });
  await page.click('#ctl1');
  await page.waitForFunction(() => window.__marks.frame !== undefined, { timeout: 180000 });
  // The visit is complete once the whole soundtrack is in and the page's cache holds the files.
  await page.waitForFunction(async () => {
    const track = Module.page.arrivals['data/track.mp3'];
    return track && track.arrived === track.total && (await caches.keys()).some((k) => k.startsWith('vesperine-'));
  }, { timeout: 300000, polling: 250 });
  await page.waitForNetworkIdle({ idleTime: 2000, timeout: 180000 });
  const { dialog, frame } = await page.evaluate(() => window.__marks);
  await page.close();
  stop();
  return { dialog, frame, beforeFrame, whole: counter.bytes };
}

// python3 -m http.server on a free port of 127.0.0.1.
async function servePlain(root) {
  const child = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', root, '0'],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  const port = await new Promise((resolve, reject) => {
    let said = '';
    child.stdout.on('data', (d) => {
      said += d;
      const m = said.match(/port (\d+)/);
      if (m) resolve(Number(m[1]));
    });
    child.on('exit', (code) => reject(new Error(`python3 -m http.server ended with ${code}`)));
  });
  return { url: `http://127.0.0.1:${port}/`, close: async () => { child.kill(); } };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const seconds = (ms) => (ms / 1000).toFixed(2);
const mb = (b) => (b / 1e6).toFixed(2);
const line = (v) => `dialog ${seconds(v.dialog)} s, first frame ${seconds(v.frame)} s, ` +
  `${mb(v.beforeFrame)} MB before it, ${mb(v.whole)} MB in all`;

const server = await servePlain(dist);
const chrome = await launch();
try {
  // Chromium's own first start is nobody's visit.
  const warm = await chrome.browser.createBrowserContext();
  await visit(warm, server, 1000);
  await warm.close();
  for (const mbit of rates) {
    const visits = { first: [], second: [] };
    for (let run = 1; run <= runs; run++) {
      const context = await chrome.browser.createBrowserContext();
      for (const which of ['first', 'second']) {
        const v = await visit(context, server, mbit);
        visits[which].push(v);
        console.log(`${mbit} Mbit/s, run ${run}, ${which} visit: ${line(v)}`);
      }
      await context.close();
    }
    for (const which of ['first', 'second']) {
      const list = visits[which];
      const m = Object.fromEntries(['dialog', 'frame', 'beforeFrame', 'whole'].map((k) => [k, median(list.map((v) => v[k]))]));
      console.log(`${mbit} Mbit/s, median of ${runs}, ${which} visit: ${line(m)}`);
    }
  }
} finally {
  await chrome.close();
  await server.close();
}
