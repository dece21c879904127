// The song's structure: its marks keep through the .fret, the note plan
// plays the repeats, endings and jumps out, and the marks move with their
// columns.
#include "formats/fret.h"
#include "formats/midi.h"
#include "formats/midi_read.h"
#include "formats/notes.h"
#include "structure_song.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

FretRead read(const std::string &text) {
    return read_fret(text.data(), text.size());
}

TEST(SongStructure, MarksKeepThroughTheFretFile) {
    Song song = structured_song();
    std::string text = fret_text(song, false);
    EXPECT_EQ(text.substr(0, 15), "fretpad song 3\n");
    EXPECT_NE(text.find("\n@ open section \"Verse\" chord \"Am\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n@ close 2 ending 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n@ section \"Chorus\" tempo 140\n"), std::string::npos) << text;
    FretRead r = read(text);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
    EXPECT_TRUE(r.song == song);
    EXPECT_EQ(r.song.at(7).marks().chord, "G/B");
    EXPECT_EQ(fret_text(r.song, false), text);

    // Every kind of mark, on a track of its own strings.
    ColumnMarks all;
    all.repeat_open = true;
    all.repeat_close = 99;
    all.endings = 0b1101;
    all.section = "Coda \"2\"";
    all.tempo = 400;
    all.beats = 7;
    all.beat_type = 8;
    all.segno = all.coda = all.fine = all.to_coda = true;
    all.jump = Jump::DAL_SEGNO_AL_CODA;
    all.chord = "F#m7b5";
    Song every;
    every.edit(3)->set_marks(all);
    r = read(fret_text(every, true));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.song.at(3).marks(), all);
    // A song without marks is written as it always was.
    EXPECT_EQ(fret_text(Song(), false).substr(0, 15), "fretpad song 1\n");
}

TEST(SongStructure, BadMarkLinesAreRefusedWithTheirLine) {
    const std::string head =
        "fretpad song 3\ntracks 1\ntrack \"\"\ncolumns 1\n- - - - - - : - - - - -\n";
    struct Case {
        std::string mark;
        const char *error;
    } cases[] = {
        {"@", "a mark line holds no mark"},
        {"@ close 1", "a repeat is played 2 to 99 times"},
        {"@ close", "a repeat is played 2 to 99 times"},
        {"@ ending 0", "an ending is like 1 or 1,2 (1 to 32)"},
        {"@ ending 3-1", "an ending is like 1 or 1,2 (1 to 32)"},
        {"@ tempo 1000", "a tempo is 20 to 400"},
        {"@ time 4/5", "a time signature is like 4/4"},
        {"@ jump dd", "a jump is dc, ds, dc-fine, dc-coda, ds-fine or ds-coda"},
        {"@ section \"\"", "a section name is 1 to 200 bytes"},
        {"@ chord \"Am", "a text has no closing quote"},
        {"@ swing", "unknown mark swing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mark);
        FretRead r = read(head + c.mark + "\nend\n");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.line, 6);
        EXPECT_EQ(r.error, c.error);
    }
    // Version 2 knows no mark lines: one is refused as it always was.
    FretRead r = read("fretpad song 2\ntracks 1\ntrack \"\"\ncolumns 1\n- - - - - - : - - - - -\n"
                      "@ open\nend\n");
    EXPECT_FALSE(r.ok);
}

TEST(SongStructure, TheNotePlanPlaysTheRepeatsOut) {
    Song song = structured_song();
    EXPECT_EQ(played_columns(song, 0, 8), structured_song_played());
    NotePlan plan = played_plan(song, 0, 8);
    // Bars alone take no time: the steps are the played note columns.
    EXPECT_EQ(plan.steps, (std::vector<int>{0, 1, 3, 0, 1, 5, 7}));
    EXPECT_EQ(plan.tempos, (std::vector<TempoChange>{{6, 140}}));
    // As written (a selection's loop): each column once.
    EXPECT_EQ(note_plan(song, 0, 8).steps, (std::vector<int>{0, 1, 3, 5, 7}));
}

