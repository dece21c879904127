// The file-name prompts of new, open and save.
#include "display/geometry.h"
#include "support/harness.h"

#include "files/files.h"
#include "formats/fret.h"
#include "session/session.h"

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The File menu's items, from the editing screen.
Script file_item(int downs) {
    Script s;
    // Alt+F and Enter open the File menu on its first item, and each Down moves one further: 0 is
    // new, 1 open and 2 save. A menu item put before these would shift the numbers the three
    // prompts below pass.
    s.key(KEY_ALT_F).key(13);
    for (int i = 0; i < downs; i++) s.key(KEY_DOWN);
    s.key(13);
    return s;
}
Script new_prompt() {
    return file_item(0);
}
Script open_prompt() {
    return file_item(1);
}
Script save_prompt() {
    return file_item(2);
}
// a is taken by value and returned, so a script kept for several runs, like the save of the
// overwrite test, is not lengthened by the call.
Script then(Script a, const Script &b) {
    for (const ScriptItem &it : b.items) a.items.push_back(it);
    return a;
}

// A fixture with the editor started before the test body; a test that needs a fresh start between
// its cases calls start_editor again itself.
class PromptTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
    }
    // Something in every table, to see a new song empty them.
    void scribble() {
        // TAB goes by column, then string: this is column 5, string index 2. The values differ
        // from what an empty table holds, NO_NOTE or a blank, so a table that was not emptied is
        // told from one that was.
        TAB[5][2] = 7;
        test_chords[5][0] = 12;
        Lyric[3] = 'x';
        _7th[3] = '~';
    }
};

