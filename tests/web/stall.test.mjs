// Stalls and a hidden page, on virtual displays in virtual time (virtual-display.mjs), with the
// page's own clock and pace (?test-pace: every step the paced loop runs, drawn or only run, is
// traced, and nothing is rasterised):
//  - A page that gets no animation frame for a while (a busy page, a hidden tab), 0.1 s to 30 s,
//    across each cue's window and across the show's end: the first frame after it shows the
//    step due by the clock, the steps it could not catch up are passed over, and that step and
//    every one after it have the state of the native show played step by step (cues, counters
//    and segments included), as every step before it does.
//  - A hidden page (document.hidden, visibilitychange, no frames; then again with frames going
//    on while hidden): it runs no step and presents nothing while hidden, and comes back at the
//    step due, with the played show's state, in the first frame it is shown. Its sound, played
//    on a virtual output that goes on while the page is hidden, as a browser's does, is the
//    track as libmpg123 decodes it with no gap and no jump, and the picture stays in step with
//    it: the track's frame playing when a frame is shown, less 735 frames a step of the step it
//    shows, is the same throughout the run within one step.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';
import { launch, requireBuilt, waitEnded, serveTestPage } from './harness.mjs';
import { installVirtualDisplay, recordedSound } from './virtual-display.mjs';

requireBuilt();
const reference = process.env.VESPERINE_WEB_REFERENCE;
const data = process.env.VESPERINE_WEB_DATA;

const rate = 44100;
const framesPerStep = rate / 60;
const decoderRounding = 2;  // in 16 bits: what a sample heard may lie off the native decode's
const settleSeconds = 1;  // left out of the pace checks at the start: the show's first passes
const catchUp = 12;  // the most steps a pass runs (ShowClock::maxStepsPerPass)

// Each cue's window (the longest is a second long) lies wholly inside one stall of 1.6 s.
const cueStarts = [18.5, 36.8, 55.08, 90.5, 96.0, 114.6, 151.3, 187.7, 206.0, 224.7];
// A display of 10 Hz: six steps a frame, so a run of the whole show stays short.
const stallRun = {
  hz: 10, late: 12, sound: false, until: 246,
  stalls: [
    { name: '0.1 s', at: 4, seconds: 0.1 }, { name: '0.5 s', at: 7, seconds: 0.5 }, { name: '2 s', at: 10, seconds: 2 },
    ...cueStarts.map((c, i) => ({ name: `across cue ${i + 1}'s window`, at: c - 0.3, seconds: 1.6 })),
    { name: '30 s', at: 118, seconds: 30 }, { name: '2 s across the show\'s end', at: 241, seconds: 2 },
  ].sort((a, b) => a.at - b.at),  // in the order they come
};
// Hidden for 5 s with no frame, then for 3 s with frames going on, with the sound on.
const hiddenRun = {
  hz: 60, late: 12, sound: true, until: 22,
  hides: [{ name: 'hidden 5 s', at: 6, seconds: 5 }, { name: 'hidden 3 s, frames going on', at: 15, seconds: 3, frames: true }],
};

const state = (line) => line.replace(/"drawn":(true|false),/, '');
const frameOf = (line) => JSON.parse(line).frame;

