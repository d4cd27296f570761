// The player's moves: seeks through the kept states, the clock restarted at the new step, the
// soundtrack put at the step's sample.
#include "app/ShowPlayer.h"

#include "base/Platform.h"
#include "music/Music.h"

const char* const playerKeysHelp =
    "  Space                  pause, or play on\n"
    "  Left, Right            5 s back or forward (30 s with Shift)\n"
    "  Page Up, Page Down     the previous or the next segment (Page Up past a segment's\n"
    "                         first second goes back to its start)\n"
    "  Home                   the start of the show\n"
    "  .                      one step (1/60 s) forward while paused\n"
    "  L                      play the current segment over and over; L again stops\n"
    "  Escape                 quit\n";

namespace {

// Where a step is, as the player's messages name it: "m:ss.cc (step n)".
std::string whereText(int64_t step) { return stepText(step) + " (step " + std::to_string(step) + ")"; }

// The segment whose start is the last at or before `step`: the chapter a step belongs to (the
// show's return to segment 9 after 10 and 11 is no chapter of its own).
int32_t chapterOf(int64_t step) {
    int32_t chapter = 1;
    for (int32_t s = 2; s <= 11; ++s)
        if (step >= segmentStartStep(s)) chapter = s;
    return chapter;
}

void say(std::string* message, const std::string& text) {
    if (message) *message = text;
}

// What a move's message adds when the soundtrack could not follow it (`soundError`, the sound
// layer's code): nothing when it followed.
std::string soundText(int soundError) {
    return soundError == 0 ? std::string() : std::string("; the sound could not follow: ") + fmodErrorText(soundError);
}

}  // namespace

ShowPlayer::ShowPlayer(int64_t frequency) : clock_(frequency), seeker_(showState), frequency_(frequency) {}

StepRun ShowPlayer::take(int64_t elapsed) {
    if (paused_) {
        StepRun run;
        if (!stepAsked_) return run;
        stepAsked_ = false;
        const int64_t step = stepAfter();
        if (step != clock_.nextStep()) seeker_.seek(step);
        run.first = run.last = shown_ = step;
        clock_.restartAt(step + 1, elapsed);
        return run;
    }
    if (looping() && clock_.nextStep() >= loopEnd_) {
        // Again from the loop's start, which takes the time its end would have had; when that
        // time is more than a step gone (a step taken past the end while paused, a loop asked
        // for after the show's end), the start is due now, as the soundtrack is put there now.
        const int64_t endDue = clock_.stepDueAt(loopEnd_);
        jumpTo(loopStart_, elapsed - endDue > stepDueAt(1, frequency_) ? elapsed : endDue);
        const int sound = seekMusic(loopStart_);
        if (sound != 0) notice_ = "looping: again at " + whereText(loopStart_) + soundText(sound);
    }
    const StepRun run = clock_.take(elapsed, looping() ? loopEnd_ - 1 : INT64_MAX);
    // More steps were due than a pass runs (a stall, a hidden page, a minimised window): the
    // show is put where the played show stands before the first step run, so every cue,
    // counter and segment after the stall is the played show's.
    if (run.givenUp > 0) seeker_.reach(run.first);
    if (!run.empty()) shown_ = run.last;
    return run;
}

int64_t ShowPlayer::stepAfter() const {
    return looping() && clock_.nextStep() >= loopEnd_ ? loopStart_ : clock_.nextStep();
}

int64_t ShowPlayer::wakeAt(int64_t elapsed) const {
    // Paused, the loop looks at the messages sixty times a second.
    return paused_ ? elapsed + (frequency_ > 0 ? frequency_ / showStepsPerSecond : 0) : clock_.nextStepDueAt();
}

void ShowPlayer::jumpTo(int64_t step, int64_t dueAt) {
    seeker_.seek(step);
    clock_.restartAt(step, dueAt);
}

