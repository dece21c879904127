// The MIDI and MusicXML exports read by independent programs: python3-mido,
// timidity, xmllint, MuseScore 3 and alphaTab. Each test skips when its
// reader is not installed.
#include "support/harness.h"
#include "support/python.h"
#include "support/tmux.h"

#include "files/files.h"
#include "formats/midi.h"
#include "formats/musicxml.h"
#include "formats/notes.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool have_program(const std::string &name) {
    return system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

void put(const std::string &path, const std::vector<unsigned char> &bytes) {
    write_file(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

// A short song: bars, a chord, a rest, a two-digit fret, a hammer-on with
// a lyric, a space column and a two-note chord.
void make_song() {
    Init_TAB();
    Lyric.put(0, std::string(TEXT_CHARS, ' '));
    _7th.put(0, std::string(TEXT_CHARS, ' '));
    auto bar = [](int c) {
        for (auto v : TAB[c]) v = BAR_MARK;
    };
    bar(0);
    const short g[6] = {3, 2, 0, 0, 0, 3};
    TAB[1].assign(g);
    TAB[3][5] = 12;
    bar(4);
    TAB[5][1] = 5;
    Lyric.put(15, std::string("la", 2));
    for (auto v : TAB[6]) v = SPACE_MARK;
    TAB[7][2] = 2;
    TAB[7][3] = 2;
    _7th[15] = 'h'; // from the 12th fret before the bar
    bar(8);
}

// Prints every event of a MIDI file with its absolute time in ticks.
const char *MIDO_DUMP = R"(
import sys, mido
m = mido.MidiFile(sys.argv[1])
print('type', m.type, 'tracks', len(m.tracks), 'ticks', m.ticks_per_beat)
for track in m.tracks:
    t = 0
    for e in track:
        t += e.time
        if e.type == 'set_tempo': print('tempo', t, e.tempo)
        if e.type == 'program_change': print('program', e.program)
        if e.type == 'note_on' and e.velocity > 0: print('on', t, e.note)
        if e.type == 'note_off' or (e.type == 'note_on' and e.velocity == 0): print('off', t, e.note)
        if e.type == 'lyrics': print('lyric', t, e.text)
)";

// "The water is wide" over ten notes and two bars, as a song made in the
// editor: empty (space) columns to the song's end.
void make_water_song() {
    Init_TAB();
    Lyric.put(0, std::string(TEXT_CHARS, ' '));
    _7th.put(0, std::string(TEXT_CHARS, ' '));
    for (int c = 0; c < NUM_COLUMNS; c++) TAB[c][0] = SPACE_MARK;
    const int bars[] = {5, 11};
    for (int c : bars)
        for (auto v : TAB[c]) v = BAR_MARK;
    for (int c = 0; c < 11; c++)
        if (c != 5) TAB[c][0] = (short)(c % 4);
    const char *words[] = {"The", "water", "is", "wide"};
    const int over[] = {0, 2, 6, 9};
    for (int k = 0; k < 4; k++) Lyric.put(3 * over[k] + 2, words[k]);
}

// A lyric of syllables: "A-" "gain" over two notes, "the end" over one,
// "Hal- le- lu - jah" over four, a hyphen standing alone among them.
void make_syllable_song() {
    Init_TAB();
    Lyric.put(0, std::string(TEXT_CHARS, ' '));
    _7th.put(0, std::string(TEXT_CHARS, ' '));
    for (int c : {0, 2, 8, 10, 12, 14, 16}) TAB[c][5] = (short)(c % 5);
    const struct {
        int at;
        const char *word;
    } words[] = {{2, "A-"},   {8, "gain"}, {20, "the"}, {25, "end"}, {32, "Hal-"},
                 {38, "le-"}, {44, "lu"},  {47, "-"},   {50, "jah"}};
    for (const auto &w : words) Lyric.put(w.at, w.word);
}

// Each lyric event with its time in seconds, then the file's length.
const char *MIDO_LYRICS = R"(
import sys, mido
m = mido.MidiFile(sys.argv[1])
for track in m.tracks:
    t = 0
    for e in track:
        t += e.time
        if e.type == 'lyrics': print('lyric %.3f %s' % (mido.tick2second(t, m.ticks_per_beat, 500000), e.text))
print('length %.3f' % m.length)
)";

class ReadersTest : public EditorTest {
  protected:
    LEGEND legend[16];
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(read_top_symbols(legend));
        make_song();
    }
    std::string python(const char *script, const std::string &file) {
        return run_python(dir.path(), script, file);
    }
};

