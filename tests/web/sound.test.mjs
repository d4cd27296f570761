// The soundtrack in the web version: what reaches the page's audio output is the track as
// libmpg123 decodes it natively; with "No Sound" no audio context is ever created.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { correlation } from './compare.mjs';
import { dist, launch, openDialog, serve, requireBuilt, waitEnded } from './harness.mjs';

requireBuilt();
const reference = process.env.VESPERINE_WEB_REFERENCE;
const data = process.env.VESPERINE_WEB_DATA;
let server, chrome;
before(async () => { server = await serve(dist); chrome = await launch(); });
after(async () => { await chrome?.close(); await server?.close(); });

const seconds = 3;
const rate = 44100;

function firstSound(samples) {
  for (let i = 0; i < samples.length; i++) if (Math.abs(samples[i]) > 1e-3) return i;
  return -1;
}

test('the samples reaching the audio output are the track as libmpg123 decodes it', async () => {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'vesperine-sound-'));
  try {
    execFileSync(reference, [data, out, '-1', '', String(seconds + 1)]);
    const pcm = new Int16Array(fs.readFileSync(path.join(out, 'track.s16')).buffer.slice(0));
    const native = [0, 1].map((c) => Float32Array.from({ length: pcm.length / 2 }, (_, i) => pcm[2 * i + c] / 32768));

    const page = await openDialog(chrome.browser, server.url);
    await page.click('#ctl1010');
    await page.click('#ctl1');
    await page.waitForFunction((n) => window.__audio.left.reduce((s, b) => s + b.length, 0) > n,
      { timeout: 120000 }, (seconds + 1.5) * rate);
    const heard = await page.evaluate(() => [window.__audio.left, window.__audio.right].map((blocks) => {
      const all = [];
      for (const b of blocks) for (const s of b) all.push(s);
      return all;
    }));
    const contextRate = await page.evaluate(() => window.__audio.rate);
    await page.keyboard.press('Escape');
    await waitEnded(page);
    await page.close();
    assert.equal(contextRate, rate);

    // Where the sound starts in the output is where it starts in the decode; then the first
    // seconds of both channels are compared.
    const startHeard = firstSound(heard[0]);
    const startNative = firstSound(native[0]);
    assert.ok(startHeard >= 0 && startNative >= 0, 'no sound reached the output');
    const offset = startHeard - startNative;
    assert.ok(offset >= 0, 'the output starts before the track');
    const length = seconds * rate;
    assert.ok(heard[0].length >= offset + length, 'less output than asked for');
    for (const c of [0, 1]) {
      const r = correlation(heard[c].slice(offset, offset + length), native[c].slice(0, length));
      assert.ok(r > 0.999, `channel ${c}: correlation ${r}`);
      console.log(`channel ${c}: correlation ${r} over ${seconds} s, output ${offset} samples after the decode's start`);
    }
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
});

test('"No Sound" creates no audio context at all', async () => {
  const page = await openDialog(chrome.browser, server.url);
  await page.click('#ctl1010');
  await page.click('#ctl1011');
  await page.click('#ctl1');
  await page.waitForFunction(() => Module.page.running, { timeout: 60000 });
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await page.evaluate(() => window.__audio.contexts), 0);
  await page.keyboard.press('Escape');
  assert.equal((await waitEnded(page)).status, 0);
  await page.close();
});
