// The song file: saving, opening, and what a refused file leaves.
#include "display/geometry.h"
#include "session/session.h"
#include "support/harness.h"

#include "files/files.h"

#include <cstring>
#include <dirent.h>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A recognisable song in every table; `seed` makes two of them differ.
void fill_song(int seed) {
    // Cells run from -3 to 86 in TAB and from 0 to 84 in test_chords. Seeds 0 and 11 give
    // different values in every cell these loops fill, so a cell that was not loaded stands out.
    for (int c = 0; c < NUM_COLUMNS; c++) {
        for (int s = 0; s < 6; s++) TAB[c][s] = (short)((c * 7 + s + seed) % 90 - 3);
        for (int i = 0; i < 5; i++) test_chords[c][i] = (short)((c * 3 + i + seed) % 85);
    }
    TAB[1][2] = 0x1234; // both bytes differ: shows the byte order
    TAB[2][0] = -2;
    test_chords[1][1] = 0x4321;
    // Small letters in one text and capitals in the other, so that swapped texts cannot pass for
    // each other.
    for (int i = 0; i < TEXT_CHARS; i++) {
        Lyric[i] = (char)('a' + (i + seed) % 26);
        _7th[i] = (char)('A' + (i * 5 + seed) % 26);
    }
}

// Leaves in the song only what a .gtr of the view holds, so the save
// writes one: the other table as that file gives it back, the text's last
// character blank.
void fit_for_gtr(short view) {
    for (int c = 0; c < NUM_COLUMNS; c++) {
        if (view == DISPLAY_TAB) {
            for (auto p : test_chords[c]) p = NO_NOTE;
        } else {
            bool bar = test_chords[c][0] == BAR_MARK;
            for (int s = 0; s < 6; s++) TAB[c][s] = bar && s < 5 ? BAR_MARK : NO_NOTE;
        }
    }
    Lyric[TEXT_CHARS - 1] = _7th[TEXT_CHARS - 1] = ' ';
}

// Files of the working folder, other than the preference files.
std::vector<std::string> song_folder_files() {
    // The names are not sorted, which is enough here because the tests expect one name at most.
    std::vector<std::string> names;
    DIR *d = opendir(".");
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != ".." && n != "search.prf" && n != "top.prf") names.push_back(n);
    }
    closedir(d);
    return names;
}

class SongFileTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
    }
};

