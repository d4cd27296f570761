// The page's own cache (sw.js): after one complete visit the page starts and plays with the
// server gone; a new release's page brings its own files and its cache replaces the old one;
// a visit whose download was cut leaves nothing behind that a later visit would be served.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { dist, launch, openDialog, pageErrors, serve, requireBuilt } from './harness.mjs';

requireBuilt();
let chrome;
before(async () => { chrome = await launch(); });
after(async () => { await chrome?.close(); });

const indexPage = fs.readFileSync(path.join(dist, 'index.html'), 'utf8');
const release = indexPage.match(/var version = '([0-9a-f]+)'/)[1];

// Before the page's scripts: what the page's cache worker says to the page.
const listen = `
  window.__cached = [];
  if (navigator.serviceWorker) navigator.serviceWorker.addEventListener('message', (e) => window.__cached.push(e.data.cached));
`;

// Opens the page at `url`, starts the show windowed with its sound and waits for its first
// frame and a second of sound.
async function play(browser, url) {
  const page = await openDialog(browser, url, '', (p) => p.evaluateOnNewDocument(listen));
  await page.click('#ctl1010');
  await page.click('#ctl1');
  await page.waitForFunction(() => Module.page.running, { timeout: 120000 });
  await page.waitForFunction(() => window.__audio.left.some((block) => block.some((v) => v !== 0)), { timeout: 60000 });
  return page;
}

const cacheNames = (page) => page.evaluate(() => caches.keys());

// A server of the dist that the test can take away (its port closed: the network is gone for
// the page's origin) and whose page it can swap for another release's.
async function release1Server(override = () => null) {
  let gone = false, swapped = null;
  const server = await serve(dist, (p) => {
    if (gone) return (req) => req.socket.destroy();
    if (swapped && (p === '/' || p === '/index.html')) {
      return (req, res) => { res.writeHead(200, { 'Content-Type': 'text/html' }); res.end(swapped); };
    }
    return override(p);
  });
  return { server, goOffline: () => { gone = true; }, swapPage: (text) => { swapped = text; } };
}

// A new viewer (a browser context with nothing kept) and a server of the dist for them (see
// release1Server); both go when `visit` ends.
async function asNewViewer(override, visit) {
  const context = await chrome.browser.createBrowserContext();
  const served = await release1Server(override);
  try {
    await visit(context, served);
  } finally {
    await served.server.close();
    await context.close();
  }
}

// A complete visit: the page plays, and its worker says release `version`'s files are kept.
async function completeVisit(context, url, version) {
  const page = await play(context, url);
  await page.waitForFunction((v) => window.__cached.includes(v), { timeout: 60000 }, version);
  return page;
}

test('after one complete visit the page starts and plays its show and sound with the network gone', () =>
  asNewViewer(undefined, async (context, { server, goOffline }) => {
    const first = await completeVisit(context, server.url, release);
    assert.deepEqual(await cacheNames(first), [`vesperine-${release}`]);
    await first.close();

    goOffline();
    const second = await play(context, server.url);
    assert.equal(await second.evaluate(() => document.querySelector('#progress-text').textContent.includes('could not')), false);
    assert.deepEqual(await pageErrors(second), []);
    await second.close();
  }));

test('a new release\'s page fetches its own files and its cache replaces the old release\'s', () =>
  asNewViewer(undefined, async (context, { server, swapPage }) => {
    const first = await completeVisit(context, server.url, release);
    await first.close();

    // The same files under another version: the page is all that tells a release.
    const next = 'feedfacecafe0001';
    swapPage(indexPage.replaceAll(release, next));
    const second = await completeVisit(context, server.url, next);
    assert.equal(await second.evaluate(() => document.querySelector('img').src.split('v=')[1]), next);
    assert.deepEqual(await cacheNames(second), [`vesperine-${next}`]);
    await second.close();
  }));

test('a visit whose soundtrack download is cut leaves no cache a visit would be served from', () => {
  const track = fs.readFileSync(path.join(dist, 'data/track.mp3'));
  const cutTrack = (p) => (p === '/data/track.mp3' ? (req, res) => {
    res.writeHead(200, { 'Content-Type': 'audio/mpeg', 'Content-Length': track.length });
    res.write(track.subarray(0, track.length >> 1), () => res.destroy());
  } : null);
  return asNewViewer(cutTrack, async (context, { server, goOffline }) => {
    const page = await openDialog(context, server.url, '', (p) => p.evaluateOnNewDocument(listen));
    // The page says so: before the show could start, or (the soundtrack streams) over it.
    await page.waitForFunction(() => document.querySelector('#progress-text').textContent.includes('could not be loaded') ||
      !document.querySelector('#sound-lost').hidden, { timeout: 60000 });
    const names = await cacheNames(page);
    assert.ok(!names.includes(`vesperine-${release}`), `a cut visit was kept: ${names}`);
    await page.close();

    // Offline now, the page is not served from anything kept.
    goOffline();
    const offline = await context.newPage();
    const response = await offline.goto(server.url + 'index.html').catch(() => null);
    assert.ok(!response || !response.ok(), 'a page came from a cut visit');
    await offline.close();
  });
});
