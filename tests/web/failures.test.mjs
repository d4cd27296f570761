// Start-up failures in the web version: the program's own boxes, then it stops, as natively.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, test } from 'node:test';
import { answerBox, dist, launch, openDialog, pageErrors, serve, requireBuilt, waitEnded } from './harness.mjs';

requireBuilt();
let chrome;
before(async () => { chrome = await launch(); });
after(async () => { await chrome?.close(); });

// Each case serves the real data with one file changed, and the textures a second late, so
// the viewer, who ticks Windowed Mode and presses BeginDemo at once, does so while the data is
// still coming; then answers each box with OK.
const texturesLate = (p) => (p.startsWith('/gfx/') ? { delay: 1000 } : null);
const cases = [
  {
    name: 'a corrupt mesh shows its MESH error, then "Initialization Failed.", and no frame',
    override: (p) => (p === '/data/amorp.qzt.gz'
      ? { status: 200, body: zlib.gzipSync(fs.readFileSync(path.join(dist, 'data/amorp.qzt')).subarray(0, 40)) }
      : texturesLate(p)),
    boxes: [{ caption: 'Error', text: "MESH error: couldn't load!\n" },
      { caption: 'ERROR', text: 'Initialization Failed.' }],
    status: 0, started: true,
  },
  {
    name: 'a missing soundtrack shows "File not found" and ends with code 1 before any window',
    override: (p) => (p === '/data/track.mp3' ? { status: 404 } : texturesLate(p)),
    boxes: [{ caption: 'Error', text: 'File not found\n' }],
    status: 1, started: false,
  },
];

for (const c of cases) {
  test(c.name, async () => {
    const server = await serve(dist, c.override);
    try {
      const page = await openDialog(chrome.browser, server.url);
      await page.click('#ctl1010');
      await page.click('#ctl1');
      let shown = [];
      for (let i = 1; i <= c.boxes.length; ++i) shown = await answerBox(page, i);
      const ended = await waitEnded(page);
      assert.deepEqual(shown, c.boxes);
      assert.equal(ended.status, c.status);
      assert.equal(ended.started, c.started);
      assert.equal(await page.evaluate(() => Module.page.running), false);
      assert.deepEqual(await pageErrors(page), []);
      await page.close();
    } finally {
      await server.close();
    }
  });
}
