// The frame loop: the shared random sequence, one idle pass (flicker, its suppression in states
// 3 and 4, the wrap against sceneAmorp, the order around the present), and the loop around it
// (messages first, the clock on every pass, how the loop ends).
// The window is kept minimised (windowActive false) so the timeline is never called: these
// tests see the loop's own use of the random sequence and of frameCounterA alone. The paced loop
// runs no step at all while minimised (it waits for the message that brings the window back), so
// the loop's drawing is seen here through the unpaced loop; the paced loop's frames are
// PacedPlayerTest's.
#include "tests/app/ShellFixture.h"

#include "app/Loop.h"
#include "demo/ShowState.h"

namespace {

using namespace platform;

int presents = 0;
int32_t counterAtPresent = 0;
void recordPresent() {
    ++presents;
    counterAtPresent = showState.frameCounterA;
}

// The loop's own copy of the generator, to know which draws are flicker draws.
int modelRand(uint32_t& state) {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fffu);
}

class LoopTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        windowActive = false;
        presents = 0;
        sceneAmorp.firstFrame = 10;
        sceneAmorp.lastFrame = 50;
    }
    void TearDown() override {
        sceneAmorp.firstFrame = sceneAmorp.lastFrame = 0;
        ShellTest::TearDown();
    }

    // The loop under test: the unpaced loop, or the paced loop on a clock of 60 ticks a second that
    // a 30 Hz display moves on by two ticks at every swap (tickOnSwap): two steps are due at each
    // pass, the first only run.
    void useLoop(bool free) {
        options.paced = !free;
        clockStart = 0;
        clockFrequency = free ? 0 : 60;
        ticks = 0;
        headless::setClock(0, 60);
    }
    void tickOnSwap() { headless::setClock(ticks += 2, 60); }
    int64_t ticks = 0;

    // A window of the shell's class with a device context, so messages and swaps have a target.
    void openWindow() {
        ASSERT_TRUE(registerWindowClass("OpenGL", GLWindowProc));
        windowHandle = createWindow("OpenGL", "t", WindowStyle::Overlapped, 0, 0, 100, 100);
        deviceContext = getDC(windowHandle);
        ASSERT_NE(deviceContext, nullptr);
    }
};

