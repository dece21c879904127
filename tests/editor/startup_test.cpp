// Start-up: the tables reset and the page drawn.
#include "support/harness.h"

#include "display/graph.h"
#include "editor/tool.h"

TEST_F(EditorTest, StartupResetsTablesAndDrawsThePage) {
    RunResult r = run_program(Script());
    EXPECT_TRUE(r.script_ran_out);
    // The opening bar fills all six strings of the tab's column 0, while the staff's column 0
    // starts empty.
    for (int s = 0; s < 6; s++) EXPECT_EQ(TAB[0][s], BAR_MARK);
    EXPECT_EQ(TAB[1][0], NO_NOTE);
    EXPECT_EQ(test_chords[0][0], NO_NOTE);
    EXPECT_EQ(num_chords, 10);
    EXPECT_EQ(Lyric[0], ' ');
    EXPECT_EQ(SEARCH[0], 8);
    // 37 characters of menu and 43 blanks make 80, the whole row.
    EXPECT_EQ(screen_text(0), " File   Display   Tools   Preferences" + std::string(43, ' '));
    EXPECT_EQ(screen_text(6, 5, 4), "┌───");
}
