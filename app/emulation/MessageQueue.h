// The window-message queue each platform backend keeps: messages are taken in the order they
// were posted, and a posted quit message is taken only once nothing else is pending, as the
// Win32 queue delivers WM_QUIT. Portable: no windowing or GL header belongs here.
#pragma once

#include "base/Platform.h"

#include <deque>

namespace platform {

class MessageQueue {
public:
    void post(const Message& message) { pending_.push_back(message); }

    // Marks the quit message as posted; a later call replaces the exit code.
    void postQuit(int exitCode) {
        quitPosted_ = true;
        quitCode_ = exitCode;
    }

    // True when no ordinary message is pending (a posted quit message does not count).
    bool empty() const { return pending_.empty(); }

    // Takes the oldest pending message, or else the quit message (WM_QUIT, wParam = its exit
    // code, no window) once; false when there is neither.
    bool take(Message* message) {
        if (!pending_.empty()) {
            *message = pending_.front();
            pending_.pop_front();
            return true;
        }
        if (!quitPosted_) return false;
        quitPosted_ = false;
        *message = Message{nullptr, WM_QUIT, static_cast<uintptr_t>(quitCode_), 0};
        return true;
    }

    // Forgets the pending messages of a window that is gone.
    void dropWindow(Handle window) {
        for (auto it = pending_.begin(); it != pending_.end();)
            it = it->window == window ? pending_.erase(it) : it + 1;
    }

private:
    std::deque<Message> pending_;
    bool quitPosted_ = false;
    int quitCode_ = 0;
};

}  // namespace platform
