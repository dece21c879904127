// Fuzzes everything a loaded song goes through: any bytes loaded as a song
// file or one of the three imports (first byte picks which), then both
// views drawn, the pitches converted to tab, the tab re-fingered, and the
// song printed, on the tables exactly as the reader left them.
#include "console/asm.h"
#include "console/backend.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "files/files.h"
#include "fuzz/fuzz_support.h"
#include "print/print.h"
#include "session/session.h"
#include "song/global.h"
#include "voicing/transpose.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    enter_fuzz_workdir();
    console_reset();
    reset_program_state();
    push_keys(3000); // one for each message a conversion may show
    const unsigned char *body = data + 1;
    const char *text = reinterpret_cast<const char *>(body);
    size_t n = size - 1;
    try {
        Init_TAB();
        Init_test_chords();
        Get_Pref();
        SetVideoMode(3);
        int cols = 0;
        switch (data[0] % 4) {
        case 0:
            cols = load_song_data(body, n, "fuzz");
            break;
        case 1:
            cols = import_tab_list(text, n);
            break;
        case 2:
            cols = import_staff_list(text, n);
            break;
        default:
            cols = import_ascii(text, n);
            break;
        }
        if (cols < 0 || cols > MAX_COLUMNS) abort();
        session().num_chords = cols;
        for (short view : {DISPLAY_TAB, DISPLAY_STAFF}) {
            display = view;
            x_cor = 9;
            y_cor = 5;
            Setup_Page();
            if (view == DISPLAY_TAB)
                Print_Tab();
            else
                Print_Staff();
        }
        // Convert, as the Tools menu does, then re-finger the result.
        display = DISPLAY_TAB;
        if (song_extent() > 0) convert_staff_to_tab(song_extent());
        convert_Tab_test();
        convert_staff_to_tab(song_extent());
        Setup_Page();
        Print_Tab();
        LEGEND1 sets[6] = {};
        strcpy(sets[0].aid, "Fuzz");
        strcpy(sets[3].aid, "y");
        strcpy(sets[4].aid, "y");
        print_tab_pretty("fuzz.pnt", sets);
    } catch (const ProgramExit &) {
        abort(); // the keys were there: nothing may end the program
    }
    return 0;
}
