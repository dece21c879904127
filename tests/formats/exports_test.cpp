// What the MIDI and MusicXML exports make of the lyric, the 7th line and
// the bars: each word at the note it stands over, every symbol MusicXML can
// express, frets typed into a bar's column, letters beyond ASCII.
#include "support/harness.h"

#include "formats/fret.h"
#include "formats/lilypond.h"
#include "formats/midi.h"
#include "formats/musicxml.h"
#include "formats/musicxml_read.h"
#include "formats/notes.h"
#include "formats/score_song.h"
#include "formats/textwords.h"
#include "formats/webtab.h"
#include "play/schedule.h"
#include "print/print.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class ExportsTest : public EditorTest {
  protected:
    LEGEND legend[16];
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(read_top_symbols(legend)); // the default symbols
        Init_TAB();
        Lyric.put(0, std::string(TEXT_CHARS, ' '));
        _7th.put(0, std::string(TEXT_CHARS, ' '));
    }
    std::string xml(int *unwritten = nullptr) {
        std::vector<unsigned char> b =
            musicxml_image(edited_song(), legend, 0, 0, last_tab_column(edited_song()), unwritten);
        return std::string(b.begin(), b.end());
    }
    std::string mid() {
        std::vector<unsigned char> b =
            midi_file_image(edited_song(), nullptr, 0, 0, last_tab_column(edited_song()));
        return std::string(b.begin(), b.end());
    }
};

int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) n++;
    return n;
}

