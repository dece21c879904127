// The editor's page: menu bar, frame, file name, and the tab view.
#include "console/asm.h"
#include "display/fretboard.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "display/rhythm.h"
#include "display/structure_rows.h"
#include "session/session.h"
#include "song/columns.h"
#include "song/global.h"
#include "song/tuning.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char MENU_BAR[] = " File   Display   Tools   Preferences"
                        "                                           ";
static_assert(sizeof MENU_BAR - 1 == 80, "the menu bar fills row 0");

// One tab cell: frets right-aligned on the cursor column, everything else a
// string line. Negative values (only an import can store them) show as an
// empty cell.
void draw_tab_cell(short v, int x, int row) {
    SetCursorPos(x, row, 0);
    if (v >= 0 && v < 10) {
        WriteCharAtt(196, ATTR_WHITE, 2, 0);
        SetCursorPos(x + 2, row, 0);
        WriteCharAtt('0' + v, ATTR_WHITE, 1, 0);
    } else if (v >= 10 && v <= LAST_FRET) {
        WriteCharAtt(196, ATTR_WHITE, 1, 0);
        SetCursorPos(x + 1, row, 0);
        WriteCharAtt('0' + v / 10, ATTR_WHITE, 1, 0);
        SetCursorPos(x + 2, row, 0);
        WriteCharAtt('0' + v % 10, ATTR_WHITE, 1, 0);
    } else {
        WriteCharAtt(196, ATTR_WHITE, 3, 0);
    }
}

// The views read the song through const reads, straight from its
// columns: a frame draws every column of a page.
void draw_tab_line(int line, int top_row) {
    const int first = line_columns() * line;
    clear_stray_cells(first, line_columns());
    const Song &song = edited_song();
    int cells = cells_in_line(line);
    const int top = tab_strings() - 1;
    for (int s = top; s >= 0; s--) {
        int row = top_row + (top - s);
        for (int k = 0; k < cells; k++) {
            const Column &c = song.at(first + k);
            int x = cell_start_col(k);
            draw_tab_cell(c.fret(s), x, row);
            if (s == 0 && c.is_bar()) CalMeasure(x + 2, row);
        }
    }
    // A repeat's dots beside its bar on the middle strings: ":|" ends one,
    // "|:" opens one (in the next cell's first character, not past the line).
    for (int k = 0; k < cells; k++) {
        const int col = LINE_COLUMNS * line + k;
        if (!song.at(col).is_bar()) continue;
        ColumnMarks m = song_marks(song, col);
        if (!m.repeat_open && !m.repeat_close) continue;
        int x = cell_start_col(k);
        for (int row : {top_row + 2, top_row + 3}) {
            if (m.repeat_close) {
                SetCursorPos((ushort)(x + 1), (ushort)row, 0);
                WriteCharAtt(':', ATTR_WHITE, 1, 0);
            }
            if (m.repeat_open && k + 1 < LINE_COLUMNS) {
                SetCursorPos((ushort)(x + 3), (ushort)row, 0);
                WriteCharAtt(':', ATTR_WHITE, 1, 0);
            }
        }
    }
}

void draw_text_rows(int line, int lyric_row, int seventh_row) {
    int chars = COLUMN_TEXT * cells_in_line(line);
    for (int i = 0; i < chars; i++) {
        int index = line_chars() * line + i;
        SetCursorPos(TEXT_FIRST_COL + i, lyric_row, 0);
        WriteCharAtt((uint8_t)Lyric.get(index), ATTR_YELLOW, 1, 0);
        SetCursorPos(TEXT_FIRST_COL + i, seventh_row, 0);
        WriteCharAtt((uint8_t)_7th.get(index), ATTR_YELLOW, 1, 0);
    }
}

} // namespace

void cursor(short numb) {
    if (numb == 0)
        SetCursorShape(20, 0);
    else
        SetCursorShape(13, 14);
}

namespace {

std::string border_note;
// A note stands on the border from column 6 up to "Mode:" (column 49); one
// longer than that has the row under the frame, the width of the page of
// 80 (the row under the frame of a wider page is as wide as that).
constexpr int NOTE_COL = 6, NOTE_ROW = 23, NOTE_END = 49;
constexpr int OWN_COL = 0, OWN_ROW = 24;
constexpr size_t BORDER_ROOM = NOTE_END - NOTE_COL - 2, OWN_ROOM = SCREEN_COLS - OWN_COL - 2;

} // namespace

