// The show's pace on a display faster than the show: a page whose animation frames come at
// 120 Hz (the page's requestAnimationFrame replaced, before any of its scripts run, by one that
// timers drive at 120 Hz) presents 60 frames in a wall-clock second, give or take one, once
// warmed up; every step from then on is run; and the state after each step it runs equals the native program's after the
// same steps. (Its first draws build software WebGL's pipelines, which can stall a pass for
// most of a second; the player then gives up the steps it cannot catch up, as it must to stay
// with the music, and the native run gives up the same ones.)
// The page runs on the viewer's own clock with ?test-pace: nothing rasterised (so software
// WebGL keeps up), the trace of every step, drawn or only run, handed to the page.
// The same page with ?free-run (the unpaced loop: one step per animation frame) presents on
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
const search = 4000;  // ms after the warm-up in which to find a second the display kept its rate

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

// The first second from `from` on (in steps of 50 ms) in which the display gave its 120 frames,
// give or take two: timers come late on a loaded machine, and a second without its display
// frames says nothing about the program's pace. -1 when there is none.
function displaySecond(frames, from) {
  for (let t = from; t + counted <= from + search; t += 50)
    if (Math.abs(within(frames, t) - displayHz) <= 2) return t;
  return -1;
}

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
    start + warmUp + search);
  const run = await page.evaluate(() => ({ presents: Module.page.presentTimes.slice(),
    frames: window.__display.frames.slice(), trace: Module.page.trace.slice() }));
  await page.keyboard.press('Escape');
  const ended = await waitEnded(page);
  await page.close();
  const from = displaySecond(run.frames, start + warmUp);
  const seconds = (warmUp + search) / 1000;
  const perSecond = (times) => Array.from({ length: seconds }, (_, i) => within(times, start + i * 1000));
  return {
    counted: from < 0 ? -1 : (from - start) / 1000,
    presents: from < 0 ? -1 : within(run.presents, from),
    displayFrames: from < 0 ? -1 : within(run.frames, from),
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

let paced, freeRun, native, freeNative, out;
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
  // The native program runs the steps the paced page ran, and the free run's count of steps.
  out = fs.mkdtempSync(path.join(os.tmpdir(), 'vesperine-pace-'));
  const nativeTrace = async (stepsArgument) => {
    await promisify(execFile)(reference, [data, out, stepsArgument, '', '0'], { maxBuffer: 1 << 24 });
    return fs.readFileSync(path.join(out, 'trace.jsonl'), 'utf8').trimEnd().split('\n');
  };
  fs.writeFileSync(path.join(out, 'steps.txt'), paced.trace.map(frameOf).join('\n') + '\n');
  native = await nativeTrace('@' + path.join(out, 'steps.txt'));
  freeNative = await nativeTrace(String(freeRun.trace.length - 1));
  for (const [name, run] of Object.entries({ paced, 'free run': freeRun })) {
    const frames = run.trace.map(frameOf);
    const notDrawn = run.trace.filter((line) => !JSON.parse(line).drawn).length;
    console.log(`${name}: ${run.presents} presents and ${run.displayFrames} display frames in the second from ${run.counted} s; ` +
      `presents each second ${run.presentsPerSecond.join(' ')}, display frames ${run.displayPerSecond.join(' ')}; ` +
      `steps ${frames[0]} to ${frames[frames.length - 1]}: ${run.trace.length} run, ${notDrawn} of them not drawn`);
  }
}, { timeout: 600000 });
after(() => { if (out) fs.rmSync(out, { recursive: true, force: true }); });

test('the paced page is shown at 120 Hz, and both runs end with Escape, without errors', () => {
  for (const run of [paced, freeRun])
    assert.ok(run.counted >= 0, `in ${search / 1000} s after the warm-up, no second had its ${displayHz} display ` +
      'frames: the page was not given the time to run (on a loaded machine), or the display is wrong');
  for (const run of [paced, freeRun]) {
    assert.deepEqual([run.ended.status, run.ended.started], [0, true]);
    assert.deepEqual(run.errors, []);
  }
});

test('a 120 Hz display presents 60 frames in a wall-clock second, give or take one', () => {
  assert.ok(sixtyASecond(paced.presents), `${paced.presents} presents in the counted second`);
});

test('each step run has the native state, and from the warm-up on none is given up', () => {
  const frames = paced.trace.map(frameOf);
  const warm = warmUp / 1000 * 60;
  const given = frames.findIndex((frame, i) => i > 0 && frame !== frames[i - 1] + 1 && frame > warm);
  assert.equal(given, -1, given < 0 ? '' : `steps ${frames[given - 1] + 1} to ${frames[given] - 1} were given up`);
  assert.ok(frames[frames.length - 1] >= (warmUp + search) / 1000 * 60 - 30, `only up to step ${frames[frames.length - 1]}`);
  assert.equal(native.length, paced.trace.length);
  const first = firstDifference(paced.trace, native);
  assert.equal(first, -1, first < 0 ? '' : `step ${first}:\n  web    ${paced.trace[first]}\n  native ${native[first]}`);
});

test('the free run follows the display, presenting more than the show\'s steps: the checks above fail it', () => {
  assert.ok(freeRun.presents > 61, `the free run presents ${freeRun.presents} frames a second: the count passes it`);
  assert.notEqual(firstDifference(freeRun.trace, freeNative), -1, 'the free run\'s trace equals the native one');
});
