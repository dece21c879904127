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

// One cell of a captured pane: its character and its SGR colours (-1 is the
// default colour; 0..15 the terminal's own colours, 16..255 the palette,
// 0x1000000 | rgb a direct colour).
struct PaneCell {
    std::string ch;
    int fg = -1, bg = -1;
};
using PaneCells = std::vector<std::vector<PaneCell>>;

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

    std::string capture(bool with_escapes = false) const;
    PaneCells cells() const { return parse_capture(capture(true)); }
    std::string display(const std::string &format) const;
    bool pane_dead() const;
    // Polls the screen until `pred` holds or `timeout_ms` passes.
    bool wait_for(const std::function<bool(const std::string &)> &pred, int timeout_ms = 5000,
                  bool with_escapes = false) const;
    bool wait_for_text(const std::string &needle, int timeout_ms = 5000) const;

  private:
    std::string run(const std::string &args) const;
    std::string socket_;
};
