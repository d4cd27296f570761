// How the web version starts: the dialog as soon as the program's code is in, the show's data
// streaming in meanwhile with its progress under the dialog; BeginDemo with data still on its
// way shows the progress until all of it is in, then the show starts as it always has;
// AbortMission stops the download. Nothing here depends on how fast the machine is: the server
// holds the data back until the test lets it go (the times are bench/web/start-time.mjs's).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, test } from 'node:test';
import { fromWebGL, unmatchedLimit, unmatchedShare } from './compare.mjs';
import { dist, launch, openDialog, pageErrors, serve, serveTestPage, requireBuilt, waitEnded } from './harness.mjs';

requireBuilt();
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
    assert.deepEqual(shown, { barAtShow: [withDialog.max, withDialog.max], requests: 1, fullscreen: true, boxes: [] });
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
