// The Practice dialog (F6): the metronome, the count-in and the speed
// trainer's figures, in the style of the Song dialog.
#include "console/asm.h"
#include "display/form.h"
#include "display/graph.h"
#include "files/prefs_save.h"
#include "menus/menus.h"
#include "song/practice.h"

#include <algorithm>
#include <string>

namespace {

// The values are screen rows, and START to TARGET also index the table in number(): START is row 8
// and entry 0, TARGET row 11 and entry 3. A new number row needs its table entry at the same
// place.
enum Row : short { CLICK = 6, COUNT_IN, START, STEP, PASSES, TARGET };
constexpr short FIRST_ROW = CLICK, LAST_ROW = TARGET;
constexpr short LABEL_COL = 20, VALUE_COL = 48, LAST_INSIDE = 62;
constexpr short NOTE_ROW = 15;
// Both end columns count: 62 - 48 + 1 = 15 characters.
constexpr int VALUE_WIDTH = LAST_INSIDE - VALUE_COL + 1;

const FormMarker MARKER{VALUE_COL - 2, FIRST_ROW, LAST_ROW, FIRST_ROW, LAST_ROW};

struct Number {
    int PracticeSettings::*value;
    int lo, hi;
    const char *label;
};

// The rows of numbers, and their ranges (as practice.prf takes them).
const Number *number(short row) {
    static const Number numbers[] = {
        {&PracticeSettings::start, 10, 100, "Trainer starts at (%)"},
        {&PracticeSettings::step, 1, 50, "Raised by (%)"},
        {&PracticeSettings::passes, 1, 99, "After passes"},
        {&PracticeSettings::target, 10, 200, "Up to (%)"},
    };
    // Null for the two on/off rows, which is how typed() keeps digits off them. label() and
    // value_text() answer for those rows first, so they dereference the result without a check.
    return row >= START && row <= TARGET ? &numbers[row - START] : nullptr;
}

const char *label(short row) {
    if (row == CLICK) return "Metronome";
    if (row == COUNT_IN) return "Count-in (a bar)";
    return number(row)->label;
}

std::string value_text(const PracticeSettings &p, short row) {
    if (row == CLICK) return p.click ? "on" : "off";
    if (row == COUNT_IN) return p.count_in ? "on" : "off";
    return std::to_string(p.*(number(row)->value));
}

void show_text(short row, const std::string &text) {
    form_field(VALUE_COL, row, VALUE_WIDTH, text);
}

void show_note(const char *text) {
    form_note(LABEL_COL, LAST_INSIDE, NOTE_ROW, text);
}

const char *const HINT = "Left/Right change, digits set a number";

// A number typed on `row` from its first digit `key`: taken when in range,
// else the value stays and the note says what the row takes.
ushort type_number(PracticeSettings &p, short row, ushort key) {
    // The row must be one of numbers; typed() tests that before it calls.
    const Number &n = *number(row);
    // The key goes in as the first digit and comes back as the one that ended the number, which
    // the caller gets.
    std::string digits = form_digits(VALUE_COL, row, VALUE_WIDTH, key, key);
    int v = std::stoi(digits);
    if (v >= n.lo && v <= n.hi) {
        p.*(n.value) = v;
        show_note(HINT);
    } else {
        char text[48];
        snprintf(text, sizeof text, "It takes %d to %d", n.lo, n.hi);
        show_note(text);
    }
    // Drawn in both cases: after a refused number this puts the kept value back in the field.
    show_text(row, value_text(p, row));
    return key;
}

ushort typed(PracticeSettings &p, ushort key, short row) {
    if (key == KEY_LEFT || key == KEY_RIGHT) {
        int by = key == KEY_RIGHT ? 1 : -1;
        if (row == CLICK) {
            p.click = !p.click;
        } else if (row == COUNT_IN) {
            p.count_in = !p.count_in;
        } else {
            const Number &n = *number(row);
            // Steps stop at the ends of the range and do not wrap: a target of 200 stays 200 on
            // Right.
            p.*(n.value) = std::clamp(p.*(n.value) + by, n.lo, n.hi);
        }
        show_text(row, value_text(p, row));
        // Zero stands for a key used up here; a key this dialog has no use for is returned
        // unchanged.
        return 0;
    }
    if (key >= '0' && key <= '9' && number(row)) return type_number(p, row, key);
    return key;
}

} // namespace

bool Practice_Dialog(bool selected) {
    // The rows edit a copy, so leaving without Return changes nothing in `practice`.
    PracticeSettings p = practice;
    HideMouse();
    form_frame(17, 63, 3, 18, 36, "Practice");
    for (short row = FIRST_ROW; row <= LAST_ROW; row++)
        form_text(LABEL_COL, row, label(row), ATTR_FORM);
    show_note(HINT);
    form_text(LABEL_COL, NOTE_ROW + 2,
              selected ? "Return saves and trains on the selection" : "Return Saves Values",
              ATTR_YELLOW);
    for (short row = FIRST_ROW; row <= LAST_ROW; row++) show_text(row, value_text(p, row));
    MakeMouse();
    short pos = FIRST_ROW;
    if (!form_loop(MARKER, pos, [&](ushort key, short row) { return typed(p, key, row); }))
        return false;
    // Unchanged values cause no write. When the write fails the new values are already in
    // `practice` and stay in use.
    if (!(p == practice)) {
        practice = p;
        if (!save_practice(practice))
            set_border_note("practice.prf could not be written: kept for this session");
    }
    // True means the form was confirmed, also when nothing changed or the file could not be
    // written.
    return true;
}
