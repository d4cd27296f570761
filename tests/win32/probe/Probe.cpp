// vesperine-probe: looks at the Windows program from inside Windows (under Wine in the tests)
// and prints what it finds, one fact per line, for the tests on the build machine to check.
//   vesperine-probe dialog PROGRAM.EXE   the start-up dialog built from the program's own
//                                        resource 101: caption, font, styles, and per control
//                                        its id, class, text, styles and rectangle in dialog units
//   vesperine-probe window TITLE         the demo window ("OpenGL" class): client size, styles,
//                                        whether it is the foreground window
//   vesperine-probe state TITLE          the running start-up dialog's check boxes and radio
//                                        buttons: "checked ID 0|1" per control
//   vesperine-probe box CAPTION          the text of the message box with that caption
//   vesperine-probe close TITLE          asks the running start-up dialog to close (WM_CLOSE)
//   vesperine-probe mode                 the display's current mode
// Exit code 0 when it found what it was asked about, 1 when not, 2 for a usage error.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

INT_PTR CALLBACK quietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The dialog units that MapDialogRect turns into exactly `pixels` on one axis, or -1 when no
// whole number of units does (a control that sized itself, such as a picture).
LONG unitsFor(HWND dialog, LONG pixels, bool horizontal) {
    for (LONG units = 0; units <= 4000; ++units) {
        RECT r{units, units, units, units};
        MapDialogRect(dialog, &r);
        const LONG mapped = horizontal ? r.left : r.top;
        if (mapped == pixels) return units;
        if (mapped > pixels) break;
    }
    return -1;
}

// A control's place and size in its dialog's dialog units, each mapped on its own as the
// dialog manager maps a template's position and size: {x, y, width, height}.
RECT dialogUnits(HWND dialog, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return RECT{unitsFor(dialog, r.left, true), unitsFor(dialog, r.top, false), unitsFor(dialog, r.right - r.left, true),
                unitsFor(dialog, r.bottom - r.top, false)};
}

int probeDialog(const char* program) {
    HMODULE module = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        std::printf("error: cannot load %s (%lu)\n", program, GetLastError());
        return 1;
    }
    HWND dialog = CreateDialogParamA(module, MAKEINTRESOURCEA(101), nullptr, quietDialog, 0);
    if (!dialog) {
        std::printf("error: no dialog 101 in %s (%lu)\n", program, GetLastError());
        return 1;
    }
    char text[256];
    GetWindowTextA(dialog, text, sizeof text);
    std::printf("caption %s\n", text);
    const LONG style = GetWindowLongA(dialog, GWL_STYLE);
    std::printf("style popup=%d caption=%d sysmenu=%d modalframe=%d\n", (style & WS_POPUP) != 0,
                (style & WS_CAPTION) == WS_CAPTION, (style & WS_SYSMENU) != 0,
                (GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME) != 0);
    RECT client;
    GetClientRect(dialog, &client);
    RECT units{0, 0, 338, 189};
    MapDialogRect(dialog, &units);
    std::printf("client %ldx%ld expected %ldx%ld\n", client.right, client.bottom, units.right, units.bottom);
    if (HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0))) {
        LOGFONTA logFont{};
        GetObjectA(font, sizeof logFont, &logFont);
        std::printf("font %s\n", logFont.lfFaceName);
    }
    for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
        char className[64];
        GetClassNameA(control, className, sizeof className);
        const LONG controlStyle = GetWindowLongA(control, GWL_STYLE);
        const bool picture = std::strcmp(className, "Static") == 0 && (controlStyle & 0x1F) == SS_BITMAP;
        text[0] = '\0';
        if (!picture) GetWindowTextA(control, text, sizeof text);  // a picture's text is its resource id
        const LONG extended = GetWindowLongA(control, GWL_EXSTYLE);
        const RECT r = dialogUnits(dialog, control);
        std::printf("control id=%d class=%s text=\"%s\" at=%ld,%ld size=%ldx%ld type=%ld tabstop=%d clientedge=%d",
                    static_cast<short>(GetDlgCtrlID(control)), className, text, r.left, r.top, r.right, r.bottom,
                    controlStyle & 0x1F, (controlStyle & WS_TABSTOP) != 0,
                    (extended & WS_EX_CLIENTEDGE) != 0);
        if (picture) {
            // What the control shows, and the bitmap resource 103 as stored in the program.
            BITMAP bitmap{};
            HBITMAP shown = reinterpret_cast<HBITMAP>(SendMessageA(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
            if (shown && GetObjectA(shown, sizeof bitmap, &bitmap))
                std::printf(" shows=%ldx%ld", bitmap.bmWidth, bitmap.bmHeight);
            HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(103), MAKEINTRESOURCEA(2));  // RT_BITMAP
            const auto* header = found ? static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, found)))
                                       : nullptr;
            if (header)
                std::printf(" bitmap103=%ldx%ldx%d", header->biWidth, header->biHeight, header->biBitCount);
        }
        std::printf("\n");
    }
    DestroyWindow(dialog);
    FreeLibrary(module);
    return 0;
}

