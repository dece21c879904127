// Start-up: the tables reset and the page drawn.
#include "session/session.h"
#include "support/harness.h"

#include "display/graph.h"
#include "editor/tool.h"

TEST_F(EditorTest, StartupResetsTablesAndDrawsThePage) {
    RunResult r = run_program(Script());
    EXPECT_TRUE(r.script_ran_out);
    for (int s = 0; s < 6; s++) EXPECT_EQ(TAB[0][s], BAR_MARK);
    EXPECT_EQ(TAB[1][0], NO_NOTE);
    EXPECT_EQ(test_chords[0][0], NO_NOTE);
    EXPECT_EQ(session().num_chords, 10);
    EXPECT_EQ(Lyric[0], ' ');
    EXPECT_EQ(SEARCH[0], 8);
    EXPECT_EQ(screen_text(0), " File   Display   Tools   Preferences" + std::string(43, ' '));
    EXPECT_EQ(screen_text(6, 5, 4), "┌───");
}

namespace {

// A drop-D web tab, its first fret a 3 on the top string of column 0.
void write_riff(const std::string &path, const char *top) {
    std::string text;
    for (const char *line : {top, "B|-----|", "G|-----|", "D|-----|", "A|-----|", "D|-----|"})
        text += std::string(line) + "\n";
    write_file(path, text);
}

} // namespace

// The song of the command line is on the page before anything waits for a
// key: under what its reading has to say, with its tuning on the border.
// A key typed while it was read acts on nothing.
TEST_F(EditorTest, TheStartFileIsShownBeforeAnyKeyIsTaken) {
    write_riff(dir.file("tap.txt"), "e|-3t7|");
    RunResult r = run_with(Script(), [] { fretpad_main("tap.txt"); });
    EXPECT_TRUE(r.script_ran_out) << "the message waits for its key";
    EXPECT_EQ(screen_text(10, 22, 15), "1 mark dropped:");
    EXPECT_EQ(screen_text(9, 5, 1), "3") << "the song under the message";
    EXPECT_NE(screen_text(4, 23, 72).find(" DADGBE "), std::string::npos) << screen_text(23);

    for (bool with_message : {false, true}) {
        SCOPED_TRACE(with_message ? "after a message" : "no message");
        fresh_state();
        write_riff(dir.file("riff.txt"), with_message ? "e|-3t7|" : "e|-3-7|");
        // Typed before the page was there: a Space, which deletes a fret.
        for (uint8_t k : {' ', ' '}) console_push_byte(k);
        Script keys;
        if (with_message) keys.key(13); // read once the message is up
        r = run_with(keys, [] { fretpad_main("riff.txt"); });
        EXPECT_TRUE(r.script_ran_out);
        EXPECT_EQ(TAB[0][5], 3) << "no key acted on a page nobody saw";
        EXPECT_EQ(screen_text(9, 5, 1), "3");
    }
}
