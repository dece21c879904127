// The impure shell around the decoder and the renderer: raw mode, the poll
// loop, signals, and handing the terminal back on every way out.
#include "console/terminal.h"

#include "console/asm.h"
#include "console/paste.h"
#include "console/picture.h"
#include "console/term_input.h"
#include "console/term_render.h"
#include "console/term_wait.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define FRETPAD_HAS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FRETPAD_HAS_SANITIZER 1
#endif
#ifdef FRETPAD_HAS_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Handing the terminal back, reports still on their way are read and
// dropped until the line has been quiet this long (at most DRAIN_MAX_MS).
constexpr int DRAIN_QUIET_MS = 30;
constexpr int DRAIN_MAX_MS = 300;
// Keys typed while the window is too small wait for it to grow, up to this.
constexpr size_t HELD_MAX = 4096;
// The widest window drawn; columns beyond stay empty.
constexpr int MAX_FRAME_COLS = 1000;

// What the signal handlers touch: plain globals.
const int tty_in = 0, tty_out = 1;
struct termios saved_mode, raw_mode;
volatile sig_atomic_t taken = 0;
bool ask_modes = false; // the terminal may be asked about synchronized output
int wake_pipe[2] = {-1, -1};

// Every signal whose default ends the process, but the two ignored below.
const int FATAL_SIGNALS[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGSEGV, SIGBUS,
                             SIGFPE,  SIGILL,  SIGABRT, SIGTRAP,   SIGXCPU, SIGSYS,
                             SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};
struct sigaction old_action[NSIG];
void (*volatile hangup_hook)(int) = nullptr;

// The signals that end the program from outside: each saves unsaved work
// first. A hang-up often comes in twos (the terminal, then the shell that
// ran the editor) or with a kill: none of them may cut short the save the
// first one started.
const int ENDING_SIGNALS[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGXCPU,
                              SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};

sigset_t ending_signals() {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : ENDING_SIGNALS) sigaddset(&s, sig);
    return s;
}

// Async-signal-safe.
bool ends_from_outside(int sig) {
    for (int e : ENDING_SIGNALS)
        if (e == sig) return true;
    return false;
}

int64_t now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Async-signal-safe.
void write_all(const char *s, size_t n) {
    while (n > 0) {
        ssize_t w = write(tty_out, s, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                struct pollfd p = {tty_out, POLLOUT, 0};
                poll(&p, 1, 100);
                continue;
            }
            return; // the terminal is gone; nothing more to do
        }
        s += w;
        n -= (size_t)w;
    }
}

void write_all(const std::string &s) {
    write_all(s.data(), s.size());
}

// Async-signal-safe: the terminal as it was before the editor took it.
void give_back() {
    if (!taken) return;
    taken = 0;
    write_all(TERM_LEAVE, strlen(TERM_LEAVE));
    tcsetattr(tty_in, TCSAFLUSH, &saved_mode);
}

// Also after a stop, when the shell may have changed the modes meanwhile;
// the user's own modes are saved only when they are the user's.
void take_over() {
    tcsetattr(tty_in, TCSANOW, &raw_mode);
    if (!taken) write_all(TERM_SAVE_MODES, strlen(TERM_SAVE_MODES));
    write_all(TERM_ENTER, strlen(TERM_ENTER));
    // The answer comes with the keys, whenever it does; until then frames
    // go out unmarked.
    if (ask_modes) write_all(TERM_ASK_SYNC, strlen(TERM_ASK_SYNC));
    taken = 1;
}

void on_fatal_signal(int sig) {
    give_back();
    if (ends_from_outside(sig) && hangup_hook) hangup_hook(sig);
    // Then whatever was there before (the default, or a sanitizer's report)
    // once this handler returns: the signal is blocked until then.
    sigaction(sig, &old_action[sig], nullptr);
    raise(sig);
}

void wake(char why) {
    int saved = errno;
    if (write(wake_pipe[1], &why, 1) < 0) {
    } // a full pipe already holds a wake-up
    errno = saved;
}

void on_winch(int) {
    wake('w');
}
void on_cont(int) {
    wake('c');
}

// A stop from outside (Ctrl+Z is a plain byte in raw mode): hand the
// terminal back while stopped; SIGCONT takes it again.
void on_tstp(int) {
    int saved = errno;
    give_back();
    signal(SIGTSTP, SIG_DFL);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
    raise(SIGTSTP);
    // Continued, or never stopped (an orphaned process group discards the
    // stop and no SIGCONT follows): take the terminal back either way.
    signal(SIGTSTP, on_tstp);
    wake('c');
    errno = saved;
}

