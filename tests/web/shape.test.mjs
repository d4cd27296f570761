// The show's picture on screens of every shape: in full screen as large as the screen allows at
// the chosen resolution's shape, centred, black around it; in a window at its own size where the
// page has room and smaller, at its shape, where it has not. The drawing resolution is the
// chosen one throughout. A window has the player's bar right under the picture, as wide, and
// nothing else lit around them. VESPERINE_WEB_SCREENSHOTS=DIR keeps each case's screenshot there.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { dist, launch, openDialog, pageErrors, serve, requireBuilt } from './harness.mjs';

requireBuilt();
let server, chrome;
before(async () => { server = await serve(dist); chrome = await launch(); });
after(async () => { await chrome?.close(); await server?.close(); });

const resolutions = { 640: ['#ctl1000', 480], 800: ['#ctl1001', 600], 1024: ['#ctl1003', 768] };
const cases = [
  { screen: [1920, 1080], width: 640, fullscreen: true },    // 16:9
  { screen: [2560, 1080], width: 800, fullscreen: true },    // 21:9
  { screen: [1080, 1920], width: 1024, fullscreen: true },   // portrait
  { screen: [400, 700], width: 640, fullscreen: false },     // a narrow page: the window shrinks
  { screen: [1280, 1024], width: 1024, fullscreen: false },  // room enough: the window's own size
];

// The picture's place on a screen or page of vw x vh: centred, at the resolution's shape, as
// large as it fits (full screen) or as large as it fits up to its own size (a window).
function expectedRect(vw, vh, width, height, fullscreen) {
  const scale = Math.min(vw / width, vh / height, fullscreen ? Infinity : 1);
  const w = width * scale, h = height * scale;
  return [(vw - w) / 2, (vh - h) / 2, w, h];
}

// What a screenshot (PNG) shows outside the rectangle [x, y, w, h], widened by a pixel for its
// edges: the count of pixels that are not black, and the first of them.
async function outside(page, png, [x, y, w, h]) {
  return page.evaluate(async (base64, x0, y0, x1, y1) => {
    const bitmap = await createImageBitmap(await (await fetch('data:image/png;base64,' + base64)).blob());
    const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const { data, width, height } = context.getImageData(0, 0, bitmap.width, bitmap.height);
    let lit = 0, first = null;
    for (let py = 0; py < height; py++) {
      for (let px = 0; px < width; px++) {
        if (px >= x0 && px < x1 && py >= y0 && py < y1) continue;
        const i = (py * width + px) * 4;
        if (data[i] || data[i + 1] || data[i + 2]) { lit++; first ??= [px, py, data[i], data[i + 1], data[i + 2]]; }
      }
    }
    return { lit, first, size: [width, height] };
  }, png, Math.floor(x) - 1, Math.floor(y) - 1, Math.ceil(x + w) + 1, Math.ceil(y + h) + 1);
}

for (const c of cases) {
  const [vw, vh] = c.screen;
  const [radio, height] = resolutions[c.width];
  const name = `${c.fullscreen ? 'full screen' : 'windowed'} at ${c.width}x${height} on ${vw}x${vh}: ` +
    (c.fullscreen ? 'as large as it fits at its shape, centred, black around it'
      : (vw < c.width ? 'shrunk to fit the page at its shape' : 'at its own size, centred'));
  test(name, async () => {
    const page = await openDialog(chrome.browser, server.url, '', (p) => p.setViewport({ width: vw, height: vh }));
    await page.click(radio);
    if (!c.fullscreen) await page.click('#ctl1010');
    await page.click('#ctl1');
    await page.waitForFunction(() => Module.page.presented >= 30, { timeout: 60000 });
    const shown = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const r = canvas.getBoundingClientRect();
      const bar = document.getElementById('controls').getBoundingClientRect();
      return { rect: [r.left, r.top, r.width, r.height], page: [innerWidth, innerHeight],
        bar: [bar.left, bar.top, bar.width, bar.height],
        buffer: [canvas.width, canvas.height], fullscreen: document.fullscreenElement === document.documentElement };
    });
    assert.deepEqual({ page: shown.page, buffer: shown.buffer, fullscreen: shown.fullscreen },
      { page: [vw, vh], buffer: [c.width, height], fullscreen: c.fullscreen });
    const expected = expectedRect(vw, vh, c.width, height, c.fullscreen);
    assert.ok(shown.rect.every((v, i) => Math.abs(v - expected[i]) <= 1),
      `the canvas is at [${shown.rect}] (left, top, width, height), not at [${expected}]`);

    const png = await page.screenshot({ encoding: 'base64' });
    if (process.env.VESPERINE_WEB_SCREENSHOTS) {
      fs.writeFileSync(path.join(process.env.VESPERINE_WEB_SCREENSHOTS,
        `${c.fullscreen ? 'fullscreen' : 'windowed'}-${c.width}x${height}-on-${vw}x${vh}.png`), Buffer.from(png, 'base64'));
    }
    // In a window the bar is lit, right under the picture and as wide.
    let lit = shown.rect;
    if (!c.fullscreen) {
      const [x, y, w, h] = shown.rect;
      assert.ok([x, y + h, w].every((v, i) => Math.abs(v - shown.bar[i]) <= 1) && shown.bar[3] > 0,
        `the bar is at [${shown.bar}], not right under the picture`);
      lit = [x, y, w, h + shown.bar[3]];
    }
    const around = await outside(page, png, lit);
    assert.deepEqual(around.size, [vw, vh]);
    assert.equal(around.lit, 0, `${around.lit} pixels around the picture${c.fullscreen ? '' : ' and its bar'} are not black, the first ${around.first}`);
    assert.deepEqual(await pageErrors(page), []);
    await page.close();
  });
}
