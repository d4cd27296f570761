// The start-up dialog of the web version and how the show starts and ends from it.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { dist, launch, openDialog, pageErrors, serve, requireBuilt, waitEnded } from './harness.mjs';

requireBuilt();
let server, chrome;
before(async () => { server = await serve(dist); chrome = await launch(); });
after(async () => { await chrome?.close(); await server?.close(); });

test('the dialog shows its caption, picture, controls with mnemonics and the start-up defaults', async () => {
  const page = await openDialog(chrome.browser, server.url);
  const dialog = await page.evaluate(async () => {
    const text = (id) => document.getElementById('ctl' + id).closest('label, button').textContent;
    const mnemonic = (id) => document.getElementById('ctl' + id).closest('label, button').querySelector('u').textContent;
    const checked = (id) => document.getElementById('ctl' + id).checked;
    const img = document.querySelector('#dialog img');
    // The page's picture (a PNG, for its size) is the dialog's bitmap, pixel for pixel.
    const pixels = async (src) => {
      const bitmap = await createImageBitmap(await (await fetch(src)).blob());
      const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    };
    const [shown, bitmap] = await Promise.all([pixels(img.src), pixels('res/dialog.bmp')]);
    return {
      caption: document.querySelector('#dialog .caption').textContent,
      title: document.title,
      controls: [1, 1007, 1010, 1011, 1000, 1001, 1003].map((id) => [id, text(id), mnemonic(id)]),
      group: document.querySelector('#dialog legend').textContent,
      checked: [1010, 1011, 1000, 1001, 1003].map(checked),
      picture: [img.complete, img.naturalWidth, img.naturalHeight],
      pictureIsTheBitmap: shown.length === bitmap.length && shown.every((v, i) => v === bitmap[i]),
      buttonsInCaption: document.querySelectorAll('#dialog .caption button').length,
      focused: document.activeElement.id,
      defaultButton: document.querySelector('#dialog button.default').id,
    };
  });
  assert.deepEqual(dialog, {
    caption: 'Tarnquil : Vesperine',
    title: 'Tarnquil : Vesperine',
    controls: [[1, 'BeginDemo', 'B'], [1007, 'AbortMission', 'A'], [1010, 'Windowed Mode', 'W'],
      [1011, 'No Sound', 'N'], [1000, '640x480', '6'], [1001, '800x600', '8'], [1003, '1024x768', '1']],
    group: 'Resolution:',
    checked: [false, false, true, false, false],
    picture: [true, 256, 256],
    pictureIsTheBitmap: true,
    buttonsInCaption: 0,   // no close box
    focused: 'ctl1',
    defaultButton: 'ctl1',
  });
  // Escape is the dialog's cancel command, which does nothing.
  await page.keyboard.press('Escape');
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await page.$eval('#dialog', (d) => d.hidden), false);
  await page.close();
});

test('Alt+W then Enter starts the show in a 640 x 480 canvas; Escape ends it and stops the music', async () => {
  const page = await openDialog(chrome.browser, server.url);
  await page.keyboard.down('Alt');
  await page.keyboard.press('KeyW');
  await page.keyboard.up('Alt');
  assert.equal(await page.$eval('#ctl1010', (c) => c.checked), true);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => Module.page.running, { timeout: 60000 });
  const shown = await page.$eval('#canvas', (c) => ({
    width: c.width, height: c.height, cssWidth: c.clientWidth, cssHeight: c.clientHeight,
    hidden: c.hidden, dialogHidden: document.getElementById('dialog').hidden,
    fullscreen: !!document.fullscreenElement }));
  assert.deepEqual(shown, { width: 640, height: 480, cssWidth: 640, cssHeight: 480, hidden: false,
    dialogHidden: true, fullscreen: false });
  assert.equal(await page.evaluate(() => window.__audio.contexts), 1);
  // The window procedure refuses the screen saver: the page holds a screen wake lock.
  await page.waitForFunction(() => Module.page.wakeLock !== null && !Module.page.wakeLock.released, { timeout: 5000 });

  await page.keyboard.press('Escape');
  const ended = await waitEnded(page);
  assert.deepEqual(ended, { status: 0, started: true, text: 'The show has ended.', endedShown: true });
  assert.equal(await page.$eval('#canvas', (c) => c.hidden), true);
  assert.equal(await page.evaluate(() => Module.page.wakeLock), null);
  // The music is stopped: the sound's audio context is closed.
  await page.waitForFunction(() => window.__audio.list.every((c) => c.state === 'closed'), { timeout: 5000 });
  // From the dialog through the show to its end, nothing was left uncaught.
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});

test('BeginDemo without Windowed Mode asks for full screen, the canvas drawing at the chosen size', async () => {
  const page = await openDialog(chrome.browser, server.url);
  await page.click('#ctl1001');  // 800x600
  await page.click('#ctl1');
  await page.waitForFunction(() => Module.page.running || Module.page.exitStatus !== null, { timeout: 60000 });
  const shown = await page.evaluate(() => ({
    running: Module.page.running, fullscreen: document.fullscreenElement === document.documentElement,
    size: [document.getElementById('canvas').width, document.getElementById('canvas').height],
    cursor: getComputedStyle(document.getElementById('canvas')).cursor }));
  assert.deepEqual(shown, { running: true, fullscreen: true, size: [800, 600], cursor: 'none' });
  // Leaving full screen by the browser's own means ends the show.
  await page.evaluate(() => document.exitFullscreen());
  assert.equal((await waitEnded(page)).status, 0);
  await page.close();
});

test('AbortMission ends the program without starting anything', async () => {
  const page = await openDialog(chrome.browser, server.url);
  await page.click('#ctl1007');
  const ended = await waitEnded(page);
  assert.deepEqual(ended, { status: 0, started: false, text: 'The show was not started.', endedShown: true });
  assert.equal(await page.$eval('#canvas', (c) => c.hidden), true);
  assert.equal(await page.evaluate(() => window.__audio.contexts), 0);
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
});
