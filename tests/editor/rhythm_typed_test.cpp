// A tab typed by the rhythm keys plays on its written times and reads in
// MuseScore with the durations typed: quarters, eighths, a dotted
// quarter, a triplet, a rest and a tie.
#include "display/geometry.h"
#include "session/session.h"
#include "support/harness.h"
#include "support/tmux.h"

#include "editor/cursor_pos.h"

#include "formats/musicxml.h"
#include "formats/notes.h"
#include "play/wav.h"
#include "song/columns.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class RhythmTyped : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
        // Solo mode: each fret moves on to the next column. Column 0 is the
        // song's opening bar.
        session().run_mode = SOLO_MODE;
        put_cursor({(short)cell_cursor_col(1), (short)TAB_UPPER_TOP_ROW, 0});
        Script s;
        s.keys("D40").keys("D83").keys("5").keys("D4.7").keys("D88"); // bar 1: 4 8 8 4. 8
        s.key(KEY_ALT_M).key(KEY_RIGHT);
        s.keys("D8/0").keys("3").keys("5");     // bar 2: a triplet of eighths,
        s.keys("D4R").key(KEY_RIGHT);           // a quarter rest,
        s.keys("D47").keys("L").key(KEY_RIGHT); // a quarter tied to a quarter
        s.key(KEY_ALT_M);
        run_loop(s);
    }
};

// The top string's frets of bar 1 and 2 (E4 open), in order.
const short FRETS[] = {0, 3, 5, 7, 8, 0, 3, 5, 7};
// Where each note starts, in ticks at 960 a quarter: the tie adds no onset.
const Tick STARTS[] = {0, 960, 1440, 1920, 3360, 3840, 4160, 4480, 5760};

// The samples of `song` rendered to a WAV file, as the file holds them.
std::vector<int16_t> rendered(const Song &song, const std::string &path) {
    std::string error;
    EXPECT_TRUE(
        render_wav(path, song, nullptr, false, 0, last_tab_column(song), 0, SOUNDFONT, error))
        << error;
    std::string bytes = read_file(path);
    if (bytes.size() < 44) return {};
    std::vector<int16_t> pcm((bytes.size() - 44) / 2);
    memcpy(pcm.data(), bytes.data() + 44, pcm.size() * 2);
    return pcm;
}

// The first moment two renders differ, in seconds (-1: never).
double first_difference(const std::vector<int16_t> &a, const std::vector<int16_t> &b) {
    for (size_t i = 0; i < std::max(a.size(), b.size()); i++) {
        int x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y) return (double)(i / 2) / SYNTH_SAMPLE_RATE;
    }
    return -1;
}

std::vector<std::string> tags_in(const std::string &text, const std::string &tag) {
    std::vector<std::string> out;
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    for (size_t at = 0; (at = text.find(open, at)) != std::string::npos; at++) {
        size_t from = at + open.size();
        out.push_back(text.substr(from, text.find(close, from) - from));
    }
    return out;
}

} // namespace

TEST_F(RhythmTyped, TheKeysWriteTheDurations) {
    const char *want[] = {"4", "8", "8", "4.", "8", "-", "8 3:2", "8 3:2", "8 3:2", "4", "4", "4"};
    const Song &song = edited_song();
    for (int c = 1; c <= 12; c++)
        EXPECT_EQ(duration_text(song.at(c).duration), want[c - 1]) << "column " << c;
    EXPECT_TRUE(song.at(6).is_bar());
    EXPECT_TRUE(song.at(13).is_bar());
    EXPECT_EQ(song.at(10).tab[5], NO_NOTE) << "the rest";
    EXPECT_EQ(song.at(12).tab[5], 7);
    EXPECT_EQ(song.at(12).tie, 1 << 5);
    // The plan the WAV, MIDI and playback play: each note at its written
    // tick, the tied quarter one note of a half.
    NotePlan plan = played_plan(song, 0, last_tab_column(song));
    ASSERT_EQ(plan.events.size(), std::size(STARTS));
    for (size_t i = 0; i < plan.events.size(); i++) {
        EXPECT_EQ(plan.events[i].tick, STARTS[i]) << i;
        EXPECT_EQ(plan.events[i].notes, std::vector<int>{64 + FRETS[i]}) << i;
    }
    EXPECT_EQ(plan.events.back().ticks, 2 * TICKS_PER_QUARTER);
}

