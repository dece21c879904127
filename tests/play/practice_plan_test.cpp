// The metronome, the count-in and the speed trainer in the playback plan,
// on a clock the test moves: where the clicks fall, which are accented,
// and how long each of the trainer's passes lasts.
#include "formats/notes.h"
#include "play/schedule.h"
#include "song/global.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Each column gives one note, so none is silent. A column marked as a bar in these tests therefore
// still takes its time.
std::vector<int> one_note(int col) {
    return {60 + col};
}

// Clicks as "time!" (accented) or "time." up to `until`, and the time the
// first note starts.
struct Heard {
    std::string clicks;
    // Plan time starts at 0, so a negative value can stand for no note heard yet.
    double first_note = -1;
};

// Jumps the clock straight to each time the plan names, so nothing waits in real time. The
// callbacks must be set before plan_start, which may already put out events for time 0; the loop
// reads those before its first advance.
Heard play_until(PlayPlan &p, int first, int last, bool loop, int tempo, double until,
                 const std::vector<int> &bars = {}) {
    p.notes = one_note;
    // The bar list is captured by copy because p belongs to the caller and keeps this callback
    // after the call returns.
    p.bar = [bars](int c) {
        for (int b : bars)
            if (b == c) return true;
        return false;
    };
    Heard h;
    std::vector<NoteEvent> evs;
    plan_start(p, edited_song(), first, last, loop, tempo, 0.0, evs);
    char buf[32];
    while (true) {
        for (const NoteEvent &e : evs) {
            if (e.sound != Sound::NOTE) {
                // Three decimals absorb tiny floating-point differences, so the clicks can be
                // compared as text.
                snprintf(buf, sizeof buf, "%.3f%c ", e.time, e.sound == Sound::ACCENT ? '!' : '.');
                h.clicks += buf;
            } else if (e.on && h.first_note < 0) {
                h.first_note = e.time;
            }
        }
        // Emptied here so that the next round reads only what its own advance brings.
        evs.clear();
        // A finished plan ends the loop before its next time is asked for.
        if (p.finished || plan_next_time(p) > until) break;
        plan_advance(p, plan_next_time(p), evs);
    }
    if (!h.clicks.empty()) h.clicks.pop_back();
    return h;
}

class PracticePlan : public ::testing::Test {
  protected:
    // The song is global, so each test starts from 4/4 in eighths and TearDown puts the default
    // settings back for whatever runs next.
    void SetUp() override {
        SongSettings &s = edited_song().settings;
        s.grid = 8;
        s.beats = 4;
        s.beat_type = 4;
    }
    void TearDown() override { edited_song().settings = SongSettings(); }
};

} // namespace

