// The Bar dialog: the structure a bar carries (repeats, endings, a section,
// a tempo or time change, the signs and jumps), in the Song dialog's style.
#include "console/asm.h"
#include "console/paste.h"
#include "display/form.h"
#include "display/geometry.h"
#include "formats/notes.h"
#include "menus/menus.h"
#include "song/global.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Edits the marks of one bar column on a private copy and writes them to the song only once
// Enter's checks pass. Keys reach typed through form_loop, and typed passes them to text_key,
// change or type_number, each of which alters the copy before its row is redrawn from value_text.
// The Row values serve both as screen rows and, less FIRST_ROW, as indexes into the labels, so the
// order of rows and labels must stay the same. On Enter the bar is found in the other tracks by
// its number, not by its column.
enum Row : short { OPEN = 5, CLOSE, ENDINGS, SECTION, TEMPO, BEATS, BEAT_TYPE, SIGN, END, JUMP };
constexpr short FIRST_ROW = OPEN, LAST_ROW = JUMP;
constexpr short LABEL_COL = 20, VALUE_COL = 42, LAST_INSIDE = 62;
constexpr short NOTE_ROW = 19;
// Both end columns count, so the field is 62 - 42 + 1 = 21 cells wide.
constexpr int VALUE_WIDTH = LAST_INSIDE - VALUE_COL + 1;
constexpr size_t TEXT_MAX = 40;

const FormMarker MARKER{VALUE_COL - 2, FIRST_ROW, LAST_ROW, FIRST_ROW, LAST_ROW};

// Left and Right walk this table in order, and change counts on exactly seven entries here and in
// JUMPS; 0 stands for no time change.
const int BEAT_TYPES[] = {0, 1, 2, 4, 8, 16, 32};
const char *const SIGNS[] = {"none", "Segno", "Coda", "Segno and Coda"};
const char *const ENDS[] = {"none", "Fine", "To Coda", "Fine and To Coda"};
const Jump JUMPS[] = {Jump::NONE,
                      Jump::DA_CAPO,
                      Jump::DAL_SEGNO,
                      Jump::DA_CAPO_AL_FINE,
                      Jump::DA_CAPO_AL_CODA,
                      Jump::DAL_SEGNO_AL_FINE,
                      Jump::DAL_SEGNO_AL_CODA};

// What the dialog edits; the endings as typed until Enter reads them.
struct Values {
    ColumnMarks m;
    std::string endings;
};

const char *label(short row) {
    static const char *const labels[] = {"Repeat opens here",    "Repeat ends: times",
                                         "Ending after (1.,2.)", "Section or marker",
                                         "Tempo from here",      "Time: beats",
                                         "Time: beat type",      "Sign",
                                         "Measure ends with",    "Jump"};
    // The first row is 5, so TEMPO, row 9, takes index 4.
    return labels[row - FIRST_ROW];
}

// Packs the two flags into an index of SIGNS: 1 for the segno, 2 for the coda, 3 for both. change
// unpacks the same bits, so the order of the table matters.
int sign_of(const ColumnMarks &m) {
    return (m.segno ? 1 : 0) | (m.coda ? 2 : 0);
}
int end_of(const ColumnMarks &m) {
    return (m.fine ? 1 : 0) | (m.to_coda ? 2 : 0);
}
int jump_index(Jump j) {
    for (int i = 0; i < 7; i++)
        if (JUMPS[i] == j) return i;
    return 0;
}

std::string value_text(const Values &v, short row) {
    const ColumnMarks &m = v.m;
    // In the numeric fields 0 means that the mark is absent.
    auto number = [](int n) { return n ? std::to_string(n) : std::string("none"); };
    switch (row) {
    case OPEN:
        return m.repeat_open ? "yes" : "no";
    case CLOSE:
        return number(m.repeat_close);
    case ENDINGS:
        return v.endings;
    case SECTION:
        return m.section;
    case TEMPO:
        return number(m.tempo);
    case BEATS:
        return number(m.beats);
    case BEAT_TYPE:
        return number(m.beat_type);
    case SIGN:
        return SIGNS[sign_of(m)];
    case END:
        return ENDS[end_of(m)];
    default:
        return m.jump == Jump::NONE ? "none" : jump_text(m.jump);
    }
}

void show_value(const Values &v, short row) {
    std::string text = value_text(v, row);
    // Keeps the tail, so the end being typed stays in view: of 30 bytes the last 21 are shown.
    if (text.size() > (size_t)VALUE_WIDTH) text = text.substr(text.size() - VALUE_WIDTH);
    form_field(VALUE_COL, row, VALUE_WIDTH, text);
}