TEST_F(RhythmTyped, TheWavPlaysEachNoteWithin5msOfItsWrittenTime) {
#ifndef HAVE_FLUIDSYNTH
    GTEST_SKIP() << "built without FluidSynth";
#endif
    if (!file_exists(SOUNDFONT)) GTEST_SKIP() << SOUNDFONT << " is not installed";
    // Heard from the samples: the render with a note taken out (its column
    // kept as a rest of its duration) is the same sound up to the moment
    // that note starts. 120 a minute: a quarter is half a second.
    const Song &song = edited_song();
    const std::vector<int16_t> whole = rendered(song, dir.file("typed.wav"));
    ASSERT_FALSE(whole.empty());
    const int columns[] = {1, 2, 3, 4, 5, 7, 8, 9, 11};
    for (size_t i = 0; i < std::size(columns); i++) {
        Song without = song;
        without.edit(columns[i])->tab[5] = NO_NOTE;
        double heard = first_difference(whole, rendered(without, dir.file("without.wav")));
        EXPECT_NEAR(heard, STARTS[i] / 1920.0, 0.005) << "the note of column " << columns[i];
    }
}

TEST_F(RhythmTyped, MuseScoreReadsTheMusicXmlWithTheSameDurations) {
    if (system("command -v mscore3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "MuseScore 3 (mscore3) is not installed";
    const Song &song = edited_song();
    std::string xml = dir.file("typed.musicxml"), mscx = dir.file("typed.mscx");
    std::vector<unsigned char> image = musicxml_image(song, nullptr, 0, 0, last_tab_column(song));
    write_file(xml, std::string(image.begin(), image.end()));
    read_command("QT_QPA_PLATFORM=offscreen timeout 100 mscore3 -o " + shell_quote(mscx) + " " +
                 shell_quote(xml) + " >/dev/null 2>&1");
    ASSERT_TRUE(file_exists(mscx)) << "MuseScore could not read the score";
    const std::string score = read_file(mscx);
    // Each chord and rest of the staff in order: its type, dots, and
    // whether it is in a tuplet or a rest.
    std::vector<std::string> got;
    size_t at = score.find("<Staff id=\"1\">", score.find("</Part>"));
    ASSERT_NE(at, std::string::npos);
    const size_t end = score.find("</Staff>", at);
    bool in_tuplet = false;
    while (true) {
        size_t chord_at = score.find("<Chord>", at), rest = score.find("<Rest>", at);
        size_t tuplet = score.find("<Tuplet", at), tuplet_end = score.find("<endTuplet/>", at);
        size_t next = std::min({chord_at, rest, tuplet, tuplet_end});
        if (next == std::string::npos || next >= end) break;
        if (next == tuplet || next == tuplet_end) {
            in_tuplet = next == tuplet;
            at = next + 1;
            continue;
        }
        const bool is_rest = next == rest;
        const size_t close = score.find(is_rest ? "</Rest>" : "</Chord>", next);
        const std::string one = score.substr(next, close - next);
        std::vector<std::string> type = tags_in(one, "durationType"), dots = tags_in(one, "dots");
        std::string item = (is_rest ? "rest " : "") + (type.empty() ? "?" : type[0]);
        if (!dots.empty()) item += " dots " + dots[0];
        if (in_tuplet) item += " in tuplet";
        if (one.find("Tie") != std::string::npos) item += " tie";
        got.push_back(item);
        at = close;
    }
    EXPECT_EQ(got,
              (std::vector<std::string>{"quarter", "eighth", "eighth", "quarter dots 1", "eighth",
                                        "eighth in tuplet", "eighth in tuplet", "eighth in tuplet",
                                        "rest quarter", "quarter tie", "quarter tie"}));
}