void set_border_note(const char *fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    border_note = buf;
}

namespace {

// The note drawn before the key the main loop waits for: a new layout
// draws it again, since it stands until that key.
std::string note_on_screen;
bool note_own_row = false;

void put_note(const std::string &text, bool own_row) {
    if (own_row)
        SetCursorPos(OWN_COL, bottom_row(OWN_ROW), 0);
    else
        SetCursorPos(NOTE_COL, bottom_row(NOTE_ROW), 0);
    WriteStringAtt(text.c_str(), ATTR_YELLOW, 0);
}

// Text cut to `room` characters: after its last whole item that fits
// ("Read 20 systems, 3 beats rounded, ..."), else after its last whole
// word, with "..." (the page's code page has no ellipsis of one cell).
std::string shortened(const std::string &text, size_t room) {
    if (text.size() <= room) return text;
    size_t keep = room - 3;
    size_t cut = text.rfind(", ", keep - 2);
    if (cut != std::string::npos) return text.substr(0, cut + 2) + "...";
    cut = text.rfind(' ', keep - 1);
    if (cut == std::string::npos || cut == 0) cut = keep;
    return text.substr(0, cut) + "...";
}

} // namespace

bool draw_border_note() {
    note_on_screen.clear();
    if (border_note.empty()) return false;
    std::string note = border_note;
    border_note.clear();
    // Too long for the border before the mode: the row of its own, and
    // shortened only when even that is too narrow, so no item shows half.
    note_own_row = note.size() > BORDER_ROOM;
    if (note_own_row) note = shortened(note, OWN_ROOM);
    // Appended rather than " " + ... + " ": g++ 12 at -O3 warns falsely
    // (-Wrestrict) on the operator+ of a literal and a temporary.
    std::string text(1, ' ');
    text.append(note);
    text += ' ';
    put_note(text, note_own_row);
    note_on_screen = text;
    return true;
}

void redraw_border_note() {
    if (!note_on_screen.empty()) put_note(note_on_screen, note_own_row);
}

int border_note_end() {
    return note_on_screen.empty() || note_own_row ? 0 : NOTE_COL + (int)note_on_screen.size();
}

std::string tuning_note(const Tuning &tuning) {
    if (tuning == standard_tuning(tuning.strings())) return "";
    std::string letters;
    for (int s = 0; s < tuning.strings(); s++) {
        std::string n = note_name(tuning[s]);
        while (!n.empty() && (isdigit((unsigned char)n.back()) || n.back() == '-')) n.pop_back();
        letters += n;
    }
    return letters;
}

std::string shown_name(const char *name) {
    // The head and the end (the extension with it) of a name too long for
    // its place, joined by "...": never cut off mid-word at the frame.
    const std::string n = name;
    if (n.size() <= NAME_CHARS) return n;
    const size_t tail = 8, head = NAME_CHARS - 3 - tail;
    return n.substr(0, head) + "..." + n.substr(n.size() - tail);
}

void Print_File_Name() {
    if (!session().fil_name[0]) return;
    // A path from the command line shows its last part, up to the frame.
    const char *slash = strrchr(session().fil_name, '/');
    SetCursorPos(50, bottom_row(22), 0);
    con_puts(shown_name(slash && slash[1] ? slash + 1 : session().fil_name).c_str());
}

namespace {

// Where a tuning other than standard shows: the bottom border right of the
// mode, so a standard-tuning page is as it always was.
constexpr int TUNING_COL = 61, TUNING_ROW = 23, TUNING_CHARS = 14;

// Where the track shown stands when the song has more than one: the bottom
// border between the line number and the mode ("Line: 4546" ends by 19).
constexpr int TRACK_COL = 21, TRACK_END = 48;

// " Track 2/4 Bass ", the name cut to the room as a border note is.
void draw_track_label() {
    const Song &song = edited_song();
    if (song.track_count() < 2) return;
    std::string text = track_label(song);
    const size_t room = TRACK_END - TRACK_COL - 2;
    if (text.size() > room) text = text.substr(0, room - 3) + "...";
    std::string shown(1, ' ');
    shown.append(text);
    shown += ' ';
    SetCursorPos(TRACK_COL, bottom_row(TUNING_ROW), 0);
    WriteStringAtt(shown.c_str(), ATTR_YELLOW, 0);
}

// The frame round the views, as wide as the page, and the song's tuning in
// it when that is not standard: a drop-D song is never taken for one in E.
void draw_frame() {
    BoxandBorder(4, (ushort)(screen.cols - 5), 2, (ushort)bottom_row(23), ATTR_WHITE, 0);
    draw_track_label();
    std::string note = tuning_note(edited_song().track().tuning);
    if (note.empty()) return;
    // Appended, not " " + ... + " ": see draw_border_note.
    std::string text(1, ' ');
    text.append(note, 0, TUNING_CHARS - 2);
    text += ' ';
    note = text;
    SetCursorPos(TUNING_COL, bottom_row(TUNING_ROW), 0);
    WriteStringAtt(note.c_str(), ATTR_YELLOW, 0);
}

} // namespace

