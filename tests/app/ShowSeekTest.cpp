// Steps that are only run, seeks and the player's moves, on the generated show with a GL that
// only counts its calls: the show's state is checked against the same show played from its
// start, step by step.
#include "app/Loop.h"
#include "app/ShowClock.h"
#include "app/ShowPlayer.h"
#include "app/ShowSeek.h"
#include "base/Globals.h"
#include "base/Platform.h"
#include "demo/Demo.h"
#include "demo/ShowState.h"
#include "demo/Trace.h"
#include "app/Shell.h"
#include "app/headless/HeadlessAudio.h"
#include "music/Music.h"
#include "music/SoundLayer.h"
#include "tests/app/CountingGL.h"
#include "tests/music/Mp3Fixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The show's data is loaded once per process; `startState` is showState as the start-up leaves
// it, before step 0.
const ShowState& startState() {
    static const ShowState start = [] {
        ScopedWorkingDirectory inData(VESPERINE_DATA_DIR);
        resetShellGlobals();
        launchSettings.noSound = true;
        launchSettings.fullscreen = false;
        EXPECT_EQ(startDemo(), 1);
        setStartupView();
        return showState;
    }();
    return start;
}

std::string traceOf(int64_t step) { return formatTraceLine(readTraceRecord(step)); }

void presentNothing() {}

// The show played from its start, every step drawn: the state before each step (played[n]) and
// the trace line after it (trace[n]).
struct PlayedShow {
    std::vector<ShowState> before;
    std::vector<std::string> trace;
    int64_t glCalls = 0;
};

const PlayedShow& played() {
    static const PlayedShow show = [] {
        PlayedShow p;
        showState = startState();
        const int64_t callsBefore = countingGL::calls();
        for (int64_t n = 0; n < showLengthSteps; ++n) {
            p.before.push_back(showState);
            EXPECT_TRUE(runStep(stepTime(n), true, presentNothing));
            p.trace.push_back(traceOf(n));
        }
        p.before.push_back(showState);
        p.glCalls = countingGL::calls() - callsBefore;
        return p;
    }();
    return show;
}

// The trace of `count` steps from `first`, only run from the state showState holds now.
std::vector<std::string> runOnly(int64_t first, int64_t count) {
    std::vector<std::string> lines;
    for (int64_t n = first; n < first + count; ++n) {
        runStep(stepTime(n), false, nullptr);
        lines.push_back(traceOf(n));
    }
    return lines;
}

std::vector<std::string> playedTrace(int64_t first, int64_t count) {
    const auto& trace = played().trace;
    const int64_t end = std::min<int64_t>(first + count, static_cast<int64_t>(trace.size()));
    return std::vector<std::string>(trace.begin() + first, trace.begin() + end);
}

// Every test starts from the show's start, with the played show at hand (made by the first).
class OnShow : public ::testing::Test {
protected:
    void SetUp() override {
        played();
        showState = startState();
        launchSettings.noSound = true;
    }
};

using OnlyRunSteps = OnShow;
using ShowSeek = OnShow;
using Player = OnShow;

TEST_F(OnlyRunSteps, TheWholeShowOnlyRunMakesNoGLCallAndMovesAsDrawn) {
    EXPECT_TRUE(countingGL::uncounted().empty()) << "GL calls the show can make but this test would not count: "
                                                 << ::testing::PrintToString(countingGL::uncounted());
    ASSERT_GT(played().glCalls, showLengthSteps) << "drawn steps make GL calls, or the count counts nothing";

    const int64_t callsBefore = countingGL::calls();
    const std::vector<std::string> onlyRun = runOnly(0, showLengthSteps);
    EXPECT_EQ(countingGL::calls() - callsBefore, 0);
    ASSERT_EQ(onlyRun.size(), played().trace.size());
    for (size_t n = 0; n < onlyRun.size(); ++n) ASSERT_EQ(onlyRun[n], played().trace[n]) << "step " << n;

    // The first drawn step after them loads the projection they left: the late segments' 45
    // degrees here. The one GL state a frame inherits.
    EXPECT_EQ(showState.perspectiveAngle, 45.0f);
}

