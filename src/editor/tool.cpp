// Start-up, the key loop, and what each key of the editor does.
#include "editor/tool.h"

#include "console/asm.h"
#include "console/message.h"
#include "display/fretboard.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "display/rhythm.h"
#include "editor/clipboard.h"
#include "editor/export.h"
#include "editor/keyguide.h"
#include "editor/memory.h"
#include "editor/navigate.h"
#include "editor/paste.h"
#include "editor/selection.h"
#include "files/files.h"
#include "menus/menus.h"
#include "play/playback.h"
#include "session/session.h"
#include "song/columns.h"
#include "song/global.h"
#include "song/practice.h"
#include "title/view.h"

#include <algorithm>
#include <new>
#include <string>

namespace {

// F5: the selection in a loop, else from the cursor to the song's end.
void play_from_cursor(const Session &s) {
    if (s.selection.active()) {
        play_columns(s.selection.first, std::min(s.selection.last, page_columns() - 1), true);
        return;
    }
    int from = cursor_song_column();
    int to = last_used_column();
    if (from < page_columns() && to >= from) play_columns(from, to, false);
}

// F6: the Practice dialog; Enter with a selection trains on it.
void practice_key(const Session &s) {
    const Selection &selection = s.selection;
    const bool selected = selection.active();
    const int first = selection.first, last = selection.last;
    cursor(1);
    bool entered = Practice_Dialog(selected);
    Setup_Page();
    if (!entered || !selected) return;
    show_selection(s);
    Trainer t{practice.start, practice.step, practice.passes, practice.target};
    play_columns(first, std::min(last, page_columns() - 1), true, &t);
}

// Up and Down step over the rows between two lines' strings; past the top
// or bottom string shown they scroll by one line.
void tab_cursor_up() {
    const int top = tab_7th_row(0) + OFF_TOP_STRING; // the structure rows may push it down
    if (y_cor > top) {
        y_cor--;
        int line = shown_tab_index(y_cor);
        if (line >= 1 && row_in_tab_line(y_cor) <= OFF_7TH)
            y_cor = (short)(tab_7th_row(line - 1) + off_low_string());
        return;
    }
    y_cor = (short)top;
    if (cur_Tab_line > 0) {
        cur_Tab_line--;
        y_cor = (short)(tab_7th_row(0) + off_low_string());
    }
    Print_Tab();
}

void tab_cursor_down() {
    const int last = tab_lines_shown() - 1;
    if (y_cor < tab_7th_row(last) + off_low_string()) {
        y_cor++;
        int off = row_in_tab_line(y_cor);
        if (off > off_low_string() || off < OFF_7TH)
            y_cor = (short)(tab_7th_row(shown_tab_index(y_cor) + (off > 0)) + OFF_TOP_STRING);
        return;
    }
    y_cor = (short)(tab_7th_row(last) + OFF_TOP_STRING);
    if (cur_Tab_line < last_tab_line()) cur_Tab_line++;
    Print_Tab();
}

// Note rows keep the cursor on a cell's cursor column; text editing may
// have left it between.
void snap_cursor_column() {
    if (is_text_row(y_cor)) return;
    short x = x_cor;
    if (x % 3 == 1) x--;
    if (x % 3 == 2) x++;
    if (x < FIRST_CELL_COL) x = FIRST_CELL_COL;
    if (x != x_cor) {
        x_cor = x;
        SetCursorPos(x_cor, y_cor, 0);
    }
}

// Backspace first takes a measure bar out of the cursor's column. Each view
// goes by the bar it shows: in the staff view the pitch column's own, which
// a column of notes never holds (and an opened staff song has no tab bars).
void take_out_bar() {
    int col = cursor_song_column();
    if (col < 0 || col >= page_columns()) return;
    if (display == DISPLAY_TAB) {
        if (TAB[col][0] == BAR_MARK) TAB[col][0] = BAR_REMOVED;
        return;
    }
    if (test_chords[col][0] != BAR_MARK) return;
    test_chords[col][0] = BAR_REMOVED;
    if (TAB[col][0] == BAR_MARK) TAB[col][0] = BAR_REMOVED;
}

void remove_at_cursor(Session &s) {
    if (display == DISPLAY_TAB)
        remove_tab();
    else
        remove_staff(s);
}

// A key read ahead (the one after a fret's first digit) that the next
// dispatch takes as its own.
short pushed_key = 0;

// Whether the border said that undo dropped its oldest steps: once a session.
bool undo_bound_said = false;

void show_modified_mark(const Session &s);

// The window's size changed: the page takes the rows and columns it now
// has, and the cursor stays on its song column and its row of the line. A
// new width makes lines of another length: the first line shown is the one
// that now holds the first column shown before.
void take_window_rows(Session &s) {
    int rows = console_window_rows(), cols = console_window_cols();
    if (rows == screen.rows && cols == screen.cols) return;
    const int was_columns = line_columns();
    console_set_size(cols, rows);
    View &view = s.view;
    view.tab_line = (short)(view.tab_line * was_columns / line_columns());
    view.sta_line = (short)(view.sta_line * was_columns / line_columns());
    fit_cursor_to_page();
    Setup_Page();
    redraw_border_note();
    show_modified_mark(s);
    show_selection(s);
    SetCursorPos(x_cor, y_cor, 0);
    cursor(1);
}

short wait_for_key(Session &s) {
    take_window_rows(s);
    if (pushed_key) {
        short k = pushed_key;
        pushed_key = 0;
        return k;
    }
    short k;
    do {
        k = (short)CheckKey();
        take_window_rows(s);
        bool click = console_click_pending();
        FindMouse(s);
        // A menu item chosen with the mouse is an action of its own.
        if (click) {
            history_end();
            history_begin();
        }
        FollowDrag(s);
    } while (k == 0);
    return k;
}

bool is_semitone_key(short k) {
    return (k == '+' || k == '-') && !is_text_row(y_cor);
}

// Every key but these ends a selection (Esc does nothing else): they grow
// it, copy or cut it, shift it, play it, or only show the key guide.
bool keeps_selection(short k) {
    return k == KEY_SHIFT_LEFT || k == KEY_SHIFT_RIGHT || k == KEY_ALT_C || k == KEY_ALT_X ||
           k == KEY_F5 || k == KEY_F6 || k == KEY_F1 || is_semitone_key(k) ||
           rhythm_key_keeps_selection(k);
}

// The keys of keyboard-only editing; false for every other key.
bool editing_key(Session &s, short k) {
    if (is_paste_key(k)) {
        paste_text(take_paste(k));
        return true;
    }
    switch (k) {
    case KEY_TAB:
        next_row_kind(1);
        return true;
    case KEY_SHIFT_TAB:
        next_row_kind(-1);
        return true;
    case KEY_HOME:
        line_start();
        return true;
    case KEY_END:
        line_end();
        return true;
    case KEY_PGUP:
        page(-1);
        return true;
    case KEY_PGDN:
        page(1);
        return true;
    case KEY_CTRL_HOME:
        song_start();
        return true;
    case KEY_CTRL_END:
        song_end();
        return true;
    case KEY_SHIFT_LEFT:
    case KEY_SHIFT_RIGHT:
        extend_selection(s, k == KEY_SHIFT_LEFT ? -1 : 1);
        Setup_Page(); // a selection grown back shows no more than it holds
        return true;
    case KEY_ALT_C:
        copy_selection(s);
        return true;
    case KEY_ALT_X:
        cut_selection(s);
        return true;
    case KEY_ALT_V:
        paste_columns();
        return true;
    case KEY_F1:
        show_key_guide();
        return true;
    case KEY_ALT_DOWN:
    case KEY_CTRL_PGDN:
        step_track(s, 1);
        return true;
    case KEY_ALT_UP:
    case KEY_CTRL_PGUP:
        step_track(s, -1);
        return true;
    case KEY_F3:
        cursor(1);
        Track_Dialog(s);
        fit_cursor_to_page(); // the track's strings may have changed
        Setup_Page();
        return true;
    default:
        break;
    }
    if (is_semitone_key(k)) {
        shift_semitones(s, k == '+' ? 1 : -1);
        return true;
    }
    return false;
}

} // namespace

