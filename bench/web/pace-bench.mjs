// Benchmark of the page's pace in wall-clock time (measures and prints, never asserts): the page
// with ?test-pace (nothing rasterised, every step traced) on a display whose animation frames
// timers drive at HZ on the wall clock, windowed and without sound. Prints, for each wall-clock
// second of the run, the display's frames and the page's presents, the steps run and those not
// drawn or given up: on a busy machine the display's own frames come late, and the player gives
// up the steps it cannot catch up.
//
//   VESPERINE_WEB_TEST_PROGRAM=DIR node bench/web/pace-bench.mjs DIST_DIR [HZ] [SECONDS]
// (DIR: the web tests' program, scripts/build-web.sh --test-program)
import { launch, serve, testProgram, waitEnded } from '../../tests/web/harness.mjs';

const [dist, hzArg, secondsArg] = process.argv.slice(2);
if (!dist || !testProgram) {
  console.error('usage: VESPERINE_WEB_TEST_PROGRAM=DIR node bench/web/pace-bench.mjs DIST_DIR [HZ] [SECONDS]');
  process.exit(2);
}
const hz = Number(hzArg || 120);
const seconds = Number(secondsArg || 10);

// Each animation frame is due at a fixed time counted from the page's start (origin + k / hz s),
// so late timers never make the display drift; a late frame is taken at once, and the next one
// is due at its own time again, as a display that misses a refresh.
const displayAt = `(() => {
  const period = 1000 / ${hz};
  const origin = performance.now();
  const display = window.__display = { frames: [] };
  let waiting = [], ids = 0, due = 0;
  function arm() {
    due = origin + (Math.floor((performance.now() - origin) / period) + 1) * period;
    setTimeout(frame, Math.ceil(due - performance.now()));
  }
  function frame() {
    const time = due;
    display.frames.push(performance.now());
    arm();
    const callbacks = waiting;
    waiting = [];
    for (const [, callback] of callbacks) callback(time);
  }
  window.requestAnimationFrame = (callback) => { waiting.push([++ids, callback]); return ids; };
  window.cancelAnimationFrame = (id) => { waiting = waiting.filter(([i]) => i !== id); };
  arm();
})();`;

const server = await serve(dist, undefined, { program: testProgram });
const chrome = await launch();
try {
  const page = await chrome.browser.newPage();
  await page.evaluateOnNewDocument(displayAt);
  await page.goto(server.url + 'index.html?test-pace');
  await page.waitForSelector('#dialog:not([hidden])', { timeout: 60000 });
  await page.evaluate(() => {
    const p = Module.page, presented = p.framePresented;
    p.presentTimes = [];
    p.framePresented = function (count) { p.presentTimes.push(performance.now()); return presented.call(this, count); };
  });
  await page.click('#ctl1010');
  await page.click('#ctl1011');
  await page.click('#ctl1');
  await page.waitForFunction(() => Module.page.presentTimes.length > 0, { timeout: 120000, polling: 50 });
  const start = await page.evaluate(() => Module.page.presentTimes[0]);
  await page.waitForFunction((end) => performance.now() >= end, { timeout: 600000, polling: 100 }, start + seconds * 1000);
  const run = await page.evaluate(() => ({ presents: Module.page.presentTimes.slice(), frames: window.__display.frames.slice(),
    trace: Module.page.trace.map((line) => JSON.parse(line)) }));
  await page.keyboard.press('Escape');
  await waitEnded(page);
  const within = (times, i) => times.filter((t) => t >= start + i * 1000 && t < start + (i + 1) * 1000).length;
  console.log(`a ${hz} Hz display on timers, ${seconds} s of wall clock from the first present:`);
  for (let i = 0; i < seconds; i++)
    console.log(`  second ${i + 1}: ${within(run.frames, i)} display frames, ${within(run.presents, i)} presents`);
  const steps = run.trace.map((t) => t.frame);
  const givenUp = steps.reduce((sum, step, i) => sum + (i > 0 ? step - steps[i - 1] - 1 : 0), 0);
  console.log(`steps ${steps[0]} to ${steps[steps.length - 1]}: ${steps.length} run, ` +
    `${run.trace.filter((t) => !t.drawn).length} of them not drawn, ${givenUp} given up`);
} finally {
  await chrome.close();
  await server.close();
}
