// GTK 3 side of the Linux backend: the start-up dialog (dialog resource 101 rebuilt with GTK
// widgets at the resource's positions) and the message boxes.
//
// The dialog behaves as the Win32 one: its procedure gets WM_INITDIALOG, WM_COMMAND with the
// control id for every push button, box and radio button the viewer clicks (also through a
// mnemonic: "&" becomes GTK's "_"), IDCANCEL for Escape and WM_CLOSE when the window manager
// closes it. It has no close box. "&BeginDemo" is the default button, so Enter presses it.
#include "base/DataFile.h"
#include "base/DialogIds.h"
#include "base/Platform.h"
#include "app/emulation/Emulation.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

bool gtkReady() {
    static int ready = -1;
    if (ready < 0) {
        gtk_disable_setlocale();  // the C library's number formats stay "C" for the readers
        ready = gtk_init_check(nullptr, nullptr) ? 1 : 0;
    }
    return ready == 1;
}

// Dialog units in pixels: a quarter of the font's average width and an eighth of its height,
// for base units of 7 x 15 pixels, which fit GTK's default font as 6 x 13 fit "MS Sans Serif" 8.
int dluX(int x) { return x * 7 / 4; }
int dluY(int y) { return y * 15 / 8; }

struct Dialog {
    GtkWidget* window = nullptr;
    platform::DialogProc proc = nullptr;
    std::map<int, GtkWidget*> controls;
    bool ended = false;
    intptr_t result = 0;
    int quiet = 0;  // > 0 while the procedure itself changes a control: no notification
};

// Puts a control at its position and size in dialog units.
void place(GtkWidget* fixed, GtkWidget* widget, int x, int y, int w, int h) {
    gtk_widget_set_size_request(widget, dluX(w), dluY(h));
    gtk_fixed_put(GTK_FIXED(fixed), widget, dluX(x), dluY(y));
}

void notify(Dialog& d, int id) {
    if (d.ended || d.quiet > 0) return;
    d.proc(&d, platform::WM_COMMAND, static_cast<uintptr_t>(id), 0);
}

struct ControlRef {
    Dialog* dialog;
    int id;
};

void onClicked(GtkButton*, gpointer data) {
    ControlRef* ref = static_cast<ControlRef*>(data);
    notify(*ref->dialog, ref->id);
}

void onToggled(GtkToggleButton* button, gpointer data) {
    ControlRef* ref = static_cast<ControlRef*>(data);
    // A radio button reports the click that turns it on, not the one turning its neighbour off.
    if (GTK_IS_RADIO_BUTTON(button) && !gtk_toggle_button_get_active(button)) return;
    notify(*ref->dialog, ref->id);
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
    Dialog* d = static_cast<Dialog*>(data);
    if (!d->ended) d->proc(d, platform::WM_CLOSE, 0, 0);
    return TRUE;  // the window goes when the dialog ends
}

// The control a mnemonic letter belongs to, 0 for none.
int mnemonicControl(guint keyval) {
    switch (gdk_keyval_to_lower(keyval)) {
    case GDK_KEY_b: return IDC_BEGIN_DEMO;
    case GDK_KEY_a: return IDC_ABORT_MISSION;
    case GDK_KEY_w: return IDC_WINDOWED_MODE;
    case GDK_KEY_n: return IDC_NO_SOUND;
    case GDK_KEY_6: return IDC_640X480;
    case GDK_KEY_8: return IDC_800X600;
    case GDK_KEY_1: return IDC_1024X768;
    default: return 0;
    }
}

gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    Dialog* d = static_cast<Dialog*>(data);
    if (event->keyval == GDK_KEY_Escape) {
        notify(*d, static_cast<int>(platform::IDCANCEL));
        return TRUE;
    }
    // As in a Win32 dialog, where no control takes typed text a mnemonic letter works without
    // Alt too (GTK handles the Alt form itself).
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    const int id = modifiers == 0 ? mnemonicControl(event->keyval) : 0;
    if (id == 0) return FALSE;
    gtk_widget_mnemonic_activate(d->controls[id], FALSE);
    return TRUE;
}

GtkWidget* groupBox(const char* label) {
    GtkWidget* frame = gtk_frame_new(label);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_ETCHED_IN);
    return frame;
}

// The dialog's picture: res/dialog.bmp in the data folder, 256 x 256; an empty sunken frame
// when it cannot be read.
GtkWidget* picture() {
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
    const std::string path = resolveDataPath("res\\dialog.bmp");
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (pixbuf) {
        GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
        gtk_widget_set_halign(image, GTK_ALIGN_START);
        gtk_widget_set_valign(image, GTK_ALIGN_START);
        gtk_container_add(GTK_CONTAINER(frame), image);
        g_object_unref(pixbuf);
    } else {
        std::fprintf(stderr, "vesperine: no dialog picture: %s\n", error ? error->message : path.c_str());
        if (error) g_error_free(error);
    }
    return frame;
}

}  // namespace

namespace platform {

intptr_t dialogBox(int, DialogProc proc) {
    if (!gtkReady()) {
        std::fprintf(stderr, "vesperine: the start-up dialog cannot be shown (no display)\n");
        return -1;
    }
    Dialog d;
    d.proc = proc;
    d.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(d.window);
    gtk_window_set_title(window, "Tarnquil : Vesperine");
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_deletable(window, FALSE);  // no close box
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_modal(window, TRUE);

    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, dluX(338), dluY(189));
    gtk_widget_set_margin_end(fixed, dluX(4));  // GTK's buttons come out wider than their slots
    gtk_container_add(GTK_CONTAINER(d.window), fixed);