void unget_key(short k) {
    pushed_key = k;
}

void reset_editing_state() {
    pushed_key = 0;
    undo_bound_said = false;
    clear_selection();
    empty_clipboard();
    reset_navigation();
}

void drop_selection(Session &s) {
    if (!s.selection.active()) return;
    clear_selection(s);
    Setup_Page();
}

namespace {

// Unsaved changes: a mark left of the file name on row 22 (a song with no
// name shows none). The loop draws it, or takes it away when the edits have
// brought the song back to what was saved, before every key.
void show_modified_mark(const Session &s) {
    if (!s.fil_name[0]) return;
    SetCursorPos(49, bottom_row(22), 0);
    con_printf(s.history.modified(s.song) ? "*" : " ");
}

// The first step the history drops for its bound is news: what Ctrl+Z can
// reach is no longer the whole session.
void note_dropped_steps(Session &s) {
    if (!s.history.took_oldest() || undo_bound_said) return;
    undo_bound_said = true;
    size_t n = s.history.undo_count();
    set_border_note("Undo keeps the last %zu step%s: the oldest are dropped", n, n == 1 ? "" : "s");
}

void run_main_loop(Session &s) {
    while (true) {
        // A note stays for one key: the redraw after it takes the note away.
        bool note_shown = draw_border_note();
        show_modified_mark(s);
        show_selection(s);
        show_cursor_marks();
        show_cursor_rhythm();
        draw_cursor_fretboard();
        SetCursorPos(x_cor, y_cor, 0);
        cursor(1);
        short r = 0;
        try {
            history_begin();
            r = Get_Opt(s);
            history_end();
            if (r >= 1 && r <= 4) {
                history_begin();
                menu(s, r);
                history_end();
            }
        } catch (const std::bad_alloc &) {
            r = 0;
            recover_from_no_memory();
            continue; // its note is drawn before the next key
        }
        after_action_memory();
        note_dropped_steps(s);
        if (r == 6) {
            if (Save_changes_first(s)) return;
            Setup_Page();
        }
        if (note_shown) Setup_Page();
    }
}

} // namespace

