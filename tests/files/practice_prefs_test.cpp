// practice.prf: the practice settings read line by line, written back
// whole to the configuration folder, and the program's defaults without it.
#include "files/prefs_save.h"
#include "song/practice.h"
#include "song/prefs.h"
#include "support/harness.h"

#include <cstdlib>
#include <string>
#include <vector>

// Runs the practice settings through text and disk and compares whole PracticeSettings values, so
// a setting changed by mistake shows too. parse_practice is fed a mix of good and bad lines, then
// the output of practice_text; after that save_practice and read_practice meet in the
// configuration folder. The second test depends on its order: no file, a saved one, then a bad one
// after the saved one is removed.
TEST(PracticePrefs, EachLineIsTakenOrRefusedOnItsOwnAndTheTextReadsBack) {
    PracticeRead r = parse_practice("click 1\n"
                                    "count_in yes\n"
                                    "fretboard 2  # always\n"
                                    "trainer_start 5\n"
                                    "trainer_step 15\n"
                                    "metronome 1\n");
    // want starts from the defaults, so the lines refused below must leave their settings there:
    // trainer_start 5 lies under 10 and is refused with a message.
    PracticeSettings want;
    want.click = true;
    want.fretboard = FRETBOARD_ALWAYS;
    want.step = 15;
    EXPECT_EQ(r.settings, want);
    EXPECT_EQ(r.errors,
              (std::vector<std::string>{"line 2: count_in takes 0 to 1, not \"yes\"",
                                        "line 4: trainer_start takes 10 to 100, not \"5\"",
                                        "line 6: unknown name \"metronome\""}));
    PracticeSettings all{true, true, FRETBOARD_PLAYING, 45, 5, 3, 120};
    PracticeRead again = parse_practice(practice_text(all));
    EXPECT_TRUE(again.errors.empty());
    EXPECT_EQ(again.settings, all);
}

TEST(PracticePrefs, SavedToTheConfigurationFolderAndReadFromThere) {
    Workdir dir(false);
    EXPECT_EQ(read_practice().settings, PracticeSettings()) << "none yet: the defaults";
    PracticeSettings p{true, false, FRETBOARD_ALWAYS, 70, 10, 4, 90};
    ASSERT_TRUE(save_practice(p));
    const char *config = getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(read_file(std::string(config) + "/fretpad/practice.prf"), practice_text(p));
    PracticeRead r = read_practice();
    EXPECT_EQ(r.settings, p);
    EXPECT_EQ(r.path, std::string(config) + "/fretpad/practice.prf");
    // With this copy gone, the next read turns to the practice.prf written below in the working
    // directory.
    remove(r.path.c_str());
    // One that cannot be read is said, and the defaults hold.
    write_file("practice.prf", std::string(5000, '#'));
    r = read_practice();
    EXPECT_EQ(r.settings, PracticeSettings());
    ASSERT_EQ(r.errors.size(), 1u);
}
