// Virtual displays for the web tests, in virtual time. Before any of the page's scripts run, its
// requestAnimationFrame and clock are replaced by a display whose frames come one after the
// other as fast as the page takes them, each a period of the display later in virtual time,
// and whose callbacks read the clock a random 0 to `late` ms after the frame's time, as a busy
// page's do. Only virtual time counts, so nothing that uses it depends on how fast the machine
// is.
//
// Besides its frames, a display may, each at its moment of virtual time:
//  - stall: give no frame for a while, the clock running on, as a busy page has it;
//  - hide the page: document.hidden and visibilityState say so, visibilitychange is sent as it
//    goes and as it comes back, and no frame comes meanwhile, as browsers do with a hidden tab
//    (or, with `frames`, frames go on coming: a browser may give a hidden page some, and the
//    page must not count on their stopping);
//  - play the page's sound on a virtual output in virtual time (`audio`): the Web Audio context
//    the program makes is one whose ScriptProcessorNode is asked for each block as the
//    virtual time to play it nears, hidden or not, as a browser keeps playing a hidden tab's
//    sound; what the program gives is kept with `audio: 'record'`;
//  - be a viewer (`viewer`): every 2 to 6 s a player's key, a seek from the bar, a stall or a
//    hidden stretch, drawn by a fixed sequence;
//  - hold (`holds`, seconds): give no frame, and let virtual time stand, until the test calls
//    window.__display.release(), so it can look at the page at that moment.
//
// Use: page.evaluateOnNewDocument(installVirtualDisplay, options) before the page is opened.
// window.__display tells what happened: frame (the display's frame count, stalled and hidden
// frames included; frame k is at k / hz s), stalls and hides (the frames around each, and what
// the page ran meanwhile), held, acts, audio.

