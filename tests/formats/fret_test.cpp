// The native song file: every part of a song comes back, and a damaged or
// foreign file is refused with the line and what is wrong there.
#include "formats/fret.h"
#include "song/tuning.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

// Checks the writer fret_text and the reader read_fret against each other and against texts typed
// out by hand. The round-trip tests build a song in memory, write it, read it back and compare
// both the song and a second writing of it. The refusal tests feed one damaged text at a time and
// check the line and message that come back. The writer picks the version by content: 1 for one
// plain guitar, 2 for several tracks, 4 once a column carries rhythm. One further test checks
// durations alone, without a file. Each test makes its own songs, so they can run in any order.
FretRead read(const std::string &text) {
    return read_fret(text.data(), text.size());
}

// A song with something of every kind: frets, stray cell values, marks,
// pitches, every byte of the page's code page in its text, settings.
Song every_kind() {
    Song song;
    song.track().tuning[0] = 38; // drop D
    song.track().capo = 3;
    song.settings.tempo = 72;
    song.settings.grid = 16;
    song.settings.beats = 6;
    song.settings.beat_type = 8;
    song.settings.title = "Caf\xc3\xa9 \"Blue\"\\";
    song.settings.artist = "A\tB";
    for (int c = 0; c < 700; c++) {
        Column &col = *song.edit(c);
        col.tab[c % 6] = (short)(c % 22);
        // The remainder is 0 to 299, so pitches run from -100 to 199 and the text holds signs as
        // well as one, two and three digits. For example, column 1 gets 37 - 100 = -63 and column
        // 8 gets 296 - 100 = 196.
        col.pitch[c % 5] = (short)(c * 37 % 300 - 100);
        for (int k = 0; k < COLUMN_TEXT; k++) {
            // With three characters a column, the lyrics count straight through the byte values:
            // column 0 holds 0, 1, 2, column 1 holds 3, 4, 5, and by column 85 every byte has been
            // used. The other text counts down from 255, so the two differ within a column.
            col.lyric[k] = (char)((3 * c + k) % 256);
            col.seventh[k] = (char)(255 - (3 * c + k) % 256);
        }
    }
    // The casts keep all elements of the list the same type, which a braced list in a range-for
    // needs. In C++ the remainder of a negative number is not positive, so the index is guarded:
    // -32768 % 6 is -2 and goes to cell 0, while 32767 % 6 is 1.
    for (short v : {BAR_MARK, SPACE_MARK, BAR_REMOVED, (short)-32768, (short)32767})
        song.edit(700)->tab[v % 6 < 0 ? 0 : v % 6] = v;
    song.edit(700)->kind_from_cells(); // a guitar column is what its cells mark
    return song;
}

TEST(FretFormatTest, EverySongComesBackAsItWas) {
    // The view is not part of Song: it goes to the writer as an argument and comes back in
    // staff_view, so both values are tried and checked apart from the song.
    for (bool staff : {false, true}) {
        Song song = every_kind();
        std::string text = fret_text(song, staff);
        EXPECT_EQ(text.substr(0, 15), "fretpad song 1\n");
        FretRead r = read(text);
        ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
        EXPECT_TRUE(r.song == song);
        EXPECT_EQ(r.staff_view, staff);
        EXPECT_EQ(fret_text(r.song, staff), text) << "written the same way again";
    }
    // A new song: the default settings, no columns.
    FretRead r = read(fret_text(Song(), false));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.song == Song());
}

