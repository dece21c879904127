// Unsaved changes: the question before the song is left, the mark on the
// page, the emergency save and the song of the command line.
#include "display/geometry.h"
#include "support/harness.h"

#include "editor/tool.h"
#include "files/files.h"
#include "session/session.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int ESC = 27, ENTER = 13, CTRL_Z = 26;

// Opens the File menu and steps down to an item. The tests use 0 for new, 1 for open, 2 for save
// and 4 for exit.
Script file_item(int downs) {
    Script s;
    s.key(KEY_ALT_F).key(ENTER);
    for (int i = 0; i < downs; i++) s.key(KEY_DOWN);
    return s.key(ENTER);
}

class UnsavedTest : public EditorTest {
  protected:
    // restart takes the place of the base SetUp. It is static and complete in itself, so that
    // tests can also call it between cases.
    void SetUp() override { restart(); }
    // A fresh editor, its cursor on the first cell of the top string.
    static void restart() {
        fresh_state();
        start_editor();
        // A fret typed here lands in TAB[0][5]. Song columns are three screen columns apart, so
        // x_cor 12 is column 1.
        x_cor = 9;
        y_cor = 5;
    }
};

// A run whose keys ran out was still waiting for input, so it does not count as a quit even if it
// was killed.
bool quit(const RunResult &r) {
    return r.killed && !r.script_ran_out;
}

// Unlike the lists in the other song tests, this one keeps the preference files. A folder that
// cannot be opened gives an empty set.
std::set<std::string> files_here() {
    std::set<std::string> names;
    DIR *d = opendir(".");
    while (dirent *e = d ? readdir(d) : nullptr)
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.insert(e->d_name);
    if (d) closedir(d);
    return names;
}