void show_note(const char *text) {
    form_note(LABEL_COL, LAST_INSIDE, NOTE_ROW, text);
}

const char *const HINT = "Left/Right change, digits set a number";

// Left or Right on a row of choices; a number steps from none to its least.
void change(ColumnMarks &m, short row, int by) {
    // The range has a gap between 0 and lo. For repeat_close, Right goes from none straight to 2
    // and Left from 2 back to none; at hi, Right stays put.
    auto step = [&](int &n, int lo, int hi) {
        if (n == 0)
            n = by > 0 ? lo : 0;
        else if (n + by < lo)
            n = 0;
        else
            n = std::min(n + by, hi);
    };
    switch (row) {
    case OPEN:
        m.repeat_open = !m.repeat_open;
        break;
    case CLOSE:
        step(m.repeat_close, 2, REPEAT_MAX);
        break;
    case TEMPO:
        step(m.tempo, TEMPO_MIN, TEMPO_MAX);
        break;
    case BEATS:
        step(m.beats, 1, 32);
        break;
    case BEAT_TYPE: {
        int i = 0;
        while (i < 7 && BEAT_TYPES[i] != m.beat_type) i++;
        // A beat type that is not in the table ends the search at 7, which the first remainder
        // turns into 0, so it steps as none does: Right gives 1, Left gives 32.
        m.beat_type = BEAT_TYPES[((i % 7) + by + 7) % 7];
        break;
    }
    case SIGN: {
        // Adding 4 keeps the dividend from going negative, as the remainder of -1 would be -1:
        // Left from none is (0 - 1 + 4) % 4 = 3, both signs.
        int s = (sign_of(m) + by + 4) % 4;
        m.segno = s & 1;
        m.coda = s & 2;
        break;
    }
    case END: {
        int e = (end_of(m) + by + 4) % 4;
        m.fine = e & 1;
        m.to_coda = e & 2;
        break;
    }
    case JUMP:
        m.jump = JUMPS[(jump_index(m.jump) + by + 7) % 7];
        break;
    default:
        break;
    }
}

ushort type_number(Values &v, short row, ushort key) {
    // Expects only the CLOSE, TEMPO or BEATS row, which typed makes sure of. The limits must agree
    // with those in change.
    int *to = row == CLOSE ? &v.m.repeat_close : row == TEMPO ? &v.m.tempo : &v.m.beats;
    int lo = row == CLOSE ? 2 : row == TEMPO ? TEMPO_MIN : 1;
    int hi = row == CLOSE ? REPEAT_MAX : row == TEMPO ? TEMPO_MAX : 32;
    std::string digits = form_digits(VALUE_COL, row, VALUE_WIDTH, key, key);
    int n = std::stoi(digits);
    // Zero is accepted below lo because it clears the mark. A number out of range, such as 33
    // beats, leaves the stored value alone, and the redraw below puts that value back on screen.
    if (n == 0 || (n >= lo && n <= hi)) {
        *to = n;
        show_note(HINT);
    } else {
        char text[48];
        snprintf(text, sizeof text, "This row takes %d to %d (0: none)", lo, hi);
        show_note(text);
    }
    show_value(v, row);
    return key;
}

bool text_key(std::string &text, ushort key, bool endings) {
    if (endings ? (key >= '0' && key <= '9') || key == '.' || key == ',' || key == '-'
                : key >= 32 && key <= 126) {
        if (text.size() < TEXT_MAX) text += (char)key;
    } else if (!endings && is_paste_key(key)) {
        // The text may already be longer than the limit when the dialog opens. The min keeps the
        // unsigned subtraction from wrapping: 45 bytes leave room for 0, not for a huge count.
        text += paste_first_line(key, TEXT_MAX - std::min(text.size(), TEXT_MAX));
    } else if (key == KEY_BACKSPACE) {
        while (!text.empty() && ((unsigned char)text.back() & 0xC0) == 0x80) text.pop_back();
        // The loop above has dropped the UTF-8 continuation bytes, so this takes the lead byte and
        // a whole character goes at one press.
        if (!text.empty()) text.pop_back();
    } else {
        return false;
    }
    return true;
}

