// The web backend's bridge to its page (index.html): the platform calls that need the page or
// must wait for the viewer. The page object `Module.page` owns the DOM (dialog form, message
// boxes, canvas, full screen, key events); the calls that wait suspend the program through
// ASYNCIFY and resume it when the page's promise settles, so the shell stays sequential.
mergeInto(LibraryManager.library, {
  // Resumes the suspended program with `value`. When the program then ends through exit,
  // emscripten unwinds it with an ExitStatus, which would reach the page as an uncaught error:
  // the page has already learnt the status (Module.onExit), so the unwinding ends here.
  $vesperineResume: function (wakeUp, value) {
    try {
      wakeUp(value);
    } catch (e) {
      if (!(e instanceof ExitStatus)) throw e;
    }
  },
  // Suspends the program until `promise` settles, then resumes it with the promise's value.
  $vesperineAwait__deps: ['$vesperineResume'],
  $vesperineAwait: function (promise) {
    return Asyncify.handleSleep(function (wakeUp) {
      promise().then(function (value) { vesperineResume(wakeUp, value); });
    });
  },

  // --- Options -------------------------------------------------------------------------------
  // Whether the page's address carries the flag `name` (?free-run).
  vesperine_page_flag: function (name) { return Module.page.flag(UTF8ToString(name)); },
  // The value of ?name=value, written as a C string into `out` (at most `size` bytes, cut
  // short if longer); returns its length in bytes, or -1 when the address has no such name.
  vesperine_page_value: function (name, out, size) {
    var value = Module.page.param(UTF8ToString(name));
    if (value === null) return -1;
    return stringToUTF8(value, out, size);
  },

  // --- Start-up dialog ---------------------------------------------------------------------
  vesperine_dialog_open: function () { return Module.page.openDialog() ? 1 : 0; },
  // Waits for the viewer's next command on the dialog (a control id) and returns it.
  vesperine_dialog_wait__deps: ['$vesperineAwait'],
  vesperine_dialog_wait: function () {
    return vesperineAwait(function () { return Module.page.nextDialogCommand(); });
  },
  vesperine_dialog_close: function () { Module.page.closeDialog(); },
  vesperine_dialog_set_checked: function (id, checked) { Module.page.setChecked(id, !!checked); },
  vesperine_dialog_is_checked: function (id) { return Module.page.isChecked(id) ? 1 : 0; },

  // --- Message boxes -----------------------------------------------------------------------
  vesperine_message_box__deps: ['$vesperineAwait'],
  vesperine_message_box: function (text, caption, flags) {
    var t = UTF8ToString(text), c = UTF8ToString(caption);
    return vesperineAwait(function () { return Module.page.messageBox(t, c, flags); });
  },

  // --- Canvas and full screen ----------------------------------------------------------------
  // Full screen on the canvas; resolves to 1 when the browser granted it.
  vesperine_request_fullscreen__deps: ['$vesperineAwait'],
  vesperine_request_fullscreen: function () {
    return vesperineAwait(function () {
      return Module.page.requestFullscreen().then(function (ok) { return ok ? 1 : 0; });
    });
  },
  vesperine_exit_fullscreen: function () { Module.page.exitFullscreen(); },
  vesperine_show_canvas: function (width, height, popup) { Module.page.showCanvas(width, height, !!popup); },
  vesperine_hide_canvas: function () { Module.page.hideCanvas(); },
  vesperine_keep_screen_on: function () { Module.page.keepScreenOn(); },
  // The files the page streams (the soundtrack): the `index`-th one's path, size, bytes in so
  // far and whether its download failed; 0 when there is no such file. The program asks on
  // each pass of its own, never the page it: a call into the program while it waits for the
  // dialog would break its suspended stack.
  vesperine_arrival: function (index, path, size, total, arrived, failed) {
    var list = Module.page.arrivals, names = Object.keys(list);
    if (index >= names.length) return 0;
    var a = list[names[index]];
    stringToUTF8(names[index], path, size);
    HEAPF64[total >> 3] = a.total;
    HEAPF64[arrived >> 3] = a.arrived;
    HEAP32[failed >> 2] = a.failed ? 1 : 0;
    return 1;
  },
  vesperine_show_cursor: function (show) { Module.page.showCursor(!!show); },
  vesperine_screen_width: function () { return Module.page.screenWidth(); },
  vesperine_screen_height: function () { return Module.page.screenHeight(); },

  // A WebGL context on the canvas, made current, with the legacy GL emulation set up on it.
  // Returns 1, or 0 when the browser gives none.
  vesperine_create_gl_context__deps: ['$Browser'],
  vesperine_create_gl_context: function (depthBits) {
    var ctx = Browser.createContext(Module.canvas, true, true, {
      antialias: false, alpha: false, depth: depthBits > 0, stencil: false,
      premultipliedAlpha: false, preserveDrawingBuffer: false, majorVersion: 1
    });
    return ctx ? 1 : 0;
  },

  // --- A lost WebGL context ------------------------------------------------------------------
  // The page (index.html) takes the context's lost and restored events. Lost: the page's word,
  // or the context's own before its event has come (a loss is known at once, its event later).
  vesperine_gl_context_lost: function () {
    return Module.page.glLost || (GLctx && GLctx.isContextLost()) ? 1 : 0;
  },
  // How many times the browser has given the context back so far.
  vesperine_gl_context_restores: function () { return Module.page.glRestores; },
  // A context given back is the same WebGL object, empty: every object made on it before is
  // dead. Emscripten's GL emulation keeps some of its own, which are made anew here: the
  // extensions it enabled (their objects die with the context), its temporary vertex and index
  // buffers (GL.generateTempBuffers, with the index buffer of GL_QUADS), and the shader programs
  // it built for the fixed-function state (its renderer cache, built again on the next draws).
  // The texture names the program holds get new texture objects under the same names, empty
  // until the program uploads them again. Everything else the emulation keeps is plain
  // JavaScript state (matrices and their stacks, the client arrays, fog, the texture units'
  // enables) and stays valid; its two init functions must not run again, as they would reset
  // the matrices and the client arrays.
  vesperine_renew_gl_emulation__deps: ['$GL', '$GLImmediate'],
  vesperine_renew_gl_emulation: function () {
    var context = GL.currentContext;
    context.initExtensionsDone = false;
    GL.initExtensions(context);
    GL.generateTempBuffers(true, context);
    GLImmediate.rendererCache = GLImmediate.MapTreeLib.create();
    GLImmediate.currentRenderer = null;
    GLImmediate.lastRenderer = null;
    GLImmediate.lastProgram = null;
    GLImmediate.lastArrayBuffer = null;
    GLImmediate.lastStride = -1;
    GLImmediate.fixedFunctionProgram = 0;
    GLImmediate.matricesModified = true;
    for (var name = 1; name < GL.textures.length; name++) {
      if (!GL.textures[name]) continue;
      var texture = GLctx.createTexture();
      texture.name = name;
      GL.textures[name] = texture;
    }
  },

  // --- Messages ------------------------------------------------------------------------------
  // Takes the oldest event the page queued as a window message: writes message, wParam and
  // lParam as three 32-bit values and returns 1, or returns 0 when none is pending.
  vesperine_take_event: function (out) {
    var e = Module.page.events.shift();
    if (!e) return 0;
    HEAP32[out >> 2] = e[0];
    HEAP32[(out >> 2) + 1] = e[1];
    HEAP32[(out >> 2) + 2] = e[2];
    return 1;
  },

  // --- Frames and clock ----------------------------------------------------------------------
  // The display frame the program is making: the animation frame's own time (when the display
  // began it, the same for every callback of the frame, however late each one runs), or null
  // before the first. `last` is the latest time the program's clock has read.
  $vesperineFrame: { time: null, last: 0 },
  // The browser's swap: the program sleeps until the next animation frame.
  vesperine_next_frame__deps: ['$vesperineResume', '$vesperineFrame'],
  vesperine_next_frame: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      requestAnimationFrame(function (time) {
        vesperineFrame.time = time;
        vesperineResume(wakeUp);
      });
    });
  },
  // The show's clock, in microseconds: the time of the display frame being made, so a frame's
  // steps are picked by when the display shows it, not by how late its callback happened to
  // run. Before the first animation frame, the page's clock. It never goes back: a frame whose
  // callback waited behind a long task may carry a time before the program's last reading.
  vesperine_frame_time_microseconds__deps: ['$vesperineFrame'],
  vesperine_frame_time_microseconds: function () {
    var time = vesperineFrame.time !== null ? vesperineFrame.time : performance.now();
    vesperineFrame.last = Math.max(vesperineFrame.last, time);
    return vesperineFrame.last * 1000;
  },
  vesperine_now_microseconds: function () { return performance.now() * 1000; },
  // The page's control bar is wanted: the show's steps a second, its length in steps and the
  // first step of each of its `count` segments (its chapters), in order.
  vesperine_player_controls: function (stepsPerSecond, lengthSteps, starts, count) {
    Module.page.playerControls(stepsPerSecond, lengthSteps,
      Array.from(HEAP32.subarray(starts >> 2, (starts >> 2) + count)));
  },
  // Where the show stands (the step shown, paused, looping), for the page's control bar.
  vesperine_player_status: function (step, paused, looping) {
    Module.page.playerStatus(step, !!paused, !!looping);
  },
  // The page's count of presented frames (the show is running from the first on).
  vesperine_frame_presented: function (count) { Module.page.framePresented(count); },

  // --- Audio ---------------------------------------------------------------------------------
  // SDL2's emscripten audio calls these two from its own JavaScript; linking this (empty)
  // function brings them into the program.
  vesperine_audio_support__deps: ['$autoResumeAudioContext', '$dynCall'],
  vesperine_audio_support: function () {},
});
