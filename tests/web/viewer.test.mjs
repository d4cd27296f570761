// The shipped page (dist/web) has no test runs: its program is linked without the test hooks,
// so a viewer's address carrying the hooks' parameters (?test-step, ?test-frames=, ?test-pace,
// ?test-bench) plays the show exactly as without them: the viewer's clock and pace, every frame
// drawn in full, nothing handed to the page for a test to read.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { dist, launch, openDialog, pageErrors, serve, requireBuilt } from './harness.mjs';

requireBuilt();
let server, chrome;
before(async () => { server = await serve(dist); chrome = await launch(); });
after(async () => { await chrome?.close(); await server?.close(); });

// What the test hooks put on the page's objects (library_vesperine_test.js, WebTestHooks.cpp).
const testNames = { page: ['trace', 'frames', 'wantedFrames', 'testParam'], module: ['nextTask'] };

test('the shipped program and page name none of the test hooks', () => {
  for (const file of ['vesperine.js', 'index.html']) {
    const text = fs.readFileSync(path.join(dist, file), 'utf8');
    assert.deepEqual(text.match(/vesperine_test_\w+|test-(step|frames|pace|bench)|testParam|wantedFrames/g), null, file);
  }
});

// Each parameter the hooks know, alone (the hooks take the first they find, in this order:
// ?test-bench, ?test-pace, ?test-step with ?test-frames=).
const cases = [
  { name: 'the stepped clock and kept pictures', query: '?test-step&test-frames=0,30,60' },
  { name: 'the traced pace without pixels', query: '?test-pace' },
  { name: 'the benchmark of seeks', query: '?test-bench' },
];

for (const c of cases) {
  test(`${c.query} (${c.name}) changes nothing on the shipped page`, async () => {
    const page = await openDialog(chrome.browser, server.url, c.query);
    await page.click('#ctl1010');  // Windowed Mode
    await page.click('#ctl1011');  // No Sound
    await page.click('#ctl1');
    await page.waitForFunction(() => Module.page.presented >= 30, { timeout: 120000 });

    // The show follows the viewer's clock, 60 steps a second (give or take a second's worth on a
    // busy machine): not a step per frame drawn, as on the stepped clock.
    const reading = () => page.evaluate(() => [Module.page.player.step, performance.now()]);
    const [step0, time0] = await reading();
    await new Promise((resolve) => setTimeout(resolve, 3000));
    const [step1, time1] = await reading();
    const due = (time1 - time0) / 1000 * 60;
    assert.ok(Math.abs(step1 - step0 - due) <= 60,
      `the show went ${step1 - step0} steps in ${((time1 - time0) / 1000).toFixed(2)} s of the page's clock`);

    // Every frame is drawn in full: the canvas shows the show, not a one-pixel scissor's black.
    const picture = await page.$eval('#canvas', (canvas) => [canvas.width, canvas.height]);
    const shot = await (await page.$('#canvas')).screenshot({ encoding: 'binary', type: 'png' });
    const lit = await page.evaluate(async (bytes) => {
      const bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: 'image/png' }));
      const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      context.drawImage(bitmap, 0, 0);
      const rgba = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
      let count = 0;
      for (let i = 0; i < rgba.length; i += 4) if (rgba[i] + rgba[i + 1] + rgba[i + 2] > 48) count++;
      return count;
    }, [...shot]);
    assert.ok(lit > picture[0] * picture[1] / 100, `only ${lit} lit pixels in the picture`);

    // Nothing for a test to read: no trace, no pictures kept, none of the hooks' names.
    const found = await page.evaluate((names) => ({
      page: names.page.filter((name) => name in Module.page),
      module: names.module.concat(Object.keys(Module).filter((key) => /test/i.test(key)))
        .filter((name) => name in Module),
    }), testNames);
    assert.deepEqual(found, { page: [], module: [] });
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });
}
