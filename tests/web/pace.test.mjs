// The show's pace on a display faster than the show: a page whose animation frames come at
// 120 Hz (the page's requestAnimationFrame replaced, before any of its scripts run, by one that
// timers drive at 120 Hz) presents 60 frames in a wall-clock second, give or take one, once
// warmed up; every step from then on is drawn, since a step is due on every second display
// frame; and the steps it runs are 0, 1, 2, ... (none given up) with the state after each equal
// to the native capture's trace of the same steps.
// The page runs on the viewer's own clock with ?test-pace: nothing rasterised (so software
// WebGL keeps up), the trace of every step, drawn or only run, handed to the page.
// The same page with ?free-run (the original loop: one step per animation frame) presents on
// every display frame, about 120 a second, and its state leaves the native trace: both checks
// catch a page that follows the display's rate.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';
import { dist, launch, serve, requireBuilt, waitEnded } from './harness.mjs';

requireBuilt();
const reference = process.env.VESPERINE_WEB_REFERENCE;
const data = process.env.VESPERINE_WEB_DATA;

const displayHz = 120;
const warmUp = 5000;  // ms of show before the counted second: start-up, first shader builds
const counted = 1000;

// A display of `hz` Hz for the page: each animation frame is due at a fixed time counted from the
// page's start (origin + k / hz s), so late timers never make the display drift; a frame that
// comes late (the page's thread was busy) is taken at once and the next one is due at its own
// time again, as a display that misses a refresh. The callbacks a frame runs may ask for the
// next frame, never for the same one. Every frame's time is kept in window.__display.
const displayAt = (hz) => `(() => {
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
    arm();  // before the callbacks run, so their work never delays the next frame's timer
    const callbacks = waiting;
    waiting = [];
    for (const [, callback] of callbacks) callback(time);
  }
  window.requestAnimationFrame = (callback) => { waiting.push([++ids, callback]); return ids; };
  window.cancelAnimationFrame = (id) => { waiting = waiting.filter(([i]) => i !== id); };
  arm();
})();`;

// Notes the page's time of every present (the program tells the page of each).
const notePresents = () => {
  const page = Module.page;
  const framePresented = page.framePresented;
  page.presentTimes = [];
  page.framePresented = function (count) {
    page.presentTimes.push(performance.now());
    return framePresented.call(this, count);
  };
};

// The pace asked of a 60-step show on any display.
const sixtyASecond = (presents) => Math.abs(presents - 60) <= 1;

const within = (times, from) => times.filter((t) => t >= from && t < from + counted).length;

// One windowed run without sound of the page at `query`, on the 120 Hz display: presents and
// display frames counted in the second after the warm-up, and the trace up to that second's end.
async function runPage(browser, url, query) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e && e.stack ? e.stack : e)));
  await page.evaluateOnNewDocument(displayAt(displayHz));
  await page.goto(url + 'index.html' + query);
  await page.waitForSelector('#dialog:not([hidden])', { timeout: 60000 });
  await page.evaluate(notePresents);
  await page.click('#ctl1010');  // Windowed Mode
  await page.click('#ctl1011');  // No Sound
  await page.click('#ctl1');     // BeginDemo
  await page.waitForFunction(() => Module.page.presentTimes.length > 0, { timeout: 120000 });
  const start = await page.evaluate(() => Module.page.presentTimes[0]);
  await page.waitForFunction((end) => performance.now() >= end, { timeout: 120000, polling: 50 },
    start + warmUp + counted);
  const run = await page.evaluate(() => ({ presents: Module.page.presentTimes.slice(),
    frames: window.__display.frames.slice(), trace: Module.page.trace.slice() }));
  await page.keyboard.press('Escape');
  const ended = await waitEnded(page);
  await page.close();
  const from = start + warmUp;
  const seconds = (warmUp + counted) / 1000;
  const perSecond = (times) => Array.from({ length: seconds }, (_, i) => within(times, start + i * 1000));
  return {
    presents: within(run.presents, from),
    displayFrames: within(run.frames, from),
    presentsPerSecond: perSecond(run.presents),
    displayPerSecond: perSecond(run.frames),
    trace: run.trace,
    ended,
    errors,
  };
}

