// A drum track's cells are General MIDI drum notes, among them 70, 71, 75
// and 80, the values a guitar's cells mark a removed bar, a space, nothing
// and a bar with. What a column is comes from its own field, so those drums
// are kept and sounded from the Guitar Pro reader through the note plan,
// the MIDI file, playback and the .fret, and the editor's bar keys still
// make and take out a drum track's bars.
#include "formats/gp_build.h"
#include "support/harness.h"
#include "support/python.h"

#include "formats/fret.h"
#include "formats/guitarpro.h"
#include "formats/midi.h"
#include "formats/notes.h"
#include "play/schedule.h"
#include "song/columns.h"
#include "song/global.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace gp_build;

SongNote drum(int string, int note) {
    SongNote n;
    n.string = string;
    n.fret = note;
    return n;
}
SongBeat quarter(std::vector<SongNote> notes) {
    SongBeat b;
    b.notes = std::move(notes);
    return b;
}

// The drums in the order they sound, one a quarter, two measures: the
// marks' values first, then a kick under a triangle and common drums.
const std::vector<std::vector<int>> DRUMS = {{70}, {71}, {75}, {80}, {36, 80}, {38}, {42}, {35}};

// A GP5 file of a guitar and a drum track playing DRUMS.
std::vector<unsigned char> drum_file() {
    GpSong s;
    s.measures.resize(2);
    s.measures[0].beats = 4;
    s.measures[0].beat_type = 4;
    SongTrack guitar;
    guitar.voice1 = {{quarter({drum(6, 3)})}, {quarter({drum(1, 0)})}};
    for (auto &m : guitar.voice1) m.resize(4, quarter({}));
    for (auto &m : guitar.voice1)
        for (SongBeat &b : m) b.rest = b.notes.empty();
    SongTrack drums;
    drums.name = "Drums";
    drums.percussion = true;
    drums.voice1.resize(2);
    for (size_t k = 0; k < DRUMS.size(); k++) {
        std::vector<SongNote> notes;
        for (size_t i = 0; i < DRUMS[k].size(); i++) notes.push_back(drum(5 - (int)i, DRUMS[k][i]));
        drums.voice1[k / 4].push_back(quarter(notes));
    }
    s.tracks = {guitar, drums};
    return song_file(s);
}

Song read_drums() {
    std::vector<unsigned char> b = drum_file();
    GuitarProImport r = read_guitar_pro_tracks(b.data(), b.size(), nullptr);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.song.track_count(), 2);
    return r.song;
}

std::vector<int> sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The drums of each column that sounds, in order, and how many bars.
struct Heard {
    std::vector<std::vector<int>> drums;
    int bars = 0;
};
Heard heard(const Song &one) {
    Heard h;
    for (int c = 0; c < one.used(); c++) {
        if (one.at(c).is_bar()) h.bars++;
        std::vector<int> n = column_midi_notes(one, c);
        if (!n.empty()) h.drums.push_back(sorted(n));
    }
    return h;
}

class DrumTrack : public EditorTest {};

TEST_F(DrumTrack, DrumsOnTheMarksValuesAreReadPlannedAndPlayed) {
    Song song = read_drums();
    ASSERT_TRUE(song.track(1).percussion);
    Song drums = track_song(song, 1);
    Heard h = heard(drums);
    EXPECT_EQ(h.drums, DRUMS) << "every drum, none a bar, a space or nothing";
    EXPECT_EQ(h.bars, 2) << "a bar after each measure, and no more";

    // The note plan the MIDI file and the WAV play.
    NotePlan plan = played_plan(drums, 0, drums.used() - 1);
    std::vector<std::vector<int>> planned;
    for (const PlannedNotes &e : plan.events) planned.push_back(sorted(e.notes));
    EXPECT_EQ(planned, DRUMS);

    // Playback: every drum on the drum channel.
    PlayPlan p;
    std::vector<NoteEvent> ev;
    plan_start(p, song, 0, song.used() - 1, false, 0, 0.0, ev);
    while (!p.finished) plan_advance(p, plan_next_time(p), ev);
    std::vector<int> played;
    for (const NoteEvent &e : ev)
        if (e.on && e.channel == DRUM_CHANNEL) played.push_back(e.note);
    std::vector<int> expected;
    for (const auto &d : DRUMS)
        for (int n : sorted(d)) expected.push_back(n);
    EXPECT_EQ(sorted(played), sorted(expected));
}

