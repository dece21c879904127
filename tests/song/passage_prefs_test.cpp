// passage.prf: the passage fingering's weights as text, each line taken or
// refused on its own, and the file found as the other preference files are.
#include "song/passage_prefs.h"
#include "song/prefs.h"
#include "support/harness.h"

#include <string>
#include <vector>

TEST(PassagePrefs, EachLineIsTakenOrRefusedOnItsOwn) {
    PassageWeightsRead r = parse_passage_weights("# a comment\n"
                                                 "shift 7\n"
                                                 "  open   -3   # open strings wanted\n"
                                                 "\n"
                                                 "shfit 2\n"
                                                 "cross\n"
                                                 "fret 2x\n"
                                                 "free_shift 101\n"
                                                 "stretch -1\n"
                                                 "position 9999999999999\n"
                                                 "free_frets 0\r\n"
                                                 "name\x01 1");
    // Starts from the defaults, so a refused line must leave its weight as it was. The three
    // accepted lines also show that a trailing comment, a negative open and a carriage return
    // before the newline do no harm.
    PassageWeights want;
    want.shift = 7;
    want.open = -3;
    want.free_frets = 0;
    EXPECT_TRUE(r.weights == want) << passage_weights_text(r.weights);
    EXPECT_EQ(r.errors, (std::vector<std::string>{
                            "line 5: unknown name \"shfit\"",
                            "line 6: cross takes 0 to 1000, not \"\"",
                            "line 7: fret takes 0 to 1000, not \"2x\"",
                            "line 8: free_shift takes 0 to 100, not \"101\"",
                            "line 9: stretch takes 0 to 1000, not \"-1\"",
                            "line 10: position takes 0 to 1000, not \"999999999999...\"",
                            "line 12: unknown name \"name?\"",
                        }));
}

TEST(PassagePrefs, TheShippedFileHoldsTheDefaultsAndTheTextReadsBack) {
    // The file and the struct must agree: changing a default in PassageWeights means changing
    // passage.prf in the data folder as well.
    PassageWeightsRead shipped = parse_passage_weights(read_file(data_dir() + "/passage.prf"));
    EXPECT_TRUE(shipped.errors.empty());
    EXPECT_TRUE(shipped.weights == PassageWeights{});
    PassageWeights w;
    // Each weight gets a value of its own, so two names swapped between writer and reader would
    // show.
    w.shift = 1, w.position = 2, w.cross = 3, w.stretch = 4, w.open = -5, w.fret = 6;
    w.free_frets = 7, w.free_shift = 8;
    PassageWeightsRead back = parse_passage_weights(passage_weights_text(w));
    EXPECT_TRUE(back.errors.empty());
    EXPECT_TRUE(back.weights == w);
}

TEST(PassagePrefs, FoundAsTheOtherPreferenceFilesAre) {
    Workdir dir(false);
    const char *none = "";
    // This setting outlives the test body, so the last line puts it back to nullptr.
    pref_installed_override = none;
    PassageWeightsRead missing = read_passage_weights();
    EXPECT_FALSE(missing.found);
    EXPECT_TRUE(missing.errors.empty());
    EXPECT_TRUE(missing.weights == PassageWeights{});

    std::string config = config_folder(getenv("XDG_CONFIG_HOME"), getenv("HOME"));
    ASSERT_TRUE(make_folders(config));
    write_file(config + "/passage.prf", "cross 9\n");
    EXPECT_EQ(read_passage_weights().weights.cross, 9);
    // The current folder's file wins over the configuration folder's 9, and its bad second line
    // costs only one error, not the cross weight.
    write_file("passage.prf", "cross 5\nopen x\n");
    PassageWeightsRead here = read_passage_weights();
    EXPECT_TRUE(here.found);
    EXPECT_EQ(here.path, "passage.prf");
    EXPECT_EQ(here.weights.cross, 5);
    EXPECT_EQ(here.errors.size(), 1u);
    // Too large to be a preference file: refused, the defaults kept.
    write_file("passage.prf", std::string(5000, '#'));
    // Read as text, 5000 # signs would be one harmless comment, so the single error can only come
    // from the size.
    PassageWeightsRead big = read_passage_weights();
    EXPECT_EQ(big.errors.size(), 1u);
    EXPECT_TRUE(big.weights == PassageWeights{});
    pref_installed_override = nullptr;
}
