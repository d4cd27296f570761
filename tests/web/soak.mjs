// A long watch on the web page, in virtual time, shared by the web test (soak.test.mjs, a few
// minutes) and the benchmark (bench/soak.sh, half an hour): the page with ?test-pace (every step
// traced, nothing rasterised, the player's bar on) on a virtual display of 20 Hz, its sound on
// a virtual output, and a viewer who every 2 to 6 s of show presses one of the player's keys,
// seeks from the bar, or stalls or hides the page, by a fixed sequence (virtual-display.mjs).
// At the end of each minute of show the display holds while the memory is read: the wasm
// memory's size, the C heap's bytes in use (mallinfo) and the page's JavaScript heap after a
// full garbage collection; and every step the page ran that minute is checked against the
// native show played step by step.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { waitEnded } from './harness.mjs';
import { installVirtualDisplay } from './virtual-display.mjs';

const state = (line) => line.replace(/"drawn":(true|false),/, '');
const frameOf = (line) => JSON.parse(line).frame;

// The page's memory at one moment, after a full garbage collection. The copies of the console's
// messages that DevTools keeps (the program says where every move lands) are dropped first:
// a viewer's page, with no DevTools attached, keeps none.
async function memory(page, cdp) {
  await cdp.send('Runtime.discardConsoleEntries');
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  const wasm = await page.evaluate(() => ({ size: Module.HEAP8.length, inUse: Module._vesperine_test_heap_in_use() }));
  return { wasmBytes: wasm.size, heapInUse: wasm.inUse, jsHeap: usedSize };
}

const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

// Plays `minutes` of show and returns { rows, mismatches, firstMismatch, ended, errors }: a row
// per minute ({ minute, wasmBytes, heapInUse, jsHeap, steps, acts }), how many steps ran with a
// state other than the native one. `log(line)` hears a line per minute as it comes.
export async function soak({ browser, url, reference, data, minutes, log = () => {} }) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'vesperine-soak-'));
  let native;
  try {
    // The show and 40 s past its end (a stall or a hidden stretch there plays on that far).
    await promisify(execFile)(reference, [data, out, String(282 * 60), '', '0'], { maxBuffer: 1 << 24 });
    native = fs.readFileSync(path.join(out, 'trace.jsonl'), 'utf8').trimEnd().split('\n').map(state);
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }

  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e && e.stack ? e.stack : e)));
  const cdp = await page.createCDPSession();
  await page.evaluateOnNewDocument(installVirtualDisplay, { hz: 20, late: 12, audio: 'play',
    viewer: { seed: 20261213, from: 5 }, holds: Array.from({ length: minutes }, (_, m) => (m + 1) * 60) });
  await page.goto(url + 'index.html?test-pace');
  await page.waitForSelector('#dialog:not([hidden])', { timeout: 60000 });
  await page.click('#ctl1010');  // Windowed Mode; the sound stays on
  await page.click('#ctl1');     // BeginDemo

  const rows = [];
  let mismatches = 0, firstMismatch = null;
  for (let minute = 1; minute <= minutes; minute++) {
    await page.waitForFunction((s) => window.__display.held === s, { timeout: 600000, polling: 100 }, minute * 60);
    const { trace, acts } = await page.evaluate(() => ({ trace: Module.page.trace.splice(0), acts: window.__display.acts.splice(0) }));
    for (const line of trace) {
      const step = frameOf(line);
      if (step < native.length && state(line) === native[step]) continue;
      mismatches++;
      firstMismatch ??= { minute, line, native: native[step] ?? '(past the native trace)' };
    }
    const row = { minute, ...await memory(page, cdp), steps: trace.length, acts: acts.length };
    rows.push(row);
    log(`minute ${String(minute).padStart(3)}: wasm memory ${kib(row.wasmBytes).padStart(10)}, C heap in use ` +
      `${kib(row.heapInUse).padStart(9)}, JS heap ${kib(row.jsHeap).padStart(9)}; ${String(row.steps).padStart(5)} steps, ` +
      `${row.acts} moves (${acts.map(([, what]) => what).join(', ')})`);
    await page.evaluate(() => window.__display.release());
  }
  await page.keyboard.press('Escape');
  const ended = await waitEnded(page);
  await page.evaluate(() => new Promise((r) => setTimeout(r, 200)));
  await page.close();
  return { rows, mismatches, firstMismatch, ended, errors };
}

// The growth allowed after the first minute, in bytes (soak.test.mjs says why).
export const allowed = { wasmBytes: 0, heapInUse: 64 * 1024, jsHeap: 512 * 1024 };

// The growth of each figure from the end of the first minute to the end of the run.
export function growth(rows) {
  const first = rows[0], last = rows[rows.length - 1];
  return Object.fromEntries(Object.keys(allowed).map((k) => [k, last[k] - first[k]]));
}
