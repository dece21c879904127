// The playback plan on a clock the test moves: which notes start and stop
// when, looping and tempo changes.
#include "formats/notes.h"
#include "play/schedule.h"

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

TEST(PlayPlan, ColumnsFollowOneAnotherAnEighthApartAndEnd) {
    PlayPlan p;
    p.notes = test_notes;
    std::vector<NoteEvent> evs;
    plan_start(p, 0, 2, false, 120, 10.0, evs);
    EXPECT_EQ(events_text(evs), "10.000 +60 c0; ");
    run_plan(p, {
                    {10.1, "", 0, false},
                    // a late look at the clock gets every event at its own time
                    {10.6, "10.250 -60 c0; 10.500 +62 c2; ", 2, false},
                    {10.75, "10.750 -62 c2; ", 2, true},
                    {20.0, "", 2, true},
                });
}

TEST(PlayPlan, ALoopStartsOverAndStopSilencesWhatSounds) {
    PlayPlan p;
    p.notes = test_notes;
    std::vector<NoteEvent> evs;
    plan_start(p, 2, 3, true, 60, 0.0, evs); // half a second a column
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
    plan_start(p, 2, 9, false, 120, 0.0, evs);
    p.tempo = 60; // the sounding column keeps its length
    run_plan(p, {
                    {0.25, "0.250 -62 c2; 0.250 +63 c3; ", 3, false},
                    {0.7, "", 3, false},
                    {0.75, "0.750 -63 c3; 0.750 +64 c4; ", 4, false},
                });
}

TEST(PlayPlan, LengthIsColumnsTimesAnEighth) {
    EXPECT_EQ(plan_columns(3, 2), 0);
    EXPECT_DOUBLE_EQ(plan_seconds(0, 7, 120), 2.0);
    EXPECT_DOUBLE_EQ(plan_seconds(5, 5, 60), 0.5);
    EXPECT_DOUBLE_EQ(plan_seconds(0, 3, 0), 4 * column_seconds(DEFAULT_TEMPO));
}