std::string track_label(const Song &song) {
    std::string text =
        "Track " + std::to_string(song.active() + 1) + "/" + std::to_string(song.track_count());
    const std::string &name = song.track().name;
    if (!name.empty()) {
        text += ' ';
        // Control characters of a file's name show as blanks.
        for (char ch : name) text += (unsigned char)ch < 32 ? ' ' : ch;
    }
    return text;
}

void scroll_staff_to(short line) {
    cur_Sta_line = line;
    draw_frame();
    Print_File_Name(); // the frame's redraw cleared it
    Print_Staff();
}

void Setup_Page() {
    HideMouse();
    forget_rhythm_rows(); // every row is drawn anew
    // Row by row: a whole wide, tall page is more cells than one count holds.
    for (int r = 0; r < screen.rows; r++) {
        SetCursorPos(0, (ushort)r, 0);
        WriteCharAtt(177, ATTR_MENU_BAR, (ushort)screen.cols, 0);
    }
    SetCursorPos(0, 0, 0);
    WriteStringAtt(MENU_BAR, ATTR_MENU_BAR, 0);
    // The menu bar runs on across a wider page.
    WriteCharAtt(' ', ATTR_MENU_BAR, (ushort)(screen.cols - SCREEN_COLS), 0);
    draw_frame();
    if (display == DISPLAY_TAB)
        Print_Tab();
    else if (display == DISPLAY_STAFF)
        Print_Staff();
    Print_File_Name();
    MakeMouse();
    SetCursorPos(x_cor, y_cor, 0);
}

void Print_Tab() {
    char text[16];
    if (update_structure_rows()) {
        // The lines moved: the whole page anew, the cursor on its line.
        fit_cursor_to_page();
        Setup_Page();
        return;
    }
    cursor(0);
    HideMouse();
    update_rhythm_row();
    const int shown = tab_lines_shown();
    const int last_row = tab_7th_row(shown - 1) + off_lyric();
    BlankCol(6, 5, (ushort)last_row, ATTR_WHITE);
    BlankCol((ushort)line_end_col(), 5, (ushort)last_row, ATTR_WHITE);
    if (cur_Tab_line == 0) PutMeasure(20, 6, (short)(tab_7th_row(0) + OFF_TOP_STRING));
    const int status_row = bottom_row(23);
    SetCursorPos(9, status_row, 0);
    snprintf(text, sizeof text, "Line: %d", cur_Tab_line + 1);
    WriteStringAtt(text, ATTR_YELLOW, 0);
    SetCursorPos(49, status_row, 0);
    WriteStringAtt(session().run_mode == CHORD_MODE ? "Mode: Chord" : "Mode: Solo ", 5, 0);
    // The border again where a longer number stood.
    int digits = snprintf(nullptr, 0, "%d", view_lines());
    int end = 9 + 6 + digits, from = 9 + (int)strlen(text);
    if (from < end) {
        SetCursorPos(from, status_row, 0);
        WriteCharAtt(205, ATTR_WHITE, end - from, 0);
    }
    for (int i = 0; i < shown; i++)
        draw_tab_line(cur_Tab_line + i, tab_7th_row(i) + OFF_TOP_STRING);
    for (int i = 0; i < shown; i++)
        draw_text_rows(cur_Tab_line + i, tab_7th_row(i) + off_lyric(), tab_7th_row(i) + OFF_7TH);
    draw_rhythm_rows();
    draw_structure_rows();
    redraw_fretboard();
    cursor(1);
    MakeMouse();
}