void install(int sig, void (*handler)(int), int flags, struct sigaction *old,
             const sigset_t *blocked = nullptr) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    if (blocked) sa.sa_mask = *blocked;
    sa.sa_flags = flags;
    sigaction(sig, &sa, old);
}

class TerminalBackend : public Backend {
  public:
    ~TerminalBackend() override { give_back(); }
    bool open();
    void pump(bool block) override;
    void pump_for(int ms) override;
    void present() override;
    void drop_input() override;
    void clipboard(const std::string &text) override;
    [[noreturn]] void finish(int status) override;

  private:
    bool gather(int timeout_ms);
    bool deliver();
    bool wake_events();
    bool read_size();
    int page_left() const;
    void frame_row(int r, int left);
    void drain_input();
    [[noreturn]] void terminal_gone();

    TermCaps caps_;
    InputDecoder decoder_;
    int cols_ = SCREEN_COLS, rows_ = SCREEN_ROWS;
    bool fits_ = true;
    TermShown shown_;
    TermFrame next_;
    bool shown_valid_ = false;
    bool notice_shown_ = false;
    bool picture_shown_ = false;
    bool sync_ = false;               // the terminal said it knows synchronized output
    std::vector<uint8_t> picture_of_; // framebuffer and colours last drawn
    std::deque<uint8_t> held_;
};

bool TerminalBackend::open() {
    if (!isatty(tty_in) || !isatty(tty_out)) return false;
    caps_ = probe_caps_from_env();
    if (!caps_.addressable) {
        const char *term = getenv("TERM");
        fprintf(stderr,
                "fretpad: this terminal (TERM=%s) cannot move its cursor; set TERM to the "
                "terminal's type, e.g. TERM=xterm\n",
                term ? term : "");
        std::exit(1);
    }
    if (tcgetattr(tty_in, &saved_mode) != 0) return false;
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    raw_mode = saved_mode;
    raw_mode.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw_mode.c_oflag &= ~OPOST;
    // No ISIG: Ctrl+C is the byte 3, as on the PC.
    raw_mode.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw_mode.c_cflag &= ~(CSIZE | PARENB);
    raw_mode.c_cflag |= CS8;
    raw_mode.c_cc[VMIN] = 1;
    raw_mode.c_cc[VTIME] = 0;

    decoder_ = InputDecoder(caps_.utf8);
    ask_modes = caps_.asks_modes;

    sigset_t ending = ending_signals();
    for (int sig : FATAL_SIGNALS)
        install(sig, on_fatal_signal, SA_RESETHAND, &old_action[sig], &ending);
    install(SIGWINCH, on_winch, SA_RESTART, nullptr);
    install(SIGCONT, on_cont, SA_RESTART, nullptr);
    install(SIGTSTP, on_tstp, SA_RESTART, nullptr);
    // A write past a file-size limit or into a closed pipe must fail with an
    // error the save reports, not end the program with the terminal raw.
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);

#ifdef FRETPAD_HAS_SANITIZER
    // A sanitizer report ends the program without a signal: hand the
    // terminal back from its death callback too.
    __sanitizer_set_death_callback(give_back);
#endif
    take_over();
    read_size();
    return true;
}

