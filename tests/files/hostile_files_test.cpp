// Files that are not what their names say: FIFOs, devices, huge files, and
// text that never ends. Each is refused with the reader's own message, at
// once, and leaves the song as it was.
#include "session/session.h"
#include "support/harness.h"

#include "files/files.h"
#include "title/view.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Tables = SongSnapshot;

// Kinds of file that must not be read as they stand.
enum Kind { FIFO, DEV_ZERO, HUGE };

// Makes `name` a file of that kind; a huge one is sparse, so nothing is
// written, but reading it whole would take `bytes` of memory.
void make(const std::string &name, Kind kind, off_t bytes) {
    unlink(name.c_str());
    if (kind == FIFO) {
        ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
    }
    if (kind == DEV_ZERO) {
        ASSERT_EQ(symlink("/dev/zero", name.c_str()), 0);
    }
    if (kind == HUGE) {
        int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "tab", 3), 3);
        ASSERT_EQ(ftruncate(fd, bytes), 0);
        close(fd);
    }
}

const char *kind_name(Kind k) {
    return k == FIFO ? "a FIFO" : k == DEV_ZERO ? "a link to /dev/zero" : "a huge file";
}

class HostileFileTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
        for (auto v : TAB[3]) v = 7; // a song to keep
        strcpy(session().fil_name, "song.gtr");
    }
};

TEST_F(HostileFileTest, SpecialAndHugeSongFilesAreRefusedAtOnce) {
    const off_t too_big = (off_t)SONG_FILE_LIMIT + 1;
    for (Kind kind : {FIFO, DEV_ZERO, HUGE}) {
        SCOPED_TRACE(kind_name(kind));
        make("odd.gtr", kind, too_big);
        make("odd.tab", HUGE, 10); // must not be tried after the song file
        Tables before;
        RunResult r = run_with(Script(), [] { Load_Input_File("odd"); });
        EXPECT_TRUE(r.script_ran_out) << "waits for the key after the message";
        EXPECT_EQ(screen_text(10, 22, 18), "Error opening odd ");
        EXPECT_EQ(session().fil_name[0], 0);
        EXPECT_TRUE(Tables() == before);
        strcpy(session().fil_name, "song.gtr");
    }
}

TEST_F(HostileFileTest, SpecialAndHugeImportsAreRefusedAtOnce) {
    struct Case {
        const char *ext;
        size_t limit;
    } cases[] = {
        {"tab", NUMERIC_LIST_LIMIT}, {"stf", NUMERIC_LIST_LIMIT}, {"asc", ASCII_TAB_LIMIT}};
    for (const Case &c : cases)
        for (Kind kind : {FIFO, DEV_ZERO, HUGE}) {
            SCOPED_TRACE(std::string(c.ext) + " as " + kind_name(kind));
            Workdir here;
            make(std::string("odd.") + c.ext, kind, (off_t)c.limit + 1);
            Tables before;
            RunResult r = run_with(Script(), [] { Load_Input_File("odd"); });
            EXPECT_TRUE(r.script_ran_out);
            EXPECT_EQ(screen_text(10, 22, 56),
                      "Incompatible file type or file does not exist!!!!!!!!!!!");
            EXPECT_TRUE(Tables() == before);
        }
}

TEST_F(HostileFileTest, FilesUpToTheirLimitStillLoad) {
    // A whole song with trailing bytes up to the limit, and an ASCII tab
    // padded with blank lines up to its limit.
    std::string song = "tab" + std::string(TAB_SONG_BYTES - 3, '\0');
    song[3] = 5;
    song.resize(SONG_FILE_LIMIT, 'x');
    write_file("full.gtr", song);
    EXPECT_EQ(Load_Input_File("full"), 0);
    EXPECT_EQ(TAB[0][0], 5);

    std::string asc = "5-----\n5-----\n5-----\n5-----\n5-----\n5-----\n";
    asc.resize(ASCII_TAB_LIMIT, '\n');
    write_file("full.asc", asc);
    EXPECT_EQ(Load_Input_File("full"), 0) << "the song file comes first";
    unlink("full.gtr");
    start_editor();
    EXPECT_EQ(Load_Input_File("full"), 1);
}

TEST_F(HostileFileTest, AsciiTabOfMoreStringLinesThanAShortCounts) {
    // 36,000 string lines that never fill the table (a multiple of six, so
    // the block after them starts on the top string as usual), then a real
    // block: it must read exactly as it does alone.
    std::string blockof =
        "e|-3-----|\nB|-0---1-|\nG|-0---0-|\nD|-0---2-|\nA|-2---3-|\nE|-3-----|\n";
    std::string dashes;
    for (int i = 0; i < 36000; i++) dashes += "-----\n";
    ASSERT_GT(dashes.size(), 200000u);

    start_editor();
    short alone = import_ascii(blockof.data(), blockof.size());
    Tables expected;

    start_editor();
    std::string text = dashes + blockof;
    short got = import_ascii(text.data(), text.size());
    EXPECT_EQ(got, alone);
    EXPECT_TRUE(Tables() == expected);

    // The same through the file, as the user opens it.
    start_editor();
    write_file("crash.asc", dashes + dashes);
    RunResult r = run_with(Script(), [] { Load_Input_File("crash"); });
    EXPECT_FALSE(r.killed);
}

TEST_F(HostileFileTest, SpecialTitleAndPreferenceFilesAreRefused) {
    for (Kind kind : {FIFO, DEV_ZERO, HUGE}) {
        SCOPED_TRACE(kind_name(kind));
        fresh_state();
        make("title", kind, 64 * 1024 * 1024);
        RunResult r = run_with(Script().key('x'), [] { Get_Title(); });
        EXPECT_FALSE(r.killed);
        EXPECT_EQ(screen_text(0, 0, 24), "Error reading file title");
        unlink("title");
    }
    for (const PrefFileCall &c : pref_file_calls())
        for (Kind kind : {FIFO, DEV_ZERO, HUGE}) {
            SCOPED_TRACE(std::string(c.file) + " as " + kind_name(kind));
            fresh_state();
            Workdir here;
            make(c.file, kind, 1 << 20);
            RunResult r = run_with(Script(), c.call);
            EXPECT_TRUE(r.killed);
            EXPECT_NE(r.status, 0);
            // The message as it was, then the file by its name and why.
            const std::string why = kind == FIFO       ? "a FIFO, not a file"
                                    : kind == DEV_ZERO ? "a device, not a file"
                                                       : "too large for a preference file";
            EXPECT_EQ(ExitMessage(), std::string(c.message) + "\n" + c.file + ": " + why);
        }
}

} // namespace