// One windowed run of the page until `until` s of virtual time: the display's record, the trace,
// the sound given to the output, how the page ended and its errors.
async function runShow(browser, url, run) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e && e.stack ? e.stack : e)));
  await page.evaluateOnNewDocument(installVirtualDisplay, { hz: run.hz, late: run.late, stalls: run.stalls || [],
    hides: run.hides || [], audio: run.sound ? 'record' : null, holds: [run.until] });
  await page.goto(url + 'index.html?test-pace');
  await page.waitForSelector('#dialog:not([hidden])', { timeout: 60000 });
  await page.evaluate(() => window.__display.watchPresents());
  await page.click('#ctl1010');                  // Windowed Mode
  if (!run.sound) await page.click('#ctl1011');  // No Sound
  await page.click('#ctl1');                     // BeginDemo
  await page.waitForFunction(() => window.__display.held !== null, { timeout: 600000, polling: 200 });
  const seen = await page.evaluate(() => {
    const d = window.__display;
    return { presents: d.presents.slice(), stalls: d.stalls, hides: d.hides, trace: Module.page.trace.slice() };
  });
  seen.sound = run.sound ? await page.evaluate(recordedSound) : null;
  await page.keyboard.press('Escape');
  await page.evaluate(() => window.__display.release());
  seen.ended = await waitEnded(page);
  await page.evaluate(() => new Promise((r) => setTimeout(r, 200)));
  seen.errors = errors;
  await page.close();
  // The step each present showed: the k-th present shows the k-th drawn step. A drawn step is
  // traced once its present returns, at the next frame: the last present may have no line yet.
  const drawn = seen.trace.filter((line) => JSON.parse(line).drawn).map(frameOf);
  seen.shown = seen.presents.slice(0, drawn.length).map((frame, k) => ({ frame, step: drawn[k] }));
  return seen;
}

let out, native, track;
const runs = {};
before(async () => {
  out = fs.mkdtempSync(path.join(os.tmpdir(), 'vesperine-stall-'));
  // The native show, every step to past the runs' end, and the first seconds of its sound.
  const nativeRun = promisify(execFile)(reference, [data, out, String((stallRun.until + 2) * 60), '', String(hiddenRun.until + 2)],
    { maxBuffer: 1 << 24 });
  const server = await serveTestPage();
  const chrome = await launch();
  try {
    runs.stall = await runShow(chrome.browser, server.url, stallRun);
    runs.hidden = await runShow(chrome.browser, server.url, hiddenRun);
  } finally {
    await chrome.close();
    await server.close();
  }
  await nativeRun;
  native = fs.readFileSync(path.join(out, 'trace.jsonl'), 'utf8').trimEnd().split('\n').map(state);
  track = new Int16Array(fs.readFileSync(path.join(out, 'track.s16')).buffer.slice(0));
}, { timeout: 1800000 });
after(() => { if (out) fs.rmSync(out, { recursive: true, force: true }); });

// Every step run, drawn or only run, has the native state of the same step.
function assertPlayedShow(trace) {
  assert.ok(trace.length > 0, 'no step ran');
  trace.forEach((line, i) => {
    const step = frameOf(line);
    assert.ok(step < native.length, `step ${step} lies past the native trace`);
    if (i > 0) assert.ok(step > frameOf(trace[i - 1]), `step ${step} ran after step ${frameOf(trace[i - 1])}`);
    assert.equal(state(line), native[step], `traced line ${i}, step ${step}:\n  web    ${line}\n  native ${native[step]}`);
  });
}

// The show keeps the clock's pace: every frame after the first passes shows the step the
// clock's pace gives it (the display's frames times its steps a frame, from where the first
// one stood), before a stall or a hidden stretch and after it alike.
function assertStepsDue(run, hz) {
  const perFrame = 60 / hz;
  const counted = run.shown.slice(settleSeconds * hz);
  assert.ok(counted.length > 0);
  const origin = counted[0].step - counted[0].frame * perFrame;
  const off = counted.find(({ frame, step }) => step !== origin + frame * perFrame);
  assert.equal(off, undefined, off && `the frame ${off.frame} shows step ${off.step}, the step due is ${origin + off.frame * perFrame}`);
}

test('every run ends with Escape, without errors', () => {
  for (const run of Object.values(runs)) {
    assert.deepEqual([run.ended.status, run.ended.started], [0, true]);
    assert.deepEqual(run.errors, []);
  }
});