int probeWindow(const char* title) {
    HWND window = FindWindowA("OpenGL", title);
    if (!window) {
        std::printf("error: no window of class OpenGL titled %s\n", title);
        return 1;
    }
    RECT client, outer;
    GetClientRect(window, &client);
    GetWindowRect(window, &outer);
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf("client %ldx%ld\n", client.right - client.left, client.bottom - client.top);
    std::printf("origin %ld,%ld\n", origin.x, origin.y);
    std::printf("outer %ld,%ld %ldx%ld\n", outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top);
    std::printf("style popup=%d overlapped=%d\n", (style & WS_POPUP) != 0,
                (style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW);
    std::printf("foreground %d\n", GetForegroundWindow() == window);
    return 0;
}

// The start-up dialog (or a message box): a dialog-class window with the title, once it is
// shown. The window exists, hidden, before WM_INITDIALOG has set its controls; the dialog
// manager shows it only afterwards.
HWND findDialog(const char* title) {
    HWND dialog = FindWindowA("#32770", title);
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

int probeState(const char* title) {
    HWND dialog = findDialog(title);
    if (!dialog) return 1;
    for (int id : {1000, 1001, 1003, 1010, 1011})
        std::printf("checked %d %d\n", id, IsDlgButtonChecked(dialog, id) == BST_CHECKED);
    return 0;
}

int probeBox(const char* caption) {
    HWND box = findDialog(caption);
    if (!box) return 1;
    char text[512] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);  // a message box's text is control 0xFFFF
    std::printf("text %s\n", text);
    return 0;
}

int probeClose(const char* title) {
    HWND dialog = findDialog(title);
    return dialog && PostMessageA(dialog, WM_CLOSE, 0, 0) ? 0 : 1;
}

int probeMode() {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return 1;
    std::printf("mode %lux%lu\n", mode.dmPelsWidth, mode.dmPelsHeight);
    std::printf("screen %dx%d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int result = 2;
    if (argc == 3 && std::strcmp(argv[1], "dialog") == 0) result = probeDialog(argv[2]);
    else if (argc == 3 && std::strcmp(argv[1], "window") == 0) result = probeWindow(argv[2]);
    else if (argc == 3 && std::strcmp(argv[1], "state") == 0) result = probeState(argv[2]);
    else if (argc == 3 && std::strcmp(argv[1], "box") == 0) result = probeBox(argv[2]);
    else if (argc == 3 && std::strcmp(argv[1], "close") == 0) result = probeClose(argv[2]);
    else if (argc == 2 && std::strcmp(argv[1], "mode") == 0) result = probeMode();
    else std::fprintf(stderr, "usage: vesperine-probe dialog PROGRAM.EXE | window TITLE | state TITLE | box CAPTION | close TITLE | mode\n");
    std::fflush(stdout);
    return result;
}
