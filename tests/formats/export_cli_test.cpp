// `fretpad --export IN OUT` run as a program, and the export key of the
// editor.
#include "formats/gp_build.h"
#include "session/session.h"
#include "support/harness.h"
#include "support/tmux.h"

#include "files/files.h"
#include "formats/fret.h"
#include "formats/lilypond_pdf.h"
#include "formats/notes.h"
#include "formats/webtab.h"
#include "play/synth.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// The names are sorted because readdir promises no order; two listings of an unchanged folder then
// compare equal with ==. Names alone are compared, not contents.
std::vector<std::string> folder_files(const std::string &path) {
    std::vector<std::string> names;
    DIR *d = opendir(path.c_str());
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Read into the tables this is a bar in column 0, the G chord in 1, a lone 12 in 2, a bar in 3,
// the E chord in 4 and a bar in 5. The tests below count on these columns, and on the text having
// seven lines. The two-digit 12 shows whether a format keeps it as one fret.
const char *const WEB_TAB = "e|-|--3--12--|--0--|\n"
                            "B|-|--0------|--0--|\n"
                            "G|-|--0------|--1--|\n"
                            "D|-|--0------|--2--|\n"
                            "A|-|--2------|--2--|\n"
                            "E|-|--3------|--0--|\n"
                            "      G  oh     E\n";

// The tests here either run the program on files in dir, checking its exit status, its error
// output and what it wrote, or drive the editor in this process with scripted keys. The tables of
// this process serve to build inputs and to read results back; a program run by fretpad() gets its
// song from the files.
class ExportCliTest : public EditorTest {
  protected:
    // The same short song in every format the editor opens.
    void write_inputs() {
        // in.txt is also applied to the tables here, since song_file_image() and the TAB loop
        // below take the song from there. That is why in.gtr and in.tab hold the same music as the
        // web tab, and why apply_web_tab() has to come before both.
        write_file(dir.file("in.txt"), WEB_TAB);
        LEGEND legend[16];
        read_top_symbols(legend);
        WebTab tab = read_web_tab(WEB_TAB, strlen(WEB_TAB), legend);
        apply_web_tab(tab);
        std::vector<unsigned char> gtr = song_file_image();
        write_file(dir.file("in.gtr"), std::string(gtr.begin(), gtr.end()));
        std::string list;
        // One line a column, the low string first, with the marks written as their cell values.
        // Column 1, the G chord, becomes "3 2 0 0 0 3".
        for (int c = 0; c <= last_tab_column(edited_song()); c++) {
            for (int s = 0; s < 6; s++) list += std::to_string(TAB[c][s]) + (s < 5 ? " " : "\n");
        }
        write_file(dir.file("in.tab"), list);
        // Five staff notes a line, with a line of 80s for a bar. The notes count semitones from
        // MIDI note 40, so 3 7 10 15 19 are 43 47 50 55 59, which the staff test further down
        // expects.
        write_file(dir.file("in.stf"), "80 80 80 80 80\n3 7 10 15 19\n80 80 80 80 80\n");
        write_file(dir.file("in.asc"), "e|---3---|\nB|---0---|\nG|---0---|\nD|---0---|\nA|---2---|"
                                       "\nE|---3---|\n");
    }
};

// Five inputs times five outputs make 25 runs. The loop asks just for status 0 and a file; the
// checks after it look into some of the files, so they need the names out_IN.OUT that it leaves
// behind.
TEST_F(ExportCliTest, EveryInputConvertsToEveryOutput) {
    write_inputs();
    for (const char *in : {"gtr", "tab", "stf", "asc", "txt"})
        for (const char *out : {"gtr", "txt", "mid", "musicxml", "pnt"}) {
            std::string target = dir.file(std::string("out_") + in + "." + out);
            Exit r = fretpad("--export " + dir.file(std::string("in.") + in) + " " + target);
            EXPECT_EQ(r.status, 0) << in << " -> " << out << ": " << r.err;
            EXPECT_TRUE(file_exists(target)) << in << " -> " << out;
        }
    // What the files hold: the song survives .txt -> .gtr -> .txt.
    Exit r = fretpad("--export " + dir.file("out_txt.gtr") + " " + dir.file("again.txt"));
    EXPECT_EQ(r.status, 0) << r.err;
    // Both sides are texts the program wrote, one straight from in.txt and one by way of the .gtr,
    // so the writer's own spacing cannot make them differ; only something lost in the .gtr can.
    EXPECT_EQ(read_file(dir.file("again.txt")), read_file(dir.file("out_txt.txt")));
    // Twenty characters are exactly the first line of WEB_TAB without its newline, the high string
    // with both its bars and the 12.
    EXPECT_EQ(read_file(dir.file("out_txt.txt")).substr(0, 20), std::string(WEB_TAB).substr(0, 20));
    EXPECT_EQ(read_file(dir.file("out_gtr.mid")).substr(0, 4), "MThd");
    // Fret 12 has to arrive as one note, not as a 1 followed by a 2.
    EXPECT_NE(read_file(dir.file("out_gtr.musicxml")).find("<fret>12</fret>"), std::string::npos);
    EXPECT_EQ(read_file(dir.file("out_gtr.gtr")).size(), TAB_SONG_BYTES);
}

TEST_F(ExportCliTest, TempoAndColumnRangeReachTheTimedFormats) {
    write_inputs();
    ASSERT_EQ(
        fretpad("--export " + dir.file("in.txt") + " " + dir.file("a.mid") + " --tempo 60").status,
        0);
    // In the bytes looked for, FF 51 marks a MIDI tempo event and 03 is its length. The value
    // 0F4240 in hex is 1,000,000 microseconds a quarter note, which is 60,000,000 divided by the
    // tempo of 60.
    std::string mid = read_file(dir.file("a.mid"));
    // The tempo event: one second a quarter note.
    EXPECT_NE(mid.find(std::string("\xFF\x51\x03\x0F\x42\x40", 6)), std::string::npos);
    // Columns count from 0 and both ends are included: 4 is the E chord and 5 the bar that closes
    // it. The first line is therefore the open high string and one bar, "e|-0--|", without the
    // song's opening bar.
    ASSERT_EQ(
        fretpad("--export " + dir.file("in.txt") + " " + dir.file("b.txt") + " --from 4 --to 5")
            .status,
        0);
    EXPECT_EQ(read_file(dir.file("b.txt")).substr(0, 8), "e|-0--|\n");
}

TEST_F(ExportCliTest, AnInputLongerThanAPageConvertsWhole) {
    // A line holds 49 frets, one from the start value and 48 from the loop. The .txt joins ten of
    // them on each string, 490 columns in a single system; the .asc has 60 lines, which are ten
    // systems of six strings with 49 columns each, 490 again.
    std::string txt, asc, line = "-1";
    for (int i = 0; i < 48; i++) line += "-1";
    std::string long_line; // 490 frets: more than a page of 432 columns
    for (int i = 0; i < 10; i++) long_line += line;
    for (char name : std::string("eBGDAE")) txt += std::string(1, name) + "|" + long_line + "\n";
    for (int i = 0; i < 60; i++) asc += line + "\n";
    write_file(dir.file("long.txt"), txt);
    write_file(dir.file("long.asc"), asc);
    for (const char *in : {"long.txt", "long.asc"}) {
        std::string fret = dir.file(std::string(in) + ".fret");
        Exit r = fretpad("--export " + dir.file(in) + " " + fret);
        EXPECT_EQ(r.status, 0) << in << ": " << r.err;
        EXPECT_EQ(r.err, "") << in;
        // The newlines around the text make the match exact, so a count such as 4900 would not
        // pass for 490.
        EXPECT_NE(read_file(fret).find("\ncolumns 490\n"), std::string::npos) << in;
        // A .gtr cannot hold it: refused, not cut.
        r = fretpad("--export " + dir.file(in) + " " + dir.file("long.gtr"));
        EXPECT_EQ(r.status, 1) << in;
        EXPECT_FALSE(file_exists(dir.file("long.gtr")));
    }
}

TEST_F(ExportCliTest, ALongWebTabGoesToAFretAndBackUnchanged) {
    // Start from an empty song, so that the columns written below are all there is to compare at
    // the end.
    edited_song() = Song();
    for (int c = 0; c < 5000; c++) {
        if (c % 9 == 0) {
            for (auto v : TAB[c]) v = BAR_MARK;
            continue;
        }
        // The string and the fret run in cycles of different lengths, so neighbouring columns
        // differ and a lost or shifted one shows. Column 30 gets fret 4 on string 0, and as 30 % 9
        // is 3 also fret 9 on string 2. The second note is two strings further on, so it never
        // overwrites the first.
        TAB[c][c % 6] = (short)(c % 13);
        if (c % 9 == 3) TAB[c][(c + 2) % 6] = (short)(c % 21);
    }
    // A copy to hold the program's .fret against. Comparing the two texts alone would miss
    // anything the text format itself cannot carry.
    const Song song = edited_song();
    std::vector<unsigned char> text = web_tab_image(0, last_tab_column(edited_song()));
    write_file(dir.file("long.txt"), std::string(text.begin(), text.end()));
    Exit r = fretpad("--export " + dir.file("long.txt") + " " + dir.file("long.fret"));
    ASSERT_EQ(r.status, 0) << r.err;
    r = fretpad("--export " + dir.file("long.fret") + " " + dir.file("back.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("back.txt")), read_file(dir.file("long.txt")));
    std::string fret = read_file(dir.file("long.fret"));
    FretRead read = read_fret(fret.data(), fret.size());
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(read.song == song);
}

// A song cut at the longest a song can be is not the file converted: every
// import that did not fit fails, and nothing is written.
TEST_F(ExportCliTest, AnInputPastTheLongestSongFailsAndWritesNothing) {
    // Each input is made just longer than MAX_COLUMNS. The loops run to i <= MAX_COLUMNS and so
    // give one column too many.
    std::string txt, asc, tab, stf, frets;
    for (int i = 0; i <= MAX_COLUMNS; i++) frets += "1-";
    for (char name : std::string("eBGDAE")) txt += std::string(1, name) + "|" + frets + "\n";
    // A system has 94 frets after five dashes. The quotient rounds down and the loop runs once
    // more than that, so the total always passes the limit: for a limit of 1000 it would be 11
    // systems, 1034 frets.
    std::string line = "-----" + std::string(94, '3');
    for (int b = 0; b <= MAX_COLUMNS / 94; b++)
        for (int s = 0; s < 6; s++) asc += line + "\n";
    // The numeric lists used to end in an uncaught exception (status 134).
    for (int i = 0; i <= MAX_COLUMNS; i++) tab += "1 2 3 4 5 6\n";
    for (int i = 0; i <= MAX_COLUMNS; i++) stf += "3 7 10 15 19\n";
    write_file(dir.file("long.stf"), stf);
    write_file(dir.file("long.txt"), txt);
    write_file(dir.file("long.asc"), asc);
    write_file(dir.file("long.tab"), tab);
    for (const char *in : {"long.txt", "long.asc", "long.tab", "long.stf"})
        for (const char *out : {".mid", ".fret"}) {
            std::string target = dir.file(std::string(in) + out);
            Exit r = fretpad("--export " + dir.file(in) + " " + target);
            EXPECT_EQ(r.status, 1) << in << out;
            EXPECT_NE(r.err.find("Maximum amount of memory reached!!!!"), std::string::npos)
                << in << ": " << r.err;
            // Exactly one newline means the message is the whole error output, with no second
            // complaint from the writer of the target.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_FALSE(file_exists(target)) << in << out;
        }
}

TEST_F(ExportCliTest, FailuresLeaveNoFileAndExitOne) {
    write_inputs();
    // This file exists and has a known extension, so it can be refused only for what it contains.
    // in.doc in the table below is never created: its extension is refused before anyone looks for
    // the file.
    write_file(dir.file("bad.gtr"), "not a song");
    mkdir(dir.file("locked").c_str(), 0555);
    // Taken after all the inputs are in place, so the comparison at the end finds any target or
    // temporary file that a failed run left behind.
    std::vector<std::string> before = folder_files(dir.path());
    struct Case {
        const char *what, *in, *out, *message;
    } cases[] = {
        {"missing input", "none.txt", "x.mid", "cannot read"},
        {"input of no known kind", "in.doc", "x.mid", "not a song the editor opens"},
        {"a .gtr that is no song", "bad.gtr", "x.mid", "not a song file"},
        {"unknown output", "in.txt", "x.doc", "unknown output type"},
        {"output folder missing", "in.txt", "nowhere/x.mid", "cannot write"},
    };
    for (const Case &c : cases) {
        Exit r = fretpad("--export " + dir.file(c.in) + " " + dir.file(c.out));
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    }
    if (geteuid() != 0) { // root writes anywhere
        Exit r = fretpad("--export " + dir.file("in.txt") + " " + dir.file("locked/x.mid"));
        EXPECT_EQ(r.status, 1);
        // Mode 0555 forbids new files but still lets the folder be listed.
        EXPECT_TRUE(folder_files(dir.file("locked")).empty());
    }
    EXPECT_EQ(folder_files(dir.path()), before);
}

// Marks with no 7th-line symbol are counted, one in the singular.
TEST_F(ExportCliTest, MarksWithoutASymbolAreCountedInTheSingularToo) {
    // The two high strings differ by one tap: 5t7 has one mark, 5t7t5 has two. The text in said is
    // compared together with everything else the program prints, so wording and number both count.
    struct Case {
        const char *high, *said;
    } cases[] = {
        {"-5t7-|", "1 mark dropped: no 7th-line symbol for it"},
        {"-5t7t5-|", "2 marks dropped: no 7th-line symbol for them"},
    };
    for (const Case &c : cases) {
        std::string tab = std::string("e|") + c.high + "\n";
        // The other strings get as many dashes as high has characters before its closing bar, five
        // for "-5t7-|", so that all six lines end at the same place.
        for (const char *s : {"B", "G", "D", "A", "E"})
            tab += std::string(s) + "|" + std::string(strlen(c.high) - 1, '-') + "|\n";
        write_file("tap.txt", tab);
        Exit r = fretpad("--export tap.txt tap.mid");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, std::string("fretpad: tap.txt: ") + c.said + "\n");
    }
}

// A program run from its build tree, outside any folder with preference
// files, reads the 7th-line symbols of its source tree: no mark is dropped.
TEST_F(ExportCliTest, OutsideTheWorkingFolderTheSourceTreesSymbolsAreRead) {
    write_file("marks.txt", "e|--5h7p5--<12>--5/7--|\n"
                            "B|---------------------|\nG|---------------------|\n"
                            "D|---------------------|\nA|---------------------|\n"
                            "E|---------------------|\n");
    // The run takes place in an empty folder, so no preference file can be found beside it. The
    // result is read under its relative name before going back, and the return comes before the
    // checks so that the test ends in its own folder.
    ASSERT_EQ(mkdir("elsewhere", 0700), 0);
    ASSERT_EQ(chdir("elsewhere"), 0);
    Exit r = fretpad("--export ../marks.txt marks.musicxml");
    std::string xml = read_file("marks.musicxml");
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // One element for each kind of mark in the text: 5h7, 7p5, <12> and 5/7. The empty error
    // output above shows that none was reported as dropped.
    for (const char *mark : {"<hammer-on", "<pull-off", "<harmonic><natural/>", "<slide"})
        EXPECT_NE(xml.find(mark), std::string::npos) << mark;
}

// A web tab read in part says what it passed over; one with no tab at all
// is refused and writes nothing.
TEST_F(ExportCliTest, AnImportSaysWhatItSkippedAndRefusesAFileWithoutTab) {
    std::string partly = WEB_TAB;
    for (const char *line : // seven strings: a system this reader does not take
         {" |--5--|", " |--7--|", " |-----|", " |-----|", " |-----|", " |--0--|", " |-----|"})
        partly += std::string(line) + "\n";
    write_file("partly.txt", partly);
    write_file("words.txt", "Just a song text\nwith words\n");
    write_file("empty.asc", "");
    Exit r = fretpad("--export partly.txt partly.mid");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "fretpad: partly.txt: Read 1 system, skipped 1 (lines 8-14)\n");
    EXPECT_TRUE(file_exists("partly.mid"));
    // Words without tab lines and a file of no bytes get the same refusal. Both runs use the
    // target none.mid, which must be missing after each.
    for (const char *in : {"words.txt", "empty.asc"}) {
        r = fretpad(std::string("--export ") + in + " none.mid");
        EXPECT_EQ(r.status, 1) << in;
        EXPECT_EQ(r.err, std::string("fretpad: No tab found in ") + in + "\n");
        EXPECT_FALSE(file_exists("none.mid"));
    }
}

// What the audit found: a wrong reason, a destroyed IN, a raw
// escape sequence or a library's warning. Each failure is one line that
// says why, with status 1, and leaves IN as it was.
TEST_F(ExportCliTest, FailuresGiveTheirRealReasonInOneLine) {
    write_inputs();
    // Kept to compare with after each failing run. Several of them name in.txt as OUT too,
    // directly, through ./ or through a link, and opening it for writing would empty it before it
    // was read.
    const std::string web_tab = read_file("in.txt");
    mkdir("folder.txt", 0755);
    mkdir("folder.wav", 0755);
    // An ordinary open of a FIFO for writing waits for a reader, and there is none here. OUT has
    // to be refused by its kind before it is opened, or the run would hang.
    ASSERT_EQ(mkfifo("fifo.txt", 0644), 0);
    ASSERT_EQ(symlink("in.txt", "link.txt"), 0);
    // /dev/full accepts an open and fails at the write. The expected message is about the kind of
    // file, so the link must be followed and refused ahead of any writing.
    ASSERT_EQ(symlink("/dev/full", "full.mid"), 0);
    write_file("junk.sf2", std::string(3000, '\x5a'));
    const std::string sf = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    struct Case {
        const char *what, *args, *says;
        bool needs_soundfont;
    } cases[] = {
        {"IN and OUT one file", "in.txt in.txt", "are the same file", false},
        {"OUT the same file through ./", "in.txt ./in.txt", "are the same file", false},
        {"IN the same file through a link", "link.txt in.txt", "are the same file", false},
        {"OUT a folder", "in.txt folder.txt", "cannot write folder.txt: Is a directory", false},
        {"OUT a FIFO", "in.txt fifo.txt", "cannot write fifo.txt: not a plain file", false},
        {"OUT a device", "in.txt full.mid", "cannot write full.mid: not a plain file", false},
        {"a WAV to a folder", "in.txt folder.wav --soundfont /usr/share/sounds/sf2/TimGM6mb.sf2",
         "Cannot write folder.wav: Is a directory", true},
        {"a soundfont that is none", "in.txt x.wav --soundfont junk.sf2",
         "Cannot load soundfont junk.sf2: not a SoundFont", true},
        {"control characters in a name", "'a\x1b]0;t\x07\x1b[2Jb.txt' x.mid",
         "cannot read a\\x1b]0;t\\x07\\x1b[2Jb.txt", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_soundfont && !file_exists(sf)) continue; // the WAV renders first
        Exit r = fretpad("--export " + std::string(c.args));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // The name with control characters must come out with them spelled as \x1b and \x07. Raw
        // bytes would reach the terminal as commands, here to set its title and clear the screen.
        EXPECT_EQ(r.err.find_first_of("\x1b\x07"), std::string::npos) << r.err;
        // "Success" is the system's text for error number 0. Finding it would mean the reason was
        // taken from errno when no call had set it.
        EXPECT_EQ(r.err.find("Success"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("CRITICAL"), std::string::npos) << r.err;
        EXPECT_EQ(read_file("in.txt"), web_tab);
    }
    EXPECT_FALSE(file_exists("x.wav"));
    EXPECT_FALSE(file_exists("x.mid"));
    // An empty range of columns is a usage error, and writes nothing.
    Exit r = fretpad("--export in.txt past.txt --from 400");
    // Status 2 is for options that make no sense, status 1 for a conversion that failed. The song
    // has far fewer than 400 columns, so the range starts past its end.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--from 400 is past the song's last column"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists("past.txt"));
}

TEST_F(ExportCliTest, AltEExportsThroughANamePrompt) {
    struct Case {
        char key;
        const char *file, *starts;
        bool sound;
    } cases[] = {
        {'t', "song.txt", "e|-|", false},       {'m', "song.mid", "MThd", false},
        {'x', "song.musicxml", "<?xml", false}, {'p', "song.pnt", "", false},
        {'w', "song.wav", "RIFF", true},        {'l', "song.ly", "\\version", false},
        {'d', "song.pdf", "%PDF", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // PDF and WAV need things the machine may not have: LilyPond for the one, a build with
        // FluidSynth and a soundfont for the other. Such a case is passed over and the rest still
        // run.
        if (c.key == 'd' && lilypond_program().empty()) continue;
#ifndef HAVE_FLUIDSYNTH
        if (c.sound) continue;
#endif
        if (c.sound && find_soundfont("").empty()) continue;
        fresh_state();
        start_editor();
        TAB[1][5] = 3;
        // The name is typed without an extension; the key pressed after Enter picks the format,
        // and that adds it.
        run_loop(Script().key(KEY_ALT_E).keys("song").key(13).key(c.key));
        ASSERT_TRUE(file_exists(c.file));
        EXPECT_EQ(read_file(c.file).substr(0, strlen(c.starts)), c.starts);
        // Said on the bottom border until the next key.
        std::string note = " Wrote " + std::string(c.file) + " ";
        EXPECT_EQ(screen_text(6, 23, (int)note.size()), note);
    }
    // Esc at the name, or another key at the format, writes nothing; nor
    // does an empty name, which says so (and the key after it only
    // dismisses the message).
    std::vector<std::string> before = folder_files(dir.path());
    fresh_state();
    start_editor();
    // These three runs share one folder listing, compared after the last. They leave the prompt by
    // Esc (27), by the unknown format q, and by Enter on an empty name, where the m that follows
    // goes to the message and not to a format.
    run_loop(Script().key(KEY_ALT_E).keys("other").key(27));
    run_loop(Script().key(KEY_ALT_E).keys("other").key(13).key('q'));
    run_loop(Script().key(KEY_ALT_E).key(13).key('m'));
    EXPECT_EQ(folder_files(dir.path()), before);
    // The same empty name again, but the script ends at Enter, so the message is still on the page
    // to be read.
    run_loop(Script().key(KEY_ALT_E).key(13));
    EXPECT_NE(screen_dump().find("No file name specified!!!"), std::string::npos);
}

// An export never replaces a file without a question: the song's own web
// tab was lost that way.
TEST_F(ExportCliTest, AltEAsksBeforeReplacingAFile) {
    // The heading line is in no export of the song made below, so the file differs from mine as
    // soon as it has been written over.
    const std::string mine = "e|-5-|\nB|---|\nG|---|\nD|---|\nA|---|\nE|---|\nmy heading\n";
    struct Case {
        const char *what;
        Script answer;
        bool replaced;
    } cases[] = {
        {"n keeps it", Script().key('n'), false},
        {"Esc keeps it", Script().key(27), false},
        {"y replaces it", Script().key('y'), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file("hand2.txt", mine);
        fresh_state();
        start_editor();
        TAB[1][5] = 3;
        Script keys = Script().key(KEY_ALT_E).keys("hand2").key(13).key('t');
        // The first run stops at the question, to read it from the page. The second starts over
        // with the same keys and the answer added, so it meets the same question again; that holds
        // because the first run, left without an answer, wrote nothing.
        run_loop(keys);
        EXPECT_EQ(screen_text(9, 6, 33), "hand2.txt exists. Overwrite?(y/n)");
        for (const ScriptItem &it : c.answer.items) keys.items.push_back(it);
        run_loop(keys);
        EXPECT_EQ(read_file("hand2.txt") != mine, c.replaced);
        EXPECT_EQ(screen_text(6, 23, 17) == " Wrote hand2.txt ", c.replaced);
    }
}

// A failed export says why, as File/save does.
TEST_F(ExportCliTest, AltESaysWhyAnExportFailed) {
    ASSERT_EQ(mkdir("held.txt", 0755), 0);
    fresh_state();
    start_editor();
    TAB[1][5] = 3;
    // The folder counts as an existing file, so the overwrite question comes first. The y answers
    // it, and the error comes from the attempt to write.
    run_loop(Script().key(KEY_ALT_E).keys("held").key(13).key('t').key('y'));
    EXPECT_EQ(screen_text(5, 23, 38), "Error saving held.txt (Is a directory)");
}

} // namespace

namespace {

// A staff song has no tab of its own: the formats of the tab get the
// voicing search's fingering, the pitches the staff holds.
TEST_F(ExportCliTest, AStaffSongIsFingeredForTheFormatsOfTheTab) {
    write_file(dir.file("in.stf"), "80 80 80 80 80\n3 7 10 15 19\n80 80 80 80 80\n");
    Exit r = fretpad("--export " + dir.file("in.stf") + " " + dir.file("g.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string txt = read_file(dir.file("g.txt"));
    LEGEND legend[16];
    read_top_symbols(legend);
    apply_web_tab(read_web_tab(txt.data(), txt.size(), legend));
    std::vector<std::vector<int>> chords;
    // The bars on either side of the chord have no MIDI notes and are passed over, which leaves a
    // single entry.
    for (int c = 0; c <= last_tab_column(edited_song()); c++)
        if (!column_midi_notes(edited_song(), c).empty())
            chords.push_back(column_midi_notes(edited_song(), c));
    ASSERT_EQ(chords.size(), 1u) << txt;
    // The check is on the pitches, not on which string has which, so the order of the strings is
    // sorted away.
    std::sort(chords[0].begin(), chords[0].end());
    EXPECT_EQ(chords[0], (std::vector<int>{43, 47, 50, 55, 59})) << txt;
    // The printout is made from the tab too: the same five frets.
    r = fretpad("--export " + dir.file("in.stf") + " " + dir.file("g.pnt"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string pnt = read_file(dir.file("g.pnt")), digits;
    for (char ch : pnt)
        if (isdigit((unsigned char)ch)) digits += ch;
    // Read from the top line down, the strings B, G and D are open, A has fret 2 and low E fret 3.
    // These are 59, 55, 50, 45 + 2 = 47 and 40 + 3 = 43, the pitches checked above.
    EXPECT_EQ(digits, "00023") << pnt;

    // The fingering needs the search's weights; without them (a FIFO in the
    // file's place, which ends the look) nothing is written.
    unlink(dir.file("search.prf").c_str());
    // The old file must be removed first, since mkfifo fails on a name that is taken.
    ASSERT_EQ(mkfifo(dir.file("search.prf").c_str(), 0600), 0);
    Exit none = fretpad("--export " + dir.file("in.stf") + " " + dir.file("g.mid"));
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("search.prf"), std::string::npos) << none.err;
    EXPECT_FALSE(file_exists(dir.file("g.mid")));
}

} // namespace

namespace {

using namespace gp_build;

// Four tracks: "Lead" and "Track 2" of six strings (frets 3 and 5 on the
// high string), a bass of four, a percussion track.
std::string four_track_file() {
    // A track plays one fret throughout, twice on string 1, the high one: 3, 5, 7 or 9. The frets
    // in an output therefore tell which track it was made from.
    auto measure = [](int fret) { return Measures{{{0, {{1, fret}}}, {-1, {{1, fret}}}}}; };
    // The last list gives the strings of each track; the negative count makes the fourth a
    // percussion track.
    auto bytes =
        gp_file({measure(3), measure(5), measure(7), measure(9)}, 6, 0, 90, nullptr, {6, 6, 4, -6});
    return std::string(bytes.begin(), bytes.end());
}

// The frets of the high string in a .fret the export wrote.
std::vector<int> high_frets(const std::string &path) {
    // A file that does not read gives an empty list, which fails the comparison in the caller.
    // Bars and empty cells are left out, so the result is just the frets in playing order.
    std::string bytes = read_file(path);
    FretRead r = read_fret(bytes.data(), bytes.size());
    std::vector<int> frets;
    for (int c = 0; r.ok && c < r.song.used(); c++)
        if (r.song.at(c).tab[5] != NO_NOTE && r.song.at(c).tab[5] != BAR_MARK)
            frets.push_back(r.song.at(c).tab[5]);
    return frets;
}

TEST_F(ExportCliTest, GuitarProTrackOptionPicksASixStringTrackOrWritesNothing) {
    write_file("song.gp5", four_track_file());
    // Without --track the first track is taken. That is a success with status 0, yet the error
    // output still names the track chosen and how many there are.
    Exit first = fretpad("--export song.gp5 first.fret");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(high_frets("first.fret"), (std::vector<int>{3, 3}));
    EXPECT_NE(first.err.find("Track 1 \"Lead\" of 4"), std::string::npos) << first.err;
    Exit second = fretpad("--export song.gp5 second.fret --track 2");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(high_frets("second.fret"), (std::vector<int>{5, 5}));
    Exit mid = fretpad("--export song.gp5 out.mid --track 2");
    EXPECT_EQ(mid.status, 0) << mid.err;
    EXPECT_EQ(read_file("out.mid").substr(0, 4), "MThd");

    // Tracks 5, 3 and 4 are numbers the option accepts, so the file has to be read before they can
    // be refused, with status 1. 0 and x are no track numbers at all and end as usage errors with
    // status 2.
    struct Case {
        const char *track, *message;
        int status;
    } cases[] = {
        {"5", "song.gp5: there is no track 5 (the file has 4)", 1},
        {"3", "song.gp5: track 3 \"Track 3\" has 4 strings; only six-string tracks are read", 1},
        {"4", "song.gp5: track 4 \"Track 4\" is a percussion track", 1},
        {"0", "--track needs a track of the Guitar Pro file, from 1", 2},
        {"x", "--track needs a track of the Guitar Pro file, from 1", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.track);
        Exit r = fretpad(std::string("--export song.gp5 none.mid --track ") + c.track);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(file_exists("none.mid"));
    }
}

// --track 1,3: those tracks read together from a Guitar Pro file (or taken
// from a song of tracks), any order given, written as --track all writes.
TEST_F(ExportCliTest, SeveralTracksOptionReadsThemTogether) {
    write_file("song.gp5", four_track_file());
    // Asked for as 3,1 but stored in the order of the file: Lead becomes track 0 and the bass
    // track 1. Strings count from the lowest, so the high string of a four-string bass is number
    // 3.
    Exit both = fretpad("--export song.gp5 both.fret --track 3,1");
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_NE(both.err.find("2 tracks of 4"), std::string::npos) << both.err;
    std::string saved = read_file("both.fret");
    FretRead r = read_fret(saved.data(), saved.size());
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.song.track_count(), 2);
    EXPECT_EQ(r.song.track(0).name, "Lead");
    EXPECT_EQ(r.song.track(1).strings(), 4);
    EXPECT_EQ(r.song.track(1).at(0).fret(3), 7) << "the bass's high string";

    // In both.fret the tracks are numbered anew, 1 and 2, while their names stay. The bass is
    // therefore printed as "Track 2: Track 3".
    Exit text = fretpad("--export both.fret both.txt --track 1,2");
    ASSERT_EQ(text.status, 0) << text.err;
    std::string tab = read_file("both.txt");
    EXPECT_NE(tab.find("Track 1: Lead\n"), std::string::npos) << tab;
    EXPECT_NE(tab.find("Track 2: Track 3\n"), std::string::npos) << tab;

    // The bad numbers are checked against the file they are for: the Guitar Pro file has four
    // tracks, both.fret only two. A .pnt takes one track, so a valid pair is refused there because
    // of the target. An empty place in the list, before or after a comma, is a usage error like 0.
    struct Case {
        const char *args, *message;
        int status;
    } cases[] = {
        {"song.gp5 none.mid --track 1,5", "song.gp5: there is no track 5 (the file has 4)", 1},
        {"song.gp5 none.mid --track 1,2,3,4,9", "there is no track 9 (the file has 4)", 1},
        {"both.fret none.mid --track 1,3", "both.fret: there is no track 3 (the song has 2)", 1},
        {"song.gp5 none.pnt --track 1,3", "none.pnt: it holds one track", 1},
        {"song.gp5 none.mid --track 1,", "--track needs a track of the Guitar Pro file", 2},
        {"song.gp5 none.mid --track 0,1", "--track needs a track of the Guitar Pro file", 2},
        {"song.gp5 none.mid --track ,1", "--track needs a track of the Guitar Pro file", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        Exit e = fretpad(std::string("--export ") + c.args);
        EXPECT_EQ(e.status, c.status);
        EXPECT_NE(e.err.find(c.message), std::string::npos) << e.err;
        EXPECT_FALSE(file_exists("none.mid") || file_exists("none.pnt"));
    }
}

TEST_F(ExportCliTest, FileOpenFindsNameGp5AfterTheOtherImportsAndSavesBesideIt) {
    start_editor();
    const std::string gp = four_track_file();
    write_file("SONG.gp5", gp);
    Script open_song = join(menu_pick(KEY_ALT_F, 1), Script().keys("SONG").key(13));
    // The list of the two six-string tracks: Enter takes the first.
    run_loop(join(open_song, Script().key(13)));
    EXPECT_STREQ(session().fil_name, "SONG.fret") << "drop D: the file that holds it";
    LEGEND legend[16];
    read_top_symbols(legend);
    // The expected settings come from reading track 1 directly, so the test compares the editor's
    // way of opening the file with the reader itself.
    GuitarProImport want =
        read_guitar_pro(reinterpret_cast<const unsigned char *>(gp.data()), gp.size(), legend, 1);
    ASSERT_TRUE(want.ok) << want.error;
    EXPECT_EQ(edited_song().settings, want.song.settings);
    // The Guitar Pro song starts with its first note in column 0. The web tab used further down
    // has a bar there and its first chord in column 1.
    EXPECT_EQ(TAB[0][5], 3);

    // File/save writes the song's own file (drop D: a .fret) and leaves the
    // Guitar Pro file as it was.
    run_loop(join(menu_pick(KEY_ALT_F, 2), Script().key('y')));
    EXPECT_TRUE(file_exists("SONG.fret"));
    EXPECT_EQ(read_file("SONG.gp5"), gp);
    // Without the saved .fret, the name SONG can again lead only to the imports, whose order is
    // tested next.
    unlink("SONG.fret");

    // A web tab of the name comes first; a .gp4 comes after the .gp5.
    auto one = gp3_file({{{0, {{1, 8}}}}});
    // The .gp4 plays fret 8, so the 3 found after opening shows that the .gp5 was taken.
    write_file("SONG.gp4", std::string(one.begin(), one.end()));
    fresh_state();
    start_editor();
    run_loop(join(open_song, Script().key(13)));
    EXPECT_EQ(TAB[0][5], 3) << "the .gp5";
    write_file("SONG.txt", WEB_TAB);
    fresh_state();
    start_editor();
    // No Enter is added here: a web tab brings up no list of tracks to choose from.
    run_loop(open_song);
    EXPECT_EQ(TAB[1][5], 3) << "the web tab";
    // This is the check that tells the two files apart. The .gp5 also has fret 3 on the high
    // string but nothing on the low one, where the G chord of the web tab has its 3.
    EXPECT_EQ(TAB[1][0], 3);
}

} // namespace