short Get_Opt() {
    return Get_Opt(session());
}

short Get_Opt(Session &s) {
    // Tools/Finger's columns: the selection as it is when a key or a click
    // opens the menu (the key ends the selection before the menu runs).
    set_finger_range(s.selection.active() ? s.selection.first : -1, s.selection.last);
    short k = wait_for_key(s);
    static short previous_key = 0;
    const short before = previous_key;
    previous_key = k;
    forget_drag(); // a drag belongs to the press before any key
    if (!keeps_selection(k)) drop_selection(s);
    // Before text entry: on a text row too these take back or redo a step.
    if (k == KEY_CTRL_Z || k == KEY_CTRL_Y) {
        if (k == KEY_CTRL_Z ? history_undo() : history_redo()) {
            fit_cursor_to_page(); // the place was taken on a page of its own height
            Setup_Page();
        }
        return 0;
    }
    snap_cursor_column();
    if (editing_key(s, k)) {
        cursor(1);
        return 0;
    }

    if (k < KEY_EXT_BASE && is_text_row(y_cor)) {
        if (display == DISPLAY_TAB && is_tab_7th_row(y_cor))
            Input_7th(k);
        else
            InputLyric(k, display);
        k = 0;
    }

    if (display == DISPLAY_TAB && k >= '0' && k <= '9') {
        add_note(s, k);
        k = 0; // the digit is used up
        if (s.run_mode == SOLO_MODE) {
            solo_advance();
        } else {
            tab_cursor_down();
        }
        Print_Tab();
    }

    if (k && is_rhythm_key(k)) {
        rhythm_key(s, k);
        k = 0;
    }

    if (k == '3') add_stff_note(s, 10);

    if (k == KEY_ALT_M) {
        RecordMeasure();
        CalMeasure(x_cor, y_cor);
    }

    cursor(0);
    short result = k;
    switch (k) {
    case KEY_BACKSPACE:
        take_out_bar();
        remove_at_cursor(s);
        break;
    case ' ':
        add_stff_note(s, 0);
        break;
    case 'S':
    case 's':
        PutSpace();
        break;
    case 'A':
    case 'a':
        name_cursor_chord(before == 'a' || before == 'A');
        result = 0;
        break;
    case 'B':
    case 'b':
        cursor(1);
        Bar_Dialog();
        Setup_Page();
        result = 0;
        break;
    case 'C':
    case 'c':
        type_cursor_chord();
        Setup_Page();
        result = 0;
        break;
    case KEY_ALT_Q:
        result = 6;
        break;
    case KEY_ALT_E:
        cursor(1);
        Export_song();
        Setup_Page();
        result = 0;
        break;
    case KEY_ALT_T:
        result = 3;
        break;
    case KEY_ALT_P:
        result = 4;
        break;
    case KEY_ALT_D:
        result = 2;
        break;
    case KEY_ALT_F:
        result = 1;
        break;
    case KEY_UP:
        if (display == DISPLAY_TAB)
            tab_cursor_up();
        else
            staff_up();
        result = 0;
        break;
    case KEY_LEFT:
        x_cor = x_cor <= FIRST_CELL_COL ? last_cell_col() : x_cor - 3;
        result = 0;
        break;
    case KEY_RIGHT:
        x_cor = x_cor >= last_cell_col() ? FIRST_CELL_COL : x_cor + 3;
        result = 0;
        break;
    case KEY_DOWN:
        if (display == DISPLAY_TAB)
            tab_cursor_down();
        else
            staff_down();
        result = 0;
        break;
    case KEY_DELETE:
        remove_at_cursor(s);
        break;
    case KEY_F5:
        play_from_cursor(s);
        result = 0;
        break;
    case KEY_F6:
        practice_key(s);
        result = 0;
        break;
    case KEY_F2:
        cursor(1);
        Song_Dialog();
        Setup_Page();
        result = 0;
        break;
    case KEY_CTRL_F: // on a note row: the quit of Alt+Q, question and all
        result = 6;
        break;
    default:
        break;
    }
    cursor(1);
    return result;
}

