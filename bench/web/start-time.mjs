// Benchmark of the web version's start on a slow link (measures and prints, never asserts):
// the page opened in headless Chromium with the network throttled through the DevTools
// protocol (20 Mbit/s both ways, 40 ms latency, the browser's cache off), the dialog's
// defaults taken with BeginDemo pressed as soon as the dialog is shown. Prints, per run and as
// the median, the time from navigation to the dialog and to the show's first frame.
//
//   node bench/web/start-time.mjs DIST_DIR [RUNS]
import { launch, serve, throttle } from '../../tests/web/harness.mjs';

const [dist, runsArg] = process.argv.slice(2);
if (!dist) {
  console.error('usage: node bench/web/start-time.mjs DIST_DIR [RUNS]');
  process.exit(2);
}
const runs = Number(runsArg || 3);

// Before any of the page's scripts: the moment the dialog is shown and the moment the first
// frame is presented, on the page's clock (0 is the navigation).
const marks = `
  window.__marks = {};
  new MutationObserver(() => {
    const dialog = document.getElementById('dialog');
    if (dialog && !dialog.hidden && window.__marks.dialog === undefined) window.__marks.dialog = performance.now();
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['hidden'] });
  (function watch() {
    if (window.Module && Module.page && Module.page.running) { window.__marks.frame = performance.now(); return; }
    requestAnimationFrame(watch);
  })();
`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const server = await serve(dist);
const chrome = await launch();
try {
  const dialogTimes = [], frameTimes = [];
  for (let run = 1; run <= runs; run++) {
    const page = await chrome.browser.newPage();
    await throttle(page);
    await page.evaluateOnNewDocument(marks);
    await page.goto(server.url + 'index.html');
    await page.waitForSelector('#dialog:not([hidden])', { timeout: 120000 });
    await page.click('#ctl1');
    await page.waitForFunction(() => window.__marks.frame !== undefined, { timeout: 120000 });
    const { dialog, frame } = await page.evaluate(() => window.__marks);
    await page.close();
    dialogTimes.push(dialog);
    frameTimes.push(frame);
    console.log(`run ${run}: dialog at ${(dialog / 1000).toFixed(2)} s, first frame at ${(frame / 1000).toFixed(2)} s`);
  }
  console.log(`median of ${runs}: dialog at ${(median(dialogTimes) / 1000).toFixed(2)} s, ` +
    `first frame at ${(median(frameTimes) / 1000).toFixed(2)} s`);
} finally {
  await chrome.close();
  await server.close();
}
