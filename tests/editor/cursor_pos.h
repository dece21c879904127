// Where the cursor stands (cursor column and row, and the line shown) for
// key-loop tests: put it somewhere, run keys, see where it ended.
#pragma once

#include "display/geometry.h"
#include "support/harness.h"

#include <initializer_list>
#include <ostream>

struct Pos {
    short x, y, line;
    bool operator==(const Pos &) const = default;
};

inline std::ostream &operator<<(std::ostream &o, const Pos &p) {
    return o << "(" << p.x << ", " << p.y << ") line " << p.line;
}

// The line is the tab line in the tab view, the staff line in the staff view.
inline Pos cursor_at() {
    return {x_cor, y_cor, (short)(display == DISPLAY_TAB ? cur_Tab_line : cur_Sta_line)};
}

inline void put_cursor(Pos p) {
    x_cor = p.x;
    y_cor = p.y;
    if (display == DISPLAY_TAB)
        cur_Tab_line = p.line;
    else
        cur_Sta_line = p.line;
}

// Runs keys from `from` through the main loop; returns where they left it.
inline Pos move_cursor(Pos from, const Script &keys) {
    put_cursor(from);
    run_loop(keys);
    return cursor_at();
}

// One key from one place, and where it must leave the cursor.
struct KeyMove {
    const char *what;
    Pos from;
    int key;
    Pos to;
};

inline void expect_moves(std::initializer_list<KeyMove> cases) {
    for (const KeyMove &c : cases)
        EXPECT_EQ(move_cursor(c.from, Script().key(c.key)), c.to) << c.what;
}
