// The test pages' side of the web program's test hooks (WebTestHooks.cpp), linked into the
// test pages' program alone. As the program's script loads, it gives the page what a test reads
// back: the trace lines of a run (Module.page.trace) and the pictures of the frames the
// address names in ?test-frames= (Module.page.frames, the list in Module.page.wantedFrames).
mergeInto(LibraryManager.library, {
  $vesperineTestPage__postset: 'vesperineTestPage();',
  $vesperineTestPage: function () {
    var params = new URLSearchParams(location.search), page = Module.page;
    page.trace = [];
    page.frames = {};
    page.wantedFrames = (params.get('test-frames') || '').split(',').filter(Boolean).map(Number);
    page.testParam = function (name) { return params.has(name) ? 1 : 0; };
  },

  vesperine_test_param__deps: ['$vesperineTestPage'],
  vesperine_test_param: function (name) { return Module.page.testParam(UTF8ToString(name)); },
  vesperine_test_trace: function (line) { Module.page.trace.push(UTF8ToString(line)); },
  vesperine_test_wants_frame: function (frame) { return Module.page.wantedFrames.indexOf(frame) >= 0 ? 1 : 0; },
  vesperine_test_store_frame: function (frame, pixels, width, height) {
    Module.page.frames[frame] = { width: width, height: height, rgba: HEAPU8.slice(pixels, pixels + width * height * 4) };
  },
  // A stepped run's swap does not wait for the display's pace, only for the browser to run its
  // other tasks (a message to itself: timers would be clamped to 4 ms).
  vesperine_test_next_task__deps: ['$vesperineResume'],
  vesperine_test_next_task: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      if (!Module.nextTask) {
        var channel = new MessageChannel(), waiting = [];
        channel.port1.onmessage = function () { waiting.shift()(); };
        Module.nextTask = function (f) { waiting.push(f); channel.port2.postMessage(0); };
      }
      Module.nextTask(function () { vesperineResume(wakeUp); });
    });
  },
});
