// How the web version starts: the dialog as soon as the program's code is in, the show's data
// streaming in meanwhile with its progress under the dialog; BeginDemo with data still on its
// way shows the progress until all of it is in, then the show starts as it always has;
// AbortMission stops the download.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { fromWebGL, unmatchedLimit, unmatchedShare } from './compare.mjs';
import { dist, launch, openDialog, pageErrors, serve, requireBuilt, throttle, waitEnded } from './harness.mjs';

requireBuilt();
let chrome;
before(async () => { chrome = await launch(); });
after(async () => { await chrome?.close(); });

// Before any of the page's scripts: when the dialog is first shown, on the page's clock (0 is
// the navigation), and what the progress bar said when the show's canvas was first shown.
const watch = `
  window.__start = {};
  new MutationObserver(() => {
    const dialog = document.getElementById('dialog'), canvas = document.getElementById('canvas');
    const bar = document.getElementById('progress');
    if (dialog && !dialog.hidden && window.__start.dialogAt === undefined) window.__start.dialogAt = performance.now();
    if (canvas && !canvas.hidden && window.__start.barAtShow === undefined) window.__start.barAtShow = [bar.value, bar.max];
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['hidden'] });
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
  await page.waitForFunction(() => Module.page.frames[0] !== undefined && Module.page.trace.length > 0, { timeout: 120000 });
  return page.evaluate(() => {
    const f = Module.page.frames[0];
    return { trace: Module.page.trace[0], picture: { width: f.width, height: f.height, rgba: Array.from(f.rgba) } };
  });
}

test('on a slow link the dialog is up at once; BeginDemo pressed at once shows the progress until the data is in, then the usual first frame', async () => {
  const server = await serve(dist);
  try {
    // The time to the dialog on a shared machine varies with whatever else it runs (the first
    // navigation also starts the browser's processes): the page gets up to three navigations,
    // and the quickest must be within the bound. A page that waits for its data takes 7 to 8 s
    // on every one.
    let page, dialogAt;
    const times = [];
    for (let attempt = 0; attempt < 3 && !(dialogAt <= 1500); attempt++) {
      if (page) await page.close();
      page = await openDialog(chrome.browser, server.url, '?test-step&test-frames=0', async (p) => {
        await throttle(p);
        await p.evaluateOnNewDocument(watch);
      });
      dialogAt = await page.evaluate(() => window.__start.dialogAt);
      times.push(Math.round(dialogAt));
    }
    assert.ok(dialogAt <= 1500, `on 20 Mbit/s with 40 ms latency the dialog was shown ${times.join(', ')} ms ` +
      'after the navigation; it must be up within 1500 ms');
    const withDialog = await layout(page);
    assert.ok(withDialog.dialog.shown && withDialog.progress.shown, 'the dialog and its progress bar are shown');
    assert.ok(withDialog.progress.top >= withDialog.dialog.bottom, 'the progress bar is under the dialog');
    assert.ok(withDialog.value < withDialog.max, 'the data is still coming');

    // BeginDemo with the dialog's defaults: full screen, at once and for as long as the data takes.
    await page.click('#ctl1');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    const held = await layout(page);
    assert.deepEqual([held.dialog.shown, held.progress.shown, held.canvas.shown, held.fullscreen], [false, true, false, true]);
    await page.waitForFunction((v) => document.getElementById('progress').value > v, { timeout: 20000 }, held.value);

    const first = await firstFrame(page);
    const [barAtShow, fullscreen] = await page.evaluate(() => [window.__start.barAtShow,
      document.fullscreenElement === document.documentElement]);
    assert.equal(barAtShow[0], barAtShow[1], 'the show was shown before all of its data was in');
    assert.equal(fullscreen, true);
    assert.deepEqual(await pageErrors(page), []);
    await page.close();

    // The same start on a fast link, BeginDemo pressed once the bar has gone (all the data in,
    // as the show always started): the same state after the first frame, and the same picture.
    const usual = await openDialog(chrome.browser, server.url, '?test-step&test-frames=0');
    await usual.waitForFunction(() => getComputedStyle(document.getElementById('progress-panel')).visibility === 'hidden',
      { timeout: 60000 });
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