TEST_F(UnsavedTest, QuittingAsksFirstWhenTheSongChanged) {
    struct Case {
        const char *what;
        const char *name; // fil_name before
        Script keys;      // after a fret is typed
        bool quits;
        const char *saved;   // the file that must hold the fret, or ""
        bool asking = false; // the question still on the page
    } cases[] = {
        {"n quits without saving", "SONG.gtr", Script().key(KEY_ALT_Q).key('n'), true, ""},
        {"Esc goes back", "SONG.gtr", Script().key(KEY_ALT_Q).key(ESC), false, ""},
        {"other keys wait", "SONG.gtr", Script().key(KEY_ALT_Q).keys("q5 "), false, "", true},
        {"y saves, then quits", "SONG.gtr", Script().key(KEY_ALT_Q).key('Y'), true, "SONG.gtr"},
        {"y without a name asks for one", "",
         Script().key(KEY_ALT_Q).key('y').keys("NEW").key(ENTER), true, "NEW.gtr"},
        {"Esc at the name goes back", "", Script().key(KEY_ALT_Q).key('y').keys("NEW").key(ESC),
         false, ""},
        {"File/exit asks the same", "SONG.gtr", join(file_item(4), Script().key('n')), true, ""},
        {"File/exit, Esc", "SONG.gtr", join(file_item(4), Script().key(ESC)), false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        strcpy(session().fil_name, c.name);
        unlink("SONG.gtr");
        unlink("NEW.gtr");
        RunResult r = run_loop(join(Script().key('5'), c.keys));
        EXPECT_EQ(quit(r), c.quits);
        EXPECT_EQ(TAB[0][5], 5);
        for (const char *f : {"SONG.gtr", "NEW.gtr"}) {
            bool want = strcmp(f, c.saved) == 0;
            EXPECT_EQ(file_exists(f), want) << f;
            if (want) {
                EXPECT_EQ((unsigned char)read_file(f)[3 + 5 * 2], 5);
            }
        }
        if (!c.quits) {
            EXPECT_EQ(screen_text(9, 6, 12) == "Save changes", c.asking);
        }
    }
}

TEST_F(UnsavedTest, TheQuestionNamesTheSong) {
    strcpy(session().fil_name, "SONG.gtr");
    run_loop(Script().key('5').key(KEY_ALT_Q));
    EXPECT_EQ(screen_text(9, 6, 30), "Save changes to SONG.gtr?(y/n)");
    session().fil_name[0] = 0;
    run_loop(Script().key('5').key(KEY_ALT_Q));
    EXPECT_EQ(screen_text(9, 6, 18), "Save changes?(y/n)");
}

TEST_F(UnsavedTest, AnUnchangedSongQuitsAtOnce) {
    // The three runs follow each other without a restart, so each must leave the song as unchanged
    // as it found it.
    EXPECT_TRUE(quit(run_loop(Script().key(KEY_ALT_Q))));
    // Moving about and an edit taken back change nothing.
    EXPECT_TRUE(quit(run_loop(Script().key(KEY_DOWN).key('7').key(CTRL_Z).key(KEY_ALT_Q))));
    EXPECT_TRUE(quit(run_loop(file_item(4))));
}

TEST_F(UnsavedTest, AFailedSaveDoesNotQuit) {
    strcpy(session().fil_name, "SONG.gtr");
    mkdir("SONG.gtr", 0755);
    RunResult r = run_loop(Script().key('5').key(KEY_ALT_Q).key('y').key(' '));
    EXPECT_FALSE(quit(r));
    EXPECT_TRUE(song_modified());
}

TEST_F(UnsavedTest, NewAndOpenAskBeforeTheSongIsReplaced) {
    struct Case {
        const char *what;
        Script keys;
        bool replaced;
        const char *name;
    } cases[] = {
        {"new, Esc", join(file_item(0), Script().key(ESC).keys("NEW").key(ENTER)), false,
         "SONG.gtr"},
        {"new, n", join(file_item(0), Script().key('n').keys("NEW").key(ENTER)), true, "NEW.gtr"},
        {"new, y", join(file_item(0), Script().key('y').keys("NEW").key(ENTER)), true, "NEW.gtr"},
        {"open, Esc", join(file_item(1), Script().key(ESC).keys("NOPE").key(ENTER)), false,
         "SONG.gtr"},
        {"open, n", join(file_item(1), Script().key('n').keys("NEW").key(ENTER)), true, "NEW.gtr"},
        // The edits stay, under their own name: a later save does not
        // write them to the file that was not there.
        {"open, n, no such file",
         join(file_item(1), Script().key('n').keys("NOSUCH").key(ENTER).key(' ')), false,
         "SONG.gtr"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        strcpy(session().fil_name, "SONG.gtr");
        unlink("SONG.gtr");
        // For "open": NEW.gtr, an empty song of its own.
        write_file("NEW.gtr", "tab" + std::string(TAB_SONG_BYTES - 3, '\0'));
        run_loop(join(Script().key('5'), c.keys));
        EXPECT_EQ(TAB[0][5] != 5, c.replaced);
        EXPECT_STREQ(session().fil_name, c.name);
        EXPECT_EQ(file_exists("SONG.gtr"), strcmp(c.what, "new, y") == 0);
    }
    // Unchanged: straight to the name.
    fresh_state();
    start_editor();
    run_loop(file_item(0));
    EXPECT_EQ(screen_text(9, 6, 10), "filename: ");
}

TEST_F(UnsavedTest, TheMarkBesideTheNameShowsUnsavedChanges) {
    strcpy(session().fil_name, "SONG.gtr");
    run_loop(Script().key('5'));
    EXPECT_EQ(screen_text(49, 22, 9), "*SONG.gtr");
    run_loop(join(Script().key('5'), join(file_item(2), Script().key('y'))));
    EXPECT_EQ(screen_text(49, 22, 9), " SONG.gtr") << "saved";
    EXPECT_FALSE(song_modified());
    run_loop(Script().key('7').key(CTRL_Z));
    EXPECT_EQ(screen_text(49, 22, 9), " SONG.gtr") << "back as saved";
    x_cor = 12; // song column 1, empty
    y_cor = 5;
    run_loop(Script().key('7').key(KEY_UP).key(KEY_DELETE));
    EXPECT_FALSE(song_modified());
    EXPECT_EQ(screen_text(49, 22, 9), " SONG.gtr") << "a fret typed and taken out again";
}

TEST_F(UnsavedTest, TheEmergencySaveWritesBesideTheSongAndNeverOverAFile) {
    char written[64];
    history_reset();
    EXPECT_FALSE(emergency_save(written, sizeof written)) << "nothing unsaved";
    EXPECT_EQ(files_here().count("SONG.gtr.save"), 0u);

    strcpy(session().fil_name, "SONG.gtr");
    write_file("SONG.gtr", "old");
    TAB[2][1] = 7;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(emergency_save(written, sizeof written));
    EXPECT_STREQ(written, "SONG.gtr.save");
    EXPECT_TRUE(emergency_save(written, sizeof written));
    EXPECT_STREQ(written, "SONG.gtr.save.1");
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("SONG.gtr.save.1"), std::string::npos) << said;

    std::vector<unsigned char> image = song_file_image();
    std::string want(image.begin(), image.end());
    EXPECT_EQ(read_file("SONG.gtr.save"), want);
    EXPECT_EQ(read_file("SONG.gtr.save.1"), want);
    EXPECT_EQ(read_file("SONG.gtr"), "old");
    std::set<std::string> left = {"SONG.gtr", "SONG.gtr.save", "SONG.gtr.save.1", "search.prf",
                                  "top.prf"};
    EXPECT_EQ(files_here(), left) << "no temporary file stays";

    session().fil_name[0] = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(emergency_save(written, sizeof written));
    ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ(written, "fretpad.gtr.save");

    // A song from another folder is saved beside it; one that cannot be
    // saved names the file meant (not a temporary) and why.
    mkdir("tabs", 0755);
    strcpy(session().fil_name, "tabs/lagrima.gtr");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(emergency_save(written, sizeof written));
    ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ(written, "tabs/lagrima.gtr.save");
    EXPECT_EQ(read_file("tabs/lagrima.gtr.save"), want);
    strcpy(session().fil_name, "gone/SONG.gtr");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(emergency_save(written, sizeof written));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "fretpad: the song could not be saved to gone/SONG.gtr.save: No such file or "
              "directory\n");
}

