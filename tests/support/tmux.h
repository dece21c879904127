// Runs a program in a detached tmux session on a private server, for tests
// that watch the real binary on a real terminal emulator.
#pragma once

#include <functional>
#include <string>
#include <vector>

bool tmux_available();

// A word for sh, quoted whatever it holds.
std::string shell_quote(const std::string &s);
// What a shell command prints on its standard output.
std::string read_command(const std::string &cmd);

// The program run once with `args` (a shell's words): its exit status and
// what it wrote on standard error.
struct Exit {
    int status;
    std::string err;
};
Exit fretpad(const std::string &args);

// One cell of a captured pane: its character, its SGR colours (-1 is the
// default colour; 0..15 the terminal's own colours, 16..255 the palette,
// 0x1000000 | rgb a direct colour), bold and reverse video.
struct PaneCell {
    std::string ch;
    int fg = -1, bg = -1;
    bool bold = false, reverse = false;
};
using PaneCells = std::vector<std::vector<PaneCell>>;

// The number printed right after `label` on the screen, or -1 while there
// is none (a shell's command line, with "$?" after the label, is none).
int printed_number(const std::string &screen, const std::string &label);

// Parses `capture-pane -e` output into cells.
PaneCells parse_capture(const std::string &escaped);

class Tmux {
  public:
    // Starts `command` (run by sh) in `workdir` on a cols x rows window.
    Tmux(const std::string &workdir, const std::string &command, int cols = 80, int rows = 25);
    ~Tmux();
    Tmux(const Tmux &) = delete;
    Tmux &operator=(const Tmux &) = delete;

    // tmux key names (Right, Enter, M-q, ...), one send-keys call.
    void keys(const std::vector<std::string> &names);
    // Text typed as it stands.
    void text(const std::string &s);
    // Raw bytes as the terminal would send them (escape sequences).
    void raw(const std::string &bytes);
    // A left click at a cell, as an xterm SGR mouse report (press, release).
    void click(int col, int row);

    // Resizes the window (and with it the pane) to cols x rows.
    void resize(int cols, int rows);
    // Closes the window as a user closes a terminal: the pane's terminal
    // hangs up under its programs.
    void close_window();

    std::string capture(bool with_escapes = false) const;
    PaneCells cells() const { return parse_capture(capture(true)); }
    std::string display(const std::string &format) const;
    bool pane_dead() const;
    // The status the command ended with ("fretpad-ended N" on the screen),
    // or -1 while it runs.
    int ended_status() const;
    // The text cursor as "col,row", and whether the alternate screen is on.
    std::string cursor() const { return display("#{cursor_x},#{cursor_y}"); }
    bool alternate() const { return display("#{alternate_on}") == "1"; }
    bool shows(const std::string &text) const { return capture().find(text) != std::string::npos; }
    // Polls the screen until `pred` holds or `timeout_ms` passes.
    bool wait_for(const std::function<bool(const std::string &)> &pred, int timeout_ms = 5000,
                  bool with_escapes = false) const;
    bool wait_for_text(const std::string &needle, int timeout_ms = 5000) const;

  private:
    std::string run(const std::string &args) const;
    std::string socket_;
};

// Polls `done` until it holds; false after a generous while (10 s), so a
// loaded machine does not fail a test that would pass.
bool eventually(const std::function<bool()> &done, int timeout_ms = 10000);

// The start and the end every end-to-end test shares: the editor's page up
// (its status row shown), and Alt+Q with the status the program ended with
// (-1 when it did not end).
bool wait_for_page(const Tmux &t);
// Polls until the cell at (col, row) shows `ch`; the cell then in `cell`.
bool cell_shows(const Tmux &t, int col, int row, const std::string &ch, PaneCell *cell = nullptr);
int quit_editor(Tmux &t);
