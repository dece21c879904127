// The binary's command line without a terminal: help, version and the
// usage errors.
#include "support/harness.h"
#include "support/tmux.h"

#include "editor/keyguide.h"

#include <string>
#include <sys/wait.h>

namespace {

// Runs the binary through the shell with its input empty and its output caught in files, then
// checks exit status, stdout and stderr. Each run overwrites the same two files, so their text is
// copied into the result before the next run.
struct Ran {
    int status;
    std::string out, err;
};

// `args` goes into the shell line unquoted: "a.gtr b.gtr" becomes two arguments, and an argument
// with special characters must bring its own quotes.
Ran run_binary(const Workdir &dir, const std::string &args) {
    std::string cmd = shell_quote(FRETPAD_BINARY) + " " + args + " >" +
                      shell_quote(dir.file("out")) + " 2>" + shell_quote(dir.file("err")) +
                      " </dev/null";
    int st = system(cmd.c_str());
    // -1 stands for a shell that did not exit normally, so it can't match an expected status.
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, read_file(dir.file("out")),
            read_file(dir.file("err"))};
}

TEST(CmdlineRun, HelpPrintsTheUsageAndEveryKey) {
    Workdir dir;
    Ran r = run_binary(dir, "--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: fretpad [FILE]", 0), 0u) << r.out;
    // The table ends at the entry whose `keys` is null.
    for (const KeyGuideEntry *e = KEY_GUIDE; e->keys; e++) {
        EXPECT_NE(r.out.find(e->keys), std::string::npos) << e->keys;
        EXPECT_NE(r.out.find(e->does), std::string::npos) << e->does;
    }
    EXPECT_NE(r.out.find("Ctrl+Z"), std::string::npos);
    EXPECT_EQ(r.err, "");
}

TEST(CmdlineRun, UsageErrorsExitWithStatusTwo) {
    Workdir dir;
    for (const char *args : {"--frobnicate", "a.gtr b.gtr", "nowhere/x.gtr", "'--a\x1b[2Jb'",
                             "--click", "a.gtr --count-in"}) {
        SCOPED_TRACE(args);
        Ran r = run_binary(dir, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: fretpad"), std::string::npos) << r.err;
        // A name's control characters reach the terminal written out.
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    }
    // The doubled backslash expects the four characters \x1b in place of the one escape byte.
    EXPECT_NE(run_binary(dir, "'--a\x1b[2Jb'").err.find("unknown option --a\\x1b[2Jb"),
              std::string::npos);
    Ran v = run_binary(dir, "--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("fretpad ", 0), 0u);
}

} // namespace
