// The four pull-down menus and what their items start.
#include "console/asm.h"
#include "console/message.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "files/files.h"
#include "files/prefs_save.h"
#include "menus/menus.h"
#include "print/print.h"
#include "session/session.h"
#include "song/global.h"
#include "song/practice.h"
#include "voicing/transpose.h"

namespace {

// The order of the items is the numbering of the cases below, counted from 1: "print" is item 4
// and case 4 of Print_File(). Moving or adding an item means changing the cases too, and the
// length given after the list in its PullDown.
const char *const FILE_ITEMS[] = {"new", "open", "save", "print", "exit"};
const char *const DISPLAY_ITEMS[] = {"Tab", "Staff", "Frets", "Rhythm"};
const char *const TOOLS_ITEMS[] = {"Staff-->Tab", "Transpose", "Solo-Mode", "Chord-Mode", "Finger"};
const char *const PREF_ITEMS[] = {"Transpose", "7th Line"};

const PullDown FILE_MENU{4, 1, 14, 7, 5, FILE_ITEMS, 5, true, false};
const PullDown DISPLAY_MENU{10, 1, 18, 7, 11, DISPLAY_ITEMS, 4, false, false};
const PullDown TOOLS_MENU{20, 1, 33, 7, 21, TOOLS_ITEMS, 5, true, false};
const PullDown PREF_MENU{28, 1, 42, 4, 29, PREF_ITEMS, 2, true, true};

// Each menu function ends here, also when nothing was chosen, so the page is set up after the item
// has changed the display, the cursor or the run mode.
void finish_menu() {
    Setup_Page();
    cursor(1);
}

// The cursor goes to column 9, row 5, the same place Print_Display() gives it when the view
// changes.
void show_converted_tab() {
    Print_Tab();
    x_cor = 9;
    y_cor = 5;
}

} // namespace

// One report can give both kinds of message, and each unplayable column gets its own. Columns
// count from 0 and chords from 1, so column 4 is told as "Chord 5".
void tell_voicing(const VoicingReport &report) {
    if (report.nothing_to_convert) message_wait(10, bottom_row(22), "No chords loaded!");
    for (int col : report.unplayable)
        message_wait(6, bottom_row(23), "Chord %d is not playable", col + 1);
}

void Transpose(int num) {
    tell_voicing(convert_staff_to_tab(num));
}

void Print_File(Session &s) {
    switch (run_pulldown(FILE_MENU)) {
    case 1:
        cursor(1);
        // A false answer from Save_changes_first() leaves the present song as it is; opening and
        // exiting follow the same rule.
        if (Save_changes_first(s)) Create_new_song(s);
        break;
    case 2:
        cursor(1);
        if (Save_changes_first(s)) {
            // Nothing uses `ask` by name: it works by existing while Load_new_song() runs, so it
            // has to be declared before the call and in the same block.
            AskGuitarProTrack ask;
            Load_new_song(s);
        }
        break;
    case 3:
        cursor(1);
        Save_new_song(s);
        break;
    case 4:
        print_it_well(s);
        break;
    case 5:
        if (Save_changes_first(s)) Kill();
        break;
    default:
        break;
    }
    finish_menu();
}

void Print_Display() {
    int sel = run_pulldown(DISPLAY_MENU);
    if (sel == 3) {
        // Frets: off, shown while playing, shown always, and round again.
        static const char *const said[] = {"Fretboard: off", "Fretboard: while playing",
                                           "Fretboard: always (tab view)"};
        // Goes 0, 1, 2 and back to 0, as (2 + 1) % 3 is 0. The value also picks the text, so
        // `said` must keep the order of the values.
        practice.fretboard = (practice.fretboard + 1) % 3;
        // The new setting holds whether or not the file is written; a failure only adds to the
        // note.
        if (!save_practice(practice))
            set_border_note("%s (practice.prf could not be written)", said[practice.fretboard]);
        else
            set_border_note("%s", said[practice.fretboard]);
        fit_cursor_to_page(); // its rows may take a tab line's
    } else if (sel == 4) {
        // Rhythm: in windows taller than 25 rows, always, off, and round again.
        static const char *const said[] = {"Rhythm row: off", "Rhythm row: in windows over 25 rows",
                                           "Rhythm row: always (songs with durations)"};
        practice.rhythm_row = (practice.rhythm_row + 1) % 3;
        if (!save_practice(practice))
            set_border_note("%s (practice.prf could not be written)", said[practice.rhythm_row]);
        else
            set_border_note("%s", said[practice.rhythm_row]);
        fit_cursor_to_page(); // the fretboard goes a row lower under it
    } else if (sel != 0) {
        // Only items 1 and 2 get here; a menu left without a choice gives 0 and keeps both view
        // and cursor.
        display = sel == 1 ? DISPLAY_TAB : DISPLAY_STAFF;
        x_cor = 9;
        y_cor = 5;
    }
    finish_menu();
}

void Print_Tools(Session &s) {
    switch (run_pulldown(TOOLS_MENU)) {
    case 1:
        // The pitch table's own extent, not num_chords: a loaded song has
        // num_chords 0 and may well start with an empty column.
        if (song_extent() == 0) {
            message_wait(5, bottom_row(24), "No notes Loaded.");
        } else {
            display = DISPLAY_TAB;
            Transpose(song_extent());
            show_converted_tab();
        }
        break;
    case 2:
        if (display == DISPLAY_STAFF) {
            message_wait(6, bottom_row(23), "Can only transpose from TAB display");
        } else {
            // Transpose() converts from staff to tab, so the tab has to go through this call
            // first.
            convert_Tab_test();
            Transpose(song_extent());
            show_converted_tab();
        }
        break;
    case 3:
        s.run_mode = SOLO_MODE;
        break;
    case 4:
        s.run_mode = CHORD_MODE;
        break;
    case 5: {
        // From the tab the cursor stays on the columns refingered.
        bool from_tab = display == DISPLAY_TAB;
        // Finger_Passage() stands first in the test so that it runs from either display.
        // `from_tab` was read before it, so a change of display during the call cannot alter the
        // outcome.
        if (Finger_Passage() && !from_tab) show_converted_tab();
        break;
    }
    default:
        break;
    }
    finish_menu();
}

void Print_Pref() {
    // The results are not looked at, as each dialog stores its own values on Return.
    switch (run_pulldown(PREF_MENU)) {
    case 1:
        Transpose_Pref();
        break;
    case 2:
        Set_7thLine();
        break;
    default:
        break;
    }
    finish_menu();
}