TEST_F(ExportsTest, EverySymbolMusicXmlCanExpressIsWrittenAndTheOthersCounted) {
    struct Case {
        const char *word; // over the first of two notes
        std::vector<const char *> written;
        int unwritten;
    } cases[] = {
        {"~", {"<ornaments><wavy-line type=\"start\"/><wavy-line type=\"stop\"/></ornaments>"}, 0},
        {"pm", {"<play><mute>palm</mute></play>"}, 0},
        {"lr", {"<tied type=\"let-ring\"/>"}, 0},
        {"<>", {"<harmonic><natural/></harmonic>"}, 0},
        {"ah", {"<harmonic><artificial/></harmonic>"}, 0},
        {"x", {"<notehead>x</notehead>"}, 0},
        {"()", {"<notehead parentheses=\"yes\">normal</notehead>"}, 0},
        {"tr", {"<trill-mark/>"}, 0},
        {"b1/2", {"<bend-alter>1</bend-alter>"}, 0},
        // A hammer-on over the first note leads on to the next one.
        {"h", {"<hammer-on type=\"start\">H</hammer-on>", "<hammer-on type=\"stop\"/>"}, 0},
        {"pm~", {"<mute>palm</mute>", "<wavy-line type=\"start\"/>"}, 0},
        {"~~~~", {"<wavy-line type=\"start\"/>"}, 0},
        {"zz", {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        _7th.put(0, std::string(TEXT_CHARS, ' '));
        TAB[0][2] = 5;
        TAB[0][3] = 5; // a chord: the marks go on each of its notes
        TAB[1][3] = 7;
        _7th.put(fret_text_index(0), c.word);
        int unwritten = -1;
        std::string x = xml(&unwritten);
        for (const char *w : c.written) EXPECT_NE(x.find(w), std::string::npos) << x;
        EXPECT_EQ(unwritten, c.unwritten);
    }
    // With no note after it either, a hammer-on has nowhere to go.
    _7th.put(0, std::string(TEXT_CHARS, ' '));
    Init_TAB();
    TAB[0][3] = 5;
    _7th[fret_text_index(0)] = 'h';
    int unwritten = -1;
    EXPECT_EQ(count(xml(&unwritten), "hammer-on"), 0);
    EXPECT_EQ(unwritten, 1);
}

TEST_F(ExportsTest, AWordBelongsToTheNoteItStandsOverOrTheNearest) {
    // Notes in columns 1, 2 and 5; the words start over a fret, two left of
    // one, between two, and over a rest.
    TAB[1][0] = 1;
    TAB[2][0] = 2;
    TAB[5][0] = 5;
    struct Case {
        int start;
        int fret; // of the note that gets it
    } cases[] = {{fret_text_index(2), 2},
                 {fret_text_index(2) - 2, 1},
                 {fret_text_index(1) + 1, 1},
                 {fret_text_index(4), 5},
                 {0, 1},
                 {fret_text_index(3), 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        Lyric.put(0, std::string(TEXT_CHARS, ' '));
        Lyric.put(c.start, std::string("word", 4));
        std::string x = xml();
        size_t lyric = x.find("<text>word</text>");
        ASSERT_NE(lyric, std::string::npos);
        size_t fret = x.rfind("<fret>", lyric);
        EXPECT_EQ(x.substr(fret, 8 + (c.fret > 9)), "<fret>" + std::to_string(c.fret) + "<");
        EXPECT_EQ(count(x, "<lyric"), 1);
        EXPECT_EQ(count(mid(), "word"), 1);
    }
}

TEST_F(ExportsTest, FretsInABarsColumnAndLettersBeyondAsciiReachMidiAndMusicXml) {
    for (auto v : TAB[0]) v = BAR_MARK; // a new song's first column
    TAB[0][5] = 5;                      // typed into it
    TAB[1][5] = 7;
    for (auto v : TAB[2]) v = BAR_MARK;
    TAB[3][5] = 9;
    Lyric.put(fret_text_index(0), std::string("a\xa4o", 3)); // "año" in the page's code page
    Lyric.put(fret_text_index(3), "\x81"
                                  "ber"); // "über"
    Lyric.put(fret_text_index(1), std::string("la", 2));
    std::string x = xml(), m = mid();
    EXPECT_EQ(count(x, "<fret>"), 3);
    EXPECT_EQ(count(x, "<measure "), 2) << "the bar stands before its frets";
    EXPECT_NE(x.find("<fret>5</fret>"), std::string::npos);
    EXPECT_EQ(count(m, std::string("\x90", 1)), 3);
    EXPECT_NE(m.find(std::string("\x90\x45", 2)), std::string::npos) << "fret 5 on high E";
    for (const std::string &f : {x, m}) {
        EXPECT_NE(f.find("a\xc3\xb1o"), std::string::npos);
        EXPECT_NE(f.find("\xc3\xbc"
                         "ber"),
                  std::string::npos);
        EXPECT_NE(f.find("la"), std::string::npos);
    }
}

// Frets 22 to 24, the last of Guitar Pro files and web tabs, are the
// song's like any other: every writer has them and the readers give them back.
TEST_F(ExportsTest, FretsUpTo24ReachEveryWriterAndComeBack) {
    TAB[1][5] = 22;
    TAB[2][5] = 23;
    TAB[3][5] = 24;
    TAB[3][0] = 24;
    auto high_frets = [](const Song &s) {
        std::vector<int> out;
        for (int c = 0; c < s.used(); c++)
            for (short f : s.at(c).tab)
                if (f > 21 && is_fret(f)) out.push_back(f);
        return out;
    };
    const std::vector<int> want = {22, 23, 24, 24};
    ASSERT_EQ(high_frets(edited_song()), want);

    std::string fret = fret_text(edited_song(), false);
    FretRead fr = read_fret(fret.data(), fret.size());
    ASSERT_TRUE(fr.ok) << fr.error;
    EXPECT_EQ(high_frets(fr.song), want) << ".fret";

    std::vector<unsigned char> web = web_tab_image(0, last_tab_column(edited_song()));
    WebTab wt = read_web_tab((const char *)web.data(), web.size(), legend);
    Song from_web;
    for (size_t c = 0; c < wt.cols.size(); c++) *from_web.edit((int)c) = wt.cols[c];
    EXPECT_EQ(high_frets(from_web), want) << std::string(web.begin(), web.end());

    std::string x = xml();
    EXPECT_EQ(count(x, "<fret>24</fret>"), 2);
    ScoreRead xr = read_musicxml((const unsigned char *)x.data(), x.size());
    ASSERT_TRUE(xr.ok) << xr.error;
    ScoreImport xi = score_song(xr, legend);
    ASSERT_TRUE(xi.ok) << xi.error;
    EXPECT_EQ(high_frets(xi.song), want) << "MusicXML";
    EXPECT_EQ(xi.dropped, 0);

    // Low E and high E at fret 24: E4 and E6, in MIDI and in playback.
    EXPECT_EQ(column_midi_notes(edited_song(), 3), (std::vector<int>{64, 88}));
    EXPECT_NE(mid().find(std::string("\x90\x58", 2)), std::string::npos);
}

} // namespace

TEST(BlankControls, ControlCharactersBecomeBlanksAndTheRestStays) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Title\x1b]0;x\x07", "Title ]0;x "},
        {std::string("a\0b", 3), "a b"},
        {"tab\there\r\n", "tab here  "},
        {"del\x7f", "del "},
        {"c1\xc2\x9b"
         "31m\xc2\x80",
         "c1 31m "}, // U+009B (CSI) and U+0080
        {"caf\xc3\xa9 \xc2\xa0 \xe2\x80\xbf",
         "caf\xc3\xa9 \xc2\xa0 \xe2\x80\xbf"}, // é, no-break space, ‿
        {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(blank_controls(c.in), c.out) << c.in;
}