TEST_F(OnlyRunSteps, SegmentFiveKeepsItsNarrowPerspectiveAcrossStepsThatAreOnlyRun) {
    const int64_t start = segmentStartStep(5);
    showState = played().before[static_cast<size_t>(start)];
    runOnly(start, 30);
    EXPECT_EQ(showState.perspectiveAngle, 25.0f);
}

// A lost GL context: the drawn steps are only run, no GL call at all, yet presented, and the
// show moves as played; once the context is back, the next drawn step draws again.
TEST_F(OnlyRunSteps, WhileTheContextIsLostDrawnStepsMakeNoGLCallArePresentedAndMoveAsPlayed) {
    static int presents;
    presents = 0;
    const auto countPresent = [] { ++presents; };
    const int64_t first = segmentStartStep(5) - 300;  // across a cue, and into the narrow perspective
    showState = played().before[static_cast<size_t>(first)];

    const int64_t callsBefore = countingGL::calls();
    std::vector<std::string> lines;
    {
        // Given back however the block ends, so no other test runs with a lost context.
        struct Lost {
            Lost() { setGLContextLost(true); }
            ~Lost() { setGLContextLost(false); }
        } lost;
        for (int64_t n = first; n < first + 600; ++n) {
            ASSERT_TRUE(runStep(stepTime(n), true, countPresent));
            lines.push_back(traceOf(n));
        }
    }
    EXPECT_EQ(countingGL::calls() - callsBefore, 0);
    EXPECT_EQ(presents, 600);
    EXPECT_EQ(lines, playedTrace(first, 600));
    const int64_t callsAfter = countingGL::calls();
    ASSERT_TRUE(runStep(stepTime(first + 600), true, countPresent));
    EXPECT_GT(countingGL::calls(), callsAfter);
    EXPECT_EQ(traceOf(first + 600), played().trace[static_cast<size_t>(first + 600)]);
}

// Every seek: the steps from there are the played show's.
TEST_F(ShowSeek, FromAnyStateToAnyStepTheShowGoesOnAsPlayed) {
    ShowSeeker seeker(startState());
    struct Case {
        const char* name;
        int64_t to;
    };
    std::vector<Case> cases = {
        {"forward, far", 13000}, {"backward", 301},        {"to the start", 0},
        {"a kept state", 600},   {"just before one", 599}, {"the last step", showLengthSteps - 1},
    };
    for (int32_t segment = 1; segment <= 11; ++segment) cases.push_back({"a segment's start", segmentStartStep(segment)});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(c.to));
        ASSERT_TRUE(seeker.seek(c.to));
        const int64_t count = std::min<int64_t>(90, showLengthSteps - c.to);
        EXPECT_EQ(runOnly(c.to, count), playedTrace(c.to, count));
    }
}

TEST_F(ShowSeek, AStepOutsideTheShowChangesNothing) {
    ShowSeeker seeker(startState());
    showState = played().before[1234];
    for (const int64_t step : {int64_t{-1}, showLengthSteps, int64_t{1} << 40}) {
        EXPECT_FALSE(seeker.seek(step)) << step;
        EXPECT_EQ(traceOf(0), formatTraceLine({0, played().before[1234], true})) << step;
    }
}

// A catch-up may end past the show's end, where it plays on in its last segment.
TEST_F(ShowSeek, ACatchUpReachesPastTheShowsEnd) {
    showState = played().before[static_cast<size_t>(showLengthSteps)];
    const std::vector<std::string> after = runOnly(showLengthSteps, 400);
    ShowSeeker seeker(startState());
    ASSERT_TRUE(seeker.reach(showLengthSteps + 300));
    EXPECT_EQ(runOnly(showLengthSteps + 300, 100), std::vector<std::string>(after.begin() + 300, after.end()));
    EXPECT_FALSE(seeker.reach(-1));
}

