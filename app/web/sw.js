'use strict';
// The page's own cache: what a complete visit fetched, kept so that the next visit starts from
// it, with the network or without.
//
// The page asks for every file of a release with the release's version in the address
// (?v=VERSION; a static server ignores it), so files of two releases never mix. What the
// network gives is copied as it passes and held here, in memory, used for nothing. Once the
// page has had every file and shown the show, it says so, with the list of what it fetched;
// the files then become the version's cache ("vesperine-VERSION"), which serves them from then
// on, and every other release's cache goes. A visit cut short stores nothing, so it can never
// leave a broken cache behind.
//
// The page itself comes from the network while there is one, so a new release is seen at once,
// and from the cache when there is none.

var prefix = 'vesperine-';

self.addEventListener('install', function () { self.skipWaiting(); });
self.addEventListener('activate', function (event) { event.waitUntil(self.clients.claim()); });

function versionOf(url) { return url.searchParams.get('v'); }

// The page: from the network (revalidated), else from the newest complete release's cache.
function page(request) {
  return fetch(request.url, { cache: 'no-cache', credentials: 'same-origin' }).catch(function (error) {
    return caches.keys().then(function (names) {
      var complete = names.filter(function (n) { return n.indexOf(prefix) === 0; });
      if (!complete.length) throw error;
      return caches.open(complete[complete.length - 1]).then(function (cache) {
        return cache.match(new URL('index.html', self.registration.scope).href).then(function (kept) {
          if (!kept) throw error;
          return kept;
        });
      });
    });
  });
}

// A file of release `version`: from its cache when it is complete, else from the network, a
// copy put aside once the page has read all of it. A page that stops reading (the viewer left,
// or stopped the download) stops the download too, and nothing is put aside.
var copies = new Map();  // address -> the file's bytes as the network gave them, with its headers

function file(request, version) {
  var name = prefix + version;
  return caches.has(name).then(function (complete) {
    return complete ? caches.open(name).then(function (cache) { return cache.match(request); }) : null;
  }).then(function (kept) {
    if (kept) return kept;
    var download = new AbortController();
    return fetch(request, { signal: download.signal }).then(function (response) {
      if (!response.ok || response.status !== 200 || !response.body) return response;
      var reader = response.body.getReader();
      var chunks = [];
      var body = new ReadableStream({
        pull: function (controller) {
          return reader.read().then(function (r) {
            if (!r.done) {
              chunks.push(r.value);
              controller.enqueue(r.value);
              return;
            }
            controller.close();
            var copy = { blob: new Blob(chunks), headers: response.headers };
            // Once the release's cache is made, a file that comes later (the icon, which the
            // browser asks for when it likes) goes into it.
            return caches.has(name).then(function (complete) {
              if (!complete) {
                copies.set(request.url, copy);
                return;
              }
              return caches.open(name).then(function (cache) {
                return cache.put(request, new Response(copy.blob, { headers: copy.headers }));
              });
            }).catch(function () {});
          });
        },
        cancel: function () { download.abort(); }
      });
      return new Response(body, { status: response.status, statusText: response.statusText, headers: response.headers });
    });
  });
}

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(page(request));
    return;
  }
  var version = versionOf(url);
  if (version) event.respondWith(file(request, version));
});

// A file of the complete visit: the copy held as it passed, or (for what the page fetched
// before this worker handled its requests, such as the dialog's picture on a first visit, or
// when the browser stopped this worker in between) the browser's own copy, from the network if
// it has none.
function copyOrFetch(address) {
  var copy = copies.get(address);
  if (copy) return Promise.resolve(new Response(copy.blob, { headers: copy.headers }));
  return fetch(address, { cache: 'force-cache' }).then(function (response) {
    if (!response.ok) throw new Error(address + ': ' + response.status);
    return response;
  });
}

// { complete: VERSION, files: [addresses relative to the page, with ?v=VERSION] } from a page
// that has had every file of release VERSION and shown the show: they become its cache, with
// the page itself, and every other release's cache goes. Nothing changes if any of them cannot
// be had, or if the page the server has now is another release's.
self.addEventListener('message', function (event) {
  var said = event.data || {};
  if (!said.complete || !Array.isArray(said.files)) return;
  var version = String(said.complete);
  var name = prefix + version;
  var scope = self.registration.scope;
  var addresses = said.files.map(function (f) { return new URL(f, scope).href; });
  event.waitUntil(Promise.all(addresses.map(copyOrFetch)).then(function (responses) {
    return fetch(new URL('index.html', scope).href, { cache: 'no-cache' }).then(function (indexPage) {
      return indexPage.text().then(function (text) {
        if (!indexPage.ok || text.indexOf("'" + version + "'") < 0) throw new Error('the page is not release ' + version + "'s");
        return caches.open(name).then(function (cache) {
          return Promise.all(addresses.map(function (a, i) { return cache.put(a, responses[i]); }).concat(
            cache.put(new URL('index.html', scope).href, new Response(text, { headers: { 'Content-Type': 'text/html' } }))));
        });
      });
    });
  }).then(function () {
    return caches.keys();
  }).then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf(prefix) === 0 && n !== name; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () {
    copies.clear();
    if (event.source) event.source.postMessage({ cached: version });
  }, function () {}));  // not complete after all: the next visit tries again
});