TEST_F(PracticePlan, TheMetronomeClicksOnEveryBeatOfTheSignatureTheBarsFirstLouder) {
    struct Case {
        const char *what;
        // A column lasts 240 / (tempo * grid) seconds and a beat 240 / (tempo * beat_type). With
        // grid 8 at 120, columns 0 to 9 last 2.5 s; the beat that would fall at 2.5 is not
        // clicked, since the plan has ended.
        int grid, beats, beat_type, last;
        std::vector<int> bars;
        const char *clicks; // at 120 beats per minute
    } cases[] = {
        {"4/4 in eighths: a beat every other column",
         8,
         4,
         4,
         9,
         {},
         "0.000! 0.500. 1.000. 1.500. 2.000!"},
        {"3/4", 8, 3, 4, 7, {}, "0.000! 0.500. 1.000. 1.500!"},
        {"6/8: a beat every column",
         8,
         6,
         8,
         6,
         {},
         "0.000! 0.250. 0.500. 0.750. 1.000. 1.250. 1.500!"},
        {"quarters in 8/8: two beats a column, one between",
         4,
         8,
         8,
         1,
         {},
         "0.000! 0.250. 0.500. 0.750."},
        // A bar line after three columns starts the count again, accented.
        {"a bar line in the tab", 8, 4, 4, 6, {3}, "0.000! 0.500. 0.750! 1.250."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SongSettings &s = edited_song().settings;
        s.grid = c.grid;
        s.beats = c.beats;
        s.beat_type = c.beat_type;
        PlayPlan p;
        p.click = true;
        // The limit of 100 s lies far beyond every case, so the run stops because the plan
        // finishes.
        Heard h = play_until(p, 0, c.last, false, 120, 100, c.bars);
        EXPECT_EQ(h.clicks, c.clicks);
        EXPECT_EQ(h.first_note, 0.0) << "no count-in";
    }
}

// The first note waits beats * 240 / (tempo * beat_type) seconds: 4 * 0.5 = 2 s in the first case,
// 3 * 1 = 3 s in the second. There the metronome opens a new bar with an accent at 3.0, and four
// half-second columns leave room for one more click at 4.0.
TEST_F(PracticePlan, TheCountInIsABarOfClicksBeforeTheFirstColumn) {
    struct Case {
        const char *what;
        int beats, beat_type, tempo;
        bool click;
        const char *clicks;
        double first_note;
    } cases[] = {
        {"4/4 at 120, no metronome after", 4, 4, 120, false, "0.000! 0.500. 1.000. 1.500.", 2.0},
        {"3/4 at 60, the metronome going on", 3, 4, 60, true, "0.000! 1.000. 2.000. 3.000! 4.000.",
         3.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        edited_song().settings.beats = c.beats;
        edited_song().settings.beat_type = c.beat_type;
        PlayPlan p;
        p.count_in = true;
        p.click = c.click;
        Heard h = play_until(p, 0, 3, false, c.tempo, 100);
        EXPECT_EQ(h.clicks, c.clicks);
        EXPECT_DOUBLE_EQ(h.first_note, c.first_note);
    }
    // Stopped during the count-in: nothing more comes.
    PlayPlan p;
    p.count_in = true;
    p.notes = one_note;
    std::vector<NoteEvent> evs;
    plan_start(p, edited_song(), 0, 3, false, 120, 0.0, evs);
    plan_advance(p, 0.7, evs);
    // Drops the clicks heard up to 0.7, so the check below covers both the stop itself and the
    // advance long after it.
    evs.clear();
    plan_stop(p, 0.7, evs);
    plan_advance(p, 10, evs);
    EXPECT_TRUE(evs.empty());
    EXPECT_TRUE(p.finished);
}

// The percentage is start plus step for each completed set of passes, held at the target, then
// applied to the base tempo and kept within 20 to 400. For 10 % rising by 5 at base 60, pass 1
// gives 6, raised to 20; pass 6 gives 35 %, which is 21.
TEST_F(PracticePlan, TrainerTempoRisesByTheStepAfterEverySetOfPassesUpToTheTarget) {
    struct Case {
        Trainer t;
        int base;
        std::vector<int> tempos; // passes 1, 2, ...
    } cases[] = {
        {{60, 10, 2, 100}, 100, {60, 60, 70, 70, 80, 80, 90, 90, 100, 100, 100}},
        {{50, 20, 1, 80}, 120, {60, 84, 96, 96}}, // the target caps the last step
        {{70, 15, 1, 150}, 100, {70, 85, 100, 115, 130, 145, 150, 150}},
        {{10, 5, 1, 100}, 60, {20, 20, 20, 20, 20, 21}}, // never below the slowest tempo
        {{100, 10, 1, 200}, 380, {380, 400, 400}},       // nor above the fastest
    };
    for (const Case &c : cases)
        for (size_t i = 0; i < c.tempos.size(); i++)
            EXPECT_EQ(trainer_tempo(c.t, c.base, (int)i + 1), c.tempos[i])
                << c.t.start << "% + " << c.t.step << "% pass " << i + 1;
}

TEST_F(PracticePlan, EachPassOfTheTrainerLastsWhatItsTempoGives) {
    // Eight columns (a 4/4 bar of eighths) at 100 % = 120 beats per minute.
    PlayPlan p;
    p.click = true;
    p.trainer = {50, 25, 1, 100};
    p.notes = one_note;
    std::vector<NoteEvent> evs;
    // Looping is on so that the eight columns repeat, each round being one pass.
    plan_start(p, edited_song(), 0, 7, true, 120, 0.0, evs);
    std::vector<double> starts; // each pass's first note
    std::vector<int> tempos;
    double t = 0;
    while (starts.size() < 5) {
        // The metronome also clicks on column 0, so only a note starting there marks a new pass.
        for (const NoteEvent &e : evs)
            if (e.sound == Sound::NOTE && e.on && e.column == 0) {
                starts.push_back(e.time);
                // The clock moves one event time at a round, so the plan still holds the tempo of
                // the pass that has just begun.
                tempos.push_back(p.tempo);
            }
        evs.clear();
        t = plan_next_time(p);
        plan_advance(p, t, evs);
    }
    EXPECT_EQ(tempos, (std::vector<int>{60, 90, 120, 120, 120}));
    // Five starts enclose four complete passes; the fifth has no end to measure.
    for (size_t i = 0; i + 1 < starts.size(); i++)
        EXPECT_NEAR(starts[i + 1] - starts[i], 8 * step_seconds(tempos[i], 8), 1e-9)
            << "pass " << i + 1;
    EXPECT_NEAR(starts[1], 4.0, 1e-9);                 // 8 eighths at 60
    EXPECT_NEAR(starts[2] - starts[1], 8 / 3.0, 1e-9); // at 90
    EXPECT_EQ(p.pass, 5);
}
