// Benchmark of the web version (measures and prints, never asserts):
//  - download size of dist/web, as stored and gzip-compressed as a server would send it;
//  - time from opening the page to the dialog and from BeginDemo to the first frame;
//  - frame rate at 640 x 480: the page in headless Chromium (SwiftShader, paced by animation
//    frames, every frame drawn in full) against the native show's own loop drawing offscreen
//    (vesperine-capture, offscreen llvmpipe, every frame drawn and read back), as a ratio;
//  - the cost of a frame without its pixels (the stepped test clock, frames drawn through a
//    one-pixel scissor) on both sides: the GL layer, the emulation and the show's logic.
//
//   VESPERINE_WEB_TEST_PROGRAM=DIR node bench/web/web-bench.mjs DIST_DIR NATIVE_BIN_DIR WEB_REFERENCE [FRAMES]
//
// e.g. node bench/web/web-bench.mjs dist/web build/bin build/tests/web_reference 600
// (NATIVE_BIN_DIR holds vesperine-capture and the data; DIR the web tests' program, for the
// stepping clock, scripts/build-web.sh --test-program.)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch, openDialog, serve, testProgram } from '../../tests/web/harness.mjs';

const [dist, data, reference, framesArg] = process.argv.slice(2);
if (!dist || !data || !reference || !testProgram) {
  console.error('usage: VESPERINE_WEB_TEST_PROGRAM=DIR node bench/web/web-bench.mjs DIST_DIR NATIVE_BIN_DIR WEB_REFERENCE [FRAMES]');
  process.exit(2);
}
const frames = Number(framesArg || 600);
const warmup = 60;

// Download size.
let raw = 0, gzipped = 0, count = 0;
(function walk(dir) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, entry.name);
    if (entry.isDirectory()) { walk(p); continue; }
    const bytes = fs.readFileSync(p);
    raw += bytes.length;
    gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
    count++;
  }
})(dist);
const mb = (n) => (n / 1048576).toFixed(2) + ' MiB';
console.log(`download: ${count} files, ${mb(raw)} as stored, ${mb(gzipped)} gzip-compressed`);
for (const f of ['vesperine.wasm', 'vesperine.js', 'index.html']) {
  const bytes = fs.readFileSync(path.join(dist, f));
  console.log(`  ${f}: ${mb(bytes.length)} (${mb(zlib.gzipSync(bytes, { level: 9 }).length)} gzip)`);
}

const server = await serve(dist);
const testServer = await serve(dist, undefined, { program: testProgram });
const chrome = await launch();
try {
  // Time to the dialog and to the first frame, on the real clock.
  let t0 = Date.now();
  let page = await openDialog(chrome.browser, server.url);
  const toDialog = Date.now() - t0;
  await page.click('#ctl1010');
  await page.click('#ctl1011');
  t0 = Date.now();
  await page.click('#ctl1');
  await page.waitForFunction(() => Module.page.running, { polling: 'raf', timeout: 120000 });
  const toFirstFrame = Date.now() - t0;
  await page.close();
  console.log(`time to the dialog (page and program loaded): ${toDialog} ms`);
  console.log(`time from BeginDemo to the first frame (the rest of the data, start-up and first draw): ${toFirstFrame} ms`);

  // Full frames on the real clock, as a viewer gets them.
  page = await openDialog(chrome.browser, server.url);
  await page.click('#ctl1010');
  await page.click('#ctl1011');
  await page.click('#ctl1');
  await page.waitForFunction(() => Module.page.presented >= 10, { timeout: 120000 });
  const p0 = await page.evaluate(() => [Module.page.presented, performance.now()]);
  await new Promise((r) => setTimeout(r, 15000));
  const p1 = await page.evaluate(() => [Module.page.presented, performance.now()]);
  await page.close();
  const webFullFps = (p1[0] - p0[0]) / ((p1[1] - p0[1]) / 1000);
  const capture = path.join(data, 'vesperine-capture');
  const timeCapture = (seconds) => {
    const t = Date.now();
    execFileSync(capture, ['--size', '640x480', '--end', String(seconds), '--trace', '/dev/null'], { stdio: 'ignore' });
    return (Date.now() - t) / 1000;
  };
  const fullFrames = 300;
  const nativeFullFps = fullFrames / (timeCapture(1 + fullFrames / 60) - timeCapture(1));
  console.log(`full frames at 640x480: web ${webFullFps.toFixed(1)} fps, native ${nativeFullFps.toFixed(1)} fps, ratio web/native ${(webFullFps / nativeFullFps).toFixed(2)}`);

  // Unpaced frames with the stepping clock, pixels left out.
  page = await openDialog(chrome.browser, testServer.url, '?test-step');
  await page.click('#ctl1010');
  await page.click('#ctl1011');
  await page.click('#ctl1');
  await page.waitForFunction((n) => Module.page.trace.length >= n, { polling: 5, timeout: 600000 }, warmup);
  const w0 = Date.now();
  await page.waitForFunction((n) => Module.page.trace.length >= n, { polling: 5, timeout: 600000 }, warmup + frames);
  const webSeconds = (Date.now() - w0) / 1000;
  await page.close();

  // The native show over the same frames (start-up and warm-up timed apart and taken off).
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'vesperine-bench-'));
  const time = (last) => { const t = Date.now(); execFileSync(reference, [data, out, String(last), '', '0']); return (Date.now() - t) / 1000; };
  const nativeSeconds = time(warmup + frames) - time(warmup);
  fs.rmSync(out, { recursive: true, force: true });

  const webFps = frames / webSeconds, nativeFps = frames / nativeSeconds;
  console.log(`frames without their pixels (${warmup} to ${warmup + frames}): web ${webFps.toFixed(1)} fps, native ${nativeFps.toFixed(1)} fps, ratio web/native ${(webFps / nativeFps).toFixed(2)}`);
} finally {
  await chrome.close();
  await server.close();
  await testServer.close();
}
