// The entry point: the command line, then the terminal and the editor.
#include "console/asm.h"
#include "console/backend.h"
#include "console/terminal.h"
#include "editor/cmdline.h"
#include "editor/tool.h"
#include "files/files.h"
#include "formats/notes.h"
#include "play/wav.h"
#include "song/columns.h"
#include "song/global.h"

#include <cstdio>
#include <string>

namespace {

bool ends_with(const std::string &s, const std::string &tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// --export IN OUT.wav: the song read as the editor opens it, rendered.
int export_wav(const CmdLine &cmd) {
    console_reset();
    reset_program_state();
    Init_TAB();
    Init_test_chords();
    std::vector<unsigned char> probe;
    if (!read_whole_file(cmd.export_in, probe)) {
        fprintf(stderr, "fretpad: cannot read %s\n", cmd.export_in.c_str());
        return 1;
    }
    std::string base = cmd.export_in;
    if (size_t dot = base.rfind('.');
        dot != std::string::npos && base.find('/', dot) == std::string::npos)
        base.resize(dot);
    try {
        Load_Input_File(base.c_str());
    } catch (const ProgramExit &) { // the reader refused it and waited for a key
        fprintf(stderr, "fretpad: %s is no song the editor opens\n", cmd.export_in.c_str());
        return 1;
    }
    int first = cmd.from_col >= 0 ? cmd.from_col : 0;
    int last = cmd.to_col >= 0 ? cmd.to_col : last_used_column();
    std::string error;
    if (!render_wav(cmd.export_out, first, last, cmd.tempo ? cmd.tempo : session_tempo,
                    cmd.soundfont, error)) {
        fprintf(stderr, "fretpad: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    CmdLine cmd = parse_cmdline(std::vector<std::string>(argv + 1, argv + argc));
    switch (cmd.action) {
    case CmdLine::USAGE_ERROR:
        fprintf(stderr, "fretpad: %s\n%s", cmd.error.c_str(), usage_text());
        return 2;
    case CmdLine::HELP:
        fputs(usage_text(), stdout);
        return 0;
    case CmdLine::VERSION:
        puts("fretpad 1.1");
        return 0;
    case CmdLine::EXPORT:
        if (ends_with(cmd.export_out, ".wav")) return export_wav(cmd);
        fprintf(stderr, "fretpad: --export is not built yet\n");
        return 1;
    case CmdLine::EDIT:
        break;
    }
    console_reset();
    reset_program_state();
    Backend *term = open_terminal_backend();
    if (!term) {
        fprintf(stderr, "fretpad: needs a terminal on standard input and output\n");
        return 1;
    }
    set_backend(term);
    try {
        fretpad_main();
    } catch (const ProgramExit &e) {
        return e.status;
    }
    return 0;
}