// Tracks played together play the repeats out together: each track's
// notes on the played steps, the tempo mark once.
TEST(SongStructure, TracksSharePlayedStepsAndTheTempo) {
    Song song = structured_song();
    std::vector<Track> tracks = song.tracks();
    Track bass = tracks[0];
    for (int c : {0, 1, 3, 5, 7}) bass.edit(c)->tab[0] = (short)(c + 2);
    tracks.push_back(bass);
    song.set_tracks(tracks);
    const std::vector<int> order = played_columns(song, 0, 8);
    ASSERT_EQ(order, structured_song_played());
    std::vector<NotePlan> plans;
    for (int t = 0; t < 2; t++) plans.push_back(note_plan(track_song(song, t), order));
    SharedPlan shared = share_plans(plans, order);
    EXPECT_EQ(shared.steps.steps, (std::vector<int>{0, 1, 3, 0, 1, 5, 7}));
    EXPECT_EQ(shared.steps.tempos, (std::vector<TempoChange>{{6, 140}}));
    for (int t = 0; t < 2; t++) {
        SCOPED_TRACE(t);
        std::vector<int> starts, columns;
        for (const PlannedNotes &e : shared.events[(size_t)t]) {
            starts.push_back(e.start);
            columns.push_back(e.column);
        }
        EXPECT_EQ(starts, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(columns, (std::vector<int>{0, 1, 3, 0, 1, 5, 7}));
    }
}

// Tracks laid each by its own durations have their bars at columns of
// their own: each plays its repeat on its own bars, and the MIDI file
// sounds both twice, together.
TEST(SongStructure, TracksOfTheirOwnLayoutRepeatOnTheirOwnBars) {
    Song song;
    Track bass;
    auto lay = [](Track &t, int notes, int value) {
        for (int k = 0; k < notes; k++) {
            Column *c = t.edit(k);
            c->tab[0] = (short)k;
            c->duration = Duration{(unsigned char)value, 0, 1, 1};
        }
        for (short &v : t.edit(notes)->tab) v = BAR_MARK;
        t.edit(notes)->set_kind(ColumnKind::Bar);
        ColumnMarks close;
        close.repeat_close = 2;
        t.edit(notes)->set_marks(close);
    };
    lay(song.track(), 4, 4); // four quarters, its bar at column 4
    lay(bass, 8, 8);         // eight eighths, its bar at column 8
    song.add_track(bass);
    std::vector<unsigned char> bytes = midi_file_image(song, nullptr, 120, 0, 8);
    ScoreRead back = read_midi(bytes.data(), bytes.size());
    ASSERT_TRUE(back.ok) << back.error;
    ASSERT_EQ(back.score.tracks.size(), 2u);
    for (size_t t = 0; t < 2; t++) {
        SCOPED_TRACE(t);
        std::vector<Tick> onsets;
        Tick bar_start = 0;
        for (size_t b = 0; b < back.score.bars.size(); b++) {
            for (const auto &voice : back.score.tracks[t].bars[b].voices)
                for (const ScoreBeat &beat : voice)
                    if (!beat.notes.empty()) onsets.push_back(bar_start + beat.start);
            bar_start += back.score.bars[b].length();
        }
        std::vector<Tick> want;
        Tick step = t == 0 ? 960 : 480;
        for (int pass = 0; pass < 2; pass++)
            for (Tick at = 0; at < 3840; at += step) want.push_back(pass * 3840 + at);
        EXPECT_EQ(onsets, want);
    }
}

// Columns 0..(4n-1) of n measures of one note and a bar each; marks given
// by the bar column that ends measure m (-1: the first column).
struct Bars {
    Song song;
    explicit Bars(int n) {
        for (int m = 0; m < n; m++) {
            song.edit(2 * m)->tab[0] = (short)m;
            for (short &v : song.edit(2 * m + 1)->tab) v = BAR_MARK;
            song.edit(2 * m + 1)->set_kind(ColumnKind::Bar);
        }
    }
    ColumnMarks &at(int bar) {
        marks_.push_back({bar, {}});
        return marks_.back().second;
    }
    // The measures played, by number.
    std::vector<int> played() {
        for (auto &[bar, m] : marks_) song.edit(bar < 0 ? 0 : 2 * bar + 1)->set_marks(m);
        std::vector<int> out;
        for (int c : played_columns(song, 0, song.used() - 1))
            if (c % 2 == 0) out.push_back(c / 2);
        return out;
    }
    std::deque<std::pair<int, ColumnMarks>> marks_;
};

TEST(SongStructure, RepeatsEndingsAndJumpsAsMusiciansPlayThem) {
    using V = std::vector<int>;
    {
        // A close without an open goes back to the start; three times.
        Bars b(3);
        b.at(1).repeat_close = 3;
        EXPECT_EQ(b.played(), (V{0, 1, 0, 1, 0, 1, 2}));
    }
    {
        // |: 0 | 1. 1 :| 2. 2 :| 3. 3 | 4
        Bars b(5);
        b.at(0).repeat_open = true; // bar before measure 0 is the first column
        b.marks_.back().first = -1;
        b.at(0).endings = 1;
        ColumnMarks &second = b.at(1);
        second.repeat_close = 2;
        second.endings = 2;
        ColumnMarks &third = b.at(2);
        third.repeat_close = 2;
        third.endings = 4;
        EXPECT_EQ(b.played(), (V{0, 1, 0, 2, 0, 3, 4}));
    }
    {
        // |: 0 | 1.,3. 1 | 2. 2 | 3 :|x4 | 4, as Guitar Pro writes endings:
        // an ending another follows goes back as a close would, and one
        // runs on over the measures after it up to the close.
        Bars b(5);
        b.at(-1).repeat_open = true;
        b.at(0).endings = 5;
        b.at(1).endings = 2;
        b.at(3).repeat_close = 4;
        EXPECT_EQ(b.played(), (V{0, 1, 0, 2, 3, 0, 1, 0, 4}));
    }
    {
        // 0 | 3. 1 | 2: an ending outside any repeat is played as it stands.
        Bars b(3);
        b.at(0).endings = 4;
        EXPECT_EQ(b.played(), (V{0, 1, 2}));
    }
    {
        // 0 :| 1 | 2 :| |: 3 :| : a close goes back to the repeat left last,
        // or to its open.
        Bars b(4);
        b.at(0).repeat_close = 2;
        ColumnMarks &both = b.at(2);
        both.repeat_close = 2;
        both.repeat_open = true;
        b.at(3).repeat_close = 2;
        EXPECT_EQ(b.played(), (V{0, 0, 1, 2, 1, 2, 3, 3}));
    }
    {
        // 0 |segno 1 :| 2 Fine| 3 D.S. al Fine| 4: the repeat not taken again.
        Bars b(5);
        b.at(0).segno = true;
        b.at(1).repeat_close = 2;
        b.at(2).fine = true;
        b.at(3).jump = Jump::DAL_SEGNO_AL_FINE;
        EXPECT_EQ(b.played(), (V{0, 1, 0, 1, 2, 3, 1, 2}));
    }
    {
        // 0 To Coda| 1 D.C. al Coda| 2 |coda 3
        Bars b(4);
        b.at(0).to_coda = true;
        b.at(1).jump = Jump::DA_CAPO_AL_CODA;
        b.at(2).coda = true;
        EXPECT_EQ(b.played(), (V{0, 1, 0, 3}));
    }
    {
        // Marks that contradict each other still end: a D.S. without a
        // segno is not taken, a repeat plays 99 times at most.
        Bars b(2);
        b.at(0).jump = Jump::DAL_SEGNO;
        b.at(1).repeat_close = 99;
        EXPECT_EQ(b.played().size(), 2u * 99);
    }
}

TEST(SongStructure, MarksNameTheirEndingsAndMoveWithTheirColumns) {
    EXPECT_EQ(endings_text(1), "1.");
    EXPECT_EQ(endings_text(0b111), "1.-3.");
    EXPECT_EQ(endings_text(0b1011), "1.,2.,4.");
    uint32_t e = 0;
    EXPECT_TRUE(parse_endings("1.-3.", e));
    EXPECT_EQ(e, 0b111u);
    EXPECT_TRUE(parse_endings("2, 4", e));
    EXPECT_EQ(e, 0b1010u);
    EXPECT_FALSE(parse_endings("x", e));
    EXPECT_FALSE(parse_endings("33", e));

    // Equal marks share their number; the structure is the song's, read
    // from any track's bar.
    ColumnMarks a;
    a.section = "Bridge";
    EXPECT_EQ(mark_number(a), mark_number(a));
    EXPECT_EQ(mark_number(ColumnMarks{}), 0);
    Song song = structured_song();
    Track other; // its bar where the song's is
    for (short &v : other.edit(6)->tab) v = BAR_MARK;
    other.edit(6)->set_kind(ColumnKind::Bar);
    other.edit(6)->set_marks(song.at(6).marks());
    song.add_track(other);
    song.track(0).edit(6)->mark = 0;
    EXPECT_EQ(song_marks(song, 6).section, "Chorus");
    EXPECT_EQ(song_marks(song, 0).chord, "") << "a chord name is its track's";
    // A column cut and pasted takes its mark along.
    std::vector<Column> cut = song.slice(0, 3);
    song.erase(0, 3);
    song.insert(5, cut);
    EXPECT_EQ(song.at(5).marks().section, "Verse");
}

} // namespace
