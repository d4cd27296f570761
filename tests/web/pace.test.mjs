// The show's pace in the page, on virtual displays (virtual-display.mjs): frames one period
// apart in virtual time, whose callbacks read the clock a random 0 to `late` ms after the frame's
// time, as a busy page's do. Only virtual time counts, so nothing here depends on how fast the
// machine is (the wall-clock figures are bench/web/pace-bench.mjs's).
//
// The page runs with ?test-pace: the player on the page's own clock and display, nothing
// rasterised, the trace of every step, drawn or only run, handed to the page.
//  - A display near 60 Hz (59.94, 60) shows the next step on every frame, apart from the one
//    skip that a display below 60 Hz needs each time its frames slide across a step; one at
//    120 Hz shows each step on two frames. The show keeps the clock's pace throughout.
//  - Every step run has the native program's state after the same steps.
//  - The same page with ?free-run (the unpaced loop: one step per animation frame at the
//    frame's time) presents on every frame of a 120 Hz display, and its state leaves the native
//    trace: the checks above catch a page that follows the display's rate.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';
import { launch, requireBuilt, waitEnded, serveTestPage } from './harness.mjs';
import { installVirtualDisplay } from './virtual-display.mjs';

requireBuilt();
const reference = process.env.VESPERINE_WEB_REFERENCE;
const data = process.env.VESPERINE_WEB_DATA;

const settle = 60;  // display frames left out at the start: the show's first pass

const frameOf = (line) => JSON.parse(line).frame;

// One windowed run without sound of the page at `query` on a display of `hz` Hz, until
// `seconds` of virtual time after the settling frames: every display frame from then on with
// the step it showed (-1: none new), and the trace.
async function runPage(browser, url, { query, hz, late, seconds }) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e && e.stack ? e.stack : e)));
  await page.evaluateOnNewDocument(installVirtualDisplay, { hz, late, seed: 20261213 });
  await page.goto(url + 'index.html' + query);
  await page.waitForSelector('#dialog:not([hidden])', { timeout: 60000 });
  await page.evaluate(() => window.__display.watchPresents());
  await page.click('#ctl1010');  // Windowed Mode
  await page.click('#ctl1011');  // No Sound
  await page.click('#ctl1');     // BeginDemo
  const frames = Math.round(seconds * hz);
  await page.waitForFunction((n) => window.__display.presents.length > 0 &&
    window.__display.frame >= window.__display.presents[0] + n, { timeout: 600000, polling: 100 }, settle + frames + 1);
  const run = await page.evaluate(() => ({ presents: window.__display.presents.slice(), trace: Module.page.trace.slice() }));
  await page.keyboard.press('Escape');
  const ended = await waitEnded(page);
  await page.close();

  // The k-th present shows the k-th drawn step.
  const drawn = run.trace.filter((line) => JSON.parse(line).drawn).map(frameOf);
  const from = run.presents[0] + settle;
  const shown = new Array(frames).fill(-1);
  run.presents.forEach((frame, k) => { if (frame >= from && frame < from + frames) shown[frame - from] = drawn[k]; });
  return { hz, from, shown, trace: run.trace, ended, errors };
}

// Over the frames a run counted: frames that showed no new step, steps never shown between the
// first and the last shown, and how far the shown step strays from the clock's pace (the
// widest spread of step minus frame time in steps).
function pace(run) {
  let repeats = 0, skipped = 0, previous = null, low = Infinity, high = -Infinity;
  run.shown.forEach((step, i) => {
    if (step < 0) { repeats++; return; }
    if (previous !== null) skipped += step - previous - 1;
    previous = step;
    const ahead = step - (run.from + i) * 60 / run.hz;
    low = Math.min(low, ahead);
    high = Math.max(high, ahead);
  });
  return { frames: run.shown.length, repeats, skipped, spread: high - low };
}

// What a display's rate forces over `frames` frames: a display below 60 Hz cannot show every
// step, one above it shows some steps twice.
function forced(hz, frames) {
  const steps = frames * 60 / hz;
  return { repeats: Math.max(0, Math.ceil(frames - steps)), skipped: Math.max(0, Math.ceil(steps - frames)) };
}

