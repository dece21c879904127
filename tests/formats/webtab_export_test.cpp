// The web tab written from a song and read back: the same song over a table
// of songs (frets, bars, text, tuning, capo, tempo, title), systems wrapped to
// the width asked for; and a tab's tuning and capo reaching the exports.
#include "support/harness.h"
#include "support/tmux.h"

#include "formats/musicxml.h"
#include "formats/textwords.h"
#include "formats/webtab.h"
#include "song/tuning.h"
#include "support/python.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string text_of(const std::vector<unsigned char> &b) {
    return std::string(b.begin(), b.end());
}

class WebTabExportTest : public EditorTest {
  protected:
    LEGEND legend[16];
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(read_top_symbols(legend));
    }
};

// A song of 60 columns: a melody and chords, two-digit frets, a bar every
// eight columns, 7th-line symbols and a lyric over some frets.
Song tune_song(const char *preset, int capo, int tempo, const char *title, const char *artist) {
    Song song;
    const TuningPreset *p = tuning_preset(preset);
    if (p) std::copy(p->notes, p->notes + 6, song.track().tuning.notes);
    song.track().capo = capo;
    song.settings.tempo = tempo;
    song.settings.title = title;
    song.settings.artist = artist;
    const char *words[] = {"la", "di", "da"};
    for (int c = 0; c < 60; c++) {
        Column *col = song.edit(c);
        if (c % 8 == 7) {
            for (short &v : col->tab) v = BAR_MARK;
            col->set_kind(ColumnKind::Bar);
            continue;
        }
        col->tab[c % 6] = (short)((c * 7) % 22);
        if (c % 5 == 0) col->tab[(c + 3) % 6] = (short)(c % 4);
        if (c % 6 == 1) memcpy(col->seventh + 2, "h", 1);
        if (c % 4 == 0) {
            const char *w = words[c % 3];
            memcpy(col->lyric + 2, w, 1);
            if (c + 1 < 60) memcpy(song.edit(c + 1)->lyric, w + 1, 1);
        }
    }
    return song;
}

TEST_F(WebTabExportTest, ExportThenReadBackGivesTheSameSong) {
    struct Case {
        const char *what;
        Song song;
        int width;
    } cases[] = {
        {"standard, the defaults", tune_song("standard", 0, 120, "", ""), 80},
        {"drop D", tune_song("drop-d", 0, 120, "", ""), 80},
        {"a capo, a tempo, a title and an artist", tune_song("standard", 2, 96, "Romanza", "Anon."),
         80},
        {"open G with a capo, a narrow window", tune_song("open-g", 3, 70, "Study", ""), 40},
        {"DADGAD, a wide window", tune_song("dadgad", 0, 150, "", "Someone"), 132},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = text_of(web_tab_image(c.song, 0, c.song.used() - 1, c.width));
        size_t width = 0, at = 0;
        for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
            width = std::max(width, nl - at);
        EXPECT_LE(width, (size_t)c.width) << text;
        WebTab tab = read_web_tab(text.data(), text.size(), legend);
        EXPECT_EQ(tab.dropped, 0) << text;
        EXPECT_EQ(web_tab_skips(tab), "") << text;
        edited_song() = Song(); // the editor's defaults: the tab must say the rest
        apply_web_tab(tab);
        EXPECT_TRUE(edited_song() == c.song) << text;
        EXPECT_EQ(edited_song().settings, c.song.settings) << text;
    }
}

// A title, artist or word holding ESC, BEL or DEL (a .fret may carry them)
// leaves as blanks: the export and the clipboard text it makes (Alt+C sends
// this very image) hold no control character but line ends.
TEST_F(WebTabExportTest, NoControlCharacterLeavesInTheTab) {
    Song song = tune_song("standard", 0, 120, "Ro\x1b]52;c;QQ==\x07manza", "\x1b[2JAnon.\x7f");
    memcpy(song.edit(2)->lyric,
           "a\x1b"
           "b",
           3);
    memcpy(song.edit(3)->seventh, "\x07", 1);
    std::string text = text_of(web_tab_image(song, 0, song.used() - 1));
    for (char c : text)
        EXPECT_FALSE(((unsigned char)c < 32 && c != '\n') || c == 127)
            << "byte " << (int)(unsigned char)c << " in\n"
            << text;
    EXPECT_EQ(text.rfind("Title: Ro ]52;c;QQ== manza\nArtist: [2JAnon.\n", 0), 0u) << text;
    EXPECT_NE(text.find("la  a  b"), std::string::npos) << text; // the word's letters kept
}

// Where two strings share a note, each keeps a name of its own: the higher
// in lower case, as tabs write low E and high e.
TEST_F(WebTabExportTest, EveryStringIsLabelledWithItsOwnName) {
    struct Case {
        const char *preset;
        const char *labels; // high string first
    } cases[] = {
        {"standard", "eBGDAE"},
        {"drop-d", "eBGdAD"},
        {"open-g", "dBgdGD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.preset);
        Song song = tune_song(c.preset, 0, 120, "", "");
        std::string text = text_of(web_tab_image(song, 0, 3));
        std::string labels;
        for (size_t at = 0; at < text.size();) {
            size_t nl = text.find('\n', at);
            if (text.compare(at, 1, "|") != 0 && nl > at + 2 && text[at + 1] == '|')
                labels += text[at];
            at = nl + 1;
        }
        EXPECT_EQ(labels, c.labels) << text;
    }
}

// A tab's string names and heading reach the exports through the command
// line: a drop-D tab sounds its open low string as MIDI note 38, a tab
// with a capo writes it in MusicXML.
TEST_F(WebTabExportTest, ATabsTuningAndCapoReachTheExports) {
    const std::string upper = "e|--------|\nB|--------|\nG|--------|\nD|--------|\nA|--------|\n";
    write_file(dir.file("drop.txt"), upper + "D|--0-----|\n");
    write_file(dir.file("capo.txt"), "Capo 2\n\n" + upper + "E|--0-----|\n");
    std::string mid = dir.file("drop.mid"), xml = dir.file("capo.musicxml");
    Exit e = fretpad("--export " + shell_quote(dir.file("drop.txt")) + " " + shell_quote(mid));
    ASSERT_EQ(e.status, 0) << e.err;
    e = fretpad("--export " + shell_quote(dir.file("capo.txt")) + " " + shell_quote(xml));
    ASSERT_EQ(e.status, 0) << e.err;
    EXPECT_NE(read_file(xml).find("<capo>2</capo>"), std::string::npos) << read_file(xml);
    if (!have_mido()) GTEST_SKIP() << "python3-mido is not installed";
    EXPECT_EQ(midi_notes_started(dir.path(), mid), "38");
}

// One system of 9.6 MB, far past the longest song, under a 120 MB address
// space: cut where the song is full before its rows are built, so the open
// ends on the message of a tab too long, not on an exhausted allocator.
TEST_F(WebTabExportTest, AWideSystemIsRefusedWithItsMessageInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
#endif
    std::string text;
    std::string body;
    for (int k = 0; k < 533333; k++) body += "-5-";
    for (char name : std::string("eBGDAE")) text += std::string(1, name) + "|" + body + "|\n";
    write_file(dir.file("wide.txt"), text);
    std::string out = read_command("ulimit -v 120000; " + std::string(FRETPAD_BINARY) +
                                   " --export " + shell_quote(dir.file("wide.txt")) + " " +
                                   shell_quote(dir.file("wide.mid")) + " 2>&1; echo rc=$?");
    EXPECT_NE(out.find("wide.txt: Maximum amount of memory reached!!!!"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=1"), std::string::npos) << out;
}

} // namespace