export function installVirtualDisplay({ hz, late = 0, seed = 20261213, stalls = [], hides = [], audio = null,
  viewer = null, holds = [] }) {
  const period = 1000 / hz;
  const rate = 44100;  // the virtual audio output's frames a second
  const display = window.__display = {
    frame: 0,
    presents: [],  // the frame of each present, once watchPresents() is called
    stalls: [],    // { from, to }: the last frame before the stall and the first after it
    hides: [],     // { from, to, frames, traced, presents }: the frame the page went hidden at and
                   // the first one it was shown again at; the frames given, the steps traced (their
                   // numbers) and the presents made meanwhile
    held: null,    // the hold the display stands at (seconds), or null
    acts: [],      // the viewer's acts: [second, what]
    audio: null,   // { start: ms, blocks, frames, left, right } once the program's sound starts
    release() {
      display.held = null;
      schedule();
    },
    // From now on, notes the display frame of every present (the program tells the page of each).
    watchPresents() {
      const page = window.Module.page, framePresented = page.framePresented;
      page.framePresented = function (count) {
        display.presents.push(display.frame);
        return framePresented.call(this, count);
      };
    },
  };
  let time = 0, delay = 0, waiting = [], ids = 0, posted = false, draw = seed;
  const random = () => (draw = (Math.imul(draw, 1664525) + 1013904223) >>> 0) / 4294967296;
  let viewerDraw = viewer ? viewer.seed : 0;
  const viewerRandom = (below) => {
    viewerDraw = (Math.imul(viewerDraw, 1664525) + 1013904223) >>> 0;
    return (viewerDraw >>> 8) % below;
  };
  Object.defineProperty(performance, 'now', { configurable: true, value: () => time + delay });

  // --- Visibility --------------------------------------------------------------------------
  let hidden = null;  // the hidden stretch under way: { end, frames, record }
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden !== null });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
  const trace = () => (window.Module && window.Module.page ? window.Module.page.trace : []);
  const presented = () => (window.Module && window.Module.page ? window.Module.page.presented : 0);
  function hide(seconds, frames) {
    hidden = { end: time + seconds * 1000, frames,
      record: { from: display.frame, to: null, frames: 0, traced: trace().length, presents: presented() } };
    document.dispatchEvent(new Event('visibilitychange'));
  }
  function show() {
    const record = hidden.record;
    record.to = display.frame;
    record.traced = trace().slice(record.traced).map((line) => JSON.parse(line).frame);
    record.presents = presented() - record.presents;
    display.hides.push(record);
    hidden = null;
    document.dispatchEvent(new Event('visibilitychange'));
  }

  // --- Sound ---------------------------------------------------------------------------------
  // The program's ScriptProcessorNode, asked for block n when the virtual time reaches the start
  // of block n - 1 (a block ahead, as a browser's double buffering has it). Block n plays from
  // audio.start + n blocks.
  let processor = null;
  if (audio) {
    class VirtualAudioContext {
      constructor() {
        this.sampleRate = rate;
        this.state = 'running';
        this.destination = { channelCount: 2, maxChannelCount: 2 };
        this.listener = {};
      }
      get currentTime() { return display.audio ? (time - display.audio.start) / 1000 : 0; }
      resume() { return Promise.resolve(); }
      suspend() { return Promise.resolve(); }
      close() { processor = null; this.state = 'closed'; return Promise.resolve(); }
      createScriptProcessor(size, inputs, outputs) {
        const node = { bufferSize: size, numberOfOutputs: outputs, onaudioprocess: null,
          connect() {
            if (processor !== node) {
              processor = node;
              display.audio = { start: time, blocks: 0, frames: size, left: [], right: [] };
            }
          },
          disconnect() { if (processor === node) processor = null; } };
        return node;
      }
    }
    window.AudioContext = window.webkitAudioContext = VirtualAudioContext;
  }
  function pullSound() {
    while (processor && processor.onaudioprocess) {
      const a = display.audio, node = processor;
      if (time < a.start + (a.blocks - 1) * a.frames * 1000 / rate) break;
      const channels = [0, 1].slice(0, node.numberOfOutputs).map(() => new Float32Array(a.frames));
      const outputBuffer = { numberOfChannels: channels.length, length: a.frames, sampleRate: rate,
        duration: a.frames / rate, getChannelData: (c) => channels[c] };
      node.onaudioprocess({ outputBuffer, playbackTime: a.blocks * a.frames / rate });
      a.blocks++;
      if (audio === 'record') {
        a.left.push(channels[0]);
        a.right.push(channels[channels.length - 1]);
      }
    }
  }

  // --- The viewer ----------------------------------------------------------------------------
  const vk = { shift: 0x10, space: 0x20, pageUp: 0x21, pageDown: 0x22, home: 0x24, left: 0x25, right: 0x27, l: 0x4c, period: 0xbe };
  function key(code, shift = false) {
    const send = (type, keyCode, shiftKey) => {
      const e = new KeyboardEvent(type, { shiftKey, bubbles: true, cancelable: true });
      Object.defineProperty(e, 'keyCode', { value: keyCode });
      window.dispatchEvent(e);
    };
    if (shift) send('keydown', vk.shift, true);
    send('keydown', code, shift);
    send('keyup', code, shift);
    if (shift) send('keyup', vk.shift, false);
  }
  let nextAct = viewer ? viewer.from * 1000 : Infinity;
  function act() {
    const what = viewerRandom(12);
    const note = (text) => display.acts.push([Math.round(time) / 1000, text]);
    switch (what) {
      case 0: { const s = viewerRandom(2) === 1; note(s ? 'Shift+Left' : 'Left'); key(vk.left, s); break; }
      case 1: { const s = viewerRandom(2) === 1; note(s ? 'Shift+Right' : 'Right'); key(vk.right, s); break; }
      case 2: note('Page Up'); key(vk.pageUp); break;
      case 3: note('Page Down'); key(vk.pageDown); break;
      case 4: note('Home'); key(vk.home); break;
      case 5: note('Space'); key(vk.space); break;
      case 6: note('Space . .'); key(vk.space); key(vk.period); key(vk.period); break;
      case 7: note('L'); key(vk.l); break;
      case 8: {  // a seek from the bar, anywhere in the show, as the bar sends it
        const p = window.Module.page, step = viewerRandom(p.player.length);
        note(`bar seek to ${step}`);
        p.events.push([0x8001, 2, step]);
        break;
      }
      case 9: note('bar play/pause'); document.getElementById('play').click(); break;
      case 10: {
        const seconds = viewerRandom(20000) / 1000;
        note(`stall ${seconds} s`);
        stall(seconds);
        break;
      }
      default: {
        const seconds = 1 + viewerRandom(30);
        note(`hidden ${seconds} s`);
        if (!hidden) hide(seconds, false);
        break;
      }
    }
    nextAct = time + (2 + viewerRandom(5)) * 1000;
  }

  // --- The display's frames ----------------------------------------------------------------
  function stall(seconds) {
    const from = display.frame - 1;
    display.frame += Math.round(seconds * hz);
    time = display.frame * period;
    display.stalls.push({ from, to: display.frame });
  }
  const pendingStalls = stalls.slice().sort((a, b) => a.at - b.at);
  const pendingHides = hides.slice().sort((a, b) => a.at - b.at);
  const pendingHolds = holds.slice().sort((a, b) => a - b);

  // One frame of the display: the clock moves on a period (more after a stall), the page's
  // visibility changes when due, the sound plays on, the viewer acts, and the callbacks run
  // unless the page is hidden.
  function tick() {
    display.frame++;
    time = display.frame * period;
    if (!hidden && pendingStalls.length && time >= pendingStalls[0].at * 1000) stall(pendingStalls.shift().seconds);
    if (hidden && time >= hidden.end) show();
    if (!hidden && pendingHides.length && time >= pendingHides[0].at * 1000) {
      const h = pendingHides.shift();
      hide(h.seconds, !!h.frames);
    }
    pullSound();
    if (!hidden && time >= nextAct && window.Module && window.Module.page.player) act();
    delay = random() * late;
    if (hidden && !hidden.frames) return;
    if (hidden) hidden.record.frames++;
    const callbacks = waiting;
    waiting = [];
    for (const [, callback] of callbacks) callback(time);
  }

  // The next frame comes in a task of its own, while the page waits for one (or its sound
  // plays, or it is hidden), unless the display holds; a hold is taken before the frame that
  // reaches it.
  const channel = new MessageChannel();
  function schedule() {
    if (posted || display.held !== null) return;
    if (!waiting.length && !processor && !hidden) return;
    if (pendingHolds.length && (display.frame + 1) * period >= pendingHolds[0] * 1000) {
      display.held = pendingHolds.shift();
      return;
    }
    posted = true;
    channel.port2.postMessage(0);
  }
  channel.port1.onmessage = () => {
    posted = false;
    tick();
    schedule();
  };
  window.requestAnimationFrame = (callback) => {
    waiting.push([++ids, callback]);
    schedule();
    return ids;
  };
  window.cancelAnimationFrame = (id) => { waiting = waiting.filter(([i]) => i !== id); };
}

// The sound the virtual output was given (audio: 'record'), both channels interleaved as
// 16-bit samples in base64, and when (ms of virtual time) its first sample played; for the test
// to compare with the native decode.
export function recordedSound() {
  const a = window.__display.audio;
  if (!a) return null;
  const frames = a.left.length * a.frames;
  const samples = new Int16Array(frames * 2);
  a.left.forEach((left, b) => {
    const right = a.right[b];
    for (let i = 0; i < left.length; i++) {
      samples[2 * (b * a.frames + i)] = Math.round(left[i] * 32768);
      samples[2 * (b * a.frames + i) + 1] = Math.round(right[i] * 32768);
    }
  });
  const bytes = new Uint8Array(samples.buffer);
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return { start: a.start, base64: btoa(text) };
}