TEST(FretFormatTest, TheTextIsUtf8OneLineAColumn) {
    Song song;
    Column &c = *song.edit(0);
    c.tab[0] = 3;
    c.tab[5] = BAR_MARK;
    memcpy(c.lyric, "a\xa4 ", 3); // n-tilde in the page's code page
    memcpy(c.seventh, "h\x01\"", 3);
    std::string text = fret_text(song, false);
    // One column is one line: six frets, a colon, five pitches, a colon, then the seventh text
    // before the lyric. Byte 0x01 and the quote are written as escapes, while byte 0xA4 becomes
    // the two UTF-8 bytes C3 B1. The leading newline in the pattern ties "columns" to the start of
    // a line.
    EXPECT_NE(
        text.find("\ncolumns 1\n3 - - - - | : - - - - - : \"h\\x01\\\"\" \"a\xc3\xb1 \"\nend\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("\ntuning E2 A2 D3 G3 B3 E4\n"), std::string::npos) << text;
    // People may add blank lines, comments and CR LF ends.
    std::string edited = "# kept in git\r\n" + text;
    // The position found is the start of the columns line, so the two newlines become two blank
    // lines before it. The comment added above also pushes the signature down to the second line,
    // where the reader must still find it.
    edited.insert(edited.find("columns"), "\n\n");
    FretRead r = read(edited);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.song == song);
}

TEST(FretFormatTest, FaultsAreRefusedWithTheirLine) {
    const std::string head = "fretpad song 1\n";
    struct Case {
        std::string text;
        int line;
        const char *error;
    } cases[] = {
        {"", 0, "not a fretpad song"},
        {"fretpad song\n", 1, "not a fretpad song"},
        {"fretpad song 5\ncolumns 0\nend\n", 1, "made by a newer fretpad"},
        {head + "end\n", 2, "unknown setting end"},
        {head + "columns 1\nend\n", 3, "fewer columns than the columns line says"},
        {head + "columns 1\n1 2 3 4 5 6 7 : - - - - -\nend\n", 3, "six frets, then a colon"},
        {head + "columns 1\n1 2 3 4 5 6 : - - - -\nend\n", 3, "a column is short of cells"},
        {head + "columns 1\n1 2 3 4 5 x : - - - - -\nend\n", 3, "a cell is -, |, s, r or a number"},
        {head + "columns 1\n1 2 3 4 5 40000 : - - - - -\nend\n", 3,
         "a cell is -, |, s, r or a number"},
        {head + "columns 1\n- - - - - - : - - - - - : \"ab\" \"   \"\nend\n", 3,
         "a column's text is three characters"},
        {head + "columns 1\n- - - - - - : - - - - - : \"abc\" \"   \nend\n", 3,
         "a text has no closing quote"},
        {head + "columns 1\n- - - - - - : - - - - - : \"\xe4\xb8\xad  \" \"   \"\nend\n", 3,
         "a text holds a character the page cannot show"},
        {head + "columns 1\n- - - - - - : - - - - - : \"\xff  \" \"   \"\nend\n", 3,
         "a text is not UTF-8"},
        {head + "columns 1\n- - - - - - : - - - - -\n", 3, "the file does not end with end"},
        {head + "columns 2\n- - - - - - : - - - - -\n", 3, "the file ends before its last column"},
        {head + "columns 0\nend\nmore\n", 4, "more after the end"},
        {head + "columns 100001\nend\n", 2, "columns is 0 to 100000"},
        {head + "capo 13\ncolumns 0\nend\n", 2, "a capo is 0 to 12"},
        {head + "tempo 10\ncolumns 0\nend\n", 2, "a tempo is 20 to 400"},
        {head + "grid 1/12\ncolumns 0\nend\n", 2, "a grid is 1/4, 1/8, 1/16 or 1/32"},
        {head + "tuning E2 A2 D3 G3 B3\ncolumns 0\nend\n", 2,
         "a tuning is six notes from B0 to E5, low string first"},
        {head + "tuning E2 A2 D3 G3 B3 F5\ncolumns 0\nend\n", 2,
         "a tuning is six notes from B0 to E5, low string first"},
        {head + "view both\ncolumns 0\nend\n", 2, "a view is tab or staff"},
        {head + "title \"x\\q\"\ncolumns 0\nend\n", 2, "a text holds an unknown escape"},
        {head + "title \"\\x81\"\ncolumns 0\nend\n", 2, "a text is not UTF-8"},
        // UTF-8 in its shortest form only, of Unicode's characters.
        {head + "title \"\xc0\x9b[2J\"\ncolumns 0\nend\n", 2, "a text is not UTF-8"},
        {head + "title \"\xe0\x80\xa2\"\ncolumns 0\nend\n", 2, "a text is not UTF-8"},
        {head + "artist \"\xf0\x80\x80\xa2\"\ncolumns 0\nend\n", 2, "a text is not UTF-8"},
        {head + "title \"\xed\xa0\x80\"\ncolumns 0\nend\n", 2, "a text is not UTF-8"},
        {head + "title \"\xf4\x90\x80\x80\"\ncolumns 0\nend\n", 2, "a text is not UTF-8"},
        {head + "columns 1\n- - - - - - : - - - - - : \"\xc0\x9b  \" \"   \"\nend\n", 3,
         "a text is not UTF-8"},
        {head + "title \"a\x1b\"\ncolumns 0\nend\n", 2, "a text holds a control character"},
        {head + "title \"a\x7f\"\ncolumns 0\nend\n", 2, "a text holds a control character"},
        {head + "title \"\xc2\x9b\"\ncolumns 0\nend\n", 2, "a text holds a control character"},
        {head + "title \"" + std::string(1001, 'a') + "\"\ncolumns 0\nend\n", 2,
         "a text is too long"},
        {head + "artist \"" + std::string(999, 'a') + "\xc3\xa9\"\ncolumns 0\nend\n", 2,
         "a text is too long"},
    };
    for (const Case &c : cases) {
        // Adds the row's text to any failure message, since all rows fail at the same source
        // lines.
        SCOPED_TRACE(c.text);
        FretRead r = read(c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.error, c.error);
        // A refusal must hand back a default song even when the fault comes last, as with text
        // after the end, where every column has already been read.
        EXPECT_TRUE(r.song == Song()) << "nothing half-read";
    }
}

} // namespace

