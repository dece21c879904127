#include "console/asm.h"
#include "console/backend.h"
#include "console/terminal.h"
#include "editor/tool.h"
#include "song/global.h"

#include <cstdio>

int main() {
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