// Returns 0 when the row used the key up here, and hands back a key the row has no use for.
ushort typed(Values &v, ushort key, short row) {
    if (row == SECTION || row == ENDINGS) {
        if (!text_key(row == SECTION ? v.m.section : v.endings, key, row == ENDINGS)) return key;
        show_value(v, row);
        return 0;
    }
    if (key == KEY_LEFT || key == KEY_RIGHT) {
        change(v.m, row, key == KEY_RIGHT ? 1 : -1);
        show_value(v, row);
        return 0;
    }
    if (key >= '0' && key <= '9' && (row == CLOSE || row == TEMPO || row == BEATS))
        return type_number(v, row, key);
    return key;
}

} // namespace

namespace {

// Bars counted from the song's start: 0 the start (column 0, a bar there
// or not), n the nth bar column after it.
int bar_number(const Track &track, int col) {
    int n = 0;
    // Counting starts at column 1 so that column 0 is number 0 whether or not a bar is there. With
    // bars at 0, 8 and 16, column 16 is number 2, and bar_of_number turns 2 back into 16.
    for (int c = 1; c <= col && c < track.size(); c++) n += track.at(c).is_bar();
    return n;
}
// The column of bar `number` in a track, -1 where it has not so many.
int bar_of_number(const Track &track, int number) {
    if (number == 0) return 0;
    for (int c = 1, n = 0; c < track.size(); c++)
        if (track.at(c).is_bar() && ++n == number) return c;
    return -1;
}

} // namespace

int bar_dialog_column(const Song &song, int col) {
    // A column past the end is pulled back to the last one; in an empty song the loop never runs
    // and the result is 0.
    for (int c = std::min(col, song.size() - 1); c >= 0; c--)
        if (song.at(c).is_bar()) return c;
    return 0;
}

void Bar_Dialog() {
    Song &song = edited_song();
    const int col = bar_dialog_column(song, cursor_song_column());
    Values v{song_marks(song, col), ""};
    v.endings = endings_text(v.m.endings);

    HideMouse();
    char title[40];
    if (song.at(col).is_bar())
        snprintf(title, sizeof title, "Bar at column %d", col + 1);
    else
        snprintf(title, sizeof title, "The song's start");
    // Centres the title on column 40: the 16 characters of "The song's start" begin at 32.
    form_frame(17, 63, 2, 22, (short)(40 - (int)strlen(title) / 2), title);
    for (short row = FIRST_ROW; row <= LAST_ROW; row++)
        form_text(LABEL_COL, row, label(row), ATTR_FORM);
    show_note(HINT);
    form_text(30, 21, "Return Saves Values", ATTR_YELLOW);
    for (short row = FIRST_ROW; row <= LAST_ROW; row++) show_value(v, row);
    MakeMouse();

    short pos = FIRST_ROW;
    bool entered = false;
    while (true) {
        entered = form_loop(MARKER, pos, [&](ushort key, short row) { return typed(v, key, row); });
        // Leaving here drops the copy before any track has been written.
        if (!entered) return;
        bool endings_ok = v.endings.find_first_not_of(" ") == std::string::npos ||
                          parse_endings(v.endings, v.m.endings);
        // Blank text skips parse_endings above, so the endings the bar had before must be cleared
        // here or they would survive.
        if (v.endings.find_first_not_of(" ") == std::string::npos) v.m.endings = 0;
        // True when just one of the two is set, such as 3 beats with no beat type.
        if ((v.m.beats == 0) != (v.m.beat_type == 0)) {
            show_note("A time change needs both beats and beat type");
            continue;
        }
        if (!endings_ok) {
            show_note("Endings are like 1. or 1.,2. or 1.-3.");
            pos = ENDINGS;
            continue;
        }
        break;
    }
    // The bar is the song's: every track's bar of the same number carries
    // it (in this column where the tracks share their columns; at a column
    // of its own in a track laid by its own durations), each keeping its own
    // chord name. The key loop makes it one undo step.
    const int number = bar_number(song.track(), col);
    for (int t = 0; t < song.track_count(); t++) {
        Track &track = song.track(t);
        // The active track uses the column the dialog opened on; a track with too few bars gives
        // -1 and is passed over.
        const int at = t == song.active() ? col : bar_of_number(track, number);
        if (at < 0) continue;
        ColumnMarks m = v.m;
        m.chord = track.at(at).marks().chord;
        // Compared before edit is called, so a bar that already carries these marks is not opened
        // for editing.
        if (track.at(at).marks() == m) continue;
        Column *c = track.edit(at);
        if (c && !c->set_marks(m)) {
            show_note("The song holds as many different marks as it can");
            return;
        }
    }
}
