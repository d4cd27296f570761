// The GL window on the headless backend (offscreen GL): createGLWindow's steps with their boxes and
// teardown rule, placement of full-screen and normal windows, killGLWindow's order and its
// texts, resizeGLScene's viewport and projection, and WinMain from the dialog to the teardown.
#include "demo/ShowState.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/GLContext.h"

#include "app/Loop.h"
#include "demo/Timeline.h"

#include <GL/gl.h>

#include <cmath>

namespace {

using namespace platform;

// The title must match the quoted text in the expected createWindow step.
const char* const title = "Tarnquil : Vesperine";

// gluPerspective(45, aspect, 1, 3500) in column-major order, the elements that are not 0.
void expectLaunchProjection(const GLfloat m[16], double aspect) {
    // f is the cotangent of half the 45 degree field, about 2.4142. With aspect 800/600, m[0] is
    // about 1.8107.
    const double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
    EXPECT_NEAR(m[0], f / aspect, 1e-5);
    EXPECT_NEAR(m[5], f, 1e-5);
    // These are (far+near)/(near-far) and 2·far·near/(near-far) with near 1 and far 3500. m[11] is
    // exactly -1, hence its tighter tolerance.
    EXPECT_NEAR(m[10], -3501.0 / 3499.0, 1e-5);
    EXPECT_NEAR(m[11], -1.0, 1e-6);
    EXPECT_NEAR(m[14], -7000.0 / 3499.0, 1e-5);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(m[i], 0.0f) << "element " << i;
}

// One failing step of createGLWindow: the box it must show and whether killGLWindow runs before
// that box.
struct StepCase {
    const char* name;
    const char* failingCall;  // null: the demo start-up fails
    const char* text;
    uint32_t icon;
    bool tearDown;
};

class CreateStep : public ShellTest, public ::testing::WithParamInterface<StepCase> {};

// The display offers 800x600, so only the chosen call fails. The clock is primed with 5555 so that
// any start would show in clockStart.
TEST_P(CreateStep, FailureShowsItsBoxAfterTheTeardownRule) {
    const StepCase& c = GetParam();
    headless::setDisplay(1024, 768, {{800, 600}});
    headless::setClock(5555, 1000);
    // With no failing call, a start-up that returns 0 stands for the demo's own start-up failing.
    if (c.failingCall)
        headless::failCall(c.failingCall);
    else
        options.startup = [] { return 0; };

    EXPECT_FALSE(createGLWindow(title, 800, 600, 16, true, options.startup));

    // Exactly one box appears even when the teardown runs, so that teardown shows no shutdown box
    // of its own.
    ASSERT_EQ(headless::messageBoxes().size(), 1u);
    const headless::MessageBoxRecord& box = headless::messageBoxes()[0];
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, "ERROR");
    EXPECT_EQ(box.flags, MB_OK | c.icon);
    EXPECT_EQ(box.owner, nullptr);

    // Only these three kinds of step are kept, in their recorded order; the entries keep their
    // full text, as the expected values show.
    const std::vector<std::string> order = callsAmong({"unregisterWindowClass", "restoreDisplayMode", "messageBox"});
    if (c.tearDown) {
        // The whole teardown runs first (display back, cursor shown), then the box.
        const std::vector<std::string> expected = {"restoreDisplayMode", "unregisterWindowClass OpenGL",
                                                   std::string("messageBox ERROR: ") + c.text};
        EXPECT_EQ(order, expected);
        EXPECT_FALSE(headless::displayModeChanged());
        EXPECT_TRUE(headless::cursorVisible());
        EXPECT_EQ(windowHandle, nullptr);
        EXPECT_EQ(renderingContext, nullptr);
    } else {
        // The early failures (class registration, display mode) show their box with no teardown at
        // all: no display restore and no unregistering.
        EXPECT_EQ(order, std::vector<std::string>{std::string("messageBox ERROR: ") + c.text});
    }
    // This holds in every row, DemoStartup included, so the clock starts only after a successful
    // start-up.
    EXPECT_EQ(clockStart, 0);  // the clock never started
}

