// Benchmark of moving around the show in the web version (measures and prints, never asserts),
// in headless Chromium, windowed, with the soundtrack playing (?test-bench, app/web/WebTestHooks.h):
//  - the whole show's steps only run, as a seek or a player catching up runs them, five times
//    in a row: steps a second;
//  - seeks to 100 targets drawn by a fixed sequence, starting with no state kept: of the show
//    alone (the kept state before the target, then the steps between, only run) and of a
//    player (the same, and the soundtrack put at the target's sample): median and worst, and
//    the first seek, which keeps the states up to its target on the way.
// The page is served cross-origin isolated, so its clock reads to 5 microseconds, not 100.
//
//   VESPERINE_WEB_TEST_PROGRAM=DIR node bench/web/seek-bench.mjs DIST_DIR [RUNS]
// (DIR: the web tests' program, scripts/build-web.sh --test-program)
import fs from 'node:fs';
import path from 'node:path';
import { launch, openDialog, serve, testProgram } from '../../tests/web/harness.mjs';

const [dist, runsArg] = process.argv.slice(2);
if (!dist || !testProgram) {
  console.error('usage: VESPERINE_WEB_TEST_PROGRAM=DIR node bench/web/seek-bench.mjs DIST_DIR [RUNS]');
  process.exit(2);
}
const runs = Number(runsArg || 3);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png' };
const isolated = (urlPath) => (req, res) => {
  const program = urlPath === '/vesperine.js' || urlPath === '/vesperine.wasm';
  const file = path.join(program ? testProgram : dist, path.normalize(urlPath));
  fs.readFile(file, (err, bytes) => {
    if (err) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' });
    res.end(bytes);
  });
};

const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ms = (v) => `${v.toFixed(2)} ms`;
const spread = (times) => `median ${ms(median(times))}, worst ${ms(Math.max(...times))}`;

const server = await serve(dist, isolated);
const chrome = await launch();
try {
  for (let run = 1; run <= runs; run++) {
    const page = await openDialog(chrome.browser, server.url, '?test-bench');
    if (!await page.evaluate(() => crossOriginIsolated)) console.log('(the page is not cross-origin isolated: its clock reads to 0.1 ms)');
    await page.click('#ctl1010');  // Windowed Mode; the sound stays on
    await page.click('#ctl1');
    await page.waitForFunction(() => Module.page.trace.length >= 2, { timeout: 600000, polling: 100 });
    const [onlyRun, seeks] = (await page.evaluate(() => Module.page.trace.slice(0, 2))).map((l) => JSON.parse(l));
    await page.keyboard.press('Escape');
    await page.close();
    const perSecond = onlyRun.ms.map((t) => Math.round(onlyRun.steps / (t / 1000)));
    console.log(`run ${run}: the whole show's ${onlyRun.steps} steps only run in ${onlyRun.ms.map(ms).join(', ')}` +
      ` (${perSecond.join(', ')} steps a second)`);
    for (const [what, times] of [['the show alone', seeks.show], ['a player, with the soundtrack', seeks.player]])
      console.log(`  100 seeks of ${what}: ${spread(times)}; the first, to step ${seeks.targets[0]}, ${ms(times[0])};` +
        ` the other 99: ${spread(times.slice(1))}`);
  }
} finally {
  await chrome.close();
  await server.close();
}