TEST_F(ShowSeek, SegmentStretchesAreThePlayedShows) {
    const std::vector<SegmentRun>& runs = segmentRuns();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().start, 0);
    EXPECT_EQ(runs.back().end, showLengthSteps);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("stretch " + std::to_string(i) + " of segment " + std::to_string(runs[i].segment));
        if (i > 0) {
            EXPECT_EQ(runs[i].start, runs[i - 1].end);
        }
        for (int64_t n = runs[i].start; n < runs[i].end; ++n)
            ASSERT_EQ(played().before[static_cast<size_t>(n + 1)].timelineState, runs[i].segment) << "step " << n;
    }
    // Each of the eleven starts where its first stretch does, in order; after 10 and 11 the show
    // goes back to 9.
    for (int32_t segment = 2; segment <= 11; ++segment) EXPECT_LT(segmentStartStep(segment - 1), segmentStartStep(segment));
    EXPECT_EQ(segmentRunOf(segmentRunOf(segmentStartStep(10)).end).segment, 9);
    EXPECT_EQ(segmentStartStep(0), -1);
    EXPECT_EQ(segmentStartStep(12), -1);
}

// The player in virtual time: a clock of 600 ticks a second, ten ticks a step.
constexpr int64_t hz = 600, tick = hz / 60;

// Runs every pass from `from` to `to` ticks, one pass a tick, and returns the steps run.
std::vector<int64_t> playFor(ShowPlayer& player, int64_t from, int64_t to) {
    std::vector<int64_t> steps;
    for (int64_t at = from; at < to; ++at) {
        const StepRun run = player.take(at);
        for (int64_t n = run.first; n <= run.last; ++n) {
            runStep(stepTime(n), n == run.last, presentNothing);
            steps.push_back(n);
        }
    }
    return steps;
}

// Plays `steps` steps' worth of passes from `now`, which moves on by as much.
std::vector<int64_t> playSteps(ShowPlayer& player, int64_t& now, int64_t steps) {
    const std::vector<int64_t> ran = playFor(player, now, now + steps * tick);
    now += steps * tick;
    return ran;
}

TEST_F(Player, APauseRunsNothingAndTheShowGoesOnFromWhereItStopped) {
    ShowPlayer player(hz);
    playFor(player, 0, 100 * tick);  // steps 0 to 99
    ASSERT_EQ(player.position(), 100);
    player.setPaused(true, 100 * tick);
    EXPECT_TRUE(playFor(player, 100 * tick, 220 * tick).empty()) << "two seconds paused";
    player.setPaused(false, 220 * tick);
    const std::vector<int64_t> after = playFor(player, 220 * tick, 230 * tick);
    ASSERT_EQ(after.size(), 10u);
    EXPECT_EQ(after.front(), 100);
    EXPECT_EQ(traceOf(after.back()), played().trace[static_cast<size_t>(after.back())]);
}