// An environment variable set or unset for a test's lifetime.
class ScopedEnv {
  public:
    // The name's pointer is kept, so it has to outlive the object; the tests pass literals. A null
    // value unsets the variable.
    ScopedEnv(const char *name, const char *value) : name_(name) {
        const char *old = getenv(name);
        had_ = old != nullptr;
        // Copied before the change, because setenv may overwrite the text that getenv pointed to.
        if (old) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        // had_ tells a variable that was empty from one that was not set, and each is put back as
        // it was.
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char *name_;
    bool had_;
    std::string old_;
};

// A folder that takes no new file, as File/save meets it (it then writes
// in place): the emergency save goes to the user's data folder instead,
// under the same name, and says where.
TEST_F(UnsavedTest, TheEmergencySaveGoesToTheDataFolderWhenTheSongsFolderRefusesIt) {
    struct Case {
        const char *what;
        bool read_only; // else the folder is removed under the editor
        bool xdg;       // XDG_DATA_HOME set, else only HOME
    } cases[] = {
        {"a read-only folder", true, true},
        {"a removed folder", false, true},
        {"a removed folder, no XDG_DATA_HOME", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.read_only && geteuid() == 0) continue; // root writes there all the same
        Workdir home(false);
        ASSERT_EQ(chdir(dir.path().c_str()), 0); // a Workdir makes itself current
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg ? home.file("data").c_str() : nullptr);
        ScopedEnv home_env("HOME", home.path().c_str());
        prepare_emergency_save();
        std::string want = c.xdg ? home.file("data/fretpad/SONG.gtr.save")
                                 : home.file(".local/share/fretpad/SONG.gtr.save");

        restart();
        history_reset();
        strcpy(session().fil_name, "SONG.gtr");
        TAB[2][1] = 7;
        std::string song_dir = dir.file(std::string("songs-") + (c.read_only ? "ro" : "gone"));
        ASSERT_EQ(mkdir(song_dir.c_str(), 0755), 0);
        ASSERT_EQ(chdir(song_dir.c_str()), 0);
        if (c.read_only)
            chmod(song_dir.c_str(), 0555);
        else
            rmdir(song_dir.c_str());
        char written[4096];
        ::testing::internal::CaptureStderr();
        bool saved = emergency_save(written, sizeof written);
        std::string said = ::testing::internal::GetCapturedStderr();
        chmod(song_dir.c_str(), 0755);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        prepare_emergency_save(); // back to this process's own environment, below

        EXPECT_TRUE(saved) << said;
        EXPECT_EQ(written, want);
        EXPECT_EQ(said, "fretpad: unsaved changes were saved to " + want + "\n");
        std::vector<unsigned char> image = song_file_image();
        EXPECT_TRUE(read_file(want) == std::string(image.begin(), image.end())) << "the song";
        struct stat st;
        EXPECT_FALSE(stat((song_dir + "/SONG.gtr.save").c_str(), &st) == 0);
    }
}

