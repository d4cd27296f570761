// The start-up dialog's outcomes: what each way through it does to the launch settings and to
// the dialog result, and what WinMain does with a closed or failed dialog.
#include "tests/app/ShellFixture.h"

#include "app/headless/HeadlessAudio.h"

using headless::DialogAction;

namespace {

DialogAction click(int id) { return DialogAction{DialogAction::Click, id}; }
DialogAction command(int id) { return DialogAction{DialogAction::Command, id}; }
DialogAction closeBox() { return DialogAction{DialogAction::Close, 0}; }

struct DialogCase {
    const char* name;
    std::vector<DialogAction> actions;
    intptr_t result;
    int width, height;
    bool fullscreen, noSound;
};

class DialogOutcome : public ShellTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialogOutcome, SetsLaunchSettingsAndResult) {
    const DialogCase& c = GetParam();
    launchSettings.noSound = false;
    headless::scriptDialog(c.actions);
    EXPECT_EQ(platform::dialogBox(101, StartupDialogProc), c.result);
    EXPECT_EQ(launchSettings.width, c.width);
    EXPECT_EQ(launchSettings.height, c.height);
    EXPECT_EQ(launchSettings.fullscreen, c.fullscreen);
    EXPECT_EQ(launchSettings.noSound, c.noSound);
    EXPECT_EQ(launchSettings.colorBits, 16);  // no control changes it
}

const int begin = 1, windowed = 1010, noSound = 1011, r800 = 1001, r1024 = 1003, r640 = 1000;

INSTANTIATE_TEST_SUITE_P(
    Table, DialogOutcome,
    ::testing::Values(
        DialogCase{"BeginAsItStarts", {click(begin)}, 1, 640, 480, true, false},
        DialogCase{"Windowed", {click(windowed), click(begin)}, 1, 640, 480, false, false},
        DialogCase{"WindowedTwiceIsFullScreen", {click(windowed), click(windowed), click(begin)}, 1, 640, 480, true, false},
        DialogCase{"NoSound", {click(noSound), click(begin)}, 1, 640, 480, true, true},
        DialogCase{"Radio800", {click(r800), click(begin)}, 1, 800, 600, true, false},
        DialogCase{"Radio1024Windowed", {click(r1024), click(windowed), click(begin)}, 1, 1024, 768, false, false},
        DialogCase{"BackTo640", {click(r1024), click(r640), click(begin)}, 1, 640, 480, true, false},
        // Escape sends IDCANCEL, which does nothing: the dialog stays and BeginDemo still works.
        DialogCase{"EscapeDoesNothing", {click(r800), command(2), click(begin)}, 1, 800, 600, true, false},
        // Closing gives 0 and leaves every setting as it was, ticked boxes included.
        DialogCase{"ClosedAfterChoices", {click(r800), click(windowed), click(noSound), closeBox()}, 0, 640, 480, true, false},
        // Box notifications alone never end the dialog (the script runs out: -1).
        DialogCase{"BoxesAloneDoNotEnd", {click(windowed), click(noSound)}, -1, 640, 480, true, false}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

TEST_F(ShellTest, DialogStartsWith640CheckedAndBothBoxesClear) {
    headless::scriptDialog({});
    platform::dialogBox(101, StartupDialogProc);
    EXPECT_TRUE(headless::dialogControlChecked(1000));
    EXPECT_FALSE(headless::dialogControlChecked(1001));
    EXPECT_FALSE(headless::dialogControlChecked(1003));
    EXPECT_FALSE(headless::dialogControlChecked(1010));
    EXPECT_FALSE(headless::dialogControlChecked(1011));
}

TEST_F(ShellTest, BeginWithNoRadioCheckedKeepsTheSize) {
    launchSettings.width = 320;
    launchSettings.height = 200;
    // A dialog whose radio buttons are all clear: the size stays as it stands.
    auto proc = [](platform::Handle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        if (message == platform::WM_INITDIALOG) {
            platform::checkRadioButton(dialog, 1000, 1003, 0);
            return 0;
        }
        return StartupDialogProc(dialog, message, wParam, lParam);
    };
    headless::scriptDialog({click(begin)});
    EXPECT_EQ(platform::dialogBox(101, proc), 1);
    EXPECT_EQ(launchSettings.width, 320);
    EXPECT_EQ(launchSettings.height, 200);
}

TEST_F(ShellTest, AbortMissionExitsWithZeroAtOnce) {
    headless::scriptDialog({click(windowed), click(1007)});
    EXPECT_EXIT(WinMain(options), ::testing::ExitedWithCode(0), "");
}

TEST_F(ShellTest, ClosedDialogEndsWinMainWithZeroTouchingNothing) {
    launchSettings.noSound = false;  // sound on as at start: still no music call
    headless::scriptDialog({closeBox()});
    EXPECT_EQ(WinMain(options), 0);
    EXPECT_FALSE(headlessAudio::isOpen());
    EXPECT_FALSE(called("registerWindowClass"));
    EXPECT_FALSE(called("changeDisplayMode"));
    EXPECT_TRUE(headless::messageBoxes().empty());
}

// A dialog that cannot be shown gives -1, and the demo starts with the settings as they stand:
// full screen at 640 x 480, here on a display that has no such mode.
TEST_F(ShellTest, FailedDialogStartsWithDefaultSettings) {
    headless::failDialog();
    headless::setDisplay(1280, 1024);
    launchSettings.noSound = true;  // sound on would open the soundtrack first
    EXPECT_EQ(WinMain(options), 0);
    EXPECT_TRUE(called("changeDisplayMode 640x480x16"));
    EXPECT_EQ(boxTexts("ERROR"), std::vector<std::string>{"Program Will Now Close."});
}

}  // namespace
