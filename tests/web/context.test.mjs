// A lost WebGL context in the page (a GPU reset, a driver update, a browser reclaiming contexts),
// lost and given back through WEBGL_lose_context:
//  - With the page's stepped test clock (?test-step, frame n shows step n), the context is lost
//    after frame 1199 (20 s of show) and given back a second later. While it is lost the program
//    makes no WebGL call, and the show's state after every frame stays the native capture's, so
//    the steps went on. The first frame after the browser gave the context back, and one a
//    second later, match the native render of their steps under frames.test.mjs's compare.
//  - On a virtual display (the page's own clock and pace, ?test-pace, see pace.test.mjs), the
//    page says in words, with a reload button, that the picture has stopped once the context
//    has been lost for 3 s of the page's clock, and not before; the note goes when the context
//    comes back and the show draws again, its steps having kept the clock's pace all along. A
//    paused show draws its step again when the context comes back. A context that never comes
//    back leaves the note up, and its button reloads the page.
// Neither run times anything on the wall clock: the first counts frames, the second runs in
// virtual time.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';
import { fromWebGL, unmatchedLimit as limit, unmatchedShare } from './compare.mjs';
import { launch, openDialog, pageErrors, requireBuilt, waitEnded, serveTestPage } from './harness.mjs';
import { installVirtualDisplay } from './virtual-display.mjs';

requireBuilt();
const reference = process.env.VESPERINE_WEB_REFERENCE;
const data = process.env.VESPERINE_WEB_DATA;

// Counts, before any of the page's scripts run, every WebGL call made while the test's own
// listeners on the canvas say the context is lost, by name, and the draws made after it was
// given back. The calls that only ask about the context (and the test's own getExtension) are
// left out.
const glWatch = `(() => {
  const watch = window.__gl = { lost: false, restored: false, whileLost: {}, drawsAfter: 0 };
  const asking = new Set(['isContextLost', 'getExtension', 'getSupportedExtensions', 'getContextAttributes']);
  const proto = WebGLRenderingContext.prototype;
  for (const name of Object.getOwnPropertyNames(proto)) {
    const call = Object.getOwnPropertyDescriptor(proto, name).value;
    if (typeof call !== 'function' || asking.has(name)) continue;
    proto[name] = function (...args) {
      if (watch.lost) watch.whileLost[name] = (watch.whileLost[name] || 0) + 1;
      if (watch.restored && (name === 'drawArrays' || name === 'drawElements')) watch.drawsAfter++;
      return call.apply(this, args);
    };
  }
})();`;

// The test's side of the canvas, put in place once the page is up: its own listeners (they
// run after the page's), and `loseContext` / `restoreContext` through WEBGL_lose_context. A
// restore is asked for only after the loss's event, the only time a browser may give it back.
const listenToCanvas = () => {
  const watch = window.__gl, canvas = document.getElementById('canvas');
  Object.assign(watch, { lostAt: null, restoredAt: null, lostTime: null, restoredTime: null, restoreAsked: false });
  // When, in frames presented, in the page's clock and in steps traced.
  canvas.addEventListener('webglcontextlost', () => {
    Object.assign(watch, { lost: true, restored: false, restoreAsked: false, drawsAfter: 0,
      lostAt: Module.page.presented, lostTime: performance.now(), stepsAtLoss: Module.page.trace.length });
  });
  canvas.addEventListener('webglcontextrestored', () => {
    Object.assign(watch, { lost: false, restored: true, restoredAt: Module.page.presented,
      restoredTime: performance.now(), stepsAtRestore: Module.page.trace.length });
  });
  // Taken from the program's context at the first loss: before the program has made it,
  // getContext would make one of its own, and on a lost context getExtension gives nothing.
  let extension = null;
  watch.loseContext = () => {
    extension = extension || canvas.getContext('webgl').getExtension('WEBGL_lose_context');
    extension.loseContext();
  };
  watch.restoreContext = () => {
    if (!watch.lost || watch.restoreAsked) return;
    watch.restoreAsked = true;
    extension.restoreContext();
  };
};