TEST_F(UnsavedTest, TheCommandLineSongOpensAsFileOpenWouldOpenIt) {
    TAB[4][2] = 9;
    save_file("SONG.gtr");
    write_file("LIST.tab", "1 2 3 4 5 6\n");
    // Beside SONG.gtr, files of other kinds under the same name.
    write_file("SONG.tab", "1 2 3 4 5 6\n");
    const char *web_tab = "e|---|\nB|---|\nG|---|\nD|-7-|\nA|---|\nE|---|\n";
    write_file("SONG.txt", web_tab);
    // Any readable path, in any folder, under any name the prompts would refuse.
    mkdir("tabs", 0755);
    write_file("tabs/tarrega_lagrima.txt", web_tab);
    const std::string absolute = dir.file("tabs/tarrega_lagrima.txt");
    const std::string absolute_song = dir.file("tabs/tarrega_lagrima.gtr");
    struct Case {
        const char *arg, *name, *shown;
        short tab_0_2, tab_4_2; // what the tables hold after the start
        size_t steps;
    } cases[] = {
        {"SONG.gtr", "SONG.gtr", "SONG.gtr", BAR_MARK, 9, 0}, // the opening bar
        {"SONG", "SONG.gtr", "SONG.gtr", BAR_MARK, 9, 0},
        {"LIST.tab", "LIST.gtr", "LIST.gtr", 3, NO_NOTE, 1},
        {"SONG.tab", "SONG.gtr", "SONG.gtr", 3, NO_NOTE, 1}, // the file named, not SONG.gtr
        {"SONG.txt", "SONG.gtr", "SONG.gtr", 7, NO_NOTE, 1},
        {"NEW.gtr", "NEW.gtr", "NEW.gtr", BAR_MARK, NO_NOTE, 0},
        {"tabs/tarrega_lagrima.txt", "tabs/tarrega_lagrima.gtr", "tarrega_lagrima.gtr", 7, NO_NOTE,
         1},
        {"./tabs/../tabs/tarrega_lagrima", "./tabs/../tabs/tarrega_lagrima.gtr",
         "tarrega_lagrima.gtr", 7, NO_NOTE, 1},
        {absolute.c_str(), absolute_song.c_str(), "tarrega_lagrima.gtr", 7, NO_NOTE, 1},
        {"tabs/a new song.gtr", "tabs/a new song.gtr", "a new song.gtr", BAR_MARK, NO_NOTE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arg);
        fresh_state();
        run_with(Script(), [&] { fretpad_main(c.arg); });
        EXPECT_STREQ(session().fil_name, c.name);
        EXPECT_EQ(TAB[0][2], c.tab_0_2);
        EXPECT_EQ(TAB[4][2], c.tab_4_2);
        EXPECT_EQ(history_undo_count(), c.steps);
        EXPECT_FALSE(song_modified()) << "a song is modified when it differs from what was opened";
        EXPECT_EQ(screen_text(50, 22, (int)strlen(c.shown)), c.shown);
        EXPECT_EQ(screen.video_mode, 3) << "no title picture";
    }
    EXPECT_FALSE(file_exists("NEW.gtr")) << "nothing is written until a save";

    // File/save asks as ever, and writes where the song came from.
    fresh_state();
    run_with(Script().key(KEY_ALT_F).key(ENTER).key(KEY_DOWN).key(KEY_DOWN).key(ENTER),
             [] { fretpad_main("tabs/tarrega_lagrima.txt"); });
    EXPECT_EQ(screen_text(9, 6, 35), "Save tabs/tarrega_lagrima.gtr?(y/n)");
    fresh_state();
    run_with(Script().key(KEY_ALT_F).key(ENTER).key(KEY_DOWN).key(KEY_DOWN).key(ENTER).key('y'),
             [] { fretpad_main("tabs/tarrega_lagrima.txt"); });
    EXPECT_EQ(read_file("tabs/tarrega_lagrima.gtr").size(), TAB_SONG_BYTES);
    EXPECT_FALSE(file_exists("tarrega_lagrima.gtr"));

    std::string base, why;
    for (const std::string &bad :
         {std::string(".gtr"), std::string("tabs/"), std::string("tabs/.txt"),
          std::string("nowhere/x.gtr"), std::string(300, 'a') + ".gtr"}) {
        EXPECT_FALSE(Start_file_base(bad, base, why)) << bad;
        EXPECT_EQ(why.rfind(bad, 0), 0u) << why;
    }
}

