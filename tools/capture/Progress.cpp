// Progress of a capture: frames done, frames per second, time left.
#include "tools/capture/Progress.h"

#include <cinttypes>
#include <cstdio>
#include <unistd.h>

// Checks once whether standard error is a terminal; that choice picks between redrawing in place
// and printing log lines.
ProgressBar::ProgressBar(int64_t totalFrames)
    : total_(totalFrames), terminal_(isatty(STDERR_FILENO) == 1), started_(Clock::now()),
      lastDrawn_(started_) {}

void ProgressBar::update(int64_t done) {
    const Clock::time_point now = Clock::now();
    const Clock::duration every = terminal_ ? std::chrono::milliseconds(200) : std::chrono::seconds(30);
    // Skipped when too soon after the last draw, except on a terminal at the last frame, so the
    // bar always ends full.
    if (now - lastDrawn_ < every && (done < total_ || !terminal_)) return;
    lastDrawn_ = now;

    const double elapsed = std::chrono::duration<double>(now - started_).count();
    const double fps = elapsed > 0.0 ? static_cast<double>(done) / elapsed : 0.0;
    constexpr int barWidth = 30;
    // For example, 50 of 200 frames fill 30 · 50 / 200 = 7 cells; a total of 0 shows a full bar.
    const int filled = total_ > 0 ? static_cast<int>(barWidth * done / total_) : barWidth;
    char bar[barWidth + 1];
    for (int i = 0; i < barWidth; ++i) bar[i] = i < filled ? '#' : '-';
    bar[barWidth] = '\0';

    char left[32] = "--:--";
    if (fps > 0.0) {
        // Rounded to whole seconds: 90 frames left at 30 fps give 3, printed as 0:03.
        const int64_t seconds = static_cast<int64_t>(static_cast<double>(total_ - done) / fps + 0.5);
        std::snprintf(left, sizeof left, "%" PRId64 ":%02d", seconds / 60, static_cast<int>(seconds % 60));
    }
    // \r returns to the start of the line, and \x1b[K clears whatever a longer earlier line left
    // there.
    if (terminal_)
        std::fprintf(stderr, "\r[%s] %" PRId64 "/%" PRId64 " frames  %.1f fps  %s left \x1b[K", bar, done,
                     total_, fps, left);
    else
        std::fprintf(stderr, "vesperine-capture: %" PRId64 "/%" PRId64 " frames, %.1f fps, %s left\n", done,
                     total_, fps, left);
    std::fflush(stderr);
}

void ProgressBar::finish() {
    // Log output ends each line itself, so there is nothing to clear.
    if (!terminal_) return;
    std::fprintf(stderr, "\r\x1b[K");
    std::fflush(stderr);
}