namespace {

TEST(FretFormatTest, TheDocumentsExampleReads) {
    std::ifstream doc(std::string(FRETPAD_SOURCE_DIR) + "/docs/fret-format.md");
    std::string line, text;
    bool in = false;
    while (std::getline(doc, line)) {
        // rfind with position 0 only tests the start of the line. Any other second-level heading
        // switches the flag off again, while a "### " heading leaves it as it is because its third
        // character is not a space.
        if (line.rfind("## ", 0) == 0) in = line == "## Example";
        // Four spaces mark a code block in Markdown and are cut off before reading. If the
        // document cannot be opened, the text stays empty and is refused as not a song, so the
        // test fails instead of passing on nothing.
        if (in && line.rfind("    ", 0) == 0) text += line.substr(4) + "\n";
    }
    FretRead r = read(text);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error << "\n" << text;
    EXPECT_EQ(r.song.settings.title, "The Water Is Wide");
    EXPECT_EQ(r.song.track().tuning[0], 38);
    EXPECT_EQ(r.song.used(), 4);
    EXPECT_EQ(r.song.at(3).tab[3], SPACE_MARK);
}

} // namespace

namespace {

// The longest texts and the edges of Unicode read back as written.
TEST(FretFormatTest, TheLongestTextsAndUnicodesEdgesAreTaken) {
    Song song;
    song.settings.title = std::string(998, 'a') + "\xc3\xa9";        // 1,000 bytes
    // These sit just inside the refused ranges: F4 8F BF BF is the last character before F4 90 80
    // 80, and C2 A0 is the first after the control characters that end at C2 9F. U+FFFD is often
    // used to stand for a decoding error, but here it is ordinary text.
    song.settings.artist = "\xf4\x8f\xbf\xbf \xef\xbf\xbd \xc2\xa0"; // U+10FFFF, U+FFFD, U+00A0
    // Both temporary strings live until the call returns. The length of the second fits the data
    // of the first because the writer gives the same text for the same song.
    FretRead r = read_fret(fret_text(song, false).data(), fret_text(song, false).size());
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
    EXPECT_EQ(r.song.settings.title, song.settings.title);
    EXPECT_EQ(r.song.settings.artist, song.settings.artist);
}

} // namespace

namespace {

// A band of a bass, a seven-string and a drum track beside the first guitar.
Song band() {
    Song song;
    song.settings.title = "Band";
    Track bass;
    bass.name = "Bass";
    bass.program = 33;
    bass.tuning = standard_tuning(4);
    Track seven;
    seven.name = "Seven \"7\"";
    seven.tuning = standard_tuning(7);
    seven.capo = 2;
    Track drums;
    drums.name = "Drums";
    drums.percussion = true;
    drums.program = 0;
    // The string index wraps at each track's own string count and the frets at different numbers,
    // so a mix-up of tracks or strings shows in the comparison. Columns 30 and 31 of the
    // seven-string are set after the loop and lie beyond it, so they replace nothing.
    for (int c = 0; c < 30; c++) {
        bass.edit(c)->set_fret(c % 4, (short)(c % 13));
        seven.edit(c)->set_fret(c % 7, (short)(c % 22));
        drums.edit(c)->tab[0] = (short)(c % 5);
    }
    seven.edit(30)->set_fret(6, BAR_MARK);
    seven.edit(31)->set_fret(5, -128);
    song.edit(3)->tab[2] = 5;
    // The order of adding fixes the indexes the test uses: the song's own guitar is track 0, then
    // bass 1, seven-string 2 and drums 3.
    song.add_track(bass);
    song.add_track(seven);
    song.add_track(drums);
    return song;
}

} // namespace

