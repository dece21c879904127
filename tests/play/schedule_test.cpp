// The playback plan on a clock the test moves: which notes start and stop
// when, looping and tempo changes.
#include "display/geometry.h"
#include "formats/notes.h"
#include "play/schedule.h"
#include "song/global.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Column c sounds note 60 + c, except column 1, which is empty.
std::vector<int> test_notes(int col) {
    if (col == 1) return {};
    return {60 + col};
}

std::string events_text(const std::vector<NoteEvent> &evs) {
    std::string s;
    char buf[64];
    for (const NoteEvent &e : evs) {
        snprintf(buf, sizeof buf, "%.3f %c%d c%d; ", e.time, e.on ? '+' : '-', e.note, e.column);
        s += buf;
    }
    return s;
}

struct Step {
    double now;
    const char *events; // what comes due by then
    int column;         // sounding afterwards
    bool finished;
};

void run_plan(PlayPlan &p, const std::vector<Step> &steps) {
    for (const Step &st : steps) {
        std::vector<NoteEvent> evs;
        plan_advance(p, st.now, evs);
        EXPECT_EQ(events_text(evs), st.events) << "at " << st.now;
        EXPECT_EQ(p.column, st.column) << "at " << st.now;
        EXPECT_EQ(p.finished, st.finished) << "at " << st.now;
    }
}

} // namespace

TEST(PlayPlan, ColumnsFollowOneAnotherAStepApartAndAnEmptyOneHoldsTheNote) {
    PlayPlan p;
    p.notes = test_notes;
    std::vector<NoteEvent> evs;
    plan_start(p, edited_song(), 0, 2, false, 120, 10.0, evs);
    EXPECT_EQ(events_text(evs), "10.000 +60 c0; ");
    run_plan(p, {
                    {10.1, "", 0, false},
                    // the empty column 1 holds column 0's note; a late look at
                    // the clock gets every event at its own time
                    {10.6, "10.500 -60 c0; 10.500 +62 c2; ", 2, false},
                    {10.75, "10.750 -62 c2; ", 2, true},
                    {20.0, "", 2, true},
                });
}

TEST(PlayPlan, ALoopStartsOverAndStopSilencesWhatSounds) {
    PlayPlan p;
    p.notes = test_notes;
    std::vector<NoteEvent> evs;
    plan_start(p, edited_song(), 2, 3, true, 60, 0.0, evs); // half a second a column
    run_plan(p, {
                    {0.5, "0.500 -62 c2; 0.500 +63 c3; ", 3, false},
                    {1.0, "1.000 -63 c3; 1.000 +62 c2; ", 2, false},
                    {1.2, "", 2, false},
                });
    evs.clear();
    plan_stop(p, 1.2, evs);
    EXPECT_EQ(events_text(evs), "1.200 -62 c2; ");
    EXPECT_TRUE(p.finished);
}

TEST(PlayPlan, ATempoChangeTakesEffectAtTheNextColumn) {
    PlayPlan p;
    p.notes = test_notes;
    std::vector<NoteEvent> evs;
    plan_start(p, edited_song(), 2, 9, false, 120, 0.0, evs);
    p.tempo = 60; // the sounding column keeps its length
    run_plan(p, {
                    {0.25, "0.250 -62 c2; 0.250 +63 c3; ", 3, false},
                    {0.7, "", 3, false},
                    {0.75, "0.750 -63 c3; 0.750 +64 c4; ", 4, false},
                });
}

namespace {

// Columns 2 and 3 are bars; 3 also holds a fret, which sounds after it.
bool test_bars(int col) {
    return col == 2 || col == 3;
}
std::vector<int> notes_around_bars(int col) {
    if (col == 2) return {};
    return {60 + col};
}

} // namespace

TEST(PlayPlan, ABarAloneTakesNoTimeAndIsNeverTheSoundingColumn) {
    struct Case {
        int first, last;
        bool loop;
        const char *begins; // "column@time" of every column begun in the first 2 s
    } cases[] = {
        {0, 5, false, "0@0.00 1@0.25 3@0.50 4@0.75 5@1.00 end@1.25"},
        {2, 4, false, "3@0.00 4@0.25 end@0.50"}, // a range that starts on a bar
        {2, 2, false, "end@0.00"},               // only a bar: nothing to play
        {2, 2, true, "end@0.00"},                // nor to loop
        {1, 2, true, "1@0.00 1@0.25 1@0.50 1@0.75 1@1.00 1@1.25 1@1.50 1@1.75"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        PlayPlan p;
        p.notes = notes_around_bars;
        p.bar = test_bars;
        std::vector<NoteEvent> evs;
        plan_start(p, edited_song(), c.first, c.last, c.loop, 120, 0.0, evs);
        std::string got;
        char buf[32];
        double t = 0;
        while (!p.finished && t < 1.99) {
            snprintf(buf, sizeof buf, "%d@%.2f ", p.column, p.column_end - 0.25);
            got += buf;
            t = p.column_end;
            plan_advance(p, t, evs);
        }
        if (p.finished) {
            snprintf(buf, sizeof buf, "end@%.2f", t);
            got += buf;
        }
        while (!got.empty() && got.back() == ' ') got.pop_back();
        EXPECT_EQ(got, c.begins);
    }
}

TEST(PlayPlan, LengthCountsAnEighthForEveryColumnButTheSilentBars) {
    Init_TAB();
    display = DISPLAY_TAB;
    TAB[0][0] = 3;
    for (auto v : TAB[1]) v = BAR_MARK;
    for (auto v : TAB[2]) v = BAR_MARK;
    TAB[2][4] = 5; // frets typed into a bar's column
    EXPECT_DOUBLE_EQ(plan_seconds(edited_song(), false, 3, 2, 120), 0);
    EXPECT_DOUBLE_EQ(plan_seconds(edited_song(), false, 0, 7, 120), 7 * 0.25);
    EXPECT_DOUBLE_EQ(plan_seconds(edited_song(), false, 1, 1, 60), 0);
    EXPECT_DOUBLE_EQ(plan_seconds(edited_song(), false, 0, 3, 0),
                     3 * column_seconds(edited_song(), DEFAULT_TEMPO));
}