const showLost = () => !document.getElementById('context-lost').hidden;

// [SECTION] The stepped run: the show and its pictures against the native program's

const lostAfter = 1200;     // presented frames: the context is lost once frame 1199 is up
const restoreAfter = 1260;  // and given back once frame 1259 is up
const waitAtMost = 600;     // frames to wait for the browser to give it back

let run;
before(async () => {
  const server = await serveTestPage();
  const chrome = await launch();
  try {
    const page = await openDialog(chrome.browser, server.url, '?test-step',
      (p) => p.evaluateOnNewDocument(glWatch));
    await page.evaluate(listenToCanvas);
    // The loss and the restore ride on the frames presented (the page's test clock moves one
    // step a frame); the frames looked at are asked for once the context is back: the first
    // whose drawing is decided after that, and one a second later.
    await page.evaluate((lose, restore) => {
      const watch = window.__gl, framePresented = Module.page.framePresented;
      Module.page.framePresented = function (count) {
        framePresented.call(this, count);
        if (count === lose) watch.loseContext();
        if (count >= restore) watch.restoreContext();
      };
      document.getElementById('canvas').addEventListener('webglcontextrestored', () => {
        Module.page.wantedFrames.push(watch.restoredAt + 1, watch.restoredAt + 60);
      });
    }, lostAfter, restoreAfter);
    await page.click('#ctl1010');
    await page.click('#ctl1011');
    await page.click('#ctl1');
    await page.waitForFunction((n) => window.__gl.restoredAt !== null || Module.page.presented >= n,
      { timeout: 600000, polling: 100 }, restoreAfter + waitAtMost);
    const watch = await page.evaluate(() => {
      const w = window.__gl;
      return { lostAt: w.lostAt, restoredAt: w.restoredAt, whileLost: w.whileLost };
    });
    run = { watch };
    if (watch.restoredAt !== null) {
      const last = watch.restoredAt + 60;
      await page.waitForFunction((n) => Module.page.trace.length > n, { timeout: 600000, polling: 100 }, last);
      run.stills = [watch.restoredAt + 1, last];
      run.trace = await page.evaluate((n) => Module.page.trace.slice(0, n + 1), last);
      run.pictures = {};
      for (const frame of run.stills) {
        run.pictures[frame] = await page.evaluate((f) => {
          const p = Module.page.frames[f];
          return p ? { width: p.width, height: p.height, rgba: Array.from(p.rgba) } : null;
        }, frame);
      }
    }
    run.errors = await pageErrors(page);
    await page.keyboard.press('Escape');
    run.ended = await waitEnded(page);
    await page.close();
  } finally {
    await chrome.close();
    await server.close();
  }
  if (!run.stills) return;
  run.out = fs.mkdtempSync(path.join(os.tmpdir(), 'vesperine-context-'));
  await promisify(execFile)(reference, [data, run.out, String(run.stills[1]), run.stills.join(','), '0'],
    { maxBuffer: 1 << 24, env: { ...process.env, GALLIUM_DRIVER: 'softpipe' } });
}, { timeout: 1800000 });
after(() => { if (run?.out) fs.rmSync(run.out, { recursive: true, force: true }); });

test('the browser gives the lost context back, and the page ends with Escape, without errors', () => {
  assert.notEqual(run.watch.lostAt, null, 'the context was never lost');
  assert.notEqual(run.watch.restoredAt, null, `the context was not given back within ${waitAtMost} frames of ` +
    'asking: the page must prevent the default of webglcontextlost');
  assert.ok(run.watch.restoredAt - run.watch.lostAt >= 50, `lost for only ${run.watch.restoredAt - run.watch.lostAt} frames`);
  assert.deepEqual(run.errors, []);
  assert.deepEqual([run.ended.status, run.ended.started], [0, true]);
});

