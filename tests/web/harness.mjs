// What every web test needs: the built page served from 127.0.0.1 by a server the test starts
// and stops, and Debian's Chromium, headless, driven through the DevTools protocol.
// The dist folder comes from VESPERINE_WEB_DIST, the tests' program (vesperine.js and .wasm
// with the test hooks, served in place of the dist's for the runs that use them) from
// VESPERINE_WEB_TEST_PROGRAM; a run without either, without Chromium or without `npm ci` in
// this folder fails at once, saying what is missing: scripts/test-web.sh (and run-tests.sh)
// provide them all.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const dist = process.env.VESPERINE_WEB_DIST || '';
export const testProgram = process.env.VESPERINE_WEB_TEST_PROGRAM || '';
export const chromium = process.env.VESPERINE_CHROMIUM || '/usr/lib/chromium/chromium';

const here = path.dirname(fileURLToPath(import.meta.url));

export function requireBuilt() {
  const missing = [
    [dist && fs.existsSync(path.join(dist, 'index.html')), `the web build ('${dist}')`],
    [testProgram && fs.existsSync(path.join(testProgram, 'vesperine.wasm')),
      `the web tests' program ('${testProgram}', scripts/build-web.sh --test-program)`],
    [fs.existsSync(chromium), chromium],
    [fs.existsSync(path.join(here, 'node_modules', 'puppeteer-core')), 'puppeteer-core (npm ci in tests/web)'],
  ].filter(([present]) => !present).map(([, what]) => what);
  if (missing.length) {
    console.error(`missing: ${missing.join(', ')}`);
    process.exit(1);
  }
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png' };

// The program's two files and their compressed copies, which a server of the test page takes
// from the tests' program.
const programFiles = ['/vesperine.js', '/vesperine.wasm', '/vesperine.js.gz', '/vesperine.wasm.gz'];

// Serves `root` on 127.0.0.1 at a free port; with `program`, the program's files from that
// folder instead (the test page: the page and data of `root`, the program of `program`).
// `override(urlPath)` may answer a request itself: it returns null to serve the file,
// { status, body } to answer with that instead, { delay } to serve the file that many
// milliseconds late, { after: promise } to serve it once the promise settles, or a function
// (req, res) that answers the request as it likes.
export async function serve(root, override = () => null, { program = null } = {}) {
  const sendFile = (urlPath, res) => {
    const from = program && programFiles.includes(urlPath) ? program : root;
    const file = path.join(from, path.normalize(urlPath).replace(/^(\.\.[/\\])+/, ''));
    fs.readFile(file.endsWith('/') ? path.join(file, 'index.html') : file, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  };
  const server = http.createServer((req, res) => {
    const urlPath = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const special = override(urlPath);
    if (typeof special === 'function') {
      special(req, res);
    } else if (special && special.delay !== undefined) {
      setTimeout(() => sendFile(urlPath, res), special.delay);
    } else if (special && special.after) {
      special.after.then(() => sendFile(urlPath, res));
    } else if (special) {
      res.writeHead(special.status, { 'Content-Type': 'application/octet-stream' });
      res.end(special.body || '');
    } else {
      sendFile(urlPath, res);
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => { server.closeAllConnections(); return new Promise((r) => server.close(r)); },
  };
}

// The page the test runs (?test-step, ?test-pace, ?test-bench) need: the dist's page and data
// with the tests' program, which has the test hooks the shipped program leaves out.
export const serveTestPage = (override) => serve(dist, override, { program: testProgram });

// Headless Chromium on a fresh profile, kept off every network but the local server.
export async function launch() {
  const { default: puppeteer } = await import('puppeteer-core');
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vesperine-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir,
    args: ['--headless=new', '--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--window-size=1280,1024'],
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

// A slow link, as many viewers have: by default 20 Mbit/s both ways with 40 ms of latency, and
// the browser's cache off, through the DevTools protocol's network emulation. Set before the
// page is opened. `cache` keeps the browser's cache on, for a second visit.
export async function throttle(page, { mbit = 20, latency = 40, cache = false } = {}) {
  await page.setCacheEnabled(cache);
  await page.emulateNetworkConditions({ download: mbit * 1e6 / 8, upload: mbit * 1e6 / 8, latency });
}

// Counts the audio contexts the page creates (before any of its scripts run), and taps what
// reaches each context's output: every node connected to a destination is also connected to a
// recorder that runs on the audio thread (an AudioWorklet without outputs, so the page's own
// thread being busy never loses a sample) and hands copies of both channels to the page. Both
// connections are made once the recorder is ready, so it hears the output from its first sample.
export const audioProbe = `
  window.__audio = { contexts: 0, list: [], left: [], right: [], rate: 0 };
  const tapSource = 'registerProcessor("vesperine-tap", class extends AudioWorkletProcessor {' +
    ' process(inputs) { const i = inputs[0]; if (i.length) this.port.postMessage([i[0].slice(), (i[1] || i[0]).slice()]);' +
    ' return true; } });';
  const tapUrl = 'data:text/javascript,' + encodeURIComponent(tapSource);
  for (const name of ['AudioContext', 'webkitAudioContext']) {
    const Original = window[name];
    if (!Original) continue;
    window[name] = class extends Original {
      constructor(...args) {
        super(...args);
        window.__audio.contexts++;
        window.__audio.list.push(this);
        window.__audio.rate = this.sampleRate;
        this.__tapReady = this.audioWorklet.addModule(tapUrl);
      }
    };
  }
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode && this.context.__tapReady) {
      this.context.__tapReady.then(() => {
        const tap = new AudioWorkletNode(this.context, 'vesperine-tap',
          { numberOfInputs: 1, numberOfOutputs: 0, channelCount: 2, channelCountMode: 'explicit' });
        tap.port.onmessage = (e) => { window.__audio.left.push(e.data[0]); window.__audio.right.push(e.data[1]); };
        connect.call(this, tap);
        connect.call(this, target, ...rest);
      });
      return target;
    }
    return connect.call(this, target, ...rest);
  };
`;

// Opens the page (with optional query) and waits for the start-up dialog; `prepare(page)`, when
// given, runs before the page is opened (a viewport, a slow link). Every error the page leaves
// uncaught from then on is kept for pageErrors().
export async function openDialog(browser, url, query = '', prepare = async () => {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e && e.stack ? e.stack : e)));
  pageErrorLists.set(page, errors);
  await page.evaluateOnNewDocument(audioProbe);
  await prepare(page);
  await page.goto(url + 'index.html' + query);
  await page.waitForSelector('#dialog:not([hidden])', { timeout: 60000 });
  return page;
}

// Waits for the page's `count`-th message box, checks that it is on screen with the text it
// was given, answers it with OK and returns every box shown so far: [{ caption, text }].
export async function answerBox(page, count) {
  await page.waitForFunction((n) => Module.page.boxesShown.length >= n, { timeout: 60000 }, count);
  const onScreen = await page.$eval('#boxes .box:last-child', (b) => ({
    caption: b.querySelector('.caption').textContent, text: b.querySelector('.text').textContent }));
  const shown = await page.evaluate(() => Module.page.boxesShown);
  if (JSON.stringify(onScreen) !== JSON.stringify(shown[count - 1]))
    throw new Error('the box on screen is not the one shown: ' + JSON.stringify(onScreen));
  await page.click('#boxes .box:last-child button');
  return shown;
}

const pageErrorLists = new WeakMap();

// The errors the page left uncaught since openDialog, after letting its pending tasks run.
export async function pageErrors(page) {
  await page.evaluate(() => new Promise((r) => setTimeout(r, 200)));
  return pageErrorLists.get(page) || [];
}

export async function waitEnded(page, timeout = 60000) {
  await page.waitForFunction(() => Module.page.exitStatus !== null, { timeout });
  return page.evaluate(() => ({ status: Module.page.exitStatus, started: Module.page.started,
    text: document.querySelector('#ended-text').textContent,
    endedShown: !document.querySelector('#ended').hidden }));
}
