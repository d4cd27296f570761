// The long watch of the web page (tests/web/soak.mjs) for any number of minutes of show in
// virtual time: prints the memory at the end of each minute, its growth after the first minute
// against what the test web.soak allows, and whether every step had the native show's state.
//
//   VESPERINE_WEB_DIST=DIST_DIR node bench/web/soak.mjs WEB_REFERENCE DATA_DIR [MINUTES]
//
// Exit status 0 when the memory stayed within the allowance, every step matched and the page
// ended without error.
import { launch, requireBuilt, serveTestPage } from '../../tests/web/harness.mjs';
import { allowed, growth, soak } from '../../tests/web/soak.mjs';

const [reference, data, minutesArg] = process.argv.slice(2);
if (!reference || !data) {
  console.error('usage: VESPERINE_WEB_DIST=DIST_DIR node bench/web/soak.mjs WEB_REFERENCE DATA_DIR [MINUTES]');
  process.exit(2);
}
requireBuilt();
const minutes = Number(minutesArg || 30);

const server = await serveTestPage();
const chrome = await launch();
let run;
try {
  console.log(`The page over ${minutes} minutes of show in virtual time, a 20 Hz display, a move every 2 to 6 s:`);
  run = await soak({ browser: chrome.browser, url: server.url, reference, data, minutes, log: console.log });
} finally {
  await chrome.close();
  await server.close();
}
const grew = growth(run.rows);
const kib = (bytes) => `${bytes >= 0 ? '+' : ''}${(bytes / 1024).toFixed(0)} KiB`;
const flat = Object.keys(allowed).every((k) => grew[k] <= allowed[k]);
console.log(`${run.rows.reduce((n, r) => n + r.acts, 0)} moves, ${run.rows.reduce((n, r) => n + r.steps, 0)} steps, ` +
  `${run.mismatches} not the played show's; exit status ${run.ended.status}, ${run.errors.length} page errors`);
console.log(`after the first minute: wasm memory ${kib(grew.wasmBytes)} (allowed ${kib(allowed.wasmBytes)}), ` +
  `C heap in use ${kib(grew.heapInUse)} (allowed ${kib(allowed.heapInUse)}), ` +
  `JS heap ${kib(grew.jsHeap)} (allowed ${kib(allowed.jsHeap)}): ${flat ? 'flat' : 'NOT FLAT'}`);
if (run.firstMismatch) console.log(`first step off, minute ${run.firstMismatch.minute}:\n  web    ${run.firstMismatch.line}\n  native ${run.firstMismatch.native}`);
for (const e of run.errors) console.log(`page error: ${e}`);
process.exit(flat && run.mismatches === 0 && run.errors.length === 0 && run.ended.status === 0 ? 0 : 1);
