// Fuzzes the two preference files: any bytes as search.prf or top.prf
// (first byte picks which), read at start-up and then used as the program
// uses them: search.prf steers a conversion, top.prf fills the printout's
// legend. Writing them back and reading again gives what was written.
#include "console/asm.h"
#include "console/backend.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "files/prefs_save.h"
#include "fuzz/fuzz_support.h"
#include "print/print.h"
#include "session/session.h"
#include "song/global.h"
#include "voicing/transpose.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t PREF_LIMIT = 4096; // what the readers accept

void write_bytes(const char *name, const uint8_t *data, size_t size) {
    FILE *f = fopen(name, "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);
}

// A G major chord, then C, as pitches.
void small_song() {
    Init_TAB();
    Init_test_chords();
    const short g[5] = {3, 10, 15, 19, 22}, c[5] = {8, 12, 15, 20, 24};
    test_chords[0].assign(g);
    test_chords[1].assign(c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    enter_fuzz_workdir();
    bool top = data[0] & 1;
    const char *name = top ? "top.prf" : "search.prf";
    // Keep the other file as shipped: copy it aside and back.
    static uint8_t saved[2][PREF_LIMIT];
    static size_t saved_len[2] = {0, 0};
    static bool have_saved = false;
    if (!have_saved) {
        for (int i = 0; i < 2; i++) {
            FILE *f = fopen(i ? "top.prf" : "search.prf", "rb");
            if (!f) abort();
            saved_len[i] = fread(saved[i], 1, PREF_LIMIT, f);
            fclose(f);
        }
        have_saved = true;
    }
    for (int i = 0; i < 2; i++) write_bytes(i ? "top.prf" : "search.prf", saved[i], saved_len[i]);
    write_bytes(name, data + 1, size - 1);

    console_reset();
    reset_program_state();
    push_keys(2000);
    bool too_big = size - 1 > PREF_LIMIT;
    try {
        small_song();
        if (top) {
            LEGEND in[16];
            memset(in, 0, sizeof in);
            Get_Top(in);
            LEGEND out[16];
            memcpy(out, in, sizeof in);
            Save_Top(out);
            LEGEND again[16];
            memset(again, 0, sizeof again);
            Get_Top(again);
            if (memcmp(again, out, sizeof out) != 0) abort();
            LEGEND1 sets[6] = {};
            strcpy(sets[3].aid, "y");
            strcpy(sets[4].aid, "y");
            convert_Tab_test();
            print_tab_pretty("fuzz.pnt", sets);
        } else {
            Get_Pref();
            short v[5];
            memcpy(v, SEARCH, sizeof v);
            Set_Pref(v);
            Get_Pref();
            if (memcmp(v, SEARCH, sizeof v) != 0) abort();
            display = DISPLAY_TAB;
            convert_staff_to_tab(song_extent());
            Setup_Page();
            Print_Tab();
        }
    } catch (const ProgramExit &e) {
        // Only a file past the limit may end the program.
        if (e.script_ran_out || !too_big) abort();
    }
    return 0;
}