TEST(RandTest, FirstValuesFromStateOne) {
    resetShellGlobals();
    showState = ShowState();
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected) EXPECT_EQ(vesperine::rand(), value);
    // The state is the full 32-bit product, wrapping; the value is bits 16 to 30.
    showState.randState = 0xFFFFFFFFu;
    EXPECT_EQ(vesperine::rand(), static_cast<int>(((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 0x7fff));
    resetShellGlobals();
    showState = ShowState();
}

TEST_F(LoopTest, FlickerZeroesCounterAfterThePresentAndTheWrapCatchesIt) {
    showState.timelineState = 1;
    showState.frameCounterA = 30;
    uint32_t model = 1;
    int pass = 0;
    // Every pass draws one value; the first value above 190 (mod 200) is a flicker pass.
    for (;; ++pass) {
        ASSERT_LT(pass, 1000);
        const bool flicker = modelRand(model) % 200 > 190;
        ASSERT_TRUE(runStep(showState.demoTime, true, recordPresent));
        EXPECT_EQ(showState.randState, model);
        EXPECT_EQ(counterAtPresent, 30) << "the counter at the present is the one drawn";
        if (flicker) break;
        EXPECT_EQ(showState.frameCounterA, 30);
    }
    EXPECT_EQ(showState.frameCounterA, 0);
    EXPECT_EQ(presents, pass + 1);

    // The next idle pass finds 0 <= firstFrame and wraps to lastFrame before the present.
    ASSERT_TRUE(runStep(showState.demoTime, true, recordPresent));
    EXPECT_EQ(counterAtPresent, 50);
}

TEST_F(LoopTest, StatesThreeAndFourDrawNoFlicker) {
    for (int32_t state : {3, 4}) {
        showState.timelineState = state;
        showState.randState = 1;
        showState.frameCounterA = 30;
        for (int i = 0; i < 300; ++i) {
            ASSERT_TRUE(runStep(showState.demoTime, true, recordPresent));
            ASSERT_EQ(showState.frameCounterA, 30) << "state " << state << " pass " << i;
        }
        EXPECT_EQ(showState.randState, 1u) << "no value drawn in state " << state;
    }
}

TEST_F(LoopTest, WrapUsesSceneAmorpBoundsSigned) {
    struct {
        int32_t state, first, last, counter, expected;
    } cases[] = {
        {3, 10, 50, 10, 50},    // at firstFrame: wrapped
        {3, 10, 50, 11, 11},    // above: kept
        {4, 10, 50, -7, 50},    // below: wrapped
        {3, -5, 90, 0, 0},      // signed: 0 is above -5
        {3, -5, 90, -5, 90},
    };
    for (const auto& c : cases) {
        showState.timelineState = c.state;
        sceneAmorp.firstFrame = c.first;
        sceneAmorp.lastFrame = c.last;
        showState.frameCounterA = c.counter;
        ASSERT_TRUE(runStep(showState.demoTime, true, recordPresent));
        EXPECT_EQ(counterAtPresent, c.expected) << "counter " << c.counter << " first " << c.first;
    }
}

TEST_F(LoopTest, EscapeInTheKeyTableEndsBeforeThePresent) {
    keyDown[27] = true;
    EXPECT_FALSE(runStep(showState.demoTime, true, recordPresent));
    EXPECT_EQ(presents, 0);
    EXPECT_EQ(showState.randState, 1u);
}

// In both loops, the paced one and the unpaced loop.
TEST_F(LoopTest, MessagesComeFirstAndEscapeQuitsWithZero) {
    openWindow();
    for (const bool free : {false, true}) {
        useLoop(free);
        keyDown[0x41] = false;
        int swaps = 0;
        headless::onSwap([&] {
            ++swaps;
            tickOnSwap();
        });
        headless::postMessage(WM_KEYDOWN, 'A');
        headless::postMessage(WM_KEYDOWN, VK_ESCAPE);
        // Both keys are handled, then the quit message ends the loop before any frame.
        EXPECT_EQ(runFrameLoop(options), 0) << (free ? "unpaced" : "paced");
        EXPECT_EQ(swaps, 0) << (free ? "unpaced" : "paced");
        EXPECT_TRUE(keyDown[0x41]) << (free ? "unpaced" : "paced");
        keyDown[27] = false;
    }
}

TEST_F(LoopTest, LoopReturnsTheQuitCodeAndDrawsWhileIdle) {
    openWindow();
    useLoop(true);
    int swaps = 0;
    headless::onSwap([&] {
        tickOnSwap();
        if (++swaps == 3) postQuitMessage(7);
    });
    EXPECT_EQ(runFrameLoop(options), 7);
    EXPECT_EQ(swaps, 3);
}

TEST_F(LoopTest, EscapeSeenInTheTableEndsTheLoopWithZero) {
    openWindow();
    useLoop(true);
    int swaps = 0;
    headless::onSwap([&] {
        tickOnSwap();
        if (++swaps == 2) keyDown[27] = true;  // as if the key went down without its message
    });
    EXPECT_EQ(runFrameLoop(options), 0);
    EXPECT_EQ(swaps, 2);
}

// Minimised, the paced loop runs no step and spends no time: it waits until a message comes,
// handles it, and waits again while the window stays minimised.
TEST_F(LoopTest, TheMinimisedPacedLoopWaitsForMessagesAndRunsNoStep) {
    openWindow();
    useLoop(false);
    int swaps = 0, messageWaits = 0, clockWaits = 0;
    headless::onSwap([&] { ++swaps; });
    headless::onWait([&](int64_t) { ++clockWaits; });
    headless::onWaitMessage([&] {
        headless::setClock(ticks += 600, 60);  // ten seconds pass while nobody looks
        if (++messageWaits == 1) headless::postMessage(WM_KEYDOWN, 'A');  // a key, still minimised
        else postQuitMessage(3);
    });
    EXPECT_EQ(runFrameLoop(options), 3);
    EXPECT_EQ(messageWaits, 2);
    EXPECT_EQ(swaps, 0);
    EXPECT_EQ(clockWaits, 0);
    EXPECT_TRUE(keyDown[0x41]);
}

// The unpaced loop reads the clock on every pass and draws one frame per idle pass at that time.
TEST_F(LoopTest, TheUnpacedLoopReadsTheClockOnEveryPassAlsoForMessages) {
    openWindow();
    options.paced = false;
    clockStart = 1000;
    clockFrequency = 400;
    int64_t counter = 1000;
    headless::setClock(counter, 999);  // the loop uses clockFrequency, not a fresh frequency
    std::vector<float> seen;
    headless::postMessage(WM_KEYDOWN, 'B');
    headless::postMessage(WM_KEYUP, 'B');
    headless::onPeek([&] {
        seen.push_back(showState.demoTime);
        counter += 100;
        headless::setClock(counter, 999);
        if (seen.size() == 4) postQuitMessage(0);
    });
    EXPECT_EQ(runFrameLoop(options), 0);
    // Two message passes, one idle pass, the pass that takes the quit message.
    ASSERT_EQ(seen.size(), 4u);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_FLOAT_EQ(seen[i], 0.25f * static_cast<float>(i));
}

}  // namespace
