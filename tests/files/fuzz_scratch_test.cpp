// The fuzz targets' scratch folders: none outlives the runs that made it,
// however a run ends (libFuzzer ends a finished run or fork-mode job with
// exit(), a crash or a timeout with _exit()).
#include "fuzz/fuzz_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The scratch folders of process `pid` in `base`.
std::set<std::string> folders_of(const std::string &base, pid_t pid) {
    std::set<std::string> names;
    std::string prefix = fuzz_scratch_prefix((long)pid);
    if (DIR *d = opendir(base.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name).compare(0, prefix.size(), prefix) == 0)
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// A fuzz run in a child: it enters its folder, writes there as the targets
// do, and ends through exit() or at once.
pid_t fuzz_run(bool through_exit) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        enter_fuzz_workdir();
        FILE *f = fopen("SONG.gtr", "wb");
        if (f) fclose(f);
        if (through_exit) exit(0);
        _exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

class FuzzScratchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/fretpad-scratch-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        base_ = tmpl;
        setenv("FRETPAD_FUZZ_SCRATCH", base_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("FRETPAD_FUZZ_SCRATCH");
        std::error_code ignored;
        std::filesystem::remove_all(base_, ignored);
    }
    std::string base_;
};

TEST_F(FuzzScratchTest, ARunRemovesItsFolderAndTheNextOneThoseOfRunsThatEndedAtOnce) {
    pid_t done = fuzz_run(true);
    EXPECT_TRUE(folders_of(base_, done).empty()) << "a run that ended through exit()";

    pid_t crashed = fuzz_run(false);
    ASSERT_EQ(folders_of(base_, crashed).size(), 1u) << "the run made its folder";
    pid_t next = fuzz_run(true);
    EXPECT_TRUE(folders_of(base_, crashed).empty()) << "left by a run that ended at once";
    EXPECT_TRUE(folders_of(base_, next).empty());

    // A folder of a process that still runs is its own business.
    std::string mine = base_ + "/" + fuzz_scratch_prefix((long)getpid()) + "x";
    ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
    fuzz_run(true);
    EXPECT_EQ(folders_of(base_, getpid()).size(), 1u);
}

} // namespace
