// The print dialog: title, artist, tabber, the two options and the name of
// the printout file, then the printout itself.
#include "print/print.h"
#include "session/session.h"

#include "console/asm.h"
#include "console/message.h"
#include "display/form.h"
#include "song/global.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr short FIRST_ROW = 8; // field 0
constexpr short LAST_ROW = 13; // field 5, the file name
constexpr short LABEL_COL = 10;
constexpr short VALUE_COL = 40;
constexpr int NAME_FIELD = 5;
constexpr int SHOWN_CHARS = 5;  // of a starting value
constexpr int TYPED_CHARS = 32; // an edited field: the typed text padded with blanks
constexpr int MAX_TYPED = 30;
constexpr int NAME_CHARS = 8;

static_assert(TYPED_CHARS < (int)sizeof(LEGEND1::aid), "an edited field keeps its terminator");

const char *const LABELS[6] = {
    "Title:", "Artist:", "Tabbed by:", "Include 7th line:", "Include 7th line prefs:", "File Name:",
};

void draw_form() {
    form_frame(5, 75, 5, 17, 35, "Print File");
    for (short i = 0; i < 6; i++) form_text(LABEL_COL, FIRST_ROW + i, LABELS[i], ATTR_FORM);
    form_text(10, 16, "Return will create ASCII file", ATTR_YELLOW);
}

// Every opening starts afresh: no title, both options on, and the song's
// name without its extension.
void starting_values(const char *song_file, LEGEND1 *sets) {
    memset(sets, 0, 6 * sizeof *sets);
    strcpy(sets[3].aid, "yes");
    strcpy(sets[4].aid, "yes");
    const char *slash = strrchr(song_file, '/'); // a path's last part
    const char *name = slash ? slash + 1 : song_file;
    size_t n = 0;
    while (n < NAME_CHARS && name[n] && name[n] != '.') n++;
    memcpy(sets[NAME_FIELD].aid, name, n);
}

// The printout's file name: the field up to its first blank, at most eight
// characters, with ".pnt". False when that leaves no name: printing to a
// bare ".pnt" would only make a hidden file nobody asked for.
bool printout_name(const LEGEND1 &field, char (&name)[15]) {
    int n = 0;
    while (n < NAME_CHARS && field.aid[n] && field.aid[n] != ' ') n++;
    if (n == 0) return false;
    snprintf(name, sizeof name, "%.*s.pnt", n, field.aid);
    return true;
}

// The title row and the file name row take no clicks.
const FormMarker MARKER{37, FIRST_ROW, LAST_ROW, FIRST_ROW + 1, LAST_ROW - 1};
} // namespace

void DispVal(LEGEND1 *newones) {
    for (short i = 0; i < 6; i++) {
        char shown[SHOWN_CHARS + 1] = {};
        memcpy(shown, newones[i].aid, strnlen(newones[i].aid, SHOWN_CHARS));
        form_text(VALUE_COL, FIRST_ROW + i, shown, ATTR_RED);
    }
}

short add_pchar(short numb, short pos, LEGEND1 *newones) {
    if (pos < FIRST_ROW || pos > LAST_ROW) return 0;
    // The typed character padded with blanks: the old text is replaced.
    char text[TYPED_CHARS + 1];
    memset(text, ' ', TYPED_CHARS);
    text[TYPED_CHARS] = '\0';
    text[0] = (char)numb;
    char *field = newones[pos - FIRST_ROW].aid;
    for (short k = 1; k < MAX_TYPED; k++) {
        form_text(VALUE_COL, pos, text, ATTR_YELLOW);
        ushort key = GetKey();
        if (key < 31 || key > 127) {
            memcpy(field, text, sizeof text);
            return (short)key;
        }
        text[k] = (char)key;
    }
    memcpy(field, text, sizeof text);
    form_text(VALUE_COL, pos, text, ATTR_YELLOW);
    return 0;
}

void print_it_well() {
    print_it_well(session());
}

void print_it_well(const Session &s) {
    LEGEND1 sets[6];
    HideMouse();
    draw_form();
    starting_values(s.fil_name, sets);
    DispVal(sets);
    MakeMouse();

    short pos = FIRST_ROW;
    bool entered = form_loop(MARKER, pos, [&](ushort key, short row) {
        return key >= 32 && key <= 126 ? (ushort)add_pchar((short)key, row, sets) : key;
    });
    if (!entered) return;

    char name[15];
    if (!printout_name(sets[NAME_FIELD], name)) {
        message_wait(22, 10, "No file name specified!!!");
        return;
    }
    print_tab_pretty(name, sets);
}