test('after a stall, of any length and across any cue\'s window, the first frame shows the step due, and it and every step after it are the played show\'s', () => {
  const run = runs.stall;
  assert.equal(run.stalls.length, stallRun.stalls.length, 'not every stall came');
  assertStepsDue(run, stallRun.hz);
  run.stalls.forEach(({ from, to }, i) => {
    const name = stallRun.stalls[i].name;
    const before = run.shown.find((s) => s.frame === from), after = run.shown.find((s) => s.frame === to);
    assert.ok(before && after, `${name}: no present in the frames around it (${from}, ${to})`);
    // The steps due over the stall that one pass does not catch up are passed over, not run.
    const due = after.step - before.step;
    const ran = run.trace.filter((line) => frameOf(line) > before.step && frameOf(line) <= after.step).length;
    console.log(`${name}: ${after.frame - before.frame} frames apart, ${due} steps due, ${due - ran} passed over`);
    assert.equal(due - ran, Math.max(0, due - catchUp), `${name}: ${due} steps due, ${ran} run`);
  });
  assertPlayedShow(run.trace);
});

test('a hidden page runs no step and presents nothing, and comes back in its first frame at the step due, with the played show\'s state', () => {
  const run = runs.hidden;
  assert.equal(run.hides.length, hiddenRun.hides.length, 'not every hidden stretch came');
  run.hides.forEach((h, i) => {
    const name = hiddenRun.hides[i].name;
    // The step presented last before the page went is traced when that present returns, which
    // may be in a frame given while hidden: any other line is a step run while hidden.
    const last = run.shown.filter((s) => s.frame <= h.from).pop();
    assert.deepEqual([h.traced.filter((step) => step !== last.step), h.presents], [[], 0],
      `${name}: steps run and presents made while hidden`);
    if (hiddenRun.hides[i].frames) assert.ok(h.frames >= hiddenRun.hides[i].seconds * hiddenRun.hz - 1, `${name}: ${h.frames} frames given`);
    assert.ok(run.shown.some((s) => s.frame === h.to), `${name}: nothing presented in the first frame shown again (${h.to})`);
  });
  assertStepsDue(run, hiddenRun.hz);
  assertPlayedShow(run.trace);
});

test('the sound plays on while the page is hidden, the track with no gap, and the picture comes back in step with it', () => {
  const sound = runs.hidden.sound;
  assert.ok(sound, 'the program made no sound');
  const heard = new Int16Array(Buffer.from(sound.base64, 'base64').buffer.slice(0));
  const firstSound = (samples) => samples.findIndex((v) => v !== 0);
  const startHeard = firstSound(heard), startTrack = firstSound(track);
  assert.ok(startHeard >= 0 && startTrack >= 0, 'no sound reached the output');
  const offset = startHeard - startTrack;  // in samples (two per frame)
  assert.ok(offset >= 0 && offset % 2 === 0, `the output starts ${offset} samples after the track`);
  const end = Math.min(heard.length, track.length + offset);
  assert.ok(end - startHeard >= (hiddenRun.until - 2) * rate * 2, `${(end - startHeard) / 2} frames heard`);
  // The web's decoder and the native one round their filters' sums differently, by one in 16 bits
  // at times; a gap or a jump leaves most samples thousands off.
  let worst = 0;
  for (let i = startHeard; i < end; i++) {
    const off = Math.abs(heard[i] - track[i - offset]);
    worst = Math.max(worst, off);
    if (off > decoderRounding)
      assert.fail(`output frame ${i >> 1} (${((i >> 1) / rate).toFixed(3)} s) is not the track's frame ${(i - offset) >> 1}`);
  }
  console.log(`${(end - startHeard) / 2} frames of the output are the track's, ${worst} at most off in 16 bits`);
  // The track's frame playing at each frame shown, less the frames of the steps it shows.
  const inStep = runs.hidden.shown.slice(settleSeconds * hiddenRun.hz).map(({ frame, step }) =>
    (frame * 1000 / hiddenRun.hz - sound.start) * rate / 1000 - offset / 2 - step * framesPerStep);
  const spread = Math.max(...inStep) - Math.min(...inStep);
  console.log(`the track's frame playing less the picture's step's: ${Math.min(...inStep).toFixed(0)} to ` +
    `${Math.max(...inStep).toFixed(0)} frames over ${inStep.length} frames shown`);
  assert.ok(spread <= framesPerStep, `picture and sound drift ${spread.toFixed(0)} frames apart`);
});
