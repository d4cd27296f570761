// The web program's test runs: what a page opened with ?test-step gets (the frame tests, the
// web benchmark), with ?test-pace (the pacing and control tests) or with ?test-bench (the
// benchmark of seeks). Only the test pages' program has them (WebTestHooks.cpp); the viewer's
// links WebNoTestHooks.cpp, which ignores the page's address.
#pragma once

// When the page asks for a test run, steps the clock by 1/60 s per presented frame (as the
// capture tool's does), hands the page the state after every frame (the trace) and the
// pictures of the frames it names in test-frames=, and draws only those in full. Called
// once, before the shell starts.
//
// ?test-pace keeps the viewer's clock and display pace and the paced loop (or the unpaced loop,
// with ?free-run), rasterises nothing (every step drawn goes through a one-pixel scissor, see
// ShellOptions::drawsInFull) and hands the page the trace line of every step the loop runs, marked
// drawn or only run.
//
// ?test-bench (bench/web/seek-bench.mjs) plays the show as a viewer's page does; after its
// first step it hands the page, as trace lines, the times of the whole show only run and of
// 100 seeks, of the show alone and of a player with its soundtrack, then goes on.
//
// A test run puts its hooks into `options`, which the shell is then started with.
//
// Whatever the run, the page may call Module._vesperine_test_heap_in_use() for the C heap's
// bytes in use (the soak's memory figures).
struct ShellOptions;
void startTestRunIfAsked(ShellOptions* options);