test('while the context is lost the program makes no WebGL call, and every frame\'s state is the native show\'s', () => {
  assert.ok(run.trace, 'no run after the context came back');
  assert.deepEqual(run.watch.whileLost, {}, 'WebGL calls while the context was lost');
  const expected = fs.readFileSync(path.join(run.out, 'trace.jsonl'), 'utf8').trimEnd().split('\n');
  assert.equal(run.trace.length, expected.length);
  const first = run.trace.findIndex((line, i) => line !== expected[i]);
  assert.equal(first, -1, first < 0 ? '' : `frame ${first}:\n  web    ${run.trace[first]}\n  native ${expected[first]}`);
});

test('the first frame after the context came back, and one a second later, match the native render', () => {
  assert.ok(run.stills, 'no run after the context came back');
  const failed = [];
  for (const frame of run.stills) {
    const web = run.pictures[frame];
    assert.ok(web, `no picture of frame ${frame}`);
    const native = { width: 640, height: 480, rgb: fs.readFileSync(path.join(run.out, `frame${frame}.rgb`)) };
    const share = unmatchedShare(fromWebGL(web), native);
    console.log(`frame ${frame} (${(frame / 60).toFixed(2)} s): ${(100 * share).toFixed(3)}% unmatched`);
    if (share > limit) failed.push(`${frame}: ${(100 * share).toFixed(3)}%`);
  }
  assert.deepEqual(failed, [], 'pictures after the context came back with more than 0.5% of the pixels unmatched');
});

// [SECTION] On a virtual display: the page's note, the clock's pace, the reload

const hz = 60;
const period = 1000 / hz;
const noteAfter = 3000;  // ms of the page's clock
const givenBackAfter = 5000;

