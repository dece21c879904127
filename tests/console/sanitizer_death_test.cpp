// In a sanitizer build a finding ends the program from inside the
// sanitizer, with no signal: the terminal must still be handed back.
#include "console/term_render.h"
#include "console/terminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ASAN 1
#endif

namespace {

#ifdef UNDER_ASAN
// Runs `finding` in a child on a fresh terminal after the editor took it;
// returns everything the child wrote and, in `cooked`, whether the
// terminal's modes were back to line mode with echo when it ended.
std::string run_on_terminal(void (*finding)(), bool &cooked) {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        setenv("TERM", "xterm", 1);
        if (!open_terminal_backend()) _exit(2);
        // Whether the sanitizer then aborts (abort_on_error) or exits, the
        // signal handlers must not be what saves the terminal here.
        signal(SIGABRT, SIG_DFL);
        finding();
        _exit(0);
    }
    std::string out;
    char buf[4096];
    while (true) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break; // EIO once the child and its terminal are gone
        out.append(buf, (size_t)n);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    struct termios t;
    cooked = tcgetattr(master, &t) == 0 && (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
    close(master);
    return out;
}

void heap_overflow() {
    volatile char *p = static_cast<char *>(malloc(4));
    p[6] = 1;
    free((void *)p);
}
#endif

TEST(SanitizerDeath, AFindingHandsTheTerminalBack) {
#ifndef UNDER_ASAN
    GTEST_SKIP() << "only the sanitizer build has a death callback to test";
#else
    bool cooked = false;
    std::string out = run_on_terminal(heap_overflow, cooked);
    size_t report = out.find("AddressSanitizer");
    ASSERT_NE(report, std::string::npos) << out.substr(0, 400);
    EXPECT_NE(out.find(TERM_LEAVE, report), std::string::npos)
        << "alternate screen and mouse left on after the report";
    EXPECT_TRUE(cooked) << "the terminal was left raw";
#endif
}

} // namespace
