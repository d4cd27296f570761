// The window procedure's message table: key table, active flag, refused power requests, the
// quit message, and what goes on to the default procedure.
#include "tests/app/ShellFixture.h"

namespace {

using namespace platform;

// Any value other than 0 works here. It lets the table test tell a result passed back from
// defWindowProc apart from the procedure's own 0.
constexpr Result defaultResult = 4242;

// Packs the active flag into the low word and the minimised flag into the high word. For example,
// activateParam(false, true) gives 0x10000 and activateParam(true, true) gives 0x10001.
uintptr_t activateParam(bool active, bool minimised) { return (active ? 1u : 0u) | (minimised ? 0x10000u : 0u); }

// One row of the message table. Its name also becomes the test's name suffix, so each name must be
// unique and usable in a test name.
struct ProcCase {
    const char* name;
    uint32_t message;
    uintptr_t wParam;
    bool toDefault;  // goes on to defWindowProc, whose result comes back
    bool quits;      // posts the quit message with code 0
};

class MessageTable : public ShellTest, public ::testing::WithParamInterface<ProcCase> {};

// The default procedure's result is set before the call, so a message passed on returns 4242 and a
// handled one returns 0. The window handle and lParam play no part in these rows.
TEST_P(MessageTable, HandlesOrPassesOn) {
    const ProcCase& c = GetParam();
    headless::setDefWindowProcResult(defaultResult);
    const Result result = GLWindowProc(nullptr, c.message, c.wParam, 0);
    EXPECT_EQ(result, c.toDefault ? defaultResult : 0);
    EXPECT_EQ(called("defWindowProc"), c.toDefault);
    EXPECT_EQ(called("postQuitMessage 0"), c.quits);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MessageTable,
    ::testing::Values(ProcCase{"ScreenSaverRefused", WM_SYSCOMMAND, SC_SCREENSAVE, false, false},
                      ProcCase{"MonitorPowerRefused", WM_SYSCOMMAND, SC_MONITORPOWER, false, false},
                      // Only the exact values are refused; SC_CLOSE and neighbours behave as usual.
                      ProcCase{"ScreenSaverPlusOne", WM_SYSCOMMAND, SC_SCREENSAVE + 1, true, false},
                      ProcCase{"MonitorPowerPlusTwo", WM_SYSCOMMAND, SC_MONITORPOWER + 2, true, false},
                      ProcCase{"SysCommandClose", WM_SYSCOMMAND, 0xF060, true, false},
                      ProcCase{"Close", WM_CLOSE, 0, false, true},
                      ProcCase{"EscapeDown", WM_KEYDOWN, VK_ESCAPE, false, true},
                      ProcCase{"OtherKeyDown", WM_KEYDOWN, 'A', false, false},
                      ProcCase{"KeyUp", WM_KEYUP, VK_ESCAPE, false, false},
                      ProcCase{"Activate", WM_ACTIVATE, 1, false, false},
                      ProcCase{"AltEscapeIsASystemKey", WM_SYSKEYDOWN, VK_ESCAPE, true, false},
                      ProcCase{"SystemKeyUp", WM_SYSKEYUP, 'W', true, false},
                      ProcCase{"Unknown", 0x0401, 7, true, false}),
    [](const ::testing::TestParamInfo<ProcCase>& info) { return std::string(info.param.name); });

// The table is indexed by wParam directly: VK_ESCAPE lands at 27 and 'A' at 0x41. Releasing one
// key leaves every other entry as it was.
TEST_F(ShellTest, KeysGoIntoTheTableByVirtualKeyCode) {
    GLWindowProc(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);
    GLWindowProc(nullptr, WM_KEYDOWN, 0x41, 0);
    EXPECT_TRUE(keyDown[27]);
    EXPECT_TRUE(keyDown[0x41]);
    GLWindowProc(nullptr, WM_KEYUP, 0x41, 0);
    EXPECT_FALSE(keyDown[0x41]);
    EXPECT_TRUE(keyDown[27]);

    // Keys with Alt arrive as system keys and never reach the table.
    GLWindowProc(nullptr, WM_SYSKEYDOWN, 0x57, 0);
    EXPECT_FALSE(keyDown[0x57]);
    // A system key up for W does not clear an entry set by an ordinary key down, so the two paths
    // are kept apart in both directions.
    GLWindowProc(nullptr, WM_KEYDOWN, 0x57, 0);
    GLWindowProc(nullptr, WM_SYSKEYUP, 0x57, 0);
    EXPECT_TRUE(keyDown[0x57]);
}

// 256 is the first index past the 256-entry table; the larger codes check that no truncation wraps
// them back into it. The snapshot shows nothing was written, the 0 results show the messages were
// still handled, and no code quits.
TEST_F(ShellTest, KeyCodesOutsideTheTableAreIgnored) {
    bool before[256];
    std::copy(std::begin(keyDown), std::end(keyDown), before);
    for (uintptr_t code : {uintptr_t{256}, uintptr_t{0x10000}, ~uintptr_t{0}}) {
        EXPECT_EQ(GLWindowProc(nullptr, WM_KEYDOWN, code, 0), 0);
        EXPECT_EQ(GLWindowProc(nullptr, WM_KEYUP, code, 0), 0);
    }
    EXPECT_TRUE(std::equal(std::begin(keyDown), std::end(keyDown), before));
    EXPECT_FALSE(called("postQuitMessage"));
}

// windowActive is set to the opposite of each row's expectation first, so every row proves the
// procedure wrote the flag.
TEST_F(ShellTest, ActiveUnlessMinimised) {
    struct {
        bool active, minimised, expected;
    } cases[] = {
        {true, false, true},
        {false, false, true},  // losing activation without minimising keeps the demo running
        {false, true, false},
        {true, true, false},
    };
    for (const auto& c : cases) {
        windowActive = !c.expected;
        EXPECT_EQ(GLWindowProc(nullptr, WM_ACTIVATE, activateParam(c.active, c.minimised), 0), 0);
        EXPECT_EQ(windowActive, c.expected) << "active " << c.active << " minimised " << c.minimised;
    }
}

}  // namespace