// The size of the window; true when it changed.
bool TerminalBackend::read_size() {
    struct winsize ws;
    int cols = SCREEN_COLS, rows = SCREEN_ROWS;
    if (ioctl(tty_out, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        cols = ws.ws_col;
        rows = ws.ws_row;
    }
    bool changed = cols != cols_ || rows != rows_;
    cols_ = cols;
    rows_ = rows;
    fits_ = cols_ >= SCREEN_COLS && rows_ >= SCREEN_ROWS;
    console_set_window_rows(rows_);
    console_set_window_cols(std::min(cols_, MAX_FRAME_COLS));
    return changed;
}

// Window column of the page's first column: the page is centred (a page
// laid out for a wider window is as wide as it, but for the columns short
// of a whole step).
int TerminalBackend::page_left() const {
    return std::max((std::min(cols_, MAX_FRAME_COLS) - screen.cols) / 2, 0);
}

// Row r of the window: the page's row, and beside it (or, below a page
// shorter than the window, across it) the look of the page's edge, so the
// backdrop and the menu bar run on to the window's edges.
void TerminalBackend::frame_row(int r, int left) {
    const int width = next_.cols;
    uint8_t *ch = next_.ch[r], *attr = next_.attr[r];
    auto edge = [&](int row, int col, int from, int to) {
        uint8_t c = screen.ch[row][col] == 177 ? 177 : ' ';
        for (int x = from; x < to; x++) {
            ch[x] = c;
            attr[x] = screen.attr[row][col];
        }
    };
    if (r >= screen.rows) {
        edge(screen.rows - 1, 0, 0, width);
        return;
    }
    edge(r, 0, 0, left);
    // A page wider than a window just made narrower shows what fits until
    // it is laid out again.
    const int cols = std::min(screen.cols, width - left);
    memcpy(ch + left, screen.ch[r], (size_t)cols);
    memcpy(attr + left, screen.attr[r], (size_t)cols);
    edge(r, cols - 1, left + cols, width);
}

// Read through, not flushed: the terminal's answers among the keys are
// still taken; the keys go with the console's queue.
void TerminalBackend::drop_input() {
    for (int i = 0; i < 256; i++) {
        struct pollfd p = {tty_in, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
        gather(0);
    }
    held_.clear();
}

void TerminalBackend::present() {
    std::string out;
    if (!fits_) {
        if (!notice_shown_) out = render_notice(cols_, rows_, caps_);
        notice_shown_ = true;
        shown_valid_ = picture_shown_ = false;
    } else if (screen.video_mode == 19) {
        const size_t fb = sizeof screen.fb, dac = sizeof screen.dac;
        bool same = picture_shown_ && picture_of_.size() == fb + dac &&
                    memcmp(picture_of_.data(), screen.fb, fb) == 0 &&
                    memcmp(picture_of_.data() + fb, screen.dac, dac) == 0;
        if (!same) {
            out = "\x1b[?25l\x1b[0m\x1b[2J" + render_picture(screen, caps_, cols_, rows_);
            picture_of_.assign(screen.fb, screen.fb + fb);
            picture_of_.insert(picture_of_.end(), &screen.dac[0][0], &screen.dac[0][0] + dac);
            picture_shown_ = true;
        }
        shown_valid_ = notice_shown_ = false;
    } else {
        // Only the rows written since the last frame are looked at; with
        // none written and the cursor where it was, nothing at all.
        const int frame_cols = std::min(cols_, MAX_FRAME_COLS);
        const int frame_rows = std::min(rows_, MAX_SCREEN_ROWS);
        const int left = page_left();
        bool same_size = next_.cols == frame_cols && next_.rows == frame_rows;
        if (!same_size) {
            next_ = TermFrame(frame_cols, frame_rows);
            shown_valid_ = false;
        }
        RowSet rows = screen.dirty_rows;
        if (!shown_valid_) rows.set();
        screen.dirty_rows.reset();
        const TermFrame &was = shown_.frame;
        bool cursor_same = shown_valid_ && was.cur_col == screen.cur_col + left &&
                           was.cur_row == screen.cur_row && was.cursor_on == cursor_visible();
        if (rows.any() || !cursor_same) {
            if (shown_valid_) next_ = was;
            for (int r = 0; r < frame_rows; r++)
                if (rows.test((size_t)r)) frame_row(r, left);
            next_.cur_col = screen.cur_col + left;
            next_.cur_row = screen.cur_row;
            next_.cursor_on = cursor_visible();
            out = render_text(shown_valid_ ? &shown_ : nullptr, next_, caps_, shown_, &rows);
        }
        shown_valid_ = true;
        picture_shown_ = notice_shown_ = false;
    }
    if (sync_) out = synchronized_frame(std::move(out));
    if (!out.empty()) write_all(out); // the whole frame in one write
}

void TerminalBackend::clipboard(const std::string &text) {
    if (caps_.clipboard && text.size() <= OSC52_MAX_TEXT) write_all(osc52_sequence(text));
}

// Nothing in the program changes by itself while it waits (no timers, no
// animation), so a polling caller waits here exactly like a blocking one:
// until a key, a press or a signal, with a timeout only while an Esc is
// pending. An idle editor never wakes up.
void TerminalBackend::pump(bool block) {
    present();
    // A press not yet asked for is input enough for a polling caller.
    if (!block && console_click_pending()) return;
    while (!gather(wait_timeout_ms(decoder_, now_ms()))) {
    }
}

void TerminalBackend::pump_for(int ms) {
    present();
    if (console_click_pending()) return;
    int64_t until = now_ms() + ms;
    while (true) {
        int64_t now = now_ms();
        int timeout = (int)(until > now ? until - now : 0);
        int esc = wait_timeout_ms(decoder_, now); // sooner when an Esc waits
        if (esc >= 0 && esc < timeout) timeout = esc;
        if (gather(timeout) || now_ms() >= until) return;
    }
}

// One wait for the terminal or a signal; true when a key byte or a press
// was queued for the program.
bool TerminalBackend::gather(int timeout_ms) {
    struct pollfd fds[2] = {{tty_in, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    int n = poll(fds, 2, timeout_ms);
    if (n < 0 && errno != EINTR) terminal_gone();
    bool got = false;
    if (n > 0 && (fds[1].revents & POLLIN)) got = wake_events();
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
        uint8_t buf[4096];
        ssize_t r = read(tty_in, buf, sizeof buf);
        if (r > 0)
            decoder_.feed(buf, (size_t)r, now_ms());
        else if (r == 0 || (errno != EINTR && errno != EAGAIN))
            terminal_gone();
    }
    decoder_.timeout(now_ms());
    return deliver() || got;
}

bool TerminalBackend::deliver() {
    bool got = false;
    for (TermEvent &e : decoder_.take()) {
        if (e.report) {
            // Set or reset, for now or for good: it knows the mode. Only
            // "permanently reset" and "not known" say it cannot.
            if (e.mode == 2026) sync_ = e.mode_value >= 1 && e.mode_value <= 3;
            continue;
        }
        if (e.paste) {
            // Pasted while the window is too small to show the editor: the
            // paste is not held like keys, since no one sees where it goes.
            if (!fits_) continue;
            console_push_paste(std::move(e.text), e.cut);
            got = true;
            continue;
        }
        if (e.click) {
            // The page is centred in the window: a press maps to its cell.
            int col = e.col - page_left();
            bool on_page = col >= 0 && col < screen.cols && e.row >= 0 && e.row < screen.rows;
            if (fits_ && on_page) {
                if (e.drag)
                    console_push_drag(col, e.row);
                else
                    console_push_click(col, e.row);
                got = true;
            }
        } else if (fits_) {
            console_push_bytes(e.bytes.data(), (int)e.bytes.size());
            got = true;
        } else if (held_.size() + e.bytes.size() <= HELD_MAX) {
            held_.insert(held_.end(), e.bytes.begin(), e.bytes.end());
        }
    }
    return got;
}

// Resizes and continues after a stop; true when held keys were released.
bool TerminalBackend::wake_events() {
    char why[64];
    bool resized = false, continued = false;
    ssize_t n;
    while ((n = read(wake_pipe[0], why, sizeof why)) > 0)
        for (ssize_t i = 0; i < n; i++) (why[i] == 'c' ? continued : resized) = true;
    if (continued) take_over();
    if (!resized && !continued) return false;
    read_size();
    // Whatever the terminal made of its old content, draw it all again:
    // now, or when the program waits next, once it has laid its page out
    // for the new height (a frame of the old layout would be drawn twice).
    shown_valid_ = notice_shown_ = picture_shown_ = false;
    if (screen.rows == console_window_rows() && screen.cols == console_window_cols()) present();
    // A new size wakes the waiting program once: the editor lays its page
    // out again when it next waits for a key.
    if (!fits_ || held_.empty()) return resized;
    std::vector<uint8_t> keys(held_.begin(), held_.end());
    held_.clear();
    console_push_bytes(keys.data(), (int)keys.size());
    return true;
}

// Mouse reports already on their way must not reach the shell.
void TerminalBackend::drain_input() {
    write_all(TERM_MOUSE_OFF, strlen(TERM_MOUSE_OFF));
    int64_t stop = now_ms() + DRAIN_MAX_MS;
    while (now_ms() < stop) {
        struct pollfd p = {tty_in, POLLIN, 0};
        if (poll(&p, 1, DRAIN_QUIET_MS) <= 0 || !(p.revents & POLLIN)) break;
        uint8_t buf[512];
        if (read(tty_in, buf, sizeof buf) <= 0) break;
    }
}

void TerminalBackend::finish(int status) {
    if (taken) drain_input();
    give_back();
    const char *message = ExitMessage();
    if (message && *message) fprintf(stderr, "%s\n", message);
    std::exit(status);
}

void TerminalBackend::terminal_gone() {
    sigset_t ending = ending_signals();
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    give_back();
    if (hangup_hook) hangup_hook(SIGHUP);
    std::exit(1);
}

} // namespace

void set_hangup_hook(void (*hook)(int)) {
    hangup_hook = hook;
}

Backend *open_terminal_backend() {
    static TerminalBackend backend;
    static bool opened = false;
    if (!opened) opened = backend.open();
    return opened ? &backend : nullptr;
}
