// How the web version starts: the dialog as soon as the program's code is in, the show's data
// streaming in meanwhile with its progress under the dialog; BeginDemo with data still on its
// way shows the progress until all of it is in, then the show starts as it always has;
// AbortMission stops the download. Nothing here depends on how fast the machine is: the server
// holds the data back until the test lets it go (the times are bench/web/start-time.mjs's).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, test } from 'node:test';
import { correlation, fromWebGL, unmatchedLimit, unmatchedShare } from './compare.mjs';
import { dist, launch, openDialog, pageErrors, serve, serveTestPage, requireBuilt, waitEnded } from './harness.mjs';

requireBuilt();
const data = process.env.VESPERINE_WEB_DATA;
let chrome;
before(async () => { chrome = await launch(); });
after(async () => { await chrome?.close(); });

// Before any of the page's scripts: what the progress bar said when the show's canvas was
// first shown; and full screen held pending until the test lets it be granted: a granted
// request shows no full-screen element, sends no change event and leaves its promise unsettled
// until window.__fullscreen.go. Every request the page makes is counted.
const watch = `
  window.__start = {};
  new MutationObserver(() => {
    const canvas = document.getElementById('canvas'), bar = document.getElementById('progress');
    if (canvas && !canvas.hidden && window.__start.barAtShow === undefined) window.__start.barAtShow = [bar.value, bar.max];
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['hidden'] });
  window.__fullscreen = { requests: 0, go: false };
  const request = Element.prototype.requestFullscreen;
  const element = Object.getOwnPropertyDescriptor(Document.prototype, 'fullscreenElement').get;
  Object.defineProperty(Document.prototype, 'fullscreenElement', { configurable: true,
    get() { return window.__fullscreen.go ? element.call(this) : null; } });
  window.addEventListener('fullscreenchange', (e) => { if (!window.__fullscreen.go) e.stopImmediatePropagation(); }, true);
  Element.prototype.requestFullscreen = function (...args) {
    window.__fullscreen.requests++;
    return request.apply(this, args).then((v) => new Promise((resolve) => {
      const wait = () => (window.__fullscreen.go ? resolve(v) : setTimeout(wait, 20));
      wait();
    }));
  };
`;

// Waits up to `ms` for `condition()` to hold; returns whether it did.
async function until(condition, ms = 5000) {
  for (let waited = 0; !condition() && waited < ms; waited += 50) await new Promise((r) => setTimeout(r, 50));
  return condition();
}

// The dialog, the progress panel and the canvas as the viewer sees them.
const layout = (page) => page.evaluate(() => {
  const box = (id) => {
    const e = document.getElementById(id);
    const r = e.getBoundingClientRect();
    return { shown: !e.hidden, top: r.top, bottom: r.bottom };
  };
  const bar = document.getElementById('progress');
  return { dialog: box('dialog'), progress: box('progress-panel'), canvas: box('canvas'), value: bar.value, max: bar.max,
    fullscreen: document.fullscreenElement === document.documentElement };
});

// The first frame of a stepped run (?test-step&test-frames=0): the show's state after it and
// its picture.
async function firstFrame(page) {
  await page.waitForFunction(() => Module.page.frames[0] !== undefined && Module.page.trace.length > 0,
    { timeout: 120000, polling: 100 });
  return page.evaluate(() => {
    const f = Module.page.frames[0];
    return { trace: Module.page.trace[0], picture: { width: f.width, height: f.height, rgba: Array.from(f.rgba) } };
  });
}

