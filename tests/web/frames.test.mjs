// The show in the web version, frame for frame against the native program: with the page's
// test clock (demoTime steps 1/60 s per frame, as the capture tool's does) the state after
// every frame equals the native capture's trace, and pictures at two seconds of every segment
// match the native offscreen render under the position-deviation compare of compare.mjs (within
// 3 per channel in the 3x3 neighbourhood, both ways) on all but 0.5% of the pixels. The native
// side renders with Mesa's softpipe, which blends and filters in floating point as SwiftShader
// does; llvmpipe converts to 8 bits before it blends, and its rounding, layer upon layer, moves
// a tenth of the pixels by 3 or more. Two faulty native renders (one frame late, one overlay
// layer left out) show that the compare still catches a real fault.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';
import { fromWebGL, unmatchedLimit as limit, unmatchedShare } from './compare.mjs';
import { launch, openDialog, requireBuilt, waitEnded, serveTestPage } from './harness.mjs';

requireBuilt();
const reference = process.env.VESPERINE_WEB_REFERENCE;
const data = process.env.VESPERINE_WEB_DATA;

// Two seconds inside each of the eleven segments (the cues cut at 18.5, 37, 55.1, 91, 96.5,
// 114.8, 151.3, 187.7, 206.3 and 225 s).
const seconds = process.env.VESPERINE_WEB_SECONDS ? process.env.VESPERINE_WEB_SECONDS.split(',').map(Number) : [5, 15, 25, 33, 42, 50, 65, 85, 93, 95, 100, 110, 125, 145, 160, 180, 192, 200,
  210, 220, 227, 229];
const stills = seconds.map((s) => s * 60);
const lastFrame = stills[stills.length - 1];
// The faulty renders: frame 301 against the web's frame 300, and frame 300 without the band
// that scrolls over segment 1 (its last overlay layer).
const faultFrame = 300;
const leftOut = 'scrolledPictureBright';

// One run of each side, shared by the two checks below.
let run;
before(async () => {
  const server = await serveTestPage();
  const chrome = await launch();
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'vesperine-frames-'));
  const faults = path.join(out, 'faults');
  fs.mkdirSync(faults);
  run = { out, faults };
  const softpipe = { maxBuffer: 1 << 24, env: { ...process.env, GALLIUM_DRIVER: 'softpipe' } };
  const native = promisify(execFile)(reference, [data, out, String(lastFrame), stills.join(','), '1'], softpipe)
    .then(() => promisify(execFile)(reference, [data, faults, String(faultFrame + 1),
      `${faultFrame},${faultFrame + 1}`, '0', `${faultFrame}:${leftOut}`], softpipe));

  let trace, pictures;
  try {
    const page = await openDialog(chrome.browser, server.url, `?test-step&test-frames=${stills.join(',')}`);
    await page.click('#ctl1010');
    await page.click('#ctl1011');
    await page.click('#ctl1');
    await page.waitForFunction((n) => Module.page.trace.length > n, { timeout: 3500000, polling: 1000 }, lastFrame);
    trace = await page.evaluate((n) => Module.page.trace.slice(0, n + 1), lastFrame);
    pictures = {};
    for (const frame of stills) {
      pictures[frame] = await page.evaluate((f) => {
        const p = Module.page.frames[f];
        return p ? { width: p.width, height: p.height, rgba: Array.from(p.rgba) } : null;
      }, frame);
    }
    await page.keyboard.press('Escape');
    await waitEnded(page);
    await page.close();
  } finally {
    await chrome.close();
    await server.close();
  }
  await native;
  Object.assign(run, { trace, pictures });
}, { timeout: 3600000 });
after(() => { if (run) fs.rmSync(run.out, { recursive: true, force: true }); });

test('the state after every frame equals the native capture\'s trace, frame for frame', () => {
  const expected = fs.readFileSync(path.join(run.out, 'trace.jsonl'), 'utf8').trimEnd().split('\n');
  assert.equal(run.trace.length, expected.length);
  const first = run.trace.findIndex((line, i) => line !== expected[i]);
  assert.equal(first, -1, first < 0 ? '' :
    `frame ${first}:\n  web    ${run.trace[first]}\n  native ${expected[first]}`);
});

const nativePicture = (file) => ({ width: 640, height: 480, rgb: fs.readFileSync(file) });

test('pictures at two seconds of every segment match the native render, all but 0.5% of the pixels', () => {
  const report = [];
  const failed = [];
  for (const frame of stills) {
    const web = run.pictures[frame];
    assert.ok(web, `no picture of frame ${frame}`);
    assert.deepEqual([web.width, web.height], [640, 480]);
    const mine = fromWebGL(web);
    const native = nativePicture(path.join(run.out, `frame${frame}.rgb`));
    const share = unmatchedShare(mine, native);
    report.push(`${frame / 60} s: ${(100 * share).toFixed(3)}% unmatched`);
    if (process.env.VESPERINE_WEB_PICTURES) {
      // Both pictures as PPM files, to look at what differs.
      const head = Buffer.from('P6 640 480 255\n');
      fs.writeFileSync(path.join(process.env.VESPERINE_WEB_PICTURES, `web${frame}.ppm`), Buffer.concat([head, mine.rgb]));
      fs.writeFileSync(path.join(process.env.VESPERINE_WEB_PICTURES, `native${frame}.ppm`), Buffer.concat([head, native.rgb]));
    }
    if (share > limit) failed.push(frame / 60);
  }
  console.log(report.join('\n'));
  assert.deepEqual(failed, [], `pictures with more than 0.5% of the pixels unmatched at ${failed.join(', ')} s`);
});

test('the comparison fails a picture one frame late and one with an overlay layer left out', () => {
  const web = fromWebGL(run.pictures[faultFrame]);
  const faulty = {
    'one frame late': nativePicture(path.join(run.faults, `frame${faultFrame + 1}.rgb`)),
    [`${leftOut} left out`]: nativePicture(path.join(run.faults, `frame${faultFrame}.rgb`)),
  };
  for (const [fault, picture] of Object.entries(faulty)) {
    const share = unmatchedShare(web, picture);
    console.log(`${faultFrame / 60} s, ${fault}: ${(100 * share).toFixed(3)}% unmatched`);
    assert.ok(share > limit, `${fault}: only ${(100 * share).toFixed(3)}% unmatched, the fault would pass`);
  }
});
