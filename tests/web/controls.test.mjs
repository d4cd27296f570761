// The page's player controls, on the viewer's own clock (?test-pace: every step the paced loop
// runs, drawn or only run, is traced, and nothing is rasterised): the keys and the bar put the
// show at the step each names, and the step after a move has the state of the show played from
// its start (the native program's, step for step); nothing runs while the show is paused; the
// bar sits under the picture in a window and shows on movement in full screen; with
// ?controls=0 there is no bar and the keys other than Escape change nothing.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';
import { launch, openDialog, pageErrors, requireBuilt, waitEnded, serveTestPage } from './harness.mjs';

requireBuilt();
const reference = process.env.VESPERINE_WEB_REFERENCE;
const data = process.env.VESPERINE_WEB_DATA;

// The native show's trace, every step from the start to a little past the end (the show plays
// on in its last segment), without the "drawn" marks: native[n] is step n's line.
let server, chrome, out, native;
before(async () => {
  out = fs.mkdtempSync(path.join(os.tmpdir(), 'vesperine-controls-'));
  await promisify(execFile)(reference, [data, out, 'end+601', '', '0'], { maxBuffer: 1 << 24 });
  native = fs.readFileSync(path.join(out, 'trace.jsonl'), 'utf8').trimEnd().split('\n').map(state);
  server = await serveTestPage();
  chrome = await launch();
}, { timeout: 600000 });
after(async () => {
  await chrome?.close();
  await server?.close();
  if (out) fs.rmSync(out, { recursive: true, force: true });
});

const state = (line) => line.replace(/"drawn":(true|false),/, '');
const frameOf = (line) => JSON.parse(line).frame;
const segmentOf = (line) => JSON.parse(line).state;

// The show after each move is the show played from its start: from each traced line a move
// landed on (`landings`, indices in `trace`), on through the steps that follow it one by one,
// every step has the native state of the same step. (A step given up, which a loaded machine
// may do, ends the stretch: the show then goes on without that step, as it must.)
function assertNativeAfterMoves(trace, landings) {
  let checked = 0;
  for (let i = 0, on = false; i < trace.length; i++) {
    on = landings.includes(i) || (on && frameOf(trace[i]) === frameOf(trace[i - 1]) + 1);
    if (!on) continue;
    checked++;
    assert.equal(state(trace[i]), native[frameOf(trace[i])], `traced line ${i}, after the move at line ` +
      `${Math.max(...landings.filter((l) => l <= i))}:\n  web    ${trace[i]}\n  native ${native[frameOf(trace[i])]}`);
  }
  assert.ok(checked >= landings.length);
}

// Opens the page at `query` (console lines kept), starts the show windowed (or in full screen)
// without sound, and waits for its first second of steps.
async function startShow(query, { windowed = true } = {}) {
  const consoleLines = [];
  const page = await openDialog(chrome.browser, server.url, query,
    async (p) => p.on('console', (m) => consoleLines.push(m.text())));
  if (windowed) await page.click('#ctl1010');
  await page.click('#ctl1011');
  await page.click('#ctl1');
  await page.waitForFunction(() => Module.page.trace.length >= 60, { timeout: 120000 });
  return { page, consoleLines };
}

const traced = (page, from = 0) => page.evaluate((n) => Module.page.trace.slice(n), from);
const player = (page) => page.evaluate(() => Module.page.player && { ...Module.page.player, chapters: undefined });

// Lets `count` of the page's animation frames go by: the program has a pass on each.
const animationFrames = (page, count) => page.evaluate((n) => new Promise((resolve) => {
  const next = () => (--n <= 0 ? resolve() : requestAnimationFrame(next));
  requestAnimationFrame(next);
}), count);

// Acts on the paused show (`act(page)`), waits for the one step it draws, and returns that
// step's trace line, its index in the trace and the player's status; a further 10 passes must
// run nothing more.
async function movePaused(page, act) {
  const before = await page.evaluate(() => Module.page.trace.length);
  await act(page);
  await page.waitForFunction((n) => Module.page.trace.length > n, { timeout: 30000 }, before);
  await animationFrames(page, 10);
  const lines = await traced(page, before);
  assert.equal(lines.length, 1, `paused, one move ran ${lines.length} steps: ${lines.map(frameOf)}`);
  return { line: lines[0], index: before, status: await player(page) };
}

async function press(page, key, shift) {
  if (shift) await page.keyboard.down('Shift');
  await page.keyboard.press(key);
  if (shift) await page.keyboard.up('Shift');
}