INSTANTIATE_TEST_SUITE_P(
    Table, CreateStep,
    ::testing::Values(
        StepCase{"RegisterClass", "registerWindowClass", "Failed To Register The Window Class.", MB_ICONEXCLAMATION, false},
        StepCase{"DisplayMode", "changeDisplayMode", "Program Will Now Close.", MB_ICONERROR, false},
        StepCase{"CreateWindow", "createWindow", "Window Creation Error.", MB_ICONEXCLAMATION, true},
        StepCase{"DeviceContext", "getDC", "Can't Create A GL Device Context.", MB_ICONEXCLAMATION, true},
        StepCase{"ChoosePixelFormat", "choosePixelFormat", "Can't Find A Suitable PixelFormat.", MB_ICONEXCLAMATION, true},
        StepCase{"SetPixelFormat", "setPixelFormat", "Can't Set The PixelFormat.", MB_ICONEXCLAMATION, true},
        StepCase{"CreateContext", "createGLContext", "Can't Create A GL Rendering Context.", MB_ICONEXCLAMATION, true},
        StepCase{"MakeCurrent", "makeCurrent", "Can't Activate The GL Rendering Context.", MB_ICONEXCLAMATION, true},
        StepCase{"DemoStartup", nullptr, "Initialization Failed.", MB_ICONEXCLAMATION, true}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// The display is given no extra modes here, so an 800x600 full-screen request cannot be met. The
// failure uses MB_ICONERROR, no window is attempted, and the cursor is left visible.
TEST_F(ShellTest, ModeTheDisplayCannotGiveFailsWithoutFallingBackToAWindow) {
    headless::setDisplay(1024, 768);
    EXPECT_FALSE(createGLWindow(title, 800, 600, 16, true, options.startup));
    EXPECT_EQ(boxTexts("ERROR"), std::vector<std::string>{"Program Will Now Close."});
    EXPECT_EQ(headless::messageBoxes()[0].flags, MB_OK | MB_ICONERROR);
    EXPECT_FALSE(called("createWindow"));
    EXPECT_TRUE(headless::cursorVisible());
}

// The start-up callback takes no arguments, so it reports the viewport it saw through this global.
int viewportAtStartup[4];
int startupSeeingTheViewport() {
    glGetIntegerv(GL_VIEWPORT, viewportAtStartup);
    return 1;
}

// The desktop size (1280x1024) differs from the requested mode, so the restore at teardown shows
// in screenSize.
TEST_F(ShellTest, FullScreenStepsInOrderThenTeardownInOrder) {
    headless::setDisplay(1280, 1024, {{800, 600}});
    headless::setClock(5555, 1000);
    options.startup = startupSeeingTheViewport;

    ASSERT_TRUE(createGLWindow(title, 800, 600, 16, true, options.startup));
    // The full-screen order: the class is registered, then the mode is changed and the cursor
    // hidden, all before the window exists. The GL context is made current before the window is
    // shown and focused.
    const std::vector<std::string> steps = {
        "registerWindowClass OpenGL",
        "changeDisplayMode 800x600x16",
        "showCursor 0",
        "createWindow popup 0,0 800x600 \"Tarnquil : Vesperine\"",  // frameless, at (0, 0) of the new mode
        "getDC",
        "choosePixelFormat 16 16",
        "setPixelFormat 1",
        "createGLContext",
        "makeCurrent",
        "showWindow",
        "setForegroundWindow",
        "setFocus",
    };
    EXPECT_EQ(headless::calls(), steps);
    EXPECT_TRUE(launchSettings.fullscreen);
    EXPECT_FALSE(headless::cursorVisible());
    EXPECT_TRUE(headless::windowVisible(windowHandle));
    // The viewport was set before the demo start-up ran; the clock starts after it.
    EXPECT_EQ(viewportAtStartup[2], 800);
    EXPECT_EQ(viewportAtStartup[3], 600);
    EXPECT_EQ(clockStart, 5555);
    EXPECT_EQ(clockFrequency, 1000);
    EXPECT_TRUE(headless::messageBoxes().empty());

    // Only the calls recorded after creation are compared, so the steps above do not count toward
    // the teardown.
    const size_t before = headless::calls().size();
    killGLWindow();
    const std::vector<std::string> teardown(headless::calls().begin() + static_cast<long>(before),
                                            headless::calls().end());
    // The display and cursor come back first, then the context is released and deleted, the device
    // context released, the window destroyed and the class unregistered. Each handle is nulled as
    // it goes.
    const std::vector<std::string> expected = {"restoreDisplayMode", "showCursor 1",  "releaseCurrent",
                                               "deleteGLContext",    "releaseDC",     "destroyWindow",
                                               "unregisterWindowClass OpenGL"};
    EXPECT_EQ(teardown, expected);
    EXPECT_TRUE(headless::messageBoxes().empty());
    EXPECT_FALSE(headless::displayModeChanged());
    EXPECT_TRUE(headless::cursorVisible());
    EXPECT_EQ(windowHandle, nullptr);
    EXPECT_EQ(deviceContext, nullptr);
    EXPECT_EQ(renderingContext, nullptr);
    // The screen is back at the desktop's size.
    int screenW = 0, screenH = 0;
    screenSize(&screenW, &screenH);
    EXPECT_EQ(screenW, 1280);
    EXPECT_EQ(screenH, 1024);
}

// The window rectangle's corner sits where a centred client would begin. For 1024x768 and 640x480
// that is ((1024-640)/2, (768-480)/2) = (192, 144), and the frame grows right and down from there.
// Likewise (1023-800)/2 truncates to 111.
TEST_F(ShellTest, NormalWindowPlacesItsFrameCornerWhereACentredClientWouldBegin) {
    struct {
        int screenW, screenH, width, height, x, y;
    } cases[] = {
        {1024, 768, 640, 480, 192, 144},
        {1023, 767, 800, 600, 111, 83},      // integer halves
        {640, 480, 1024, 768, -192, -144},   // larger than the screen: negative, truncated
    };
    for (const auto& c : cases) {
        // Resetting per row keeps called() from seeing earlier rows' calls.
        headless::reset();
        headless::setDisplay(c.screenW, c.screenH);
        ASSERT_TRUE(createGLWindow(title, c.width, c.height, 16, false, options.startup));
        const Rect r = headless::windowRect(windowHandle);
        EXPECT_EQ(r.left, c.x);
        EXPECT_EQ(r.top, c.y);
        int clientW = 0, clientH = 0;
        headless::clientSize(windowHandle, &clientW, &clientH);
        EXPECT_EQ(clientW, c.width);
        EXPECT_EQ(clientH, c.height);
        // The outer size is the client size plus the headless frame widths on each side.
        EXPECT_EQ(r.right - r.left, c.width + headless::frameLeft + headless::frameRight);
        EXPECT_EQ(r.bottom - r.top, c.height + headless::frameTop + headless::frameBottom);
        EXPECT_FALSE(called("changeDisplayMode"));
        EXPECT_FALSE(called("showCursor"));
        killGLWindow();
        // A normal window leaves the display and the cursor alone at the end too.
        EXPECT_FALSE(called("restoreDisplayMode"));
        EXPECT_FALSE(called("showCursor"));
    }
}

// texts lists the expected SHUTDOWN ERROR box texts in the order they appear.
struct TeardownCase {
    const char* name;
    const char* failingCall;
    std::vector<std::string> texts;
};

class TeardownFailure : public ShellTest, public ::testing::WithParamInterface<TeardownCase> {};

// The failure is armed only after a successful creation, so only the teardown step fails.
TEST_P(TeardownFailure, IsReportedAndTheTeardownGoesOn) {
    const TeardownCase& c = GetParam();
    ASSERT_TRUE(createGLWindow(title, 640, 480, 16, false, options.startup));
    headless::failCall(c.failingCall);
    killGLWindow();
    EXPECT_EQ(boxTexts("SHUTDOWN ERROR"), c.texts);
    // Shutdown boxes are informational, unlike the creation failures' ERROR boxes.
    for (const auto& box : headless::messageBoxes()) EXPECT_EQ(box.flags, MB_OK | MB_ICONINFORMATION);
    // Every later step still ran.
    EXPECT_TRUE(called("destroyWindow"));
    EXPECT_TRUE(called("unregisterWindowClass OpenGL"));
    EXPECT_EQ(renderingContext, nullptr);
    EXPECT_EQ(windowHandle, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TeardownFailure,
    ::testing::Values(
        TeardownCase{"ReleaseCurrent", "releaseCurrent", {"Release Of DC And RC Failed."}},
        TeardownCase{"DeleteContext", "deleteGLContext", {"Release Rendering Context Failed."}},
        TeardownCase{"ReleaseDC", "releaseDC", {"Release Device Context Failed."}},
        // A window that stays keeps its class registered, as on Win32.
        TeardownCase{"DestroyWindow", "destroyWindow", {"Could Not Release hWnd.", "Could Not Unregister Class."}},
        TeardownCase{"Unregister", "unregisterWindowClass", {"Could Not Unregister Class."}}),
    [](const ::testing::TestParamInfo<TeardownCase>& info) { return std::string(info.param.name); });

// The first teardown nulls the handles, so a second teardown issues no release, delete or destroy
// calls on stale values.
TEST_F(ShellTest, ASecondTeardownTouchesNoStaleHandle) {
    ASSERT_TRUE(createGLWindow(title, 640, 480, 16, false, options.startup));
    killGLWindow();
    const size_t before = headless::calls().size();
    killGLWindow();
    const std::vector<std::string> again(headless::calls().begin() + static_cast<long>(before), headless::calls().end());
    EXPECT_EQ(std::count(again.begin(), again.end(), "releaseDC"), 0);
    EXPECT_EQ(std::count(again.begin(), again.end(), "destroyWindow"), 0);
    EXPECT_EQ(std::count(again.begin(), again.end(), "deleteGLContext"), 0);
}

// The projection's aspect comes from the launch size, not from the size passed. A 1920x200 resize
// still gives 4:3, and a height of 0 yields a viewport height of 1.
TEST_F(ShellTest, ResizeKeepsTheLaunchAspectAndTakesHeightZeroAsOne) {
    TestGLContext gl(64, 64);
    ASSERT_TRUE(gl.ok());
    launchSettings.width = 800;
    launchSettings.height = 600;
    struct {
        int width, height, viewW, viewH;
    } cases[] = {{800, 600, 800, 600}, {300, 0, 300, 1}, {1920, 200, 1920, 200}};
    for (const auto& c : cases) {
        // GL_TEXTURE is selected first, so the mode check proves resizeGLScene switches to the
        // modelview itself.
        glMatrixMode(GL_TEXTURE);  // resizeGLScene leaves the modelview selected
        resizeGLScene(c.width, c.height);
        GLint viewport[4], mode = 0;
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], c.viewW);
        EXPECT_EQ(viewport[3], c.viewH);
        EXPECT_EQ(mode, GL_MODELVIEW);
        GLfloat projection[16], modelview[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        expectLaunchProjection(projection, 800.0 / 600.0);
        // The index i % 5 == 0 picks the diagonal (0, 5, 10, 15), so the modelview must be the
        // identity.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0f : 0.0f);
    }
}

TEST_F(ShellTest, SizeMessageResizesTheViewport) {
    TestGLContext gl(64, 64);
    ASSERT_TRUE(gl.ok());
    // lParam carries the width (300) in its low word and the height (200) in its high word.
    EXPECT_EQ(GLWindowProc(nullptr, WM_SIZE, 0, (200 << 16) | 300), 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 300);
    EXPECT_EQ(viewport[3], 200);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // The launch size is not set here, and the expected aspect is 640/480 rather than the 300/200
    // of the message.
    expectLaunchProjection(projection, 640.0 / 480.0);
}

// These are globals because the drawer callbacks have no context argument to count through.
int timelineQuads = 0;
int presentsSeen = 0;
void countQuad(uint32_t, float, const Quad&, bool) { ++timelineQuads; }
void countPresent() { ++presentsSeen; }

// A minimised window skips the timeline but still flushes and presents; an active one draws
// the timeline's frame before the present.
TEST_F(ShellTest, MinimisedPassesSkipTheTimelineButStillPresent) {
    TestGLContext gl(64, 64);
    ASSERT_TRUE(gl.ok());
    showState = ShowState();
    timelineDrawers.pictureQuad = countQuad;
    timelineQuads = presentsSeen = 0;

    // The same time is given twice, so the two passes differ only in windowActive.
    windowActive = false;
    EXPECT_TRUE(runStep(showState.demoTime, true, countPresent));
    EXPECT_EQ(timelineQuads, 0);
    EXPECT_EQ(presentsSeen, 1);

    windowActive = true;
    EXPECT_TRUE(runStep(showState.demoTime, true, countPresent));
    EXPECT_GT(timelineQuads, 0);
    EXPECT_EQ(presentsSeen, 2);

    // The drawers and the show state are restored so later tests see the defaults.
    timelineDrawers = defaultTimelineDrawers;
    showState = ShowState();
}

// Mirrors the linear step the test expects showState.randState to follow, with the value taken
// from bits 16 to 30. For example, seed 1 steps to 2745024, whose value is 41.
uint32_t nextRandState(uint32_t state) { return state * 214013u + 2531011u; }
int randValue(uint32_t state) { return static_cast<int>((state >> 16) & 0x7fffu); }

// In an active pass the timeline takes its values first (the flashes, the segment's own); the
// flicker takes the one after them, and in states 3 and 4 the pass takes none of its own.
TEST_F(ShellTest, FlickerTakesTheValueAfterTheTimelinesDraws) {
    TestGLContext gl(64, 64);
    ASSERT_TRUE(gl.ok());
    // Every drawer is replaced by a no-op, so the checks rest on randState and the counters alone.
    timelineDrawers = TimelineDrawers{
        [](Scene&, int32_t, int32_t, uint32_t, float) {},
        [](Scene&, int32_t, float) {},
        [](uint32_t, float, const Quad&, bool) {},
        [](uint32_t, uint32_t, float, const Quad&, float, ScrollAxis) {},
        [](uint32_t, float, const Quad&, float, ScrollAxis) {},
        [](uint32_t, float, const Quad&, float, ScrollAxis) {},
        [](uint32_t, float) {},
        [] {},
        [](const Animation&, Scene&) {},
    };
    sceneAmorp.firstFrame = 10;
    sceneAmorp.lastFrame = 50;

    struct {
        int32_t state;
        float time;  // inside the segment, outside every cue
    } cases[] = {{1, 5.0f}, {2, 25.0f}, {3, 40.0f}, {4, 60.0f}, {7, 130.0f}};
    for (const auto& c : cases) {
        // The search and the real pass start from identical state, so both take the same random
        // values.
        auto startPass = [&](uint32_t seed) {
            showState = ShowState();
            showState.timelineState = c.state;
            showState.demoTime = c.time;
            showState.frameCounterA = showState.frameCounterB = 30;
            keyDown[27] = false;
            showState.randState = seed;
        };
        // The first seed whose value after the timeline's draws makes a flicker while the
        // pass's first value would not, so a flicker drawn too early shows.
        const bool flickers = c.state != 3 && c.state != 4;
        // The search runs drawTimelineFrame alone to learn the state after the timeline. It stops
        // at a seed where the next value modulo 200 is above 190 (191 to 199) but the seed's own
        // next value is not.
        uint32_t seed = 1, afterTimeline = 0;
        for (;; ++seed) {
            // This bounds the search so that a timeline which never produces such a pair fails
            // instead of looping.
            ASSERT_LT(seed, 5000u) << "state " << c.state;
            startPass(seed);
            ASSERT_EQ(drawTimelineFrame(), 1);
            afterTimeline = showState.randState;
            // If the timeline took no value, afterTimeline would equal seed and the flicker's
            // position could not be told.
            ASSERT_NE(afterTimeline, seed) << "the timeline draws in state " << c.state;
            if (!flickers) break;
            if (randValue(nextRandState(afterTimeline)) % 200 > 190 && randValue(nextRandState(seed)) % 200 <= 190)
                break;
        }

        startPass(seed);
        ASSERT_TRUE(runStep(showState.demoTime, true, [] {}));
        // A flicker takes exactly one value after the timeline's; in states 3 and 4 the pass takes
        // none.
        EXPECT_EQ(showState.randState, flickers ? nextRandState(afterTimeline) : afterTimeline)
            << "state " << c.state;
        // Both counters start at 30, so 0 shows the flicker reset counter A, and anything else
        // shows it did not.
        if (flickers)
            EXPECT_EQ(showState.frameCounterA, 0) << "state " << c.state;
        else
            EXPECT_NE(showState.frameCounterA, 0) << "state " << c.state;
    }

    // Globals are restored so later tests see the default drawers, state and frame range.
    timelineDrawers = defaultTimelineDrawers;
    showState = ShowState();
    sceneAmorp.firstFrame = sceneAmorp.lastFrame = 0;
}

// A start-up that leaves the GL state the way WinMain must not keep it.
int startupThatMessesTheView() {
    // Resets the projection, the front face and culling, so the values seen at the first peek
    // prove WinMain set them itself after the start-up.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
    return 1;
}

TEST_F(ShellTest, WinMainFromTheDialogToTheTeardown) {
    using headless::DialogAction;
    headless::scriptDialog({{DialogAction::Click, 1010}, {DialogAction::Click, 1011},
                            {DialogAction::Click, 1001}, {DialogAction::Click, 1}});
    options.startup = startupThatMessesTheView;
    // Distinct last frames show at the first peek which scene each counter took its value from.
    sceneAmorp.lastFrame = 77;
    sceneAtunne.lastFrame = 99;

    // At the loop's first look at the queue, steps 4 to 7 have run.
    GLfloat projection[16] = {};
    GLint frontFace = 0, cullFace = 0;
    GLboolean culling = GL_FALSE;
    int32_t counterA = 0, counterB = 0;
    int peeks = 0;
    // Only the first look records the state. It then posts Escape, whose handling ends the loop so
    // WinMain returns 0.
    headless::onPeek([&] {
        if (peeks++ > 0) return;
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_FRONT_FACE, &frontFace);
        glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
        culling = glIsEnabled(GL_CULL_FACE);
        counterA = showState.frameCounterA;
        counterB = showState.frameCounterB;
        headless::postMessage(WM_KEYDOWN, VK_ESCAPE);
    });

    EXPECT_EQ(WinMain(options), 0);
    // The frame ranges are reset right away so the assertions below cannot leave them set for
    // later tests.
    sceneAmorp.lastFrame = sceneAtunne.lastFrame = 0;

    // The position is (1024-800)/2 = 112 and (768-600)/2 = 84, and the size is the client plus the
    // frame: 800+16 by 600+39.
    EXPECT_TRUE(called("createWindow overlapped 112,84 816x639"));  // 800 x 600 in a 1024 x 768 screen
    expectLaunchProjection(projection, 800.0 / 600.0);
    EXPECT_EQ(frontFace, GL_CW);
    EXPECT_EQ(cullFace, GL_BACK);
    EXPECT_EQ(culling, GL_TRUE);
    EXPECT_EQ(counterA, 77);
    EXPECT_EQ(counterB, 99);
    EXPECT_TRUE(called("unregisterWindowClass OpenGL"));
    EXPECT_EQ(windowHandle, nullptr);
    EXPECT_TRUE(headless::messageBoxes().empty());
}

}  // namespace