TEST_F(ExportsTest, NoControlCharacterLeavesInTheLyricOfMidiOrMusicXml) {
    TAB[0][5] = 3;
    TAB[4][5] = 5;
    // Control characters typed or pasted into the lyric end a word there.
    Lyric.put(fret_text_index(0), std::string("ab\x1b[2J", 6));
    Lyric.put(fret_text_index(4) - 2, std::string("x\x07y\x7f", 4));
    std::string x = xml(), m = mid();
    for (char c : x) EXPECT_TRUE((unsigned char)c >= 32 || c == '\n') << (int)c;
    EXPECT_EQ(x.find("\xc2\x9b"), std::string::npos);
    EXPECT_NE(x.find("<text>ab</text><elision> </elision><syllabic>single</syllabic><text>[2J"),
              std::string::npos)
        << x;
    // The lyric events: type 5, a length, the text.
    std::vector<std::string> lyrics;
    for (size_t at = 0; (at = m.find("\xff\x05", at)) != std::string::npos; at += 2)
        lyrics.push_back(m.substr(at + 3, (unsigned char)m[at + 2]));
    EXPECT_EQ(lyrics, (std::vector<std::string>{"ab", "[2J", "x", "y"}));
}

TEST_F(ExportsTest, EveryOutputReadsTheSongWithoutGrowingIt) {
    TAB[0][5] = 3;
    Lyric.put(fret_text_index(1), "la");
    const Song before = edited_song();
    const int size = edited_song().size();
    const Song &song = edited_song();
    midi_file_image(song, legend, 0, 0, MAX_COLUMNS + 10);
    musicxml_image(song, legend, 0, 0, MAX_COLUMNS + 10);
    LilyPondOptions lo;
    lo.legend = legend;
    lo.last = MAX_COLUMNS + 10;
    lilypond_image(song, lo);
    LEGEND1 sets[5] = {};
    printout_image(song, sets, legend);
    for (bool staff : {false, true}) {
        PlayPlan p;
        p.staff = staff;
        p.legend = legend;
        std::vector<NoteEvent> evs;
        plan_start(p, song, 0, MAX_COLUMNS + 10, false, 0, 0.0, evs);
        plan_seconds(song, staff, 0, MAX_COLUMNS + 10, 0);
    }
    EXPECT_EQ(last_tab_column(song), 1);
    EXPECT_EQ(edited_song().size(), size);
    EXPECT_TRUE(edited_song() == before);
}

// The note plan reads the rhythm written per column: a duration lasts as
// written and an empty column with one is a rest, a tie goes on sounding,
// a held string lasts its hold under the next columns, and a string
// played again stops; a column without one is a grid step as before.
TEST(NotePlanRhythm, DurationsRestsTiesAndHeldNotes) {
    Song s; // grid 1/8: a plain column is 480 ticks
    auto put = [&](int col, int string, int fret) { s.edit(col)->tab[string] = (short)fret; };
    put(0, 0, 0); // the bass, held a half
    put(0, 4, 1); // a quarter
    s.edit(0)->duration = {4, 0, 1, 1};
    s.edit(0)->held = 1;
    s.edit(0)->hold = {2, 0, 1, 1};
    s.edit(1)->duration = {8, 0, 1, 1}; // an eighth rest
    put(2, 4, 1);                       // a tie across a rest plays again
    s.edit(2)->tie = 1 << 4;
    s.edit(2)->duration = {8, 0, 1, 1};
    put(3, 4, 3); // a plain column, then an empty one it lasts through
    put(5, 4, 3);
    s.edit(5)->tie = 1 << 4; // tied: column 3's note goes on
    put(6, 0, 5);
    NotePlan p = note_plan(s, 0, 6);
    EXPECT_TRUE(p.timed);
    EXPECT_EQ(p.step_tick, (std::vector<Tick>{0, 960, 1440, 1920, 2400, 2880, 3360, 3840}));
    std::vector<std::string> got;
    for (const PlannedNotes &e : p.events)
        got.push_back(std::to_string(e.tick) + "+" + std::to_string(e.ticks) + " v" +
                      std::to_string(e.voice) + " n" + std::to_string(e.notes.size()));
    EXPECT_EQ(got, (std::vector<std::string>{"0+960 v1 n1", "0+1920 v2 n1", "1440+480 v1 n1",
                                             "1920+1440 v1 n1", "3360+480 v1 n1"}));
    // Without rhythm, nothing changes: every column a step, notes to the next.
    Song plain;
    plain.edit(0)->tab[0] = 0;
    plain.edit(2)->tab[0] = 2;
    NotePlan q = note_plan(plain, 0, 3);
    EXPECT_FALSE(q.timed);
    ASSERT_EQ(q.events.size(), 2u);
    EXPECT_EQ(q.events[0].length, 2);
    EXPECT_EQ(q.events[0].ticks, 960);
}