TEST_F(ReadersTest, MidoReadsTheNotesTimesAndTempo) {
    if (!have_mido()) GTEST_SKIP() << "python3-mido is not installed";
    std::string mid = dir.file("song.mid");
    put(mid, midi_file_image(edited_song(), nullptr, 90, 0, last_tab_column(edited_song())));
    std::vector<std::string> got = lines_of(python(MIDO_DUMP, mid));
    std::vector<std::string> want = {"type 1 tracks 2 ticks 480", "tempo 0 666667", "program 25",
                                     // column 1, the G chord, held through the
                                     // empty column 2: from 0 to 480
                                     "on 0 43", "on 0 47", "on 0 50", "on 0 55", "on 0 59",
                                     "on 0 67", "off 480 43", "off 480 47", "off 480 50",
                                     "off 480 55", "off 480 59", "off 480 67",
                                     // column 3 the 12th fret of the high e
                                     "on 480 76", "off 720 76",
                                     // the bar takes no time and ends it; column 5
                                     // with its lyric, held through the space column 6
                                     "lyric 720 la", "on 720 50", "off 1200 50",
                                     // column 7 two notes
                                     "on 1200 52", "on 1200 57", "off 1440 52", "off 1440 57"};
    EXPECT_EQ(got, want);
}

namespace {

// A note, an empty column, a bar, a note: the first note held a quarter at
// an eighth grid, the bar no time.
void make_held_note_song() {
    Init_TAB();
    Lyric.put(0, std::string(TEXT_CHARS, ' '));
    _7th.put(0, std::string(TEXT_CHARS, ' '));
    TAB[0][0] = 3;
    for (auto v : TAB[2]) v = BAR_MARK;
    TAB[3][1] = 2;
}

} // namespace

TEST_F(ReadersTest, MidoHearsTheGridAndAnEmptyColumnHoldsTheNote) {
    if (!have_mido()) GTEST_SKIP() << "python3-mido is not installed";
    make_held_note_song();
    struct Case {
        int grid, tempo;
        std::vector<std::string> want;
    } cases[] = {
        {8, 120, {"tempo 0 500000", "on 0 43", "off 480 43", "on 480 47", "off 720 47"}},
        // a sixteenth at 90: 120 ticks a column, 1/6 s
        {16, 90, {"tempo 0 666667", "on 0 43", "off 240 43", "on 240 47", "off 360 47"}},
        {4, 60, {"tempo 0 1000000", "on 0 43", "off 960 43", "on 960 47", "off 1440 47"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.grid);
        edited_song().settings.grid = c.grid;
        edited_song().settings.tempo = c.tempo;
        std::string mid = dir.file("held.mid");
        put(mid, midi_file_image(edited_song(), nullptr, 0, 0, last_tab_column(edited_song())));
        std::vector<std::string> got = lines_of(python(MIDO_DUMP, mid));
        got.erase(got.begin(), got.begin() + 1); // the header line
        got.erase(std::remove(got.begin(), got.end(), "program 25"), got.end());
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(ReadersTest, MuseScoreReadsANoteAndAnEmptyColumnAsAQuarter) {
    if (!have_program("mscore3")) GTEST_SKIP() << "MuseScore 3 (mscore3) is not installed";
    make_held_note_song();
    std::string xml = dir.file("held.musicxml"), mscx = dir.file("held.mscx");
    put(xml, musicxml_image(edited_song(), legend, 0, 0, last_tab_column(edited_song())));
    read_command("QT_QPA_PLATFORM=offscreen timeout 100 mscore3 -o " + shell_quote(mscx) + " " +
                 shell_quote(xml) + " >/dev/null 2>&1");
    ASSERT_TRUE(file_exists(mscx)) << "MuseScore could not read the score";
    std::string score = read_file(mscx);
    std::vector<std::string> types;
    for (size_t at = 0; (at = score.find("<Chord>", at)) != std::string::npos; at++) {
        size_t t = score.find("<durationType>", at) + 14;
        types.push_back(score.substr(t, score.find("</durationType>", t) - t));
    }
    EXPECT_EQ(types, (std::vector<std::string>{"quarter", "eighth"}));
    EXPECT_EQ(score.find("<Rest>"), std::string::npos);
}

// Syllables carry their place in the word, and two words over one note are
// elided into the note's one lyric line (two lyric numbers would make the
// second a second verse, in MuseScore as in alphaTab).
TEST_F(ReadersTest, MuseScoreReadsTheSyllablesOfAWordAndTwoWordsOverOneNote) {
    if (!have_program("mscore3")) GTEST_SKIP() << "MuseScore 3 (mscore3) is not installed";
    make_syllable_song();
    std::string xml = dir.file("syl.musicxml"), mscx = dir.file("syl.mscx");
    put(xml, musicxml_image(edited_song(), legend, 0, 0, last_tab_column(edited_song())));
    read_command("QT_QPA_PLATFORM=offscreen timeout 100 mscore3 -o " + shell_quote(mscx) + " " +
                 shell_quote(xml) + " >/dev/null 2>&1");
    ASSERT_TRUE(file_exists(mscx)) << "MuseScore could not read the score";
    std::string score = read_file(mscx);
    std::vector<std::string> got;
    for (size_t at = 0; (at = score.find("<Lyrics>", at)) != std::string::npos; at++) {
        std::string one = score.substr(at, score.find("</Lyrics>", at) - at);
        auto inside = [&](const std::string &tag) {
            size_t a = one.find("<" + tag + ">");
            if (a == std::string::npos) return std::string();
            a += tag.size() + 2;
            return one.substr(a, one.find("</" + tag + ">", a) - a);
        };
        std::string syllabic = inside("syllabic");
        got.push_back((syllabic.empty() ? "single" : syllabic) + " " + inside("text") +
                      (inside("no").empty() ? "" : " verse " + inside("no")));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"begin A", "end gain", "single the end", "begin Hal",
                                             "middle le", "middle lu", "end jah"}));
}

TEST_F(ReadersTest, TimidityRendersSound) {
    if (!have_program("timidity")) GTEST_SKIP() << "timidity is not installed";
    if (!have_mido()) GTEST_SKIP() << "python3 is needed to measure the sound";
    std::string mid = dir.file("song.mid"), wav = dir.file("song.wav");
    put(mid, midi_file_image(edited_song(), nullptr, 0, 0, last_tab_column(edited_song())));
    read_command("timidity -Ow -o " + shell_quote(wav) + " " + shell_quote(mid) +
                 " >/dev/null 2>&1");
    if (!file_exists(wav)) GTEST_SKIP() << "timidity made no file (no sound font installed?)";
    const char *peak = R"(
import sys, wave, array
w = wave.open(sys.argv[1])
a = array.array('h', w.readframes(w.getnframes()))
print(max(abs(x) for x in a) if a else 0, w.getnframes() / w.getframerate())
)";
    std::istringstream in(python(peak, wav));
    int max = 0;
    double seconds = 0;
    in >> max >> seconds;
    EXPECT_GT(max, 1000) << "silent";
    EXPECT_GT(seconds, 1.4); // six eighths at 120 beats per minute
}