TEST_F(PromptTest, NameInputKeys) {
    // Two rows traced: ABC, Backspace, D, 227 goes ABC, AB, ABD, AB, and Enter adds .gtr. In
    // SONG.gp5 the g can begin .gtr but p and 5 fit no extension there, so the name stands at
    // SONG.g, Enter is not taken, and tr completes SONG.gtr.
    struct Case {
        const char *what;
        Script keys;
        const char *name; // fil_name afterwards
    } cases[] = {
        {"Enter", new_prompt().keys("SONG").key(13), "SONG.gtr"},
        {"a dot alone", new_prompt().keys("SONG").key('.').key(13), "SONG.gtr"},
        {"a ninth character", new_prompt().keys("ABCDEFGHI").key(13), "ABCDEFGH.gtr"},
        {"Backspace with nothing typed", new_prompt().key(8).key(227).keys("AB").key(13), "AB.gtr"},
        {"Backspace and 227", new_prompt().keys("ABC").key(8).key('D').key(227).key(13), "AB.gtr"},
        {"blanks, '/' and arrows; '-' is taken", new_prompt().keys("A B-/C").key(KEY_LEFT).key(13),
         "AB-C.gtr"},
        {"the ends of the range", new_prompt().keys("0|~{").key(13), "0|{.gtr"},
        {"Enter with nothing typed waits for a name", new_prompt().key(13).keys("X").key(13),
         "X.gtr"},
        {"an extension, after eight characters", new_prompt().keys("ABCDEFGHI.fret").key(13),
         "ABCDEFGH.fret"},
        {"letters no song extension takes; Enter waits for a whole one",
         new_prompt().keys("SONG.gp5").key(13).keys("tr").key(13), "SONG.gtr"},
        {"a second dot", new_prompt().keys("A.B.gtr").key(13), "A.gtr"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start_editor();
        // The old name and the scribbled tables are set after start_editor for each row, so a
        // prompt that did nothing would fail the checks below instead of passing on leftovers.
        strcpy(session().fil_name, "OLD.gtr");
        scribble();
        RunResult r = run_loop(c.keys);
        EXPECT_TRUE(r.script_ran_out) << "back in the main loop";
        EXPECT_STREQ(session().fil_name, c.name);
        EXPECT_EQ(TAB[5][2], NO_NOTE) << "a new song";
        EXPECT_EQ(TAB[0][0], NO_NOTE) << "the tab is cleared after the bar was recorded";
        EXPECT_EQ(test_chords[5][0], NO_NOTE);
        EXPECT_EQ(Lyric[3], ' ');
        EXPECT_EQ(_7th[3], ' ');
    }
}

TEST_F(PromptTest, EscLeavesTheSongAndItsName) {
    // With a song name set, save first asks y or n about that name; the n is needed to reach the
    // name prompt that Esc (27) then leaves.
    for (Script keys : {new_prompt().keys("NEW").key(27), open_prompt().keys("NEW").key(27),
                        save_prompt().key('n').keys("NEW").key(27)}) {
        start_editor();
        strcpy(session().fil_name, "OLD.gtr");
        scribble();
        run_loop(keys);
        EXPECT_STREQ(session().fil_name, "OLD.gtr");
        EXPECT_EQ(TAB[5][2], 7);
        EXPECT_EQ(Lyric[3], 'x');
        EXPECT_FALSE(file_exists("NEW.gtr"));
        EXPECT_FALSE(file_exists("OLD.gtr"));
    }
}

TEST_F(PromptTest, TheBoxShowsWhatIsTyped) {
    RunResult r = run_loop(new_prompt().keys("ABCDEFGHI"));
    ASSERT_TRUE(r.script_ran_out);
    // The box starts at column 8 and is 33 wide: two corners and 31 columns between. Inside, the
    // label takes columns 9 to 18 and the name starts at 19, which the column numbers below count
    // from.
    EXPECT_EQ(
        screen_text(8, 5, 33), "╔" + [] {
            std::string s;
            for (int i = 0; i < 31; i++) s += "═";
            return s;
        }() + "╗");
    EXPECT_EQ(screen_text(9, 6, 31), "filename: ABCDEFGH             ");
    for (int c = 9; c < 19; c++) EXPECT_EQ(screen_attr(c, 6), 112) << c;
    // Eight typed characters fill columns 19 to 26 in their own attribute, 116; the cursor then
    // waits at 19 + 8 = 27, where the refused ninth would have gone.
    for (int c = 19; c < 27; c++) EXPECT_EQ(screen_attr(c, 6), 116) << c;
    EXPECT_EQ(screen_attr(27, 6), 112) << "the ninth is not shown";
    EXPECT_EQ(screen.cur_col, 27);
    EXPECT_EQ(screen.cur_row, 6);

    // Backspace rubs the last character out with a blank of the box.
    start_editor();
    run_loop(new_prompt().keys("AB").key(8));
    EXPECT_EQ(screen_text(9, 6, 31), "filename: A                    ");
    // Column 20 held the B; checking its attribute as well as its text shows that the rubbed-out
    // cell went back to the colour of the box.
    EXPECT_EQ(screen_attr(20, 6), 112);
    EXPECT_EQ(screen_char(19, 6), 'A');
    EXPECT_EQ(screen.cur_col, 20);

    // A long name of File/open widens the box as it is typed.
    const std::string long_name = "guitarpro5-hide-diagrams.gp5";
    start_editor();
    run_loop(open_prompt().keys(long_name));
    EXPECT_EQ(screen_text(9, 6, 10 + (int)long_name.size()), "filename: " + long_name);
    // The name has 28 characters, in columns 19 to 46. The cursor stands at 47 and the right
    // border at 48, so the box keeps one free column for it.
    EXPECT_EQ(screen_text(19 + (int)long_name.size() + 1, 6, 1), "║");
    EXPECT_EQ(screen.cur_col, 19 + (int)long_name.size());
}

TEST_F(PromptTest, SavePromptOffersTheCurrentName) {
    strcpy(session().fil_name, "OLD.gtr");
    RunResult r = run_loop(save_prompt());
    ASSERT_TRUE(r.script_ran_out);
    EXPECT_EQ(screen_text(9, 6, 18), "Save OLD.gtr?(y/n)");

    struct Case {
        const char *what;
        Script keys;
        // name and saved are apart since they can differ: SONG with a dot alone becomes the song's
        // name but leaves no file.
        const char *name;
        const char *saved; // the file written, or nullptr
    } cases[] = {
        {"y", save_prompt().key('y'), "OLD.gtr", "OLD.gtr"},
        {"Y", save_prompt().key('Y'), "OLD.gtr", "OLD.gtr"},
        {"n, a name and Enter", save_prompt().key('n').keys("SONG").key(13), "SONG.gtr",
         "SONG.gtr"},
        {"n, a name and a dot alone", save_prompt().key('n').keys("SONG.").key(13), "SONG.gtr",
         nullptr},
        {"n, a name with .gtr", save_prompt().key('n').keys("SONG.gtr").key(13), "SONG.gtr",
         "SONG.gtr"},
        {"Esc, a name and Enter", save_prompt().key(27).keys("S2").key(13), "S2.gtr", "S2.gtr"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A directory of its own for each row, since the rows share file names: an OLD.gtr left by
        // the y row would look like one written by the n row.
        Workdir here;
        start_editor();
        strcpy(session().fil_name, "OLD.gtr");
        run_loop(c.keys);
        EXPECT_STREQ(session().fil_name, c.name);
        for (const char *f : {"OLD.gtr", "SONG.gtr", "S2.gtr"}) {
            bool expected = c.saved && strcmp(f, c.saved) == 0;
            EXPECT_EQ(file_exists(f), expected) << f;
        }
        if (c.saved) {
            EXPECT_EQ(read_file(c.saved).size(), 7777u);
        }
    }
}

TEST_F(PromptTest, SaveWithoutANameAsksForOne) {
    RunResult r = run_loop(save_prompt());
    ASSERT_TRUE(r.script_ran_out);
    EXPECT_EQ(screen_text(9, 6, 10), "filename: ");
    // No n comes first here: an unnamed song has no name to offer, so save opens the name prompt
    // directly.
    run_loop(save_prompt().keys("NEW").key(13));
    EXPECT_STREQ(session().fil_name, "NEW.gtr");
    EXPECT_TRUE(file_exists("NEW.gtr"));
}

TEST_F(PromptTest, OpenLoadsAndNamesTheSong) {
    TAB[3][1] = 9;
    display = DISPLAY_TAB;
    save_file("SONG.gtr");
    start_editor();
    // The view and the chord count are set to values the open must replace, the staff by the tab
    // and 10 chords by 0; values already right would prove nothing.
    display = DISPLAY_STAFF;
    session().num_chords = 10;
    run_loop(open_prompt().keys("SONG").key(13));
    EXPECT_EQ(TAB[3][1], 9);
    EXPECT_EQ(display, DISPLAY_TAB);
    EXPECT_EQ(session().num_chords, 0);
    EXPECT_STREQ(session().fil_name, "SONG.gtr");

    // A chord list: two lines of six numbers, which the open reports as num_chords 2. LIST is
    // typed without an extension, so the .tab is found by trying.
    write_file("LIST.tab", "1 1 1 1 1 1\n2 2 2 2 2 2\n");
    run_loop(open_prompt().keys("LIST").key(13));
    EXPECT_EQ(session().num_chords, 2);
    EXPECT_STREQ(session().fil_name, "LIST.gtr") << "a later save writes a song file";
}

// Any open that fails leaves the song and its name: File/new, not File/open,
// names a song that has no file yet.
TEST_F(PromptTest, AFailedOpenKeepsTheSongAndItsName) {
    write_file("BADTAG.gtr", std::string(8000, 'x'));
    write_file("SHORT.gtr", "tab");
    // A directory with a song's file name: it exists, yet it has to be refused with the same
    // message as NOSUCH, which does not.
    ASSERT_EQ(mkdir(dir.file("FOLDER.gtr").c_str(), 0755), 0);
    // A file there that may not be read says so (root reads it anyway).
    write_file("LOCKED.txt", "e|-3-|\nB|---|\nG|---|\nD|---|\nA|---|\nE|---|\n");
    chmod("LOCKED.txt", 0);
    write_file("WORDS.txt", "Only words here,\nno tab at all.\n");
    const struct {
        const char *name, *message;
        bool as_user;
    } cases[] = {
        {"BADTAG", "Error opening BADTAG ", false},
        {"SHORT", "Error opening SHORT ", false},
        {"FOLDER", "Incompatible file type or file does not exist!!!!!!!!!!!", false},
        {"LOCKED", "Cannot read LOCKED.txt: Permission denied", true},
        {"NOSUCH", "Incompatible file type or file does not exist!!!!!!!!!!!", false},
        {"WORDS", "No tab found in WORDS.txt", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.as_user && geteuid() == 0) continue;
        strcpy(session().fil_name, "OLD.gtr");
        session().num_chords = 7;
        TAB[3][1] = 9;
        // This run has no key for the message and so ends with it still on screen, where it can be
        // read. The same keys run again with a blank to dismiss it, and then the state after the
        // refusal is checked.
        RunResult r = run_loop(open_prompt().keys(c.name).key(13));
        ASSERT_TRUE(r.script_ran_out);
        EXPECT_EQ(screen_text(10, 22, (int)strlen(c.message)), c.message);
        strcpy(session().fil_name, "OLD.gtr"); // that run stopped inside the message
        run_loop(open_prompt().keys(c.name).key(13).key(' '));
        EXPECT_STREQ(session().fil_name, "OLD.gtr");
        EXPECT_EQ(session().num_chords, 7);
        EXPECT_EQ(TAB[3][1], 9);
        EXPECT_EQ(screen_text(50, 22, 7), "OLD.gtr");
        // The next save offers the song's own name, not the refused file.
        r = run_loop(save_prompt());
        EXPECT_EQ(screen_text(9, 6, 18), "Save OLD.gtr?(y/n)");
    }
    EXPECT_EQ(read_file(dir.file("BADTAG.gtr")), std::string(8000, 'x'));
}

// A song holding one fret, as a file of `kind`.
std::string song_file(const char *kind, short fret) {
    Song song;
    song.edit(3)->tab[1] = fret;
    if (strcmp(kind, ".fret") == 0) return fret_text(song, false);
    unsigned char image[TAB_SONG_BYTES];
    // Both arguments are evaluated before the string copies anything, so image is filled by then
    // in whichever order they run. The count gtr_image_into returns is the length taken.
    return std::string(reinterpret_cast<char *>(image), gtr_image_into(song, false, image));
}

// Another program writes `bytes` to `path`; with `same_time` the file keeps
// its size and mtime, so that only its bytes tell.
void written_by_another(const std::string &path, const std::string &bytes, bool same_time) {
    // The times are read before the write changes them. For a file that does not exist yet stat
    // fails and st stays zero, which does not matter as long as same_time is false. The equal size
    // is up to the caller, who has to pass bytes as long as those already there.
    struct stat st {};
    stat(path.c_str(), &st);
    write_file(path, bytes);
    if (!same_time) return;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Two editors on one song: a save asks before it writes over a file that
// changed on disk since this session opened or saved it.
TEST_F(PromptTest, ASaveAsksBeforeItWritesOverAnotherSave) {
    const Script save = save_prompt().key('y'); // "Save NAME?(y/n)"
    const Script quit = Script().key(KEY_ALT_Q).key('y');
    // Column 3, string index 1 holds 9 here and 1 in the files the rows open, so the two songs
    // differ in that cell alone. The lambdas below hold this string by reference, which is enough
    // because they run inside this test.
    const std::string gtr_theirs = song_file(".gtr", 9);
    struct Case {
        const char *what, *file;
        std::function<void()> before;  // the files and the song before the outside change
        std::function<void()> outside; // what changed on disk meanwhile
        Script saving;                 // this session's save, up to the question
        const char *question;          // or nullptr: the save writes at once
    } cases[] = {
        {"another save of the .gtr", "SONG.gtr",
         [] {
             write_file("SONG.gtr", song_file(".gtr", 1));
             run_loop(open_prompt().keys("SONG").key(13));
         },
         [&] { written_by_another("SONG.gtr", gtr_theirs, false); }, save,
         "SONG.gtr changed on disk. Overwrite?(y/n)"},
        {"the same size and mtime, other bytes", "SONG.gtr",
         [] {
             write_file("SONG.gtr", song_file(".gtr", 1));
             run_loop(open_prompt().keys("SONG").key(13));
         },
         [&] { written_by_another("SONG.gtr", gtr_theirs, true); }, save,
         "SONG.gtr changed on disk. Overwrite?(y/n)"},
        {"the quit question's save asks too", "SONG.gtr",
         [] {
             write_file("SONG.gtr", song_file(".gtr", 1));
             run_loop(open_prompt().keys("SONG").key(13));
         },
         [&] { written_by_another("SONG.gtr", gtr_theirs, false); }, quit,
         "SONG.gtr changed on disk. Overwrite?(y/n)"},
        {"another save after this session's", "SONG.gtr",
         [] {
             write_file("SONG.gtr", song_file(".gtr", 1));
             run_loop(open_prompt().keys("SONG").key(13));
             // This session edits and saves first, so the bytes it must compare with are those of
             // its own save, not those it opened.
             run_loop(then(Script().key('4'), save_prompt().key('y')));
         },
         [&] { written_by_another("SONG.gtr", gtr_theirs, false); }, save,
         "SONG.gtr changed on disk. Overwrite?(y/n)"},
        {"a file that appeared under a new song's name", "FRESH.gtr",
         [] { run_loop(new_prompt().keys("FRESH").key(13)); },
         [&] { written_by_another("FRESH.gtr", gtr_theirs, false); }, save,
         "FRESH.gtr changed on disk. Overwrite?(y/n)"},
        {"a file that appeared under the command line's name", "CLI.gtr",
         [] {
             std::string why;
             // ASSERT_TRUE leaves the lambda, not the test; a failed start is reported and the
             // rest of the row still runs.
             ASSERT_TRUE(Open_start_file(session(), "CLI", why)) << why;
         },
         [&] { written_by_another("CLI.gtr", gtr_theirs, false); }, save,
         "CLI.gtr changed on disk. Overwrite?(y/n)"},
        {"another save of the .fret", "SONG.fret",
         [] {
             write_file("SONG.fret", song_file(".fret", 1));
             run_loop(open_prompt().keys("SONG").key(13));
         },
         [] { written_by_another("SONG.fret", song_file(".fret", 9), false); }, save,
         "SONG.fret changed on disk. Overwrite?(y/n)"},
        {"unchanged since the open", "SONG.gtr",
         [] {
             write_file("SONG.gtr", song_file(".gtr", 1));
             run_loop(open_prompt().keys("SONG").key(13));
         },
         [] {}, save, nullptr},
        {"changed only by this session's save", "SONG.gtr",
         [] {
             write_file("SONG.gtr", song_file(".gtr", 1));
             run_loop(open_prompt().keys("SONG").key(13));
             run_loop(then(Script().key('4'), save_prompt().key('y')));
         },
         [] {}, save, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Workdir here;
        fresh_state();
        start_editor();
        // Screen column 9 and row 5 are the cell TAB[0][5], which the last check of the loop
        // reads.
        x_cor = 9;
        y_cor = 5;
        c.before();
        c.outside();
        // Read after the outside change: these are the bytes that must survive until the question
        // is answered with y.
        const std::string on_disk = read_file(c.file);
        // A fret on the first cell, then the save and `answer`.
        auto edit_and_save = [&](int fret, const Script &answer) {
            // The cursor is put back each time, so that 5, 7 and 8 go to one cell whatever the run
            // before did to it.
            x_cor = 9;
            y_cor = 5;
            return run_loop(then(then(Script().key(fret), c.saving), answer));
        };
        RunResult r = edit_and_save('5', Script());
        if (!c.question) {
            EXPECT_TRUE(read_file(c.file) != on_disk) << "written at once";
            EXPECT_FALSE(song_modified());
            continue;
        }
        ASSERT_TRUE(r.script_ran_out);
        EXPECT_EQ(screen_text(9, 6, (int)strlen(c.question)), c.question);
        EXPECT_TRUE(read_file(c.file) == on_disk) << "nothing written before the answer";

        // n: their file stays, the song stays unsaved.
        edit_and_save('7', Script().key('n'));
        EXPECT_TRUE(read_file(c.file) == on_disk) << "their file stays";
        EXPECT_TRUE(song_modified());
        EXPECT_STREQ(session().fil_name, c.file);

        // y: this session's song is written, and counts as saved.
        edit_and_save('8', Script().key('y'));
        const bool fret = strstr(c.file, ".fret") != nullptr;
        // The expected bytes are made from the song in memory after the save, in the kind the file
        // name asks for: text for .fret, the image for .gtr.
        const std::vector<unsigned char> image = song_file_image();
        const std::string ours =
            fret ? fret_text(edited_song(), false) : std::string(image.begin(), image.end());
        EXPECT_TRUE(read_file(c.file) == ours) << "this session's song written";
        EXPECT_FALSE(song_modified());
        EXPECT_EQ(TAB[0][5], 8);
    }
}

} // namespace

namespace {

// Keys typed after a '.' once went to the song: the dot ended the name, the
// song of another kind opened, and the extension's digit overwrote a fret.
TEST_F(PromptTest, NoKeyTypedInANamePromptReachesTheSong) {
    const std::string gp = shared_material("gp/guitarpro5-hide-diagrams.gp5");
    if (gp.empty()) GTEST_SKIP() << "no shared Guitar Pro files";
    const std::string gp_bytes = read_file(gp);
    write_file("guitarpro5-hide-diagrams.gp5", gp_bytes);
    write_file("chords.gp5", gp_bytes);
    // Tried before the .gp5 when no extension is given.
    write_file("chords.txt", "e|-7-|\nB|---|\nG|---|\nD|---|\nA|---|\nE|---|\n");
    auto read_alone = [](const char *base, const char *ext) {
        fresh_state();
        start_editor();
        Loaded kind;
        run_with(Script(), [&] { Load_Input_File(base, &kind, ext); });
        EXPECT_EQ(kind, Loaded::IMPORT) << base << ext;
        // The lambda returns a copy, not the reference edited_song gives, so want below outlives
        // the next fresh_state.
        return edited_song();
    };
    // The Guitar Pro file has two tracks: Down past "All tracks", Enter
    // takes the first.
    struct Case {
        const char *typed, *base, *ext;
        Script after;
    } cases[] = {
        {"chords.gp5", "chords", ".gp5", Script().key(KEY_DOWN).key(13)},
        {"chords.txt", "chords", ".txt", Script()},
        {"chords", "chords", ".txt", Script()},
        {"guitarpro5-hide-diagrams.gp5", "guitarpro5-hide-diagrams", ".gp5",
         Script().key(KEY_DOWN).key(13)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const Song want = read_alone(c.base, c.ext);
        fresh_state();
        start_editor();
        // On this cell a digit that slipped out of the prompt, such as the 5 of .gp5, would be
        // entered as a fret and show in the comparison.
        x_cor = 9;
        y_cor = 5;
        RunResult r = run_loop(then(open_prompt().keys(c.typed).key(13), c.after));
        EXPECT_TRUE(r.script_ran_out);
        EXPECT_TRUE(edited_song() == want) << "the file named, and no key of the name in it";
        EXPECT_EQ(history_undo_count(), 1u) << "the import alone";
        EXPECT_EQ(std::string(session().fil_name).rfind(c.base, 0), 0u) << session().fil_name;
    }

    // In the save and new prompts too, the letters of an extension stay there.
    fresh_state();
    start_editor();
    SongSnapshot before;
    run_loop(save_prompt().keys("TUNE.fret5-"));
    // The script ends inside the prompt, so the song must be untouched while the name is still
    // being typed. The 5 and the - come after a complete .fret and are dropped.
    EXPECT_TRUE(SongSnapshot() == before);
    EXPECT_EQ(screen_text(9, 6, 19), "filename: TUNE.fret");
    run_loop(save_prompt().keys("TUNE.fret5-").key(13));
    EXPECT_TRUE(file_exists("TUNE.fret")) << "the very file named";
    EXPECT_FALSE(file_exists("TUNE.gtr"));
    EXPECT_STREQ(session().fil_name, "TUNE.fret");
}

} // namespace