    // Frames first, so the controls they surround are drawn over them.
    place(fixed, groupBox("Resolution:"), 202, 43, 121, 74);
    place(fixed, groupBox(nullptr), 202, 11, 121, 22);
    place(fixed, groupBox(nullptr), 201, 128, 121, 22);
    // The picture control takes the size of its bitmap, as a Win32 bitmap static does.
    gtk_fixed_put(GTK_FIXED(fixed), picture(), dluX(14), dluY(14));

    ControlRef refs[] = {{&d, IDC_BEGIN_DEMO}, {&d, IDC_ABORT_MISSION}, {&d, IDC_WINDOWED_MODE}, {&d, IDC_NO_SOUND},
                         {&d, IDC_640X480},    {&d, IDC_800X600},       {&d, IDC_1024X768}};
    GtkWidget* begin = gtk_button_new_with_mnemonic("_BeginDemo");
    GtkWidget* abort = gtk_button_new_with_mnemonic("_AbortMission");
    GtkWidget* windowed = gtk_check_button_new_with_mnemonic("_Windowed Mode");
    GtkWidget* noSound = gtk_check_button_new_with_mnemonic("_No Sound");
    GtkWidget* r640 = gtk_radio_button_new_with_mnemonic(nullptr, "_640x480");
    GtkWidget* r800 = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(r640), "_800x600");
    GtkWidget* r1024 = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(r640), "_1024x768");
    place(fixed, begin, 277, 159, 43, 15);
    place(fixed, abort, 203, 159, 46, 15);
    place(fixed, windowed, 207, 19, 72, 10);
    place(fixed, noSound, 208, 137, 48, 10);
    place(fixed, r640, 207, 59, 43, 10);
    place(fixed, r800, 207, 77, 43, 10);
    place(fixed, r1024, 208, 95, 47, 10);
    d.controls = {{IDC_BEGIN_DEMO, begin}, {IDC_ABORT_MISSION, abort}, {IDC_WINDOWED_MODE, windowed},
                  {IDC_NO_SOUND, noSound}, {IDC_640X480, r640}, {IDC_800X600, r800}, {IDC_1024X768, r1024}};

    g_signal_connect(begin, "clicked", G_CALLBACK(onClicked), &refs[0]);
    g_signal_connect(abort, "clicked", G_CALLBACK(onClicked), &refs[1]);
    g_signal_connect(windowed, "toggled", G_CALLBACK(onToggled), &refs[2]);
    g_signal_connect(noSound, "toggled", G_CALLBACK(onToggled), &refs[3]);
    g_signal_connect(r640, "toggled", G_CALLBACK(onToggled), &refs[4]);
    g_signal_connect(r800, "toggled", G_CALLBACK(onToggled), &refs[5]);
    g_signal_connect(r1024, "toggled", G_CALLBACK(onToggled), &refs[6]);
    g_signal_connect(d.window, "delete-event", G_CALLBACK(onDelete), &d);
    g_signal_connect(d.window, "key-press-event", G_CALLBACK(onKey), &d);

    gtk_widget_set_can_default(begin, TRUE);
    gtk_window_set_default(window, begin);
    gtk_window_set_focus(window, begin);

    d.proc(&d, WM_INITDIALOG, 0, 0);

    // A caption and a border but no close, minimise or maximise box: the window manager may
    // only move it.
    gtk_widget_realize(d.window);
    GdkWindow* frame = gtk_widget_get_window(d.window);
    gdk_window_set_functions(frame, GDK_FUNC_MOVE);
    gdk_window_set_decorations(frame, static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE));

    if (!d.ended) {
        gtk_widget_show_all(d.window);
        while (!d.ended) gtk_main_iteration();
    }
    gtk_widget_destroy(d.window);
    while (gtk_events_pending()) gtk_main_iteration();
    gdk_display_flush(gdk_display_get_default());
    return d.result;
}

void checkRadioButton(Handle dialog, int firstId, int lastId, int checkId) {
    Dialog* d = static_cast<Dialog*>(dialog);
    d->quiet++;
    for (auto& control : d->controls)
        if (control.first >= firstId && control.first <= lastId && GTK_IS_RADIO_BUTTON(control.second))
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(control.second), control.first == checkId);
    d->quiet--;
}

bool isDlgButtonChecked(Handle dialog, int id) {
    const Dialog* d = static_cast<Dialog*>(dialog);
    auto it = d->controls.find(id);
    return it != d->controls.end() && GTK_IS_TOGGLE_BUTTON(it->second) &&
           gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(it->second));
}

void endDialog(Handle dialog, intptr_t result) {
    Dialog* d = static_cast<Dialog*>(dialog);
    d->ended = true;
    d->result = result;
    gtk_widget_hide(d->window);
    gdk_display_flush(gdk_display_get_default());
}

}  // namespace platform

// The box itself, after the shared emulation has written its standard-error copy.
int emulation::native::showMessageBox(platform::Handle, const char* text, const char* caption, uint32_t flags) {
    using namespace platform;
    if (!gtkReady()) return IDOK;
    std::string line = text;
    while (!line.empty() && line.back() == '\n') line.pop_back();

    GtkMessageType type = GTK_MESSAGE_OTHER;
    switch (flags & 0xF0u) {
    case MB_ICONERROR: type = GTK_MESSAGE_ERROR; break;
    case MB_ICONEXCLAMATION: type = GTK_MESSAGE_WARNING; break;
    case MB_ICONINFORMATION: type = GTK_MESSAGE_INFO; break;
    default: break;
    }
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", line.c_str());
    gtk_window_set_title(GTK_WINDOW(box), caption);
    gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
    gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    while (gtk_events_pending()) gtk_main_iteration();
    gdk_display_flush(gdk_display_get_default());
    return IDOK;
}