TEST(FretFormatTest, TracksOfEveryStringCountComeBackAsTheyWere) {
    Song song = band();
    std::string text = fret_text(song, false);
    EXPECT_EQ(text.rfind("fretpad song 2\n", 0), 0u) << text.substr(0, 40);
    EXPECT_NE(text.find("track \"Bass\"\nprogram 33\npercussion no\ntuning E1 A1 D2 G2\ncapo 0\n"),
              std::string::npos);
    FretRead r = read(text);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
    // Stops the test on a wrong count, because the lines below index tracks 2 and 3.
    ASSERT_EQ(r.song.track_count(), 4);
    EXPECT_TRUE(r.song == song);
    EXPECT_EQ(r.song.track(2).strings(), 7);
    EXPECT_EQ(r.song.track(2).at(30).fret(6), BAR_MARK);
    EXPECT_EQ(r.song.track(2).at(31).fret(5), -128);
    EXPECT_TRUE(r.song.track(3).percussion);
    EXPECT_EQ(fret_text(r.song, false), text) << "written again the same";

    // One plain guitar is still version 1, as every older fretpad reads it.
    Song one;
    one.edit(0)->tab[0] = 3;
    EXPECT_EQ(fret_text(one, false).rfind("fretpad song 1\n", 0), 0u);
}

