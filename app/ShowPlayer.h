// A viewer's moves around the show while it plays: pause and resume, seeks by time and by
// segment, one step at a time while paused, a segment played over and over, with the soundtrack
// kept to the sample of the step the show is at. The paced frame loop asks it for each pass's
// steps; keys (with --controls) and the web page's bar drive it.
#pragma once

#include "app/ShowClock.h"
#include "app/ShowSeek.h"

#include <cstdint>
#include <string>

// The keys, as the programs' --help lists them (lines of "  key  what it does").
extern const char* const playerKeysHelp;

// The player's commands, as the web page's bar sends them (the argument is a step for seek).
enum class PlayerCommand : int {
    togglePause = 1,
    seek = 2,
    stepOnce = 3,
    toggleLoop = 4,
};

class ShowPlayer {
public:
    // Made as the loop starts, while showState is the state before step 0; `frequency` is the
    // clock's ticks a second.
    explicit ShowPlayer(int64_t frequency);

    // The steps this pass runs, `elapsed` ticks after the start: the ones due on the clock; none
    // while paused, but for one asked for (stepOnce, or a seek's, so the picture shows it). In
    // a loop, none past its end: the pass after its last step starts it again.
    StepRun take(int64_t elapsed);
    // When the loop should look again after a pass that ran nothing (ticks after the start).
    int64_t wakeAt(int64_t elapsed) const;

    // Puts the show before `step` (seekable steps: 0 to showLengthSteps - 1) and the soundtrack
    // at its sample; the step is due at once. Paused, the step is drawn and the show stays
    // paused. A seek out of the loop's segment ends the loop. False, with a message and
    // nothing changed, for a step outside the show. A soundtrack that cannot follow leaves the
    // show going there all the same; the message then says so, with the sound layer's error.
    bool seek(int64_t step, int64_t elapsed, std::string* message);
    // Stops or goes on: show and soundtrack together; on resume both go on from the step after
    // the one shown, the soundtrack put back at its sample. The message says where ("paused at
    // ...", "playing from ..."). False when the soundtrack could not follow (the message says
    // so, with the sound layer's error): the show stops or goes on all the same.
    bool setPaused(bool paused, int64_t elapsed, std::string* message = nullptr);
    bool paused() const { return paused_; }
    // While paused: the next pass runs and draws the next step. False (with a message) when
    // playing.
    bool stepOnce(std::string* message);
    // Plays the stretch of the current segment over and over (see SegmentRun), or stops doing
    // so. Returns whether it loops now.
    bool toggleLoop();
    bool looping() const { return loopEnd_ > loopStart_; }

    // A command from the web page's bar (see PlayerCommand). False, with a message, when it
    // did nothing, or when the soundtrack could not follow a pause, resume or seek that the show
    // made.
    bool command(PlayerCommand command, int64_t argument, int64_t elapsed, std::string* message);
    // A key the viewer pressed (a Windows virtual-key code), Shift held or not. Returns whether
    // it is one of the player's keys; `message` tells what it did or why it did nothing.
    //   Space pause/resume, Left/Right 5 s back/forward (30 s with Shift), Page Up/Page Down
    //   the segment before (or this one's start, once past its first second) / the next one,
    //   Home the start, '.' one step while paused, L loop this segment or stop looping.
    bool key(uintptr_t virtualKey, bool shift, int64_t elapsed, std::string* message);

    // The next step the show runs.
    int64_t position() const { return clock_.nextStep(); }
    // The step the show stands at for the viewer: the last one a pass took, or the one a seek
    // went to (which the next pass shows), never the step before a seek's target.
    int64_t shown() const { return shown_; }
    // What a pass did on its own that the viewer must hear of, once (a loop's wrap whose
    // soundtrack could not follow); empty when nothing.
    std::string takeNotice();

private:
    void jumpTo(int64_t step, int64_t dueAt);
    // The step that follows the one shown: the next, or in a loop past its last, its first.
    int64_t stepAfter() const;

    ShowClock clock_;
    ShowSeeker seeker_;
    int64_t frequency_;
    bool paused_ = false;
    bool stepAsked_ = false;  // paused: the next pass draws the next step
    int64_t loopStart_ = 0, loopEnd_ = 0;  // the loop's steps, [start, end); none when equal
    int64_t shown_ = 0;
    std::string notice_;  // for takeNotice
    int seekSound_ = 0;  // the last seek's soundtrack: 0 when it followed, else the layer's code
};