async function pause(page) {
  await press(page, 'Space');
  await page.waitForFunction(() => Module.page.player.paused, { timeout: 30000 });
}

// Escape ends the show with 0 and no error on the page; returns the whole trace.
async function endShow(page) {
  const trace = await traced(page);
  await press(page, 'Escape');
  assert.equal((await waitEnded(page)).status, 0);
  assert.deepEqual(await pageErrors(page), []);
  await page.close();
  return trace;
}

// The step at which the show stands now (the last one traced).
const shownStep = async (page) => frameOf((await traced(page, (await page.evaluate(() => Module.page.trace.length)) - 1))[0]);

test('each key puts the show at the step it names; paused, no step runs; the states after are the played show\'s', async () => {
  const { page } = await startShow('?test-pace');
  const chapters = await page.evaluate(() => Module.page.player.chapters);
  // What the browser would do with each key (scroll the page) after the page had it.
  await page.evaluate(() => {
    window.__keys = [];
    addEventListener('keydown', (e) => window.__keys.push([e.key, e.defaultPrevented]));
  });
  await pause(page);
  const held = await page.evaluate(() => [Module.page.trace.length, Module.page.presented]);
  await animationFrames(page, 30);
  assert.deepEqual(await page.evaluate(() => [Module.page.trace.length, Module.page.presented]), held,
    'steps ran or frames were presented while paused');
  assert.equal((await player(page)).step, await shownStep(page));

  // Each key, pressed on the paused show, and the step it goes to from the step shown.
  const keys = [
    ['Period', false, 'one step', (s) => s + 1],
    ['ArrowRight', false, '5 s forward', (s) => s + 300],
    ['ArrowRight', true, '30 s forward', (s) => s + 1800],
    ['ArrowLeft', false, '5 s back', (s) => s - 300],
    ['Home', false, 'the start', () => 0],
    ['PageDown', false, 'the next segment', () => chapters[1]],
    ['PageDown', false, 'the next segment', () => chapters[2]],
    ['PageUp', false, 'from a segment\'s first second, the segment before', () => chapters[1]],
    ['ArrowRight', false, '5 s forward', (s) => s + 300],
    ['PageUp', false, 'later in a segment, its start', () => chapters[1]],
    ['ArrowLeft', true, '30 s back, at most to the start', (s) => Math.max(s - 1800, 0)],
  ];
  const landings = [];
  for (const [key, shift, what, to] of keys) {
    const from = await shownStep(page);
    const { line, index, status } = await movePaused(page, (p) => press(p, key, shift));
    if (key !== 'Period') landings.push(index);
    const name = `${shift ? 'Shift+' : ''}${key} (${what}) from step ${from}`;
    assert.equal(frameOf(line), to(from, chapters), name);
    assert.deepEqual([status.step, status.paused], [to(from, chapters), true], name);
  }

  // L loops the segment shown and L again stops; the show stays paused.
  await press(page, 'KeyL');
  await page.waitForFunction(() => Module.page.player.looping, { timeout: 30000 });
  assert.equal(await page.$eval('#loop-mark', (m) => m.hidden), false);
  await press(page, 'KeyL');
  await page.waitForFunction(() => !Module.page.player.looping, { timeout: 30000 });

  // Space plays on from the step after the one shown, every step run.
  const from = await shownStep(page);
  const before = await page.evaluate(() => Module.page.trace.length);
  await press(page, 'Space');
  await page.waitForFunction((n) => Module.page.trace.length >= n + 60, { timeout: 60000 }, before);
  const played = (await traced(page, before)).map(frameOf);
  assert.deepEqual(played.slice(0, 30), Array.from({ length: 30 }, (_, i) => from + 1 + i));
  assert.equal((await player(page)).paused, false);
  const browserActs = (await page.evaluate(() => window.__keys)).filter(([, prevented]) => !prevented);
  assert.deepEqual(browserActs, [], 'keys the browser acted on');

  assertNativeAfterMoves(await endShow(page), landings);
});

