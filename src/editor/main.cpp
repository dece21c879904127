// The entry point: the command line, then the terminal and the editor.
#include "console/asm.h"
#include "console/backend.h"
#include "console/terminal.h"
#include "editor/cmdline.h"
#include "editor/export.h"
#include "editor/tool.h"
#include "song/global.h"

#include <cstdio>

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
        return run_export(cmd);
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