TEST_F(Player, SeeksLandOnTheirStepPlayingOrPausedAndInsideALoop) {
    ShowPlayer player(hz);
    std::string said;
    int64_t now = 0;
    const auto play = [&](int64_t steps) { return playSteps(player, now, steps); };
    play(30);

    ASSERT_TRUE(player.seek(9000, now, &said));
    EXPECT_EQ(said, "at 2:30.00 (step 9000)");
    EXPECT_EQ(player.shown(), 9000) << "the step shown after a seek, before a pass has run it";
    std::vector<int64_t> ran = play(5);
    EXPECT_EQ(ran.front(), 9000);
    EXPECT_EQ(player.shown(), ran.back());
    EXPECT_EQ(traceOf(ran.back()), played().trace[static_cast<size_t>(ran.back())]);

    // Paused: the seek's step is drawn once, and nothing more runs.
    player.setPaused(true, now);
    ASSERT_TRUE(player.seek(2000, now, &said));
    EXPECT_EQ(said, "at 0:33.33 (step 2000), paused");
    EXPECT_EQ(play(60), std::vector<int64_t>{2000});
    EXPECT_EQ(traceOf(2000), played().trace[2000]);
    ASSERT_TRUE(player.stepOnce(&said));
    EXPECT_EQ(play(60), std::vector<int64_t>{2001});
    player.setPaused(false, now);
    EXPECT_EQ(play(1), std::vector<int64_t>{2002});

    // Looping segment 2: past its end the show starts the segment again, as played.
    const int64_t start = segmentStartStep(2), end = segmentStartStep(3);
    ASSERT_TRUE(player.seek(end - 20, now, &said));
    EXPECT_TRUE(player.toggleLoop());
    ran = play(40);
    ASSERT_EQ(ran.size(), 40u);
    EXPECT_EQ(ran[19], end - 1);
    EXPECT_EQ(ran[20], start);
    EXPECT_EQ(traceOf(ran.back()), played().trace[static_cast<size_t>(ran.back())]);
    // A seek inside the loop keeps it; one outside ends it.
    ASSERT_TRUE(player.seek(end - 2, now, &said));
    EXPECT_TRUE(player.looping());
    EXPECT_EQ(play(3).back(), start);
    ASSERT_TRUE(player.seek(end + 100, now, &said));
    EXPECT_FALSE(player.looping());

    // Outside the show: a message, and nothing changes.
    const int64_t at = player.position();
    EXPECT_FALSE(player.seek(showLengthSteps, now, &said));
    EXPECT_EQ(said, "can't go to 4:02.00: the show runs from 0:00.00 to 4:01.98");
    EXPECT_FALSE(player.seek(-60, now, &said));
    EXPECT_EQ(said, "can't go to -0:01.00: the show runs from 0:00.00 to 4:01.98");
    EXPECT_EQ(player.position(), at);
}

TEST_F(Player, EachKeyGoesWhereItSays) {
    ShowPlayer player(hz);
    int64_t now = 0;
    std::string said;
    const int64_t seg3 = segmentStartStep(3), seg4 = segmentStartStep(4);
    struct Case {
        const char* name;
        uintptr_t key;
        bool shift;
        int64_t from;   // the step shown before the key
        int64_t shown;  // the step shown after it (-1: nothing moves)
    };
    const Case cases[] = {
        {"Right", 0x27, false, 1000, 1300},
        {"Shift+Right", 0x27, true, 1000, 2800},
        {"Left", 0x25, false, 1000, 700},
        {"Shift+Left", 0x25, true, 1000, 0},
        {"Home", 0x24, false, 5000, 0},
        {"Page Down", 0x22, false, seg3 + 10, seg4},
        {"Page Up, well into a segment", 0x21, false, seg3 + 100, seg3},
        {"Page Up, in its first second", 0x21, false, seg3 + 10, segmentStartStep(2)},
        {"Right, past the end", 0x27, false, showLengthSteps - 100, -1},
        {"Page Down in the last segment", 0x22, false, segmentStartStep(11) + 5, -1},
        {"an unbound key", 'Q', false, 1000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(player.seek(c.from, now, &said));
        playFor(player, now, now + tick);  // the step is drawn
        now += tick;
        ASSERT_EQ(player.position(), c.from + 1);
        EXPECT_EQ(player.key(c.key, c.shift, now, &said), c.key != 'Q');
        const std::vector<int64_t> ran = playFor(player, now, now + tick);
        now += tick;
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0], c.shown < 0 ? c.from + 1 : c.shown);
        EXPECT_EQ(traceOf(ran[0]), played().trace[static_cast<size_t>(ran[0])]);
    }

    // Keys that come before a pass (a held key's repeats): each goes on from where the one
    // before it went.
    ASSERT_TRUE(player.seek(1000, now, &said));
    playFor(player, now, now + tick);
    now += tick;
    EXPECT_TRUE(player.key(0x27, false, now, &said));
    EXPECT_TRUE(player.key(0x27, false, now, &said));
    EXPECT_EQ(playFor(player, now, now + tick), std::vector<int64_t>{1600});
}