void main_loop() {
    history_reset();
    guard_memory();
    run_main_loop(session());
}

namespace {

// The song just read on the page, under the text cursor the reading left
// (a message of a list or a drawing stands there), and no key typed before
// it was on the screen left to act on it.
void show_opened_song() {
    ushort col = GetCursorCol(0), row = GetCursorRow(0);
    Setup_Page();
    SetCursorPos(col, row, 0);
    console_drop_typeahead();
}

// practice.prf, read once: a line it cannot take is said on the border,
// the rest holds.
void read_practice_settings() {
    PracticeRead r = read_practice();
    practice = r.settings;
    if (!r.errors.empty()) set_border_note("practice.prf %.50s", r.errors.front().c_str());
}

void start_and_run(Session &s, const char *start_file) {
    guard_memory();
    s.num_chords = 10;
    Init_TAB();
    Init_test_chords();
    history_reset(); // the empty song: nothing to save if the title is hung up on
    Get_Pref();
    read_practice_settings();
    // A song named on the command line is what the user wants to see.
    if (!start_file) Get_Title();
    SetVideoMode(3);
    // The first page has the window's height: what the start file's
    // import says lands on the page as it will stay.
    console_set_size(console_window_cols(), console_window_rows());
    Setup_Page();
    if (preload_sounds) preload_synth(); // the page is up: F5's sounds load meanwhile
    history_reset();
    if (start_file) {
        std::string why;
        history_begin();
        {
            AskGuitarProTrack ask;
            before_next_message(show_opened_song);
            Open_start_file(s, start_file, why);
            before_next_message(nullptr);
        }
        history_end(); // an import is a step to undo; a song starts afresh
        Setup_Page();
    }
    MakeMouse();
    // Keys typed while the song was read (or the title shown) were typed at
    // no page: the first key acts on the page it sees.
    console_drop_typeahead();
    run_main_loop(s);
    Kill();
}

} // namespace

void fretpad_main(const char *start_file) {
    fretpad_main(session(), start_file);
}

void fretpad_main(Session &s, const char *start_file) {
    use_session(s);
    try {
        start_and_run(s, start_file);
    } catch (const std::bad_alloc &) {
        out_of_memory_exit();
    }
}