test('the bar under the picture: play/pause, the time, chapter marks at the segments\' starts; a click or a drag lands on the step it shows', async () => {
  const { page } = await startShow('?test-pace');
  const layout = await page.evaluate(() => {
    const rect = (id) => { const r = document.getElementById(id).getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; };
    return { canvas: rect('canvas'), bar: rect('controls'), page: [innerWidth, innerHeight], scroll: [scrollX, scrollY] };
  });
  const [cx, cy, cw, ch] = layout.canvas, [bx, by, bw, bh] = layout.bar;
  assert.ok(Math.abs(bx - cx) <= 1 && Math.abs(bw - cw) <= 1 && Math.abs(by - (cy + ch)) <= 1 && bh > 0,
    `the bar [${layout.bar}] is not right under the picture [${layout.canvas}]`);
  assert.ok(Math.abs(cy - (layout.page[1] - ch) / 2) <= 1 && by + bh <= layout.page[1],
    `the picture [${layout.canvas}] is not in the middle of the page ${layout.page} with the bar in view`);

  // The chapter marks: one per segment, each at the first step of the native show in that segment.
  const marks = await page.$$eval('#seek .chapter', (list) => list.map((m) => Number(m.dataset.step)));
  assert.equal(marks.length, 11);
  marks.forEach((step, i) => {
    const segment = i + 1;
    const first = native.findIndex((line) => segmentOf(line) === segment);
    assert.equal(step, first, `segment ${segment} first runs at step ${first}, its mark is at ${step}`);
  });
  assert.match(await page.$eval('#time', (t) => t.textContent), /^\d:\d\d \/ 4:02$/);
  // The show's length in steps, as the program gave it to the page: the native run went 601 steps past its last.
  const showLength = (await player(page)).length;
  assert.equal(showLength, native.length - 601);

  // Play/pause pauses and plays on.
  for (const paused of [true, false, true]) {
    await page.click('#play');
    await page.waitForFunction((p) => Module.page.player.paused === p, { timeout: 30000 }, paused);
  }
  const seekBox = await page.$eval('#seek', (s) => { const r = s.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
  const [sx, sy, sw, sh] = seekBox;
  const atShare = (share) => sx + share * sw;
  const middle = sy + sh / 2;
  // The step the bar asked the show to go to, and the time it shows.
  const asked = () => page.$eval('#seek', (s) => Number(s.dataset.asked));
  const barTime = () => page.$eval('#time', (t) => t.textContent.split(' / ')[0]);
  const clock = (step) => `${Math.floor(step / 3600)}:${String(Math.floor(step / 60) % 60).padStart(2, '0')}`;
  const nearShare = (step, x) => Math.abs(step - (x - sx) / sw * showLength) <= showLength / sw + 1;
  const landings = [];

  // A click on each chapter mark goes to the segment's first step.
  for (const [i, step] of marks.entries()) {
    const { line, index } = await movePaused(page, (p) => p.mouse.click(atShare(step / showLength), middle));
    landings.push(index);
    assert.equal(frameOf(line), step, `the mark of segment ${i + 1}`);
    assert.equal(await barTime(), clock(step));
  }
  // A click away from the marks goes to the step under the pointer (within a pixel's steps),
  // and the bar's end to the last steps; there, 5 s forward is past the end and changes nothing.
  for (const x of [atShare(0.33), sx + sw - 0.5]) {
    const { line, index, status } = await movePaused(page, (p) => p.mouse.click(x, middle));
    landings.push(index);
    const step = await asked();
    assert.deepEqual([frameOf(line), status.step], [step, step]);
    assert.equal(await barTime(), clock(step));
    assert.ok(nearShare(step, x), `clicked ${x - sx} px into the bar's ${sw}, went to step ${step}`);
  }
  const end = await shownStep(page);
  assert.ok(end >= showLength - showLength / sw - 1, `the bar's end went to step ${end}`);
  await press(page, 'ArrowRight');
  const { line: after } = await movePaused(page, (p) => press(p, 'Period'));
  assert.equal(frameOf(after), end + 1, 'a seek past the end moved the show');

  // A drag: the show follows the pointer and ends where it is let go.
  const beforeDrag = await page.evaluate(() => Module.page.trace.length);
  await page.mouse.move(atShare(0.2), middle);
  await page.mouse.down();
  for (const share of [0.3, 0.45, 0.6]) await page.mouse.move(atShare(share), middle, { steps: 3 });
  await page.mouse.up();
  const dragged = await asked();
  assert.ok(nearShare(dragged, atShare(0.6)), `dragged to 0.6, went to step ${dragged}`);
  await page.waitForFunction((s) => JSON.parse(Module.page.trace[Module.page.trace.length - 1]).frame === s,
    { timeout: 30000 }, dragged);
  const draggedLines = (await traced(page, beforeDrag)).length;
  assert.ok(draggedLines > 1, 'the drag moved the show once');
  for (let i = 0; i < draggedLines; i++) landings.push(beforeDrag + i);

  // While playing, a click moves the show back to the step it shows, and it plays on from there.
  await page.click('#play');
  await page.waitForFunction(() => !Module.page.player.paused, { timeout: 30000 });
  const before = await page.evaluate(() => Module.page.trace.length);
  await page.mouse.click(atShare(0.1), middle);
  const target = await asked();
  assert.ok(nearShare(target, atShare(0.1)), `clicked at 0.1, went to step ${target}`);
  await page.waitForFunction((n, t) => Module.page.trace.slice(n).some((l) => JSON.parse(l).frame === t + 30),
    { timeout: 60000 }, before, target);
  const frames = (await traced(page, before)).map(frameOf);
  const landed = frames.indexOf(target);
  assert.ok(landed >= 0 && frames.slice(landed, landed + 31).every((f, i) => f === target + i),
    `played on from the click at step ${target}: ${frames.slice(0, 40)}`);
  landings.push(before + landed);

  assertNativeAfterMoves(await endShow(page), landings);
});

test('in full screen the bar shows, with the pointer, when the pointer moves, and goes again; a bad ?controls value is reported and changes nothing', async () => {
  const { page, consoleLines } = await startShow('?test-pace&controls=maybe', { windowed: false });
  assert.ok(consoleLines.some((l) => l.includes('?controls=maybe')), `no message about ?controls=maybe in ${consoleLines}`);
  // How the bar and the pointer look, once `shown` says whether the bar is meant to show.
  const look = (shown) => page.waitForFunction((awake) => {
    const bar = document.getElementById('controls');
    if (bar.classList.contains('awake') !== awake) return null;
    const r = bar.getBoundingClientRect();
    return { visible: !bar.hidden && getComputedStyle(bar).visibility === 'visible',
      cursor: getComputedStyle(document.getElementById('canvas')).cursor,
      foot: [r.left, r.bottom, r.width], page: [innerWidth, innerHeight],
      fullscreen: document.fullscreenElement === document.documentElement };
  }, { timeout: 30000 }, shown).then((handle) => handle.jsonValue());
  const still = await look(false);
  assert.deepEqual([still.fullscreen, still.visible, still.cursor], [true, false, 'none']);
  assert.deepEqual(still.foot, [0, still.page[1], still.page[0]]);

  await page.mouse.move(200, 200);
  await page.mouse.move(220, 210);
  const moved = await look(true);
  assert.deepEqual([moved.visible, moved.cursor], [true, 'auto']);
  const rested = await look(false);
  assert.deepEqual([rested.visible, rested.cursor], [false, 'none']);

  await endShow(page);
});

test('with ?controls=0 there is no bar, and every key but Escape leaves the show as it plays', async () => {
  const { page } = await startShow('?test-pace&controls=0');
  const look = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { bar: document.getElementById('controls').hidden, player: Module.page.player,
      top: r.top, expectedTop: (innerHeight - r.height) / 2 };
  });
  assert.deepEqual([look.bar, look.player], [true, null]);
  assert.ok(Math.abs(look.top - look.expectedTop) <= 1, `the picture is at ${look.top}, not ${look.expectedTop}`);

  const before = await page.evaluate(() => Module.page.trace.length);
  const from = await shownStep(page);
  for (const [key, shift] of [['Space'], ['ArrowRight'], ['ArrowRight', true], ['ArrowLeft'], ['PageDown'],
    ['PageUp'], ['Home'], ['Period'], ['KeyL']])
    await press(page, key, shift);
  // A second of show after the keys: it was neither paused nor moved.
  await page.waitForFunction((f) => JSON.parse(Module.page.trace[Module.page.trace.length - 1]).frame >= f + 60,
    { timeout: 60000 }, from);
  const frames = (await traced(page, before)).map(frameOf);
  const jump = frames.findIndex((f, i) => i > 0 && (f <= frames[i - 1] || f - frames[i - 1] >= 300));
  assert.equal(jump, -1, jump < 0 ? '' : `the show went from step ${frames[jump - 1]} to ${frames[jump]}`);

  // Every step run has the played show's state at that step (steps a loaded machine gives up
  // at the start are passed over by a seek): the keys changed nothing in the show.
  const trace = await endShow(page);
  const first = trace.findIndex((line) => state(line) !== native[frameOf(line)]);
  assert.equal(first, -1, first < 0 ? '' :
    `step ${frameOf(trace[first])}:\n  web    ${trace[first]}\n  native ${native[frameOf(trace[first])]}`);
});
