// A few minutes of the page watched by a restless viewer, in virtual time (soak.mjs): a key, a
// seek from the bar, a stall or a hidden stretch every 2 to 6 s of show, the sound on. Every
// step the page runs has the native show's state at that step, the page ends with Escape and no
// error, and its memory stays flat after the first minute:
//  - the wasm memory does not grow at all: it only ever grows, in whole pages, when the C heap
//    needs more than it ever had, so any growth means the heap went past the first minute's
//    high-water mark (it stays at its initial 16 MiB);
//  - the C heap's bytes in use grow by at most 64 KiB: a seek that first reaches a second of
//    the show keeps the state there (at most some 30 KiB over the whole show); a leak of 32
//    bytes a step, or of 4 KiB a move, passes that within these minutes;
//  - the JavaScript heap, after a full garbage collection (and without DevTools' copies of the
//    console's messages: a viewer's page keeps none), grows by at most 512 KiB. It is not
//    quite flat even so: Chromium's performance timeline keeps entries of long tasks, long
//    animation frames and layout shifts, up to a few hundred of each, and the compiled code
//    grows as functions warm up: about 50 KiB in these minutes, 160 KiB in half an hour;
//    a trace line kept a step would be several hundred KiB a minute, a sound block kept a
//    pass far more.
// The half-hour form, beside the native program's, is bench/soak.sh.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';
import { launch, requireBuilt, serveTestPage } from './harness.mjs';
import { allowed, growth, soak } from './soak.mjs';

requireBuilt();
const minutes = 3;

let run;
before(async () => {
  const server = await serveTestPage();
  const chrome = await launch();
  try {
    run = await soak({ browser: chrome.browser, url: server.url, reference: process.env.VESPERINE_WEB_REFERENCE,
      data: process.env.VESPERINE_WEB_DATA, minutes, log: console.log });
  } finally {
    await chrome.close();
    await server.close();
  }
}, { timeout: 1800000 });

test('the page plays every minute, moved about, ending with Escape and no error', () => {
  assert.equal(run.rows.length, minutes);
  for (const row of run.rows) assert.ok(row.steps > 0 && row.acts > 0, `minute ${row.minute}: ${row.steps} steps, ${row.acts} moves`);
  assert.deepEqual([run.ended.status, run.ended.started], [0, true]);
  assert.deepEqual(run.errors, []);
});

test('every step run, whatever the moves before it, has the native show\'s state at that step', () => {
  assert.equal(run.mismatches, 0, run.firstMismatch &&
    `minute ${run.firstMismatch.minute}:\n  web    ${run.firstMismatch.line}\n  native ${run.firstMismatch.native}`);
});

test('the wasm memory, the C heap and the JavaScript heap stay flat after the first minute', () => {
  const grew = growth(run.rows);
  for (const [what, bytes] of Object.entries(grew))
    assert.ok(bytes <= allowed[what], `${what} grew ${bytes} bytes after the first minute (allowed ${allowed[what]})`);
});