// A server that holds back every file of the show's data until release(); `asked` counts the
// requests it holds.
async function holdingServer() {
  let release;
  const released = new Promise((resolve) => { release = resolve; });
  const held = { asked: 0 };
  const server = await serveTestPage((p) => {
    if (!/^\/(data|gfx)\//.test(p)) return null;
    held.asked++;
    return { after: released };
  });
  return { ...server, held, release };
}

test('with the data held back the dialog comes; BeginDemo shows the progress, and once the data is in the show starts in full screen on the viewer\'s one request, with the usual first frame', async () => {
  const server = await holdingServer();
  try {
    const page = await openDialog(chrome.browser, server.url, '?test-step&test-frames=0', (p) => p.evaluateOnNewDocument(watch));
    const withDialog = await layout(page);
    assert.ok(withDialog.dialog.shown && withDialog.progress.shown, 'the dialog and its progress bar are shown');
    assert.ok(withDialog.progress.top >= withDialog.dialog.bottom, 'the progress bar is under the dialog');
    assert.equal(withDialog.value, 0, 'data came in that the server held back');
    assert.ok(await until(() => server.held.asked > 0, 60000), 'the page asked for none of its data with the dialog up');

    // The program's own full-screen request is counted; it comes once all the data is in.
    await page.evaluate(() => {
      const ask = Module.page.requestFullscreen;
      Module.page.programAsked = 0;
      Module.page.requestFullscreen = function () { this.programAsked++; return ask.call(this); };
    });
    // BeginDemo with the dialog's defaults: full screen, asked for at once, and pending.
    await page.click('#ctl1');
    const held = await layout(page);
    assert.deepEqual([held.dialog.shown, held.progress.shown, held.canvas.shown], [false, true, false]);
    assert.equal(await page.evaluate(() => window.__fullscreen.requests), 1);

    // The data comes while the press's request is still pending: the program's request waits
    // for that one's answer instead of asking again, without the viewer's press.
    server.release();
    await page.waitForFunction(() => Module.page.programAsked > 0, { timeout: 120000, polling: 50 });
    await page.evaluate(() => { window.__fullscreen.go = true; });
    const first = await firstFrame(page);
    const shown = await page.evaluate(() => ({ barAtShow: window.__start.barAtShow, requests: window.__fullscreen.requests,
      fullscreen: document.fullscreenElement === document.documentElement, boxes: Module.page.boxesShown }));
    // Every file was in when the show started, but the soundtrack's tail: it streams.
    const [value, max] = shown.barAtShow;
    const track = fs.statSync(path.join(dist, 'data/track.mp3')).size;
    assert.ok(max === withDialog.max && value >= max - track && value <= max, `the progress bar stood at ${value} of ${max}`);
    assert.deepEqual({ ...shown, barAtShow: undefined }, { barAtShow: undefined, requests: 1, fullscreen: true, boxes: [] });
    assert.deepEqual(await pageErrors(page), []);
    await page.close();

    // The same start with the data in before BeginDemo (as the show always started): the
    // same state after the first frame, and the same picture.
    const usual = await openDialog(chrome.browser, server.url, '?test-step&test-frames=0');
    await usual.waitForFunction(() => getComputedStyle(document.getElementById('progress-panel')).visibility === 'hidden',
      { timeout: 60000, polling: 100 });
    await usual.click('#ctl1');
    const expected = await firstFrame(usual);
    await usual.close();
    assert.equal(first.trace, expected.trace);
    const share = unmatchedShare(fromWebGL(first.picture), fromWebGL(expected.picture));
    assert.ok(share <= unmatchedLimit, `the first frame differs from the usual one: ${(100 * share).toFixed(3)}% unmatched`);
  } finally {
    await server.close();
  }
});

test('while a file is still coming: BeginDemo shows the progress, leaving full screen brings the dialog back, AbortMission stops the download', async () => {
  // The soundtrack's first bytes arrive, and then no more until the browser lets go.
  const track = { requests: 0, closed: false };
  const server = await serve(dist, (p) => (p !== '/data/track.mp3' ? null : (req, res) => {
    track.requests++;
    res.on('close', () => { track.closed = true; });
    res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
    res.write(Buffer.alloc(65536));
  }));
  try {
    const page = await openDialog(chrome.browser, server.url);
    assert.ok(await until(() => track.requests === 1), 'the soundtrack was never asked for');
    const withDialog = await layout(page);
    assert.equal(track.closed, false);
    assert.ok(withDialog.dialog.shown && withDialog.progress.shown && withDialog.value < withDialog.max);

    await page.click('#ctl1');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    const held = await layout(page);
    assert.deepEqual([held.dialog.shown, held.progress.shown, held.fullscreen], [false, true, true]);
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForSelector('#dialog:not([hidden])', { timeout: 5000 });
    assert.equal(await page.evaluate(() => Module.page.started), false);

    await page.click('#ctl1007');
    assert.deepEqual(await waitEnded(page), { status: 0, started: false, text: 'The show was not started.', endedShown: true });
    assert.ok(await until(() => track.closed), 'the soundtrack is still downloading after AbortMission');
    assert.equal(track.requests, 1);
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  } finally {
    await server.close();
  }
});

test('the program and the data come as their compressed copies, decompressed by the page to the same bytes; a server that compresses them itself, and a browser that cannot decompress, work as well', async () => {
  // Each copy holds exactly its file.
  const copies = [];
  for (const dir of ['.', 'data', 'gfx']) {
    for (const name of fs.readdirSync(path.join(dist, dir)).filter((n) => n.endsWith('.gz'))) {
      const copy = path.join(dir, name);
      copies.push(copy);
      assert.ok(zlib.gunzipSync(fs.readFileSync(path.join(dist, copy))).equals(fs.readFileSync(path.join(dist, copy.slice(0, -3)))),
        `${copy} is not its file compressed`);
    }
  }
  for (const f of ['vesperine.wasm.gz', 'vesperine.js.gz', 'data/cubesa.qzt.gz', 'gfx/plate.tga.gz']) assert.ok(copies.includes(f), f);

  // Counts the page's compiles and every copy of a response it makes.
  const spy = `
    window.__wasm = { streaming: 0, bytes: 0, clones: 0 };
    const streaming = WebAssembly.instantiateStreaming, instantiate = WebAssembly.instantiate, clone = Response.prototype.clone;
    WebAssembly.instantiateStreaming = function (...args) { window.__wasm.streaming++; return streaming.apply(this, args); };
    WebAssembly.instantiate = function (...args) {
      if (args[0] instanceof ArrayBuffer || ArrayBuffer.isView(args[0])) window.__wasm.bytes++;
      return instantiate.apply(this, args);
    };
    Response.prototype.clone = function () { window.__wasm.clones++; return clone.call(this); };
  `;
  const decodingServer = (p) => (p.endsWith('.gz') ? (req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Encoding': 'gzip' });
    res.end(fs.readFileSync(path.join(dist, p)));
  } : null);
  const cases = [
    { name: 'a plain server', server: () => null, compressed: true },
    { name: 'a server that sends the copies with a Content-Encoding', server: decodingServer, compressed: true },
    { name: 'a browser without DecompressionStream', server: () => null, compressed: false,
      prepare: 'delete window.DecompressionStream;' },
  ];
  for (const c of cases) {
    const asked = [];
    const server = await serve(dist, (p) => { asked.push(p); return c.server(p); });
    try {
      const page = await openDialog(chrome.browser, server.url, '', (p) => p.evaluateOnNewDocument(spy + (c.prepare || '')));
      await page.click('#ctl1010');
      await page.click('#ctl1');
      await page.waitForFunction(() => Module.page.running, { timeout: 120000 });
      assert.deepEqual(await page.evaluate(() => window.__wasm), { streaming: 1, bytes: 0, clones: 0 }, c.name);
      const fetched = asked.filter((p) => p !== '/sw.js' && /\.(gz|wasm|js|qzt|tga)$/.test(p)).map((p) => p.slice(1)).sort();
      const expected = copies.map((f) => (c.compressed ? f : f.slice(0, -3))).sort();
      assert.deepEqual(fetched, expected, c.name);
      assert.deepEqual(await pageErrors(page), []);
      await page.close();
    } finally {
      await server.close();
    }
  }
});

// The soundtrack as the page's server sends it in these cases: its first `headSeconds`, then
// nothing until the test lets the rest go (or cuts the connection).
function heldTrack(headSeconds) {
  const bytes = fs.readFileSync(path.join(dist, 'data/track.mp3'));
  const head = Math.floor(bytes.length * headSeconds / 242);  // a constant bit rate
  const held = { tailSent: false, letGo: null, cut: null };
  const gate = new Promise((resolve, reject) => { held.letGo = resolve; held.cut = reject; });
  held.override = (p) => (p !== '/data/track.mp3' ? null : (req, res) => {
    res.writeHead(200, { 'Content-Type': 'audio/mpeg', 'Content-Length': bytes.length });
    res.write(bytes.subarray(0, head));
    gate.then(() => { held.tailSent = true; res.end(bytes.subarray(head)); }, () => res.destroy());
  });
  return held;
}

// The page's audio output since sample `from` (left channel), and how many samples it has had.
const heardSince = (page, from) => page.evaluate((n) => {
  const all = [];
  for (const block of window.__audio.left) for (const v of block) all.push(v);
  return { count: all.length, samples: all.slice(n) };
}, from);
const heardCount = async (page) => (await heardSince(page, Number.MAX_SAFE_INTEGER)).count;
// The step the show is at and the last second its output has had, taken at one moment, just
// as a new frame is shown: read one after the other, or long after the last frame, a loaded
// machine lets the sound run on past the step the page names.
const stepAndLastSecond = (page) => page.evaluate(() => new Promise((resolve) => {
  const before = Module.page.player.step;
  (function poll() {
    if (Module.page.player.step === before) { setTimeout(poll, 0); return; }
    const blocks = window.__audio.left;
    const samples = [];
    for (let i = blocks.length - 1; i >= 0 && samples.length < 44100; i--) samples.unshift(...blocks[i]);
    resolve({ step: Module.page.player.step, samples: samples.slice(-44100) });
  })();
}));
const loud = (samples) => samples.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function startWindowedWithSound(server) {
  const page = await openDialog(chrome.browser, server.url);
  await page.click('#ctl1010');
  await page.click('#ctl1');
  await page.waitForFunction(() => Module.page.running, { timeout: 120000 });
  return page;
}

// A step of the show at least `step`, reached by the viewer's key for 30 s forward.
async function goPast(page, step) {
  while ((await page.evaluate(() => Module.page.player.step)) < step) {
    await page.keyboard.down('Shift');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.up('Shift');
    await sleep(100);
  }
}

test('the soundtrack streams: held back after its first 20 s, the show starts and sounds; a seek past what has come shows its step at once and stays silent; once the rest comes, the sound is the track at the step shown', async () => {
  const reference = process.env.VESPERINE_WEB_REFERENCE;
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'vesperine-stream-'));
  const held = heldTrack(20);
  const server = await serve(dist, held.override);
  try {
    const page = await startWindowedWithSound(server);
    await page.waitForFunction(() => window.__audio.left.some((b) => b.some((v) => Math.abs(v) > 1e-3)), { timeout: 60000 });
    assert.equal(held.tailSent, false, 'the show waited for the whole soundtrack');
    const buffered = await page.$eval('#seek-buffered', (e) => parseFloat(e.style.width));
    assert.ok(buffered > 6 && buffered < 11, `the bar shows ${buffered}% of the soundtrack in, where 8% came`);

    // 60 s on: the picture is there at once; the sound is not, and keeps silent.
    await goPast(page, 60 * 60);
    await sleep(500);  // what the output still held from before
    const from = await heardCount(page);
    await sleep(1500);
    const waiting = await heardSince(page, from);
    assert.ok(waiting.samples.length > 44100, 'the output stopped');
    assert.ok(loud(waiting.samples) < 1e-3, `sound while its bytes were not in: ${loud(waiting.samples)}`);

    // The rest comes: the sound comes back, at the step the show is at.
    held.letGo();
    await page.waitForFunction(() => Module.page.player && document.querySelector('#seek-buffered').style.width === '100%', { timeout: 60000 });
    await sleep(1500);
    const { step, samples: lastSecond } = await stepAndLastSecond(page);
    const shownAt = step / 60;
    execFileSync(reference, [data, out, '-1', '', String(Math.ceil(shownAt) + 1)]);
    const pcm = new Int16Array(fs.readFileSync(path.join(out, 'track.s16')).buffer.slice(0));
    const native = Float32Array.from({ length: pcm.length / 2 }, (_, i) => pcm[2 * i] / 32768);
    // Where in the track each tenth of a second of the last second heard lies, found by
    // correlation within 1.5 s before the step shown (the output's own latency): most of them
    // must be the track, within a second behind the step. (A loaded machine may drop an output
    // block, which spoils the window it falls in, not the others.)
    const windows = [];
    for (let w = 0; w < 10; w++) {
      const heard = lastSecond.slice(w * 4410, (w + 1) * 4410);
      const end = (lastSecond.length - w * 4410) / 44100;  // seconds before the last sample heard
      let best = { r: -1, at: 0 };
      const search = (from, to, by) => {
        for (let at = Math.max(0, from); at <= to && at + heard.length <= native.length; at += by) {
          const r = correlation(heard, native.subarray(at, at + heard.length));
          if (r > best.r) best = { r, at };
        }
      };
      search(Math.floor((shownAt - 1.5 - end) * 44100), Math.floor((shownAt + 0.2) * 44100), 16);
      search(best.at - 16, best.at + 16, 1);
      const lag = shownAt - (best.at / 44100 + end);
      windows.push({ r: best.r, lag });
    }
    const inStep = windows.filter((w) => w.r > 0.99 && w.lag > -0.1 && w.lag < 1.0);
    assert.ok(inStep.length >= 7, `the sound heard is not the track at the step shown (${shownAt.toFixed(2)} s): ` +
      JSON.stringify(windows.map((w) => [Number(w.r.toFixed(3)), Number(w.lag.toFixed(2))])));
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  } finally {
    held.letGo();
    await server.close();
    fs.rmSync(out, { recursive: true, force: true });
  }
});

test('a soundtrack whose download breaks off after the show has started: the show goes on, silent past what came, and the page says why', async () => {
  const held = heldTrack(20);
  const server = await serve(dist, held.override);
  try {
    const page = await startWindowedWithSound(server);
    held.cut();
    await page.waitForSelector('#sound-lost:not([hidden])', { timeout: 30000 });
    assert.match(await page.$eval('#sound-lost', (e) => e.textContent), /soundtrack stopped downloading \(.+\)/);
    assert.equal(await page.$eval('#seek-buffered', (e) => e.classList.contains('failed')), true);
    await page.click('#sound-lost-ok');

    // Past what came: the show plays on, without sound.
    await goPast(page, 30 * 60);
    const presented = await page.evaluate(() => Module.page.presented);
    await sleep(500);
    const from = await heardCount(page);
    await sleep(1000);
    assert.ok(loud((await heardSince(page, from)).samples) < 1e-3, 'sound past what came');
    assert.ok(await page.evaluate(() => Module.page.presented) > presented, 'the show stopped');
    await page.keyboard.press('Escape');
    assert.equal((await waitEnded(page)).status, 0);
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  } finally {
    await server.close();
  }
});
