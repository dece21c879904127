// The tmux driver of the end-to-end tests.
#include "support/tmux.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

// Runs the built program through the shell, either once for its exit status and error output or
// inside a private tmux server that tests type into and watch. The tmux methods go through
// Tmux::run, which builds a command line for read_command, so text with special characters passes
// through shell_quote first. Screens come back as captured text, which the waiting functions poll
// until a condition holds, and parse_capture turns a capture with escapes into coloured cells. The
// end of the command is recognised by the "fretpad-ended" line that the constructor's shell prints
// after it.
std::string shell_quote(const std::string &s) {
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so a quote in the text closes the word, adds an
    // escaped quote and opens the word again: it's becomes 'it'\''s'.
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// The exit status from pclose is dropped, so a caller that needs one has the command print it, as
// fretpad does. If the pipe cannot be opened the result is empty.
std::string read_command(const std::string &cmd) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

Exit fretpad(const std::string &args) {
    // The order of the redirections matters: standard error is first pointed at the pipe, and only
    // then is standard output discarded. The other way round both would be lost.
    std::string out =
        read_command(std::string(FRETPAD_BINARY) + " " + args + " 2>&1 >/dev/null; echo \"rc=$?\"");
    // Searching from the end finds the shell's own line even when the program printed "rc="
    // itself. From "bad file\nrc=2\n" the position is 9, the status 2 and the error text "bad
    // file\n".
    size_t at = out.rfind("rc=");
    return {std::stoi(out.substr(at + 3)), out.substr(0, at)};
}

bool tmux_available() {
    return system("command -v tmux >/dev/null 2>&1") == 0;
}

namespace {

// The test's own home and data and configuration folders, said outright:
// the tmux server was started by whichever test came first.
std::string test_folders() {
    std::string env;
    // Unset variables are left out, and each assignment ends in a space so that the command can
    // follow directly.
    for (const char *var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        if (const char *v = getenv(var)) env += std::string(var) + "=" + shell_quote(v) + " ";
    return env;
}

} // namespace

Tmux::Tmux(const std::string &workdir, const std::string &command, int cols, int rows) {
    static int counter = 0;
    // The process id and the counter give each object its own socket, so kill-server ends this
    // object's server and no other test's.
    socket_ = "fretpad-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    // The pane command is quoted as a whole on top of the quoted folders inside it: the outer
    // shell removes one layer, the pane's shell the other. That also leaves $? for the pane's
    // shell, where it is the status of the command just ended. The sleep keeps the pane open so
    // the last screen can still be captured.
    run("-f /dev/null new-session -d -s t -x " + std::to_string(cols) + " -y " +
        std::to_string(rows) + " -c " + shell_quote(workdir) + " " +
        shell_quote("env TERM=tmux-256color " + test_folders() + command +
                    "; echo fretpad-ended $?; sleep 600"));
    // The status line takes up a row of its own, so it is switched off before resize asks for the
    // full size.
    run("set-option -t t status off");
    run("set-option -t t remain-on-exit on");
    resize(cols, rows);
}

// After close_window the server is already gone; the second kill-server then fails quietly, as run
// discards its error output.
Tmux::~Tmux() {
    run("kill-server");
}

void Tmux::close_window() {
    run("kill-server");
}

// A failing tmux command gives whatever it printed on standard output, usually nothing, so pollers
// see an empty screen and keep waiting.
std::string Tmux::run(const std::string &args) const {
    return read_command("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

void Tmux::keys(const std::vector<std::string> &names) {
    std::string args = "send-keys -t t";
    for (const std::string &k : names)
        args += ' ' + shell_quote(k); // not " " + ...: GCC 12 misreads that insert
    run(args);
}

// The -l flag stops tmux from looking up key names: "Enter" is typed as five letters.
void Tmux::text(const std::string &s) {
    run("send-keys -t t -l " + shell_quote(s));
}

void Tmux::raw(const std::string &bytes) {
    std::string args = "send-keys -t t -H";
    char hex[4];
    // The unsigned type keeps bytes from 0x80 up at two hex digits; a negative char would widen to
    // a long number and be cut off in the buffer.
    for (unsigned char c : bytes) {
        snprintf(hex, sizeof hex, "%02x", c);
        args += std::string(" ") + hex;
    }
    run(args);
}

// Mouse reports count from 1 while cells here count from 0, so a click at (3, 2) is sent as "4;3".
// The final M is the press and the final m the release.
void Tmux::click(int col, int row) {
    std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
    raw("\x1b[<0;" + at + "M");
    raw("\x1b[<0;" + at + "m");
}

void Tmux::resize(int cols, int rows) {
    run("resize-window -t t -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

std::string Tmux::capture(bool with_escapes) const {
    return run(std::string("capture-pane -p -t t") + (with_escapes ? " -e" : ""));
}

// tmux ends its answer with a newline, which is stripped so that callers such as alternate() can
// compare the value exactly.
std::string Tmux::display(const std::string &format) const {
    std::string s = run("display-message -p -t t " + shell_quote(format));
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// The tmux pane itself is still alive in its sleep, so the shell's line on the visible screen is
// what counts.
bool Tmux::pane_dead() const {
    return capture().find("fretpad-ended") != std::string::npos;
}

int printed_number(const std::string &screen, const std::string &label) {
    for (size_t at = screen.find(label); at != std::string::npos; at = screen.find(label, at + 1)) {
        size_t v = at + label.size();
        // An occurrence without a digit after it is passed over and the search goes on, so the
        // label must include any space before the number. In "fretpad-ended $?" followed by
        // "fretpad-ended 3" the result is 3.
        if (v < screen.size() && isdigit((unsigned char)screen[v])) return atoi(screen.c_str() + v);
    }
    return -1;
}

int Tmux::ended_status() const {
    return printed_number(capture(), "fretpad-ended ");
}

bool eventually(const std::function<bool()> &done, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One last check after the deadline catches a condition that came true during the final sleep,
    // and gives a timeout of 0 a single try.
    return done();
}

bool cell_shows(const Tmux &t, int col, int row, const std::string &ch, PaneCell *cell) {
    return t.wait_for(
        [&](const std::string &s) {
            PaneCells cells = parse_capture(s);
            // Captured rows can be shorter than the window, or not there yet, so both indexes are
            // checked before the cell is read.
            if ((int)cells.size() <= row || (int)cells[row].size() <= col) return false;
            // Stored before the comparison, so after a timeout the caller can see what the cell
            // last showed.
            if (cell) *cell = cells[row][col];
            return cells[row][col].ch == ch;
        },
        5000, true);
}

bool wait_for_page(const Tmux &t) {
    return eventually([&] { return t.shows("Mode: Chord"); });
}

int quit_editor(Tmux &t) {
    t.keys({"M-q"});
    eventually([&] { return t.ended_status() >= 0; });
    return t.ended_status();
}

bool Tmux::wait_for(const std::function<bool(const std::string &)> &pred, int timeout_ms,
                    bool with_escapes) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (pred(capture(with_escapes))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred(capture(with_escapes));
}

// Searches the capture without escapes, since a colour change inside the needle would otherwise
// split it.
bool Tmux::wait_for_text(const std::string &needle, int timeout_ms) const {
    return wait_for([&](const std::string &s) { return s.find(needle) != std::string::npos; },
                    timeout_ms);
}

namespace {

void apply_sgr(const std::vector<int> &params, PaneCell &pen) {
    // A bare ESC[m carries no parameters and means a full reset, the same as an explicit 0.
    if (params.empty()) {
        pen.fg = pen.bg = -1;
        pen.bold = pen.reverse = false;
        return;
    }
    for (size_t i = 0; i < params.size(); i++) {
        int p = params[i];
        if (p == 0) {
            pen.fg = pen.bg = -1;
            pen.bold = pen.reverse = false;
        } else if (p == 1 || p == 22) {
            pen.bold = p == 1;
        } else if (p == 7 || p == 27) {
            pen.reverse = p == 7;
        } else if (p >= 30 && p <= 37) {
            pen.fg = p - 30;
        } else if (p >= 90 && p <= 97) {
            // Bright colours follow the eight normal ones: 91 becomes 9.
            pen.fg = p - 90 + 8;
        } else if (p >= 40 && p <= 47) {
            pen.bg = p - 40;
        } else if (p >= 100 && p <= 107) {
            pen.bg = p - 100 + 8;
        } else if (p == 39) {
            pen.fg = -1;
        } else if (p == 49) {
            pen.bg = -1;
        } else if ((p == 38 || p == 48) && i + 1 < params.size()) {
            int &target = p == 38 ? pen.fg : pen.bg;
            if (params[i + 1] == 5 && i + 2 < params.size()) {
                target = params[i + 2];
                // The colour's own numbers are skipped, or the 1 in 38;5;1 would be read again as
                // bold.
                i += 2;
            } else if (params[i + 1] == 2 && i + 4 < params.size()) {
                // The bit above the 24 colour bits keeps direct colours apart from palette
                // numbers: direct black is 0x1000000, not 0, and 255;174;0 gives 0x1FFAE00.
                target = 0x1000000 | (params[i + 2] << 16) | (params[i + 3] << 8) | params[i + 4];
                i += 4;
            }
        }
    }
}

} // namespace

// The pen is kept across newlines, so a colour set in one row still holds in the next. A newline
// at the end of the input leaves an empty last row.
PaneCells parse_capture(const std::string &escaped) {
    PaneCells rows(1);
    PaneCell pen;
    for (size_t i = 0; i < escaped.size();) {
        unsigned char c = escaped[i];
        if (c == '\n') {
            rows.emplace_back();
            i++;
        } else if (c == 0x1b && i + 1 < escaped.size() && escaped[i + 1] == '[') {
            size_t j = i + 2;
            std::vector<int> params;
            int value = -1;
            while (j < escaped.size() &&
                   ((escaped[j] >= '0' && escaped[j] <= '9') || escaped[j] == ';')) {
                if (escaped[j] == ';') {
                    // A value of -1 means no digit was seen; an omitted parameter counts as 0, so
                    // ";1" gives 0 and then 1.
                    params.push_back(value < 0 ? 0 : value);
                    value = -1;
                } else {
                    value = (value < 0 ? 0 : value * 10) + (escaped[j] - '0');
                }
                j++;
            }
            if (value >= 0) params.push_back(value);
            // Sequences with another final byte are skipped without touching the pen.
            if (j < escaped.size() && escaped[j] == 'm') apply_sgr(params, pen);
            i = j + 1;
        } else {
            // The lead byte gives the length of the UTF-8 character: 0xE2, which starts a half
            // block, means 3 bytes. Each character makes one cell, so indexes match screen columns
            // while characters are one column wide.
            size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            PaneCell cell = pen;
            cell.ch = escaped.substr(i, len);
            rows.back().push_back(cell);
            i += len;
        }
    }
    return rows;
}