TEST_F(DrumTrack, TheMidiFileHoldsEveryDrum) {
    if (!have_mido()) GTEST_SKIP() << "mido is not installed";
    Song song = read_drums();
    std::vector<unsigned char> mid = midi_file_image(song, nullptr, 0, 0, song.used() - 1);
    std::string path = dir.file("drums.mid");
    write_file(path, std::string(mid.begin(), mid.end()));
    static const char *const SCRIPT = R"(
import sys, mido
for e in mido.merge_tracks(mido.MidiFile(sys.argv[1]).tracks):
    if e.type == 'note_on' and e.velocity > 0 and e.channel == 9: print(e.note)
)";
    std::istringstream in(run_python(dir.path(), SCRIPT, path));
    std::vector<int> notes;
    for (int n; in >> n;) notes.push_back(n);
    std::vector<int> expected;
    for (const auto &d : DRUMS)
        for (int n : d) expected.push_back(n);
    EXPECT_EQ(sorted(notes), sorted(expected));
}

TEST_F(DrumTrack, TheFretFileKeepsTheDrumsAndReadsOldFilesAsBefore) {
    Song song = read_drums();
    std::string text = fret_text(song, false);
    FretRead r = read_fret(text.data(), text.size());
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
    EXPECT_TRUE(r.song == song) << "the drums and the bars come back as they were";
    EXPECT_EQ(heard(track_song(r.song, 1)).drums, DRUMS);
    EXPECT_EQ(fret_text(r.song, false), text);

    // How a drum track's cells read: a number a drum, | first a bar, s a
    // space; an older fretpad's r and | beside notes (its drums 70 and 80)
    // are nothing.
    struct Case {
        const char *cells;
        ColumnKind kind;
        std::vector<int> drums;
    } cases[] = {
        {"70 71 75 80 - -", ColumnKind::Notes, {70, 71, 75, 80}},
        {"| | | | | |", ColumnKind::Bar, {}},
        {"s s s s s s", ColumnKind::Space, {}},
        {"r | | | | |", ColumnKind::Notes, {}},
        {"- 36 | - r -", ColumnKind::Notes, {36}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cells);
        std::string file = std::string("fretpad song 2\ntracks 1\ntrack \"Drums\"\nprogram 0\n") +
                           "percussion yes\ncolumns 1\n" + c.cells + " : - - - - -\nend\n";
        FretRead d = read_fret(file.data(), file.size());
        ASSERT_TRUE(d.ok) << d.line << ": " << d.error;
        EXPECT_EQ(d.song.at(0).kind(), c.kind);
        EXPECT_EQ(sorted(column_midi_notes(d.song, 0)), c.drums);
        std::string again = fret_text(d.song, false);
        FretRead back = read_fret(again.data(), again.size());
        ASSERT_TRUE(back.ok) << back.error;
        EXPECT_TRUE(back.song == d.song) << again;
    }
}

// The editor on a drum track: drawing a line leaves its drums 25..39 (a
// kick, a snare), which are no stray frets there; the bar key makes a bar
// and Backspace takes it out, the column then empty, not sounding 70 and 80.
TEST_F(DrumTrack, TheBarKeysAndThePageLeaveTheDrumsAlone) {
    Song song;
    song.track().percussion = true;
    song.edit(0)->set_fret(0, 35);
    song.edit(0)->set_fret(1, 38);
    song.edit(1)->set_fret(0, 80);
    set_edited_song(&song);
    clear_stray_cells(0, 4);
    EXPECT_EQ(sorted(column_midi_notes(song, 0)), (std::vector<int>{35, 38}));

    mark_bar(2, false);
    EXPECT_TRUE(song.at(2).is_bar());
    EXPECT_TRUE(column_midi_notes(song, 2).empty());
    unmark_bar(2);
    EXPECT_EQ(song.at(2).kind(), ColumnKind::Notes);
    EXPECT_TRUE(column_midi_notes(song, 2).empty()) << "a bar taken out sounds nothing";
    // A cell written through the tables stays a drum.
    TAB[1][0] = BAR_MARK;
    EXPECT_FALSE(song.at(1).is_bar());
    EXPECT_EQ(column_midi_notes(song, 1), (std::vector<int>{80}));
    set_edited_song(nullptr);
}

} // namespace