bool ShowPlayer::seek(int64_t step, int64_t elapsed, std::string* message) {
    if (step < 0 || step >= showLengthSteps) {
        say(message, "can't go to " + std::string(step < 0 ? "-" : "") + stepText(step < 0 ? -step : step) +
                         ": the show runs from 0:00.00 to " + stepText(showLengthSteps - 1));
        return false;
    }
    if (looping() && (step < loopStart_ || step >= loopEnd_)) loopStart_ = loopEnd_ = 0;
    jumpTo(step, elapsed);
    shown_ = step;
    seekSound_ = 0;
    if (paused_)
        stepAsked_ = true;  // the picture shows the step; the soundtrack waits for the resume
    else
        seekSound_ = seekMusic(step);
    say(message, "at " + whereText(step) + (paused_ ? ", paused" : "") + soundText(seekSound_));
    return true;
}

std::string ShowPlayer::takeNotice() {
    std::string notice;
    notice.swap(notice_);
    return notice;
}

bool ShowPlayer::setPaused(bool paused, int64_t elapsed, std::string* message) {
    if (paused == paused_) return true;
    paused_ = paused;
    if (paused) {
        stepAsked_ = false;
        const int sound = pauseMusic(true);
        say(message, "paused at " + whereText(shown_) + soundText(sound));
        return sound == 0;
    }
    // The step after the one shown is due now, and the soundtrack goes on from its sample.
    clock_.restartAt(clock_.nextStep(), elapsed);
    const int seeking = seekMusic(clock_.nextStep());
    const int resuming = pauseMusic(false);
    const int sound = seeking != 0 ? seeking : resuming;
    say(message, "playing from " + whereText(stepAfter()) + soundText(sound));
    return sound == 0;
}

bool ShowPlayer::stepOnce(std::string* message) {
    if (!paused_) {
        say(message, "one step at a time only while paused (Space pauses)");
        return false;
    }
    stepAsked_ = true;
    return true;
}

bool ShowPlayer::toggleLoop() {
    if (looping()) {
        loopStart_ = loopEnd_ = 0;
        return false;
    }
    const SegmentRun& run = segmentRunOf(shown_);
    loopStart_ = run.start;
    loopEnd_ = run.end;
    return true;
}

bool ShowPlayer::command(PlayerCommand command, int64_t argument, int64_t elapsed, std::string* message) {
    switch (command) {
    case PlayerCommand::togglePause: return setPaused(!paused_, elapsed, message);
    case PlayerCommand::seek: return seek(argument, elapsed, message) && seekSound_ == 0;
    case PlayerCommand::stepOnce: return stepOnce(message);
    case PlayerCommand::toggleLoop: {
        const bool on = toggleLoop();
        say(message, on ? "looping segment " + std::to_string(segmentRunOf(loopStart_).segment) + " (" +
                              stepText(loopStart_) + " to " + stepText(loopEnd_) + ")"
                        : "loop off");
        return true;
    }
    }
    say(message, "unknown command " + std::to_string(static_cast<int>(command)));
    return false;
}

bool ShowPlayer::key(uintptr_t virtualKey, bool shift, int64_t elapsed, std::string* message) {
    const int64_t shown = shown_;
    const int64_t jump = (shift ? 30 : 5) * showStepsPerSecond;
    switch (virtualKey) {
    case platform::VK_SPACE: setPaused(!paused_, elapsed, message); return true;
    case platform::VK_LEFT: seek(shown > jump ? shown - jump : 0, elapsed, message); return true;
    case platform::VK_RIGHT: seek(shown + jump, elapsed, message); return true;
    case platform::VK_HOME: seek(0, elapsed, message); return true;
    case platform::VK_PRIOR: {
        const int32_t segment = chapterOf(shown);
        const int64_t start = segmentStartStep(segment);
        // Within a second of a segment's start, the one before; else this one's start.
        const bool early = shown - start < showStepsPerSecond && segment > 1;
        seek(early ? segmentStartStep(segment - 1) : start, elapsed, message);
        return true;
    }
    case platform::VK_NEXT: {
        const int32_t segment = chapterOf(shown);
        if (segment >= 11) {
            say(message, "segment 11 is the last");
            return true;
        }
        seek(segmentStartStep(segment + 1), elapsed, message);
        return true;
    }
    case platform::VK_OEM_PERIOD:
        if (stepOnce(message)) say(message, "at " + whereText(stepAfter()) + ", paused");
        return true;
    case 'L':
        command(PlayerCommand::toggleLoop, 0, elapsed, message);
        return true;
    default: return false;
    }
}