// The index of the first step whose state differs from the native trace, or -1; a trace line
// without its "drawn" mark is what the native capture, which draws every step, has.
const state = (line) => line.replace(/"drawn":(true|false),/, '');
const firstDifference = (trace, native) => trace.findIndex((line, i) => state(line) !== state(native[i]));

const displays = [
  { name: '60 Hz', query: '?test-pace', hz: 60, late: 12, seconds: 60 },
  { name: '59.94 Hz', query: '?test-pace', hz: 60000 / 1001, late: 12, seconds: 60 },
  { name: '120 Hz', query: '?test-pace', hz: 120, late: 2, seconds: 20 },
];
const unpaced = { name: 'the unpaced loop at 120 Hz', query: '?test-pace&free-run', hz: 120, late: 2, seconds: 10 };

const runs = {};
let out;
const nativeTrace = async (stepsArgument) => {
  await promisify(execFile)(reference, [data, out, stepsArgument, '', '0'], { maxBuffer: 1 << 26 });
  return fs.readFileSync(path.join(out, 'trace.jsonl'), 'utf8').trimEnd().split('\n');
};

before(async () => {
  const server = await serveTestPage();
  const chrome = await launch();
  try {
    for (const display of [...displays, unpaced]) {
      runs[display.name] = await runPage(chrome.browser, server.url, display);
      const p = pace(runs[display.name]);
      const f = forced(display.hz, p.frames);
      console.log(`${display.name}, callbacks up to ${display.late} ms late: ${p.frames} frames, ${p.repeats} without a new ` +
        `step (the rate forces ${f.repeats}), ${p.skipped} steps skipped (it forces ${f.skipped}), ` +
        `spread ${p.spread.toFixed(2)} steps`);
    }
  } finally {
    await chrome.close();
    await server.close();
  }
  out = fs.mkdtempSync(path.join(os.tmpdir(), 'vesperine-pace-'));
}, { timeout: 1800000 });
after(() => { if (out) fs.rmSync(out, { recursive: true, force: true }); });

test('every run ends with Escape, without errors', () => {
  for (const run of Object.values(runs)) {
    assert.deepEqual([run.ended.status, run.ended.started], [0, true]);
    assert.deepEqual(run.errors, []);
  }
});

test('each display frame shows the step after the last one shown, but for what the display\'s rate forces; the show keeps the clock\'s pace', () => {
  for (const display of displays) {
    const p = pace(runs[display.name]);
    const f = forced(display.hz, p.frames);
    const message = `${display.name}: ${JSON.stringify(p)}, the rate forces ${JSON.stringify(f)}`;
    assert.ok(p.repeats <= f.repeats + 1 && p.skipped <= f.skipped + 1, message);
    assert.ok(p.spread <= 2, message);
  }
});

test('each step run, drawn or only run, has the native state after the same steps', async () => {
  const trace = runs['59.94 Hz'].trace;
  const steps = trace.map(frameOf);
  assert.ok(trace.some((line) => !JSON.parse(line).drawn), 'no step was only run: the run shows nothing of those');
  fs.writeFileSync(path.join(out, 'steps.txt'), steps.join('\n') + '\n');
  const native = await nativeTrace('@' + path.join(out, 'steps.txt'));
  assert.equal(native.length, trace.length);
  const first = firstDifference(trace, native);
  assert.equal(first, -1, first < 0 ? '' : `step ${first}:\n  web    ${trace[first]}\n  native ${native[first]}`);
});

test('the unpaced loop follows the display, presenting on every frame: the checks above fail it', async () => {
  const run = runs[unpaced.name];
  const p = pace(run);
  assert.equal(p.repeats, 0, 'the unpaced loop left display frames without a present');
  assert.ok(p.spread > 2, `the unpaced loop kept the clock's pace: ${JSON.stringify(p)}`);
  const native = await nativeTrace(String(run.trace.length - 1));
  assert.notEqual(firstDifference(run.trace, native), -1, 'the unpaced loop\'s trace equals the native one');
});
