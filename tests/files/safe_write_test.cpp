// The whole-file writer under saves that are killed, folders that refuse
// new files, and temporaries left by older versions.
#include "support/harness.h"

#include "files/safe_write.h"

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// readdir gives names in no fixed order, so the list is sorted and can be compared whole. Hidden
// names stay in it: a leftover such as .song.gtr.tmp0 shows up.
std::vector<std::string> folder_files(const std::string &dir) {
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != ".." && n != "search.prf" && n != "top.prf") names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// A file of `n` bytes all `v`.
bool uniform(const std::string &s, size_t n, char v) {
    return s.size() == n && s.find_first_not_of(v) == std::string::npos;
}

class SafeWriteTest : public EditorTest {
  protected:
    // The flag is global. TearDown runs even after a failed ASSERT has left the test body, so the
    // next test does not inherit named mode.
    void TearDown() override {
        safe_write_named_only = false;
        EditorTest::TearDown();
    }
};

TEST_F(SafeWriteTest, KilledSavesLeaveNoTemporariesBehind) {
    const size_t size = 4 << 20; // long enough to be killed in the middle
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporaries" : "unnamed temporaries");
        Workdir here(false);
        safe_write_named_only = named;
        write_file("song.gtr", std::string(size, 'a'));
        // A fixed seed gives the same series of delays on each run; the unsigned arithmetic below
        // simply wraps.
        unsigned seed = 12345;
        for (int i = 0; i < 40; i++) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // Each child has its own letter, 'b' to 'u', repeating after 20 rounds. It loops
                // until killed, so it never returns into the test runner.
                std::vector<unsigned char> bytes(size, (unsigned char)('b' + i % 20));
                while (true) write_whole_file("song.gtr", bytes);
            }
            seed = seed * 1103515245 + 12345;
            // Waits 2000 to 21999 microseconds, so the kills land at different points of a save.
            usleep(2000 + (seed >> 8) % 20000);
            kill(pid, SIGKILL);
            // Once the child is reaped nothing writes any more and its locks are gone, so the read
            // below sees a settled file.
            waitpid(pid, nullptr, 0);
            std::string now = read_file("song.gtr");
            // Any single letter will do, since the kill may come before or after a new file takes
            // the old one's place. The size is tested first, so now[0] exists.
            ASSERT_TRUE(now.size() == size && uniform(now, size, now[0])) << "never half written";
        }
        // This save runs to its end and has to clear what the killed ones left. Its 'z' is no
        // child's letter.
        ASSERT_TRUE(write_whole_file("song.gtr", std::vector<unsigned char>(10, 'z')));
        EXPECT_EQ(folder_files("."), std::vector<std::string>{"song.gtr"});
        EXPECT_EQ(read_file("song.gtr"), "zzzzzzzzzz");
    }
}

// Temporaries are looked for by their few names, and only where a save
// names its own: another song's, a live save's and other files stay.
TEST_F(SafeWriteTest, OnlyDeadTemporariesOfTheSameFileAreRemoved) {
    using Names = std::vector<std::string>;
    // Files in `live` are locked during the save, those in `stale` are not. `left` is what must
    // remain, apart from the two names added to it further down.
    struct Case {
        const char *what;
        bool named;
        Names live, stale, left;
    } cases[] = {
        {"named: the dead ones go",
         true,
         {".song.gtr.tmp0"},
         {".song.gtr.tmp1", ".song.gtr.tmp7", ".other.gtr.tmp1"},
         {".other.gtr.tmp1", ".song.gtr.tmp0"}},
        {"named: every fixed name taken by a live save",
         true,
         {".song.gtr.tmp0", ".song.gtr.tmp1", ".song.gtr.tmp2", ".song.gtr.tmp3", ".song.gtr.tmp4",
          ".song.gtr.tmp5", ".song.gtr.tmp6", ".song.gtr.tmp7"},
         {},
         {".song.gtr.tmp0", ".song.gtr.tmp1", ".song.gtr.tmp2", ".song.gtr.tmp3", ".song.gtr.tmp4",
          ".song.gtr.tmp5", ".song.gtr.tmp6", ".song.gtr.tmp7"}},
        {"unnamed: nothing is looked for",
         false,
         {},
         {".song.gtr.tmp0", ".song.gtr.tmp7"},
         {".song.gtr.tmp0", ".song.gtr.tmp7"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Workdir here(false);
        safe_write_named_only = c.named;
        write_file(".song.gtr.notours", "not a temporary's name");
        std::vector<int> locks;
        for (const std::string &n : c.live) {
            write_file(n, "a save in progress");
            // The flock belongs to this open file and lasts until it is closed, so the descriptors
            // are kept until the save is over. A second open of the same file conflicts with it
            // even within one process, so no child is needed.
            locks.push_back(open(n.c_str(), O_RDONLY));
            ASSERT_EQ(flock(locks.back(), LOCK_EX), 0); // as a running save holds it
        }
        for (const std::string &n : c.stale) write_file(n, "a killed save's");
        ASSERT_TRUE(write_whole_file("song.gtr", {'n', 'e', 'w'}));
        for (int fd : locks) close(fd);
        // Sorted again to match folder_files. The first case becomes .other.gtr.tmp1,
        // .song.gtr.notours, .song.gtr.tmp0, song.gtr.
        Names left = c.left;
        left.push_back(".song.gtr.notours");
        left.push_back("song.gtr");
        std::sort(left.begin(), left.end());
        EXPECT_EQ(folder_files("."), left);
        EXPECT_EQ(read_file("song.gtr"), "new");
    }
}

// Runs `body` in a child as an ordinary user when the test runs as root
// (root writes in any folder); its result is the child's exit status.
template <class F> bool as_user(const std::string &dir, F body) {
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0) {
            // The folder and its files change owner too, because only an owner may chmod them once
            // root is given up.
            if (chown(dir.c_str(), 65534, 65534) != 0) _exit(3);
            DIR *d = opendir(dir.c_str());
            while (dirent *e = readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != ".." && chown((dir + "/" + n).c_str(), 65534, 65534) != 0)
                    _exit(3);
            }
            closedir(d);
            // The group goes first: after setuid the process no longer has the right to change it.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        }
        // _exit skips destructors and exit handlers, so the child does not clean up what the
        // parent still uses.
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 3) << "could not become a user";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SafeWriteTest, AWritableSongInAReadOnlyFolderIsWrittenInPlace) {
    struct Case {
        const char *what;
        mode_t file_mode; // 0: no file
        bool written;
    } cases[] = {
        {"a writable song", 0644, true},
        {"a read-only song", 0444, false},
        {"no song yet", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Workdir here(false);
        // Writing in place must also cut the file: without that, "new" would be followed by 8997
        // old bytes.
        std::string old(9000, 'o'); // longer than the new contents
        if (c.file_mode) {
            write_file("song.gtr", old);
            chmod("song.gtr", c.file_mode);
        }
        std::string folder = here.path();
        bool ok = as_user(folder, [&] {
            // Done in the child, when the folder already belongs to the user who runs it.
            if (chmod(folder.c_str(), 0555) != 0) return false;
            return write_whole_file(folder + "/song.gtr", {'n', 'e', 'w'});
        });
        chmod(folder.c_str(), 0755);
        EXPECT_EQ(ok, c.written);
        if (c.file_mode) {
            EXPECT_EQ(read_file("song.gtr"), c.written ? "new" : old);
        }
        // A refused save with no song before it must not leave an empty file either.
        EXPECT_EQ(folder_files(".").size(), c.file_mode ? 1u : 0u);
    }
}

} // namespace