TEST_F(SongFileTest, SavedSongsLoadBackIntoTheirView) {
    struct Case {
        short view;
        size_t size;
        const char *tag;
    } cases[] = {{DISPLAY_TAB, 7777, "tab"}, {DISPLAY_STAFF, 6913, "stf"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        fill_song(0);
        fit_for_gtr(c.view);
        display = c.view;
        save_file("song.gtr");
        std::string file = read_file("song.gtr");
        ASSERT_EQ(file.size(), c.size);
        EXPECT_EQ(file.substr(0, 3), c.tag);
        // Cell 2 of column 1 (tab) or cell 1 of column 1 (staff), low byte first.
        size_t at = c.view == DISPLAY_TAB ? 3 + (1 * 6 + 2) * 2 : 3 + (1 * 5 + 1) * 2;
        std::string cell = file.substr(at, 2);
        EXPECT_EQ(cell, c.view == DISPLAY_TAB ? std::string("\x34\x12") : std::string("\x21\x43"));
        size_t text = c.size - 2 * 1295;
        EXPECT_EQ(file.substr(text, 1295), Lyric.run(0, 1295));
        EXPECT_EQ(file.substr(text + 1295), _7th.run(0, 1295));

        SongSnapshot saved;
        fill_song(11);
        display = c.view == DISPLAY_TAB ? DISPLAY_STAFF : DISPLAY_TAB;
        Lyric[1295] = '#';
        _7th[1295] = '%';
        EXPECT_EQ(Load_Input_File("song"), 0);
        EXPECT_EQ(display, c.view);
        // The song is the file's alone: the table it leaves out is empty (a
        // staff file's bars stand in the tab too, and the tab keeps a new
        // song's opening bar), as is the text it cannot hold.
        const Song &was = saved.song;
        for (int col = 0; col < NUM_COLUMNS; col++) {
            SCOPED_TRACE(col);
            const Column &now = edited_song().at(col);
            if (c.view == DISPLAY_TAB) {
                EXPECT_EQ(memcmp(now.tab, was.at(col).tab, sizeof now.tab), 0);
                for (short p : now.pitch) EXPECT_EQ(p, NO_NOTE);
            } else {
                EXPECT_EQ(memcmp(now.pitch, was.at(col).pitch, sizeof now.pitch), 0);
                bool bar = now.pitch[0] == BAR_MARK;
                for (int s = 0; s < 6; s++)
                    EXPECT_EQ(now.tab[s],
                              (bar && s < 5) || (!bar && col == 0) ? BAR_MARK : NO_NOTE);
            }
        }
        SongSnapshot loaded;
        std::string lyric, seventh;
        for (int i = 0; i < 1295; i++) {
            lyric += was.at(i / 3).lyric[i % 3];
            seventh += was.at(i / 3).seventh[i % 3];
        }
        EXPECT_EQ(Lyric.run(0, 1295), lyric);
        EXPECT_EQ(_7th.run(0, 1295), seventh);
        EXPECT_EQ(Lyric[1295], ' ') << "the last character is not in the file";
        EXPECT_EQ(_7th[1295], ' ');
    }
    EXPECT_EQ(song_folder_files(), std::vector<std::string>{"song.gtr"})
        << "no temporary file left";
}

TEST_F(SongFileTest, SavingOverASongKeepsItsPermissions) {
    write_file("song.gtr", "old");
    chmod("song.gtr", 0640);
    remember_file("song.gtr"); // the session's own song: no question
    save_file("song.gtr");
    struct stat st;
    ASSERT_EQ(stat("song.gtr", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_size, 7777);
}

TEST_F(SongFileTest, SavingThroughALinkWritesTheFileItNames) {
    mkdir("songs", 0755);
    write_file("songs/real.gtr", "old");
    ASSERT_EQ(symlink("songs/real.gtr", "song.gtr"), 0);
    remember_file("song.gtr");
    save_file("song.gtr");
    struct stat st;
    ASSERT_EQ(lstat("song.gtr", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(read_file("songs/real.gtr").size(), 7777u);
}

TEST_F(SongFileTest, AReadOnlySongIsNotReplaced) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";
    write_file("song.gtr", "old");
    // The folder still allows new files and renames, so a replacement would succeed: the save has
    // to respect the song's own mode.
    chmod("song.gtr", 0444);
    run_with(Script(), [] { save_file("song.gtr"); }); // ends waiting at the message
    EXPECT_EQ(read_file("song.gtr"), "old");
    EXPECT_EQ(screen_text(5, 23, 21), "Error saving song.gtr");
}

TEST_F(SongFileTest, RefusedSongFilesLeaveTheSongAsItWas) {
    std::string good_tab = std::string("tab") + std::string(7774, '\x01');
    std::string good_stf = std::string("stf") + std::string(6910, '\x01');
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"another tag", "TAB" + good_tab.substr(3)},
        {"a tab song one byte short", good_tab.substr(0, 7776)},
        {"a staff song one byte short", good_stf.substr(0, 6912)},
        {"a tab song of a few cells", good_tab.substr(0, 100)},
        {"only part of a tag", "ta"},
        {"an empty file", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start_editor();
        fill_song(3);
        strcpy(session().fil_name, "x.gtr");
        write_file("x.gtr", c.bytes);
        write_file("x.tab", "1 1 1 1 1 1\n");
        SongSnapshot before;
        RunResult r = run_with(Script(), [] { Load_Input_File("x"); });
        EXPECT_TRUE(r.script_ran_out) << "waits for a key";
        EXPECT_EQ(screen_text(10, 22, 16), "Error opening x ");
        EXPECT_EQ(session().fil_name[0], 0);
        EXPECT_TRUE(SongSnapshot() == before) << "the song in memory is untouched";
    }
    // With the key, the page is drawn again and the call returns 0.
    short result = -1;
    RunResult r = run_with(Script().key('x'), [&] { result = Load_Input_File("x"); });
    EXPECT_FALSE(r.script_ran_out);
    EXPECT_EQ(result, 0);
    EXPECT_NE(screen_text(10, 22, 16), "Error opening x ");
}

// Writes of more than `bytes` bytes fail for as long as it lives.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process. When it is ignored, the write fails with an error
        // that the save can report.
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lim = old_;
        // Only the soft limit is lowered. With the hard one left alone, the old value can be put
        // back without special rights.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        // The limit goes before the handler, so there is no moment when a long write could raise
        // the signal with its old action in force.
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit old_;
    sighandler_t old_handler_;
};

// A file system of a few KiB, filled up, for as long as it lives; mounted
// only where the test runs as root and may mount.
class FullDisk {
  public:
    explicit FullDisk(const std::string &at) : at_(at) {
        mkdir(at.c_str(), 0755);
        if (geteuid() != 0 || mount("tmpfs", at.c_str(), "tmpfs", 0, "size=8k") != 0) return;
        mounted_ = true;
        // Filled to its last block: no new file's bytes fit.
        std::string fill = at + "/fill";
        FILE *f = fopen(fill.c_str(), "wb");
        while (f && fputc('x', f) != EOF && fflush(f) == 0) {
        }
        if (f) fclose(f);
    }
    ~FullDisk() {
        if (mounted_) umount(at_.c_str());
    }
    bool mounted() const { return mounted_; }

  private:
    std::string at_;
    bool mounted_ = false;
};

TEST_F(SongFileTest, AFailedSaveKeepsTheOldFileAndSaysWhy) {
    std::string old(7777, 'o');
    old.replace(0, 3, "tab");
    struct Case {
        const char *what;
        const char *target;
        std::string setup; // "file", "folder", "full", "locked" or ""
        bool limit_size;
        const char *why; // the reason after the message
    } cases[] = {
        {"the disk refuses the bytes", "song.gtr", "file", true, "(File too large)"},
        {"the target is a folder", "song.gtr", "folder", false, "(Is a directory)"},
        {"the folder does not exist", "none/song.gtr", "", false, "(No such file or directory)"},
        {"the disk is full", "full/song.gtr", "full", false, "(No space left on device)"},
        {"the folder takes no file", "locked/song.gtr", "locked", false, "(Permission denied)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Workdir here;
        if (c.setup == "file") write_file(c.target, old);
        if (c.setup == "folder") mkdir(c.target, 0755);
        std::optional<FullDisk> full;
        if (c.setup == "full") full.emplace(here.file("full"));
        if (full && !full->mounted()) {
            // Only root may mount the small file system.
            EXPECT_FALSE(test_deps_required() && geteuid() == 0) << "cannot mount a tmpfs";
            continue;
        }
        if (c.setup == "locked") {
            if (geteuid() == 0) continue; // root writes in any folder
            mkdir("locked", 0555);
        }
        remember_file(c.target); // as the session's own: the save goes ahead
        start_editor();
        fill_song(5);
        fit_for_gtr(DISPLAY_TAB);
        SongSnapshot before;
        RunResult r;
        {
            FileSizeLimit lim(c.limit_size ? 4096 : RLIM_INFINITY);
            r = run_with(Script(), [&] { save_file(c.target); });
        }
        EXPECT_TRUE(r.script_ran_out) << "waits for a key";
        std::string message = std::string("Error saving ") + c.target + " " + c.why;
        EXPECT_EQ(screen_text(5, 23, (int)message.size()), message);
        if (c.setup == "file") {
            EXPECT_EQ(read_file(c.target), old) << "byte for byte";
        }
        if (c.setup == "folder") {
            struct stat st;
            EXPECT_TRUE(stat(c.target, &st) == 0 && S_ISDIR(st.st_mode));
        }
        std::vector<std::string> expected;
        if (c.setup == "file" || c.setup == "folder") expected.push_back("song.gtr");
        if (c.setup == "full" || c.setup == "locked") expected.push_back(c.setup);
        EXPECT_EQ(song_folder_files(), expected) << "the temporary file is gone";
        EXPECT_TRUE(SongSnapshot() == before);
        if (c.setup == "locked") chmod("locked", 0755);
    }
}

TEST_F(SongFileTest, OpenTriesSongFileThenTabStfAndAsc) {
    const std::string tab_song = "tab" + std::string(7774, '\0');
    struct Case {
        std::vector<const char *> present;
        short view;
        short result;
        // Each kind of file has its own number, 0, 7, 8 or 9, so the cell tells which one was
        // read.
        short first_cell; // TAB[0][0] or test_chords[0][0]
    } cases[] = {
        {{"gtr", "tab", "stf", "asc"}, DISPLAY_TAB, 0, 0},
        {{"tab", "stf", "asc"}, DISPLAY_TAB, 1, 7},
        {{"stf", "asc"}, DISPLAY_STAFF, 1, 8},
        {{"asc"}, DISPLAY_TAB, 1, 9},
    };
    for (const Case &c : cases) {
        Workdir here;
        start_editor();
        // The opposite view is set first, so the load has to switch it.
        display = c.view == DISPLAY_TAB ? DISPLAY_STAFF : DISPLAY_TAB;
        for (const char *ext : c.present) {
            std::string e = ext;
            // A tab line has six numbers and a staff line five. The gtr body is a complete song of
            // zeros, which is why its first cell is 0.
            std::string body = e == "gtr"   ? tab_song
                               : e == "tab" ? "7 7 7 7 7 7"
                               : e == "stf" ? "8 8 8 8 8"
                                            : "9-----\n9-----\n9-----\n9-----\n9-----\n9-----\n";
            write_file("song." + e, body);
        }
        // The first extension in the list is the one that should win.
        SCOPED_TRACE(c.present.front());
        EXPECT_EQ(Load_Input_File("song"), c.result);
        EXPECT_EQ(display, c.view);
        EXPECT_EQ(c.view == DISPLAY_TAB ? TAB[0][0] : test_chords[0][0], c.first_cell);
    }
}

TEST_F(SongFileTest, NothingToOpenSaysSoAndLeavesTheSong) {
    mkdir("folder.gtr", 0755); // opens on some systems, but holds no song
    fill_song(2);
    strcpy(session().fil_name, "song.gtr");
    SongSnapshot before;
    RunResult r = run_with(Script(), [] { Load_Input_File("folder"); });
    EXPECT_TRUE(r.script_ran_out);
    EXPECT_EQ(screen_text(10, 22, 56), "Incompatible file type or file does not exist!!!!!!!!!!!");
    EXPECT_EQ(session().fil_name[0], 0);
    EXPECT_TRUE(SongSnapshot() == before);
}

} // namespace