TEST_F(ReadersTest, MusicXmlIsWellFormed) {
    if (!have_program("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    Lyric.put(21, std::string("<&>", 3)); // text that needs escaping
    std::string xml = dir.file("song.musicxml");
    put(xml, musicxml_image(edited_song(), legend, 0, 0, last_tab_column(edited_song())));
    EXPECT_EQ(read_command("xmllint --noout " + shell_quote(xml) + " 2>&1; echo rc=$?"), "rc=0\n");
    std::string text = read_file(xml);
    EXPECT_NE(text.find("<sign>TAB</sign>"), std::string::npos);
    EXPECT_NE(text.find("<hammer-on type=\"start\">H</hammer-on>"), std::string::npos);
    EXPECT_NE(text.find("<hammer-on type=\"stop\"/>"), std::string::npos);
}

TEST_F(ReadersTest, MuseScoreReadsTheSamePitches) {
    if (!have_program("mscore3")) GTEST_SKIP() << "MuseScore 3 (mscore3) is not installed";
    if (!have_mido()) GTEST_SKIP() << "python3-mido is not installed";
    std::string xml = dir.file("song.musicxml"), mid = dir.file("score.mid");
    put(xml, musicxml_image(edited_song(), legend, 0, 0, last_tab_column(edited_song())));
    read_command("QT_QPA_PLATFORM=offscreen timeout 100 mscore3 -o " + shell_quote(mid) + " " +
                 shell_quote(xml) + " >/dev/null 2>&1");
    ASSERT_TRUE(file_exists(mid)) << "MuseScore could not read the score";
    std::vector<std::string> want;
    for (int c = 0; c <= last_tab_column(edited_song()); c++) {
        std::vector<int> notes = column_midi_notes(edited_song(), c);
        if (TAB[c][0] == BAR_MARK || notes.empty()) continue;
        std::sort(notes.begin(), notes.end());
        std::string l;
        for (int n : notes) {
            if (!l.empty()) l += ' '; // not " " + ...: GCC 12 misreads that insert
            l += std::to_string(n);
        }
        want.push_back(l);
    }
    EXPECT_EQ(midi_moments(dir.path(), mid, false), want);
}

TEST_F(ReadersTest, MidoFindsEachLyricWordAtItsNoteAndTheEndAtTheLastNote) {
    if (!have_mido()) GTEST_SKIP() << "python3-mido is not installed";
    make_water_song();
    std::string mid = dir.file("water.mid");
    put(mid, midi_file_image(edited_song(), nullptr, 120, 0, NUM_COLUMNS - 1));
    // Bars take no time: ten eighths at 120, 2.5 s.
    EXPECT_EQ(lines_of(python(MIDO_LYRICS, mid)),
              (std::vector<std::string>{"lyric 0.000 The", "lyric 0.500 water", "lyric 1.250 is",
                                        "lyric 2.000 wide", "length 2.500"}));
}

TEST_F(ReadersTest, MuseScoreShowsTheLyricAsItsWords) {
    if (!have_program("mscore3")) GTEST_SKIP() << "MuseScore 3 (mscore3) is not installed";
    make_water_song();
    std::string xml = dir.file("water.musicxml"), mscx = dir.file("water.mscx");
    put(xml, musicxml_image(edited_song(), legend, 0, 0, last_tab_column(edited_song())));
    read_command("QT_QPA_PLATFORM=offscreen timeout 100 mscore3 -o " + shell_quote(mscx) + " " +
                 shell_quote(xml) + " >/dev/null 2>&1");
    ASSERT_TRUE(file_exists(mscx)) << "MuseScore could not read the score";
    std::string score = read_file(mscx);
    std::vector<std::string> words;
    for (size_t at = 0; (at = score.find("<Lyrics>", at)) != std::string::npos; at++) {
        size_t t = score.find("<text>", at) + 6;
        words.push_back(score.substr(t, score.find("</text>", t) - t));
    }
    EXPECT_EQ(words, (std::vector<std::string>{"The", "water", "is", "wide"}));
}

class AlphaTabTest : public ReadersTest {
  protected:
    std::string node_dir = std::string(FRETPAD_SOURCE_DIR) + "/tests/formats/node";
    void SetUp() override {
        ReadersTest::SetUp();
        if (!have_program("node")) GTEST_SKIP() << "node is not installed";
        if (!file_exists(node_dir + "/node_modules/@coderline/alphatab/package.json"))
            GTEST_SKIP() << "alphaTab is not installed (npm ci in tests/formats/node)";
    }
    // "bar beat string fret" for every note alphaTab reads.
    std::vector<std::string> read(const std::string &xml) {
        std::vector<std::string> got =
            lines_of(read_command("node " + shell_quote(node_dir + "/read_musicxml.js") + " " +
                                  shell_quote(xml) + " 2>&1"));
        std::sort(got.begin(), got.end());
        return got;
    }
};

TEST_F(AlphaTabTest, ReadsTheSameStringAndFretForEveryNote) {
    std::string xml = dir.file("song.musicxml");
    put(xml, musicxml_image(edited_song(), legend, 0, 0, last_tab_column(edited_song())));
    // MusicXML counts strings from the high e (1) down to the low E (6).
    // The empty column after the chord and the space column after the bar
    // hold the note before them: no rest beat.
    std::vector<std::string> want = {"0 0 1 3", "0 0 2 0",  "0 0 3 0", "0 0 4 0", "0 0 5 2",
                                     "0 0 6 3", "0 1 1 12", "1 0 5 5", "1 1 3 2", "1 1 4 2"};
    EXPECT_EQ(read(xml), want);
}

TEST_F(AlphaTabTest, ReadsTheLyricAsItsWords) {
    make_water_song();
    std::string xml = dir.file("water.musicxml");
    put(xml, musicxml_image(edited_song(), legend, 0, 0, last_tab_column(edited_song())));
    EXPECT_EQ(lines_of(read_command("node " + shell_quote(node_dir + "/read_musicxml.js") + " " +
                                    shell_quote(xml) + " lyrics 2>&1")),
              (std::vector<std::string>{"lyric The", "lyric water", "lyric is", "lyric wide"}));
}

TEST_F(AlphaTabTest, ReadsTheSyllablesOnTheirNotesAndTwoWordsOverOneNoteAsOneLine) {
    make_syllable_song();
    std::string xml = dir.file("syl.musicxml");
    put(xml, musicxml_image(edited_song(), legend, 0, 0, last_tab_column(edited_song())));
    EXPECT_EQ(lines_of(read_command("node " + shell_quote(node_dir + "/read_musicxml.js") + " " +
                                    shell_quote(xml) + " lyrics 2>&1")),
              (std::vector<std::string>{"lyric A", "lyric gain", "lyric the end", "lyric Hal",
                                        "lyric le", "lyric lu", "lyric jah"}));
}

TEST_F(AlphaTabTest, ReadsTheLengthsTheSpacingGives) {
    // "bar beat duration dots" of every beat: a note and an empty column a
    // quarter, a note and two a dotted quarter, a note and four at a
    // sixteenth grid a quarter tied to a sixteenth; a note held over a
    // measure cut is tied on into the next measure.
    struct Case {
        int grid;
        std::vector<int> notes; // columns with a fret, of 0..last
        int last;
        std::vector<std::string> want;
    } cases[] = {
        {8, {0, 2}, 2, {"0 0 4 0", "0 1 8 0"}},
        {8, {0, 3}, 3, {"0 0 4 1", "0 1 8 0"}},
        {16, {0, 5}, 5, {"0 0 4 0", "0 1 16 0", "0 2 16 0"}},
        {8,
         {6, 9},
         9,
         {"0 0 8 0", "0 1 8 0", "0 2 8 0", "0 3 8 0", "0 4 8 0", "0 5 8 0", "0 6 4 0", "1 0 8 0",
          "1 1 8 0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.grid);
        Init_TAB();
        _7th.put(0, std::string(TEXT_CHARS, ' '));
        Lyric.put(0, std::string(TEXT_CHARS, ' '));
        edited_song().settings.grid = c.grid;
        for (int col : c.notes) TAB[col][0] = 5;
        std::string xml = dir.file("lengths.musicxml");
        put(xml, musicxml_image(edited_song(), legend, 0, 0, c.last));
        EXPECT_EQ(lines_of(read_command("node " + shell_quote(node_dir + "/read_musicxml.js") +
                                        " " + shell_quote(xml) + " durations 2>&1")),
                  c.want);
    }
}

TEST_F(AlphaTabTest, AStretchWithoutBarsIsCutIntoFullMeasures) {
    Init_TAB();
    for (int c = 0; c < 20; c++) TAB[c][0] = (short)(c % 5); // twenty eighths, no bar
    std::string xml = dir.file("long.musicxml");
    put(xml, musicxml_image(edited_song(), legend, 0, 0, 19));
    std::map<std::string, int> per_bar;
    for (const std::string &l : read(xml)) per_bar[l.substr(0, l.find(' '))]++;
    EXPECT_EQ(per_bar, (std::map<std::string, int>{{"0", 8}, {"1", 8}, {"2", 4}}));
    std::string text = read_file(xml);
    EXPECT_NE(text.find("<beats>4</beats><beat-type>8</beat-type>"),
              std::string::npos); // the short last one
}

// A song of 5,000 columns: every one of its notes reaches the MIDI and the
// MusicXML, as their readers count them.
void make_long_song() {
    edited_song() = Song();
    for (int c = 0; c < 5000; c++) {
        if (c % 9 == 8) {
            for (auto v : TAB[c]) v = BAR_MARK;
            continue;
        }
        TAB[c][c % 6] = (short)(c % 13);
    }
}

constexpr int LONG_NOTES = 5000 - 5000 / 9;

TEST_F(ReadersTest, MidoFindsEveryNoteOfALongSong) {
    if (!have_mido()) GTEST_SKIP() << "python3-mido is not installed";
    make_long_song();
    std::string mid = dir.file("long.mid");
    put(mid, midi_file_image(edited_song(), nullptr, 0, 0, last_tab_column(edited_song())));
    std::vector<std::string> moments = midi_moments(dir.path(), mid, false);
    ASSERT_EQ((int)moments.size(), LONG_NOTES);
    EXPECT_EQ(moments.back(),
              std::to_string(fret_midi_note(edited_song().track(), 4999 % 6, 4999 % 13)));
}

TEST_F(AlphaTabTest, ReadsEveryNoteOfALongSong) {
    make_long_song();
    std::string xml = dir.file("long.musicxml");
    put(xml, musicxml_image(edited_song(), legend, 0, 0, last_tab_column(edited_song())));
    EXPECT_EQ((int)read(xml).size(), LONG_NOTES);
}

} // namespace