test('after 3 s without its context the page says so with a reload button; given back, the note goes and the show draws on', async () => {
  const server = await serveTestPage();
  const chrome = await launch();
  try {
    const page = await chrome.browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e && e.stack ? e.stack : e)));
    await page.evaluateOnNewDocument(installVirtualDisplay, { hz });
    await page.evaluateOnNewDocument(glWatch);
    await page.goto(server.url + 'index.html?test-pace');
    await page.waitForSelector('#dialog:not([hidden])', { timeout: 60000 });
    await page.evaluate(listenToCanvas);
    // Every change of the note, in virtual time, with what a viewer would see of it then.
    await page.evaluate(() => {
      const note = document.getElementById('context-lost');
      window.__notes = [];
      new MutationObserver(() => {
        const button = document.getElementById('reload').getBoundingClientRect();
        window.__notes.push({ shown: !note.hidden, time: performance.now(), text: note.innerText,
          button: button.width > 0 && button.height > 0 && button.bottom <= innerHeight && button.right <= innerWidth });
      }).observe(note, { attributes: true, attributeFilter: ['hidden'] });
    });
    await page.click('#ctl1010');
    await page.click('#ctl1011');
    await page.click('#ctl1');
    await page.waitForFunction(() => Module.page.trace.length >= 300, { timeout: 120000, polling: 50 });

    // Lost now, given back 5 s of the page's clock later, both from the display's frames.
    await page.evaluate((back) => {
      const watch = window.__gl;
      watch.loseContext();
      requestAnimationFrame(function giveBack() {
        if (watch.lostTime !== null && performance.now() >= watch.lostTime + back) watch.restoreContext();
        else requestAnimationFrame(giveBack);
      });
    }, givenBackAfter);
    await page.waitForFunction(() => window.__gl.restoredTime !== null &&
      performance.now() >= window.__gl.restoredTime + 1000, { timeout: 300000, polling: 50 });
    const first = await page.evaluate(() => {
      const w = window.__gl;
      return { notes: window.__notes.slice(), trace: Module.page.trace.slice(), lostTime: w.lostTime,
        restoredTime: w.restoredTime, stepsAtLoss: w.stepsAtLoss, stepsAtRestore: w.stepsAtRestore,
        whileLost: w.whileLost, drawsAfter: w.drawsAfter };
    });

    assert.ok(first.notes.length >= 2, `the note changed ${first.notes.length} times: ${JSON.stringify(first.notes)}`);
    const [shown, gone] = first.notes;
    assert.equal(shown.shown, true);
    const noteCame = shown.time - first.lostTime;
    assert.ok(noteCame >= noteAfter && noteCame <= noteAfter + 2 * period,
      `the note came ${noteCame.toFixed(1)} ms after the loss`);
    assert.match(shown.text, /picture has stopped/);
    assert.ok(shown.button, 'the reload button is not on the screen');
    assert.equal(gone.shown, false);
    assert.equal(gone.time, first.restoredTime, 'the note did not go when the context came back');
    assert.deepEqual(first.whileLost, {}, 'WebGL calls while the context was lost');
    assert.ok(first.drawsAfter > 0, 'nothing drawn after the context came back');

    // The steps kept the clock's pace throughout: on this 60 Hz display one a frame, each the
    // step after the last (but for one skip, as pace.test.mjs allows), lost context or not.
    const steps = first.trace.map((line) => JSON.parse(line).frame);
    const jumps = steps.flatMap((step, i) => (i && step !== steps[i - 1] + 1 ? [`${steps[i - 1]} -> ${step}`] : []));
    assert.ok(jumps.length <= 1, `steps skipped or repeated: ${jumps.join(', ')}`);
    const framesLost = (first.restoredTime - first.lostTime) / period;
    const stepsLost = steps[first.stepsAtRestore - 1] - steps[first.stepsAtLoss - 1];
    // (The browser gives the context back some frames after it is asked to: the display does
    // not wait for it.)
    assert.ok(framesLost >= givenBackAfter / period - 1, `lost for only ${framesLost} frames`);
    assert.ok(Math.abs(stepsLost - framesLost) <= 2, `${stepsLost} steps in the ${framesLost} frames the context was lost`);

    // Paused, the show draws nothing by itself: once the context is back, the page has the
    // program draw the step shown again, and that step alone.
    await page.keyboard.press('Space');
    await page.waitForFunction(() => Module.page.player.paused, { timeout: 60000, polling: 50 });
    const paused = await page.evaluate(() => ({ step: Module.page.player.step, traced: Module.page.trace.length }));
    await page.evaluate(() => {
      const watch = window.__gl;
      watch.loseContext();
      requestAnimationFrame(function giveBack() {
        if (watch.lost) watch.restoreContext();
        else requestAnimationFrame(giveBack);
      });
    });
    await page.waitForFunction((traced) => window.__gl.restored && window.__gl.stepsAtLoss === traced &&
      performance.now() >= window.__gl.restoredTime + 1000, { timeout: 300000, polling: 50 }, paused.traced);
    const redrawn = await page.evaluate((n) => ({ lines: Module.page.trace.slice(n), draws: window.__gl.drawsAfter }),
      paused.traced);
    assert.deepEqual(redrawn.lines.map((line) => JSON.parse(line).frame), [paused.step]);
    assert.ok(redrawn.draws > 0, 'the paused show\'s step was not drawn again');
    await page.keyboard.press('Space');

    // Lost again, and never given back: the note comes and stays, and its button reloads.
    await page.evaluate(() => window.__gl.loseContext());
    await page.waitForFunction(() => window.__notes.length >= 3 && !document.getElementById('context-lost').hidden,
      { timeout: 300000, polling: 50 });
    const stepsBefore = await page.evaluate(() => Module.page.trace.length);
    await page.waitForFunction((n) => Module.page.trace.length >= n + 120, { timeout: 300000, polling: 50 }, stepsBefore);
    assert.equal(await page.evaluate(showLost), true, 'the note went with the context still lost');
    assert.equal(await page.evaluate(() => window.__gl.restored), false);
    assert.deepEqual(await page.evaluate(() => window.__gl.whileLost), {}, 'WebGL calls while the context was lost');
    assert.deepEqual(errors, []);
    await Promise.all([page.waitForNavigation({ timeout: 60000 }), page.click('#reload')]);
    await page.waitForSelector('#dialog:not([hidden])', { timeout: 60000 });
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await chrome.close();
    await server.close();
  }
});
