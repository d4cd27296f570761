import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { fromWebGL, unmatchedShare } from './compare.mjs';
import { launch, openDialog, serve } from './harness.mjs';
const out = '/tmp/wt24-f0'; fs.mkdirSync(out, { recursive: true });
execFileSync(process.env.VESPERINE_WEB_REFERENCE, [process.env.VESPERINE_WEB_DATA, out, '1', '0,1', '0']);
const server = await serve(process.env.VESPERINE_WEB_DIST);
const chrome = await launch();
for (const [name, clicks] of [['windowed-nosound', ['#ctl1010', '#ctl1011']], ['fullscreen', []]]) {
  const page = await openDialog(chrome.browser, server.url, '?test-step&test-frames=0,1');
  for (const c of clicks) await page.click(c);
  await page.click('#ctl1');
  await page.waitForFunction(() => Module.page.frames[1] !== undefined, { timeout: 120000 });
  for (const f of [0, 1]) {
    const p = await page.evaluate((f) => { const p = Module.page.frames[f]; return { width: p.width, height: p.height, rgba: Array.from(p.rgba) }; }, f);
    const web = fromWebGL(p);
    const native = { width: 640, height: 480, rgb: fs.readFileSync(`${out}/frame${f}.rgb`) };
    console.log(name, f, unmatchedShare(web, native));
    const head = Buffer.from('P6 640 480 255\n');
    fs.writeFileSync(`${out}/${name}-web${f}.ppm`, Buffer.concat([head, web.rgb]));
    fs.writeFileSync(`${out}/native${f}.ppm`, Buffer.concat([head, native.rgb]));
  }
  await page.close();
}
await chrome.close(); await server.close();