TEST(FretFormatTest, FaultsOfATrackAreRefusedWithTheirLine) {
    const std::string head = "fretpad song 2\ntracks 1\ntrack \"B\"\n";
    struct Case {
        std::string text;
        int line;
        const char *error;
    } cases[] = {
        {"fretpad song 2\ncolumns 0\nend\n", 2, "unknown setting columns"},
        {"fretpad song 2\ntracks 0\n", 2, "tracks is 1 to 64"},
        {"fretpad song 2\ntracks 1\ncolumns 0\nend\n", 3, "a track starts with track \"NAME\""},
        {head + "tuning E1 A1 D2\ncolumns 0\nend\n", 4, "a tuning is 4 to 8 notes"},
        {head + "tuning E1 A1 D2 G2 B2 E3 A3 D4 G4\ncolumns 0\nend\n", 4,
         "a tuning is 4 to 8 notes from B0 to E5, low string first"},
        {head + "program 128\ncolumns 0\nend\n", 4, "a program is 0 to 127"},
        {head + "percussion maybe\ncolumns 0\nend\n", 4, "percussion is yes or no"},
        {head + "tempo 90\ncolumns 0\nend\n", 4, "unknown track setting tempo"},
        {head + "tuning E1 A1 D2 G2\ncolumns 1\n1 2 3 4 5 6 : - - - - -\nend\n", 6,
         "a fret for every string, then a colon"},
        {head + "tuning B1 E2 A2 D3 G3 B3 E4\ncolumns 1\n- - - - - - 200 : - - - - -\nend\n", 6,
         "a cell of a seventh or eighth string is -128 to 127"},
        {"fretpad song 2\ntracks 2\ntrack \"A\"\ncolumns 0\nend\n", 5,
         "the file ends before its last track"},
        {head + "columns 0\n", 4, "the file does not end with end"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        FretRead r = read(c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.line, c.line);
        // The whole message is compared, so a tuning of three notes and one of nine expect
        // different wording.
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(r.song == Song()) << "nothing half-read";
    }
}

namespace {

TEST(Rhythm, DurationsCountExactlyAtNineHundredSixtyAQuarter) {
    struct Case {
        Duration d;
        // A whole note is 3840 ticks. Each dot adds half of the last part, so 8.. is 480 + 240 +
        // 120 = 840, and a tuplet scales by its second number over its first, so 8 3:2 is 480 * 2
        // / 3 = 320. A 7:4 sixteenth is 240 * 4 / 7, kept as the fraction 960/7.
        int64_t num, den; // ticks, exactly
        std::string text;
    } cases[] = {
        {{1, 0, 1, 1}, 3840, 1, "1"},      {{4, 1, 1, 1}, 1440, 1, "4."},
        {{8, 2, 1, 1}, 840, 1, "8.."},     {{8, 0, 3, 2}, 320, 1, "8 3:2"},
        {{16, 0, 7, 4}, 960, 7, "16 7:4"}, {{64, 0, 1, 1}, 60, 1, "64"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.d.span().num, c.num);
        EXPECT_EQ(c.d.span().den, c.den);
        EXPECT_EQ(duration_text(c.d), c.text);
        // Splits the value with its dots from the tuplet. Without a space, find gives npos, the
        // first substr takes the whole text and the tuplet is passed as empty.
        size_t space = c.text.find(' ');
        Duration back;
        ASSERT_TRUE(parse_duration(c.text.substr(0, space),
                                   space == std::string::npos ? "" : c.text.substr(space + 1),
                                   back));
        EXPECT_EQ(back, c.d);
    }
    // Seven 7:4 sixteenths make a quarter exactly, each 137 1/7 ticks.
    TickSpan sum;
    // Rounding each note first would give 7 * 137 = 959 and lose a tick. The sum must also be
    // reduced, as the denominator is expected to be 1.
    for (int i = 0; i < 7; i++) sum += Duration{16, 0, 7, 4}.span();
    EXPECT_EQ(sum.rounded(), 960);
    EXPECT_EQ(sum.den, 1);
    Duration bad;
    // Only the first pair names its type, which is enough for the list's element type to be
    // deduced. The rows try a value that is no power of two, three dots, a value above 64, a
    // tuplet with a zero, half a tuplet and no value.
    for (auto [v, t] : {std::pair<std::string, std::string>{"3", ""},
                        {"4...", ""},
                        {"128", ""},
                        {"8", "3:0"},
                        {"8", "3"},
                        {"", ""}})
        EXPECT_FALSE(parse_duration(v, t, bad)) << v << " " << t;
}

TEST(Rhythm, AFretOfVersionThreeKeepsDurationsTiesRingAndTheHeldVoice) {
    Song s;
    Column *c = s.edit(0);
    c->tab[0] = 0;
    c->tab[3] = 2;
    c->duration = {4, 1, 1, 1};
    // held, tie and ring are bit masks with one bit per string, counted from 0. Here bit 0 is
    // string 0, written as "hold 2 0": the held duration, then the string. Below, 1 << 3 is string
    // 3, written as "tie 3" and "ring 3".
    c->held = 1;
    c->hold = {2, 0, 1, 1};
    c = s.edit(1);
    c->tab[3] = 2;
    c->tie = 1 << 3;
    c->ring = 1 << 3;
    c->duration = {8, 0, 3, 2};
    s.edit(2)->duration = {8, 0, 1, 1}; // a rest
    std::string text = fret_text(s, false);
    EXPECT_EQ(text.compare(0, 15, "fretpad song 4\n"), 0);
    EXPECT_NE(text.find("0 - - 2 - - : - - - - - / 4. hold 2 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("- - - 2 - - : - - - - - / 8 3:2 tie 3 ring 3\n"), std::string::npos);
    EXPECT_NE(text.find("- - - - - - : - - - - - / 8\n"), std::string::npos);
    FretRead r = read_fret(text.data(), text.size());
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
    EXPECT_TRUE(r.song == s);
    // A song without rhythm is written as before.
    Song plain;
    plain.edit(0)->tab[0] = 3;
    EXPECT_EQ(fret_text(plain, false).compare(0, 15, "fretpad song 1\n"), 0);
    // Faults in a rhythm are refused with their line.
    struct Bad {
        // Only a part of the expected message, looked up with find, unlike the exact comparisons
        // in the tables above.
        std::string column, why;
    } bad[] = {
        {"0 - - - - - : - - - - - / 3", "a duration is"},
        {"0 - - - - - : - - - - - / 4 tie 6", "strings are numbers"},
        {"0 - - - - - : - - - - - / - ", "a column's / stands before its rhythm"},
        {"0 - - - - - : - - - - - / 4 hold", "a duration is"},
    };
    for (const Bad &b : bad) {
        std::string f = "fretpad song 4\ntracks 1\ntrack \"\"\ncolumns 1\n" + b.column + "\nend\n";
        FretRead x = read_fret(f.data(), f.size());
        EXPECT_FALSE(x.ok) << b.column;
        EXPECT_EQ(x.line, 5) << b.column;
        EXPECT_NE(x.error.find(b.why), std::string::npos) << b.column << ": " << x.error;
    }
}

} // namespace
