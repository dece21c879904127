// The entry point: the command line, then the terminal and the editor.
#include "console/asm.h"
#include "console/backend.h"
#include "console/terminal.h"
#include "editor/cmdline.h"
#include "editor/export.h"
#include "editor/keyguide.h"
#include "editor/tool.h"
#include "files/files.h"
#include "play/playback.h"
#include "session/session.h"
#include "song/global.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    CmdLine cmd = parse_cmdline(std::vector<std::string>(argv + 1, argv + argc));
    switch (cmd.action) {
    case CmdLine::USAGE_ERROR:
        fprintf(stderr, "fretpad: %s\n%s", escape_controls(cmd.error).c_str(), usage_text());
        return 2;
    case CmdLine::HELP:
        fputs(usage_text(), stdout);
        fputs("\nKeys:\n", stdout);
        for (const KeyGuideEntry *e = KEY_GUIDE; e->keys; e++)
            printf("  %-20s %s\n", e->keys, e->does);
        return 0;
    case CmdLine::VERSION:
        puts("fretpad 1.1");
        return 0;
    case CmdLine::EXPORT:
        return run_export(cmd);
    case CmdLine::EDIT:
        break;
    }
    std::string base, why;
    if (!cmd.file.empty() && !Start_file_base(cmd.file, base, why)) {
        fprintf(stderr, "fretpad: %s\n%s", escape_controls(why).c_str(), usage_text());
        return 2;
    }
    // The editing session: made here and handed down. Static, as a signal
    // handler's emergency save may still reach it as the program ends.
    static Session editing;
    use_session(editing);
    console_reset();
    reset_program_state();
    guitar_pro_track = cmd.track;
    guitar_pro_track_set = cmd.tracks;
    Backend *term = open_terminal_backend();
    if (!term) {
        fprintf(stderr, "fretpad: needs a terminal on standard input and output\n");
        return 1;
    }
    set_backend(term);
    // A hang-up or a kill must not take unsaved work with it.
    prepare_emergency_save();
    set_hangup_hook(emergency_save_on_signal);
    preload_sounds = true;
    try {
        fretpad_main(editing, cmd.file.empty() ? nullptr : cmd.file.c_str());
    } catch (const ProgramExit &e) {
        return e.status;
    }
    return 0;
}