// A song is modified when it differs from what was opened: an import just
// opened asks nothing at the quit and leaves no emergency save.
TEST_F(UnsavedTest, AnOpenedImportIsUnchangedUntilEdited) {
    const char *web_tab = "e|-3-|\nB|---|\nG|---|\nD|---|\nA|---|\nD|---|\n"; // drop D
    write_file("SONG.txt", web_tab);
    char written[300];
    RunResult r = run_with(Script().key(KEY_LEFT), [] { fretpad_main("SONG.txt"); });
    EXPECT_TRUE(r.script_ran_out);
    EXPECT_FALSE(song_modified());
    EXPECT_FALSE(emergency_save(written, sizeof written)) << "nothing unsaved";
    EXPECT_FALSE(file_exists("SONG.fret.save"));
    EXPECT_FALSE(file_exists("SONG.gtr.save"));
    r = run_with(Script().key(KEY_LEFT).key(KEY_ALT_Q), [] { fretpad_main("SONG.txt"); });
    EXPECT_TRUE(quit(r)) << "no question";

    // Saving it takes one question, naming the file it writes.
    fresh_state();
    r = run_with(join(file_item(2), Script()), [] { fretpad_main("SONG.txt"); });
    EXPECT_EQ(screen_text(9, 6, 20), "Save SONG.fret?(y/n)");
    fresh_state();
    run_with(join(file_item(2), Script().key('y')), [] { fretpad_main("SONG.txt"); });
    EXPECT_TRUE(file_exists("SONG.fret"));
    EXPECT_FALSE(song_modified());

    // Edited, it asks at the quit as any song does.
    fresh_state();
    r = run_with(Script().key('5').key(KEY_ALT_Q), [] { fretpad_main("SONG.txt"); });
    EXPECT_TRUE(r.script_ran_out);
    EXPECT_EQ(screen_text(9, 6, 31), "Save changes to SONG.fret?(y/n)");
}

// A save never replaces a file the session neither opened nor saved
// without asking: an import once wrote over an unrelated song of its name.
TEST_F(UnsavedTest, ASaveAsksBeforeItReplacesAnotherFile) {
    unsigned char image[TAB_SONG_BYTES];
    Song theirs;
    theirs.edit(3)->tab[1] = 9;
    const std::string their_song(reinterpret_cast<char *>(image),
                                 gtr_image_into(theirs, false, image));
    const Script save_yes = join(file_item(2), Script().key('y'));
    struct Case {
        const char *what, *start, *target;
        Script keys; // up to the question
    } cases[] = {
        {"an import of the name", "x.stf", "x.gtr", save_yes},
        {"a name typed in the save prompt", "x.stf", "other.gtr",
         join(file_item(2), Script().key('n').keys("other").key(ENTER))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Workdir here;
        write_file("x.stf", "8 8 8 8 8\n");
        write_file(c.target, their_song);
        const std::string question = std::string(c.target) + " exists. Overwrite?(y/n)";
        fresh_state();
        RunResult r = run_with(c.keys, [&] { fretpad_main(c.start); });
        EXPECT_TRUE(r.script_ran_out);
        EXPECT_EQ(screen_text(9, 6, (int)question.size()), question);
        fresh_state();
        run_with(join(c.keys, Script().key('n')), [&] { fretpad_main(c.start); });
        EXPECT_EQ(read_file(c.target), their_song) << "n keeps their song";
        fresh_state();
        run_with(join(c.keys, Script().key('y')), [&] { fretpad_main(c.start); });
        EXPECT_EQ(read_file(c.target).substr(0, 3), "stf") << "y writes this one";
        EXPECT_FALSE(song_modified());
    }
}

// `fretpad new.fret` for a file not there yet starts a song saved as new.fret.
TEST_F(UnsavedTest, ANewSongKeepsTheExtensionGiven) {
    for (const char *arg : {"new.fret", "new.gtr", "new"}) {
        SCOPED_TRACE(arg);
        Workdir here;
        fresh_state();
        const std::string want = std::string(arg) == "new" ? "new.gtr" : arg;
        run_with(join(Script().key('5'), join(file_item(2), Script().key('y'))),
                 [&] { fretpad_main(arg); });
        EXPECT_STREQ(session().fil_name, want.c_str());
        for (const char *f : {"new.fret", "new.gtr"}) EXPECT_EQ(file_exists(f), want == f) << f;
        EXPECT_FALSE(song_modified());
    }
}

} // namespace