// The loop's and the pause's edges, each a script of keys from a seek: the steps the next pass
// runs, whether the show loops then, and those steps as the played show has them.
TEST_F(Player, TheLoopAndThePauseKeepToTheKeysAtTheirEdges) {
    constexpr uintptr_t pass = 0;  // in a script: a pass of the player, not a key
    const uintptr_t space = 0x20, pageDown = 0x22, period = 0xBE;
    const int64_t seg3 = segmentStartStep(3), seg4 = segmentStartStep(4), seg5 = segmentStartStep(5);
    const SegmentRun& two = segmentRunOf(segmentStartStep(2));
    const SegmentRun& last = segmentRuns().back();
    struct Row {
        const char* name;
        int64_t from;    // the seek before the script
        int64_t played;  // steps played after the seek, before the script
        std::vector<uintptr_t> script;
        std::vector<int64_t> next;  // the steps the next pass runs
        bool looping;
    };
    const Row rows[] = {
        {"L right after Page Down loops the segment shown", seg3 + 100, 1, {pageDown, 'L'}, {seg4}, true},
        {"'.' at a loop's last step shows its first", two.end - 1, 1, {'L', space, period}, {two.start}, true},
        {"playing on after '.' went round the loop", two.end - 1, 1, {'L', space, period, pass, space}, {two.start + 1}, true},
        {"L while paused loops and stays paused", seg5 + 30, 1, {space, 'L'}, {}, true},
        {"L while paused, then playing on", seg5 + 30, 1, {space, 'L', space}, {seg5 + 31}, true},
        {"L ten seconds after the show's end starts the last stretch now", showLengthSteps - 1, 601, {'L'}, {last.start}, true},
        {"L twice stops looping", seg3 + 100, 1, {'L', 'L'}, {seg3 + 101}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        showState = startState();
        ShowPlayer player(hz);
        std::string said;
        int64_t now = 0;
        ASSERT_TRUE(player.seek(row.from, now, &said));
        playSteps(player, now, row.played);
        for (const uintptr_t key : row.script) {
            if (key == pass) {
                playSteps(player, now, 1);
            } else {
                EXPECT_TRUE(player.key(key, false, now, &said));
            }
        }
        const std::vector<int64_t> ran = playSteps(player, now, 1);
        EXPECT_EQ(ran, row.next);
        EXPECT_EQ(player.looping(), row.looping);
        for (const int64_t step : ran) EXPECT_EQ(traceOf(step), played().trace[static_cast<size_t>(step)]) << "step " << step;
    }
}

// The soundtrack through the headless output, pulled by the test: after every move the output
// is the soundtrack decoded from the sample of the step the show is at (735 a step at 44100 Hz).
TEST_F(Player, TheSoundtrackFollowsEveryMoveToTheSample) {
    ScopedWorkingDirectory inData(VESPERINE_DATA_DIR);
    static const std::vector<int16_t> decoded = decodeMp3("data/track.mp3", 44100, 2);
    ASSERT_FALSE(decoded.empty());
    const int64_t soundFrames = static_cast<int64_t>(decoded.size() / 2);
    headlessAudio::reset();
    launchSettings.noSound = false;
    openMusic();
    ASSERT_FALSE(launchSettings.noSound) << "the headless output did not open";
    playMusic();
    // What the output plays next, `frames` long, against the soundtrack from `step` on.
    const auto expectSoundAt = [&](int64_t step, const char* what) {
        SCOPED_TRACE(what);
        const int frames = 735;
        std::vector<int16_t> out(frames * 2);
        ASSERT_EQ(headlessAudio::pull(out.data(), frames), frames);
        const int64_t from = step * 735;
        std::vector<int16_t> expected(frames * 2, 0);
        for (int64_t i = 0; i < frames && from + i < soundFrames; ++i) {
            expected[static_cast<size_t>(2 * i)] = decoded[static_cast<size_t>(2 * (from + i))];
            expected[static_cast<size_t>(2 * i + 1)] = decoded[static_cast<size_t>(2 * (from + i) + 1)];
        }
        EXPECT_EQ(out, expected) << "step " << step;
    };

    ShowPlayer player(hz);
    std::string said;
    int64_t now = 0;
    const auto play = [&](int64_t steps) { return playSteps(player, now, steps); };
    expectSoundAt(0, "the start");
    ASSERT_TRUE(player.seek(9000, now, &said));
    expectSoundAt(9000, "forward");
    ASSERT_TRUE(player.seek(300, now, &said));
    expectSoundAt(300, "backward");
    ASSERT_TRUE(player.seek(segmentStartStep(5), now, &said));
    expectSoundAt(segmentStartStep(5), "a segment's start");
    EXPECT_FALSE(player.seek(showLengthSteps, now, &said));
    expectSoundAt(segmentStartStep(5) + 1, "past the end: nothing changes");
    ASSERT_TRUE(player.seek(showLengthSteps - 1, now, &said));
    EXPECT_EQ(said, "at 4:01.98 (step 14519)") << "past the soundtrack's end is silence, not a failure";
    expectSoundAt(showLengthSteps - 1, "the last step, after the soundtrack's end: silence");

    // Paused and moved: silent until the resume, then from the step after the one shown.
    ASSERT_TRUE(player.seek(4000, now, &said));
    player.setPaused(true, now);
    ASSERT_TRUE(player.seek(7000, now, &said));
    play(10);
    std::vector<int16_t> quiet(735 * 2, 1);
    headlessAudio::pull(quiet.data(), 735);
    EXPECT_EQ(quiet, std::vector<int16_t>(735 * 2, 0)) << "paused";
    player.setPaused(false, now);
    expectSoundAt(7001, "resumed");

    // A loop's wrap takes the soundtrack back to the loop's start with the picture.
    const SegmentRun& run = segmentRunOf(segmentStartStep(3));
    ASSERT_TRUE(player.seek(run.end - 3, now, &said));
    ASSERT_TRUE(player.toggleLoop());
    EXPECT_EQ(play(4).back(), run.start);
    expectSoundAt(run.start, "the loop's wrap");

    stopMusic();
    headlessAudio::reset();
}

// A sound layer that plays nothing, whose seek, play or pause fails where a case says, with
// the case's code for FSOUND_GetError.
struct StandInLayer {
    bool seekFails = false, playFails = false, pauseFails = false;
    bool playing = true;  // false: the soundtrack has played to its end
    int error = 0;
};
StandInLayer standIn;
int standInStream;

const SoundLayerCalls standInCalls = {
    [] { return int{FSOUND_OUTPUT_PLATFORM}; },
    [](int) -> signed char { return true; },
    [](int, int, unsigned) -> signed char { return true; },
    [] {},
    [] { return standIn.error; },
    [](const char*, unsigned) { return reinterpret_cast<FSOUND_STREAM*>(&standInStream); },
    [](int channel, FSOUND_STREAM*) { return standIn.playFails ? -1 : channel < 0 ? 0 : channel; },
    [](FSOUND_STREAM*) -> signed char { return true; },
    [](int, float, float, float) -> signed char { return true; },
    [](int) -> signed char { return standIn.playing; },
    [] { return 44100; },
    [](int, signed char) -> signed char { return !standIn.pauseFails; },
    [](FSOUND_STREAM*, int64_t) -> signed char { return !standIn.seekFails; },
};

// A soundtrack that cannot follow a move: the show makes the move all the same, and the
// player's message names the sound layer's failure, never only where the show is.
TEST_F(Player, ASoundtrackThatCannotFollowIsSaidAndTheShowMovesAllTheSame) {
    enum class Move { seekKey, barSeek, pauseKey, resumeKey, loopWrap };
    const SegmentRun& two = segmentRunOf(segmentStartStep(2));
    struct Case {
        const char* name;
        Move move;
        StandInLayer layer;
        const char* said;
        int64_t runsNext;  // the step the next pass runs, -1 none (paused)
    };
    const Case cases[] = {
        {"a seek the sound cannot follow", Move::seekKey, {true, false, false, true, SOUND_ERR_FILE_BAD},
         "at 0:18.50 (step 1110); the sound could not follow: Error loading file", 1110},
        {"the bar's seek", Move::barSeek, {true, false, false, true, SOUND_ERR_FILE_BAD},
         "at 0:18.50 (step 1110); the sound could not follow: Error loading file", 1110},
        {"a seek after the soundtrack's end that cannot play it again", Move::seekKey,
         {false, true, false, false, SOUND_ERR_CHANNEL_ALLOC},
         "at 0:18.50 (step 1110); the sound could not follow: Failed to allocate a new channel", 1110},
        {"a seek after the soundtrack's end that plays it again", Move::seekKey, {false, false, false, false, 0},
         "at 0:18.50 (step 1110)", 1110},
        {"a pause", Move::pauseKey, {false, false, true, true, SOUND_ERR_INVALID_PARAM},
         "paused at 0:18.50 (step 1110); the sound could not follow: An invalid parameter was passed to this "
         "function",
         -1},
        {"a resume the sound cannot follow to its step", Move::resumeKey, {true, false, false, true, SOUND_ERR_FILE_BAD},
         "playing from 0:18.51 (step 1111); the sound could not follow: Error loading file", 1111},
        {"a resume that cannot unpause the sound", Move::resumeKey, {false, false, true, true, SOUND_ERR_UNINITIALIZED},
         "playing from 0:18.51 (step 1111); the sound could not follow: This command failed because FSOUND_Init "
         "was not called",
         1111},
        {"a loop's wrap the sound cannot follow", Move::loopWrap, {true, false, false, true, SOUND_ERR_FILE_BAD},
         "looping: again at 0:18.50 (step 1110); the sound could not follow: Error loading file", 1111},
    };
    ASSERT_EQ(two.start, 1110);
    soundLayer = standInCalls;
    launchSettings.noSound = false;
    standIn = StandInLayer();
    openMusic();
    playMusic();
    struct PutBackTheRealLayer {
        ~PutBackTheRealLayer() {
            standIn = StandInLayer();
            stopMusic();
            soundLayer = fsoundCalls;
            launchSettings.noSound = true;
        }
    } putBack;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowPlayer player(hz);
        std::string said;
        int64_t now = 0;
        standIn = StandInLayer();
        if (c.move == Move::loopWrap) {
            // Looping segment 2 from its last step: the next pass wraps.
            ASSERT_TRUE(player.seek(two.end - 1, now, &said));
            ASSERT_EQ(playSteps(player, now, 1), std::vector<int64_t>{two.end - 1});
            ASSERT_TRUE(player.toggleLoop());
        }
        if (c.move == Move::pauseKey || c.move == Move::resumeKey) {
            // At step 1110, shown; for the resume, paused there.
            ASSERT_TRUE(player.seek(1110, now, &said));
            ASSERT_EQ(playSteps(player, now, 1), std::vector<int64_t>{1110});
            if (c.move == Move::resumeKey) {
                ASSERT_TRUE(player.setPaused(true, now));
            }
        }
        standIn = c.layer;
        switch (c.move) {
        case Move::seekKey: EXPECT_TRUE(player.seek(1110, now, &said)); break;
        case Move::barSeek: EXPECT_FALSE(player.command(PlayerCommand::seek, 1110, now, &said)); break;
        case Move::pauseKey:
        case Move::resumeKey: EXPECT_TRUE(player.key(platform::VK_SPACE, false, now, &said)); break;
        case Move::loopWrap:
            EXPECT_EQ(playSteps(player, now, 1), std::vector<int64_t>{two.start});
            said = player.takeNotice();
            EXPECT_EQ(player.takeNotice(), "") << "said once";
            break;
        }
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(player.paused(), c.move == Move::pauseKey);
        EXPECT_EQ(playSteps(player, now, 1), c.runsNext < 0 ? std::vector<int64_t>{} : std::vector<int64_t>{c.runsNext});
    }
}

}  // namespace