// A trace line without its "drawn" mark: what the native capture, which draws every step, has.
const state = (line) => line.replace(/"drawn":(true|false),/, '');
const frameOf = (line) => JSON.parse(line).frame;

// The index of the first step whose state differs from the native trace, or -1.
const firstDifference = (trace, native) => trace.findIndex((line, i) => state(line) !== state(native[i]));

let paced, freeRun, native, out;
before(async () => {
  const server = await serve(dist);
  const chrome = await launch();
  try {
    // The free run first: the paced run then finds the browser's GPU process started.
    freeRun = await runPage(chrome.browser, server.url, '?test-pace&free-run');
    paced = await runPage(chrome.browser, server.url, '?test-pace');
  } finally {
    await chrome.close();
    await server.close();
  }
  out = fs.mkdtempSync(path.join(os.tmpdir(), 'vesperine-pace-'));
  const last = Math.max(...[paced, freeRun].map((run) => frameOf(run.trace[run.trace.length - 1])));
  await promisify(execFile)(reference, [data, out, String(last), '', '0'], { maxBuffer: 1 << 24 });
  native = fs.readFileSync(path.join(out, 'trace.jsonl'), 'utf8').trimEnd().split('\n');
  for (const [name, run] of Object.entries({ paced, 'free run': freeRun })) {
    const frames = run.trace.map(frameOf);
    const notDrawn = run.trace.filter((line) => !JSON.parse(line).drawn).length;
    console.log(`${name}: ${run.presents} presents and ${run.displayFrames} display frames in the counted second; ` +
      `presents each second ${run.presentsPerSecond.join(' ')}, display frames ${run.displayPerSecond.join(' ')}; ` +
      `steps ${frames[0]} to ${frames[frames.length - 1]}: ${run.trace.length} run, ${notDrawn} of them not drawn`);
  }
}, { timeout: 600000 });
after(() => { if (out) fs.rmSync(out, { recursive: true, force: true }); });

test('the paced page is shown at 120 Hz, and both runs end with Escape, without errors', () => {
  assert.ok(Math.abs(paced.displayFrames - displayHz) <= 2,
    `the page had ${paced.displayFrames} display frames in the counted second, not ${displayHz}: ` +
    'it was not given the time to run (on a loaded machine), or the display is wrong');
  for (const run of [paced, freeRun]) {
    assert.deepEqual([run.ended.status, run.ended.started], [0, true]);
    assert.deepEqual(run.errors, []);
  }
});

test('a 120 Hz display presents 60 frames in a wall-clock second, give or take one', () => {
  assert.ok(sixtyASecond(paced.presents), `${paced.presents} presents in the counted second`);
});

test('the steps run are 0, 1, 2, ..., each with the native state, and every one drawn after the warm-up', () => {
  const frames = paced.trace.map(frameOf);
  const given = frames.findIndex((frame, i) => frame !== i);
  assert.equal(given, -1, given < 0 ? '' : `steps ${given} to ${frames[given] - 1} were given up`);
  assert.ok(frames.length >= (warmUp + counted) / 1000 * 60 - 2, `only ${frames.length} steps run`);
  const first = firstDifference(paced.trace, native);
  assert.equal(first, -1, first < 0 ? '' : `step ${first}:\n  web    ${paced.trace[first]}\n  native ${native[first]}`);
  // The show's first draws build the GL pipelines and warm the page's code up, so its first
  // steps may be caught up without being drawn; from the warm-up on, a step falls due on every
  // second display frame and each is drawn.
  const warm = warmUp / 1000 * 60;
  const notDrawn = paced.trace.filter((line) => frameOf(line) >= warm && !JSON.parse(line).drawn).map(frameOf);
  assert.deepEqual(notDrawn, [], `steps only run, not drawn: ${notDrawn.join(', ')}`);
});

test('the free run follows the display, presenting on every frame of it: the checks above fail it', () => {
  assert.ok(freeRun.presents >= freeRun.displayFrames - 2,
    `the free run presents ${freeRun.presents} frames on ${freeRun.displayFrames} display frames`);
  assert.ok(!sixtyASecond(freeRun.presents), `the free run presents ${freeRun.presents} frames a second: the count passes it`);
  assert.notEqual(firstDifference(freeRun.trace, native), -1, 'the free run\'s trace equals the native one');
});
