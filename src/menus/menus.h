// The menu bar, its pull-down menus and the two preference dialogs.
#pragma once

#include "session/session.h"

#include "files/files.h"
#include "formats/guitarpro.h"
#include "song/global.h"
#include "song/tuning.h"
#include "voicing/transpose.h"

#include <vector>

// Runs the menu bar from title `select` (1 File .. 4 Preferences): Left and
// Right move the highlight, Enter or Down opens that title's pull-down and
// runs it, Esc redraws the page.
void menu(Session &s, short select);
// Redraws menu title sel (1..4) in attribute numb; others are ignored.
void Print_F(unsigned short sel, unsigned short numb);
// A pull-down's framed box, columns x..len and rows y..hi, in ATTR_MENU.
void menu_Box(unsigned short x, unsigned short y, unsigned short len, unsigned short hi);
// Writes var at (x, y) in attribute numb; size is not used.
void Print_G(unsigned short size, unsigned short numb, const char *var, short x, short y);

// One pull-down menu, as the pattern shared by all four needs it.
struct PullDown {
    int left, top, right, bottom; // box, inclusive
    int item_col;                 // column of the items' first character
    const char *const *items;
    int count;
    bool wrap;
    bool mouse_every_pass; // ask the mouse also when a key came in that pass
};

// Runs the pull-down's loop; returns the chosen item 1..count, or 0 on Esc.
// The box is still on screen when it returns.
int run_pulldown(const PullDown &m);

// Despite the names these print nothing: each runs its pull-down menu, does
// what the chosen item says and redraws the page.
// File: new, open, save, print (the printout dialog), exit.
void Print_File(Session &s);
// Display: the tab or the staff view, the cursor back to the top left; or
// Frets, which turns the fretboard view round off, while playing, always;
// or Rhythm, the rhythm row: in tall windows, always, off.
void Print_Display();
// Tools: staff to tab, transpose, solo or chord mode, finger.
void Print_Tools(Session &s);
// Preferences: the transpose (search) dialog or the 7th-line dialog.
void Print_Pref();

// The transpose preferences dialog: Enter saves the values typed (or the
// defaults, on the reset row) to search.prf and reads them back; Esc
// changes nothing.
void Transpose_Pref();
// Writes the current search values into the dialog.
void DisSearchVal();
// Digit n typed on dialog row pos: takes a second digit if one follows and
// stores the value in newones. Returns the key that ended it, or 0.
short add_numb(short n, short pos, short *newones);

// The Song dialog: the edited song's title, artist, tuning (a preset or
// string by string), capo, tempo, grid and time signature. Enter puts the
// values in the song (the key loop makes it one undo step), Esc changes
// nothing.
void Song_Dialog();

// The Bar dialog (B): the repeat, endings, section, tempo and time change,
// signs and jump of the bar under the cursor, or of the song's start before
// its first bar, on every track's bar there.
void Bar_Dialog();
// The column the Bar dialog works on: the bar at or before `col`, else 0.
int bar_dialog_column(const Song &song, int col);
// The Track dialog (F3): the song's tracks listed, and for the one chosen
// (Left/Right on its first row) its name, General MIDI program, percussion,
// strings and tuning (the six-string presets, the basses and the seven- and
// eight-string guitars), capo, mute and solo; Ins adds a track after it
// (blank, with the bars of the cursor's track), Del takes it out (never the
// last), PgUp/PgDn move it. Enter puts them in the song (one undo step) and
// makes the chosen track the cursor's; Esc changes nothing.
void Track_Dialog(Session &s);
// A new track of `instrument`: as long as `bars_from`, blank but for its bars.
Track new_track_like(const Track &bars_from, const Instrument &instrument);
// A track's instrument set; frets on strings it no longer has are cleared.
void set_track_instrument(Track &t, const Instrument &to);

// Tools/Staff-->Tab and Tools/Transpose: the pitch columns 0..num-1 to tab,
// then what the search found, each message waiting for a key: "No chords
// loaded!", or "Chord N is not playable" for each column it could not
// finger.
void Transpose(int num);
void tell_voicing(const VoicingReport &report);

// Tools/Finger: columns first..last (the selection when the menu was
// opened; first -1: the whole song) fingered anew as one passage
// (voicing/passage.h), from the tab's frets in the tab view or from the
// staff's pitches in the staff view, into the tab, which it then shows.
// "No notes Loaded." when there is nothing to finger, "Chord N is not
// playable" for a column no fingering plays whole. The editor sets the
// range before every key. True when it fingered anything.
void set_finger_range(int first, int last);
bool Finger_Passage();

// The tuning presets the dialog offers: the song's named tunings.
const std::vector<TuningPreset> &song_dialog_presets();

// The Practice dialog: the metronome and the count-in (on or off, Left
// and Right), the speed trainer's start, step and target in percent of the
// tempo and its passes at each tempo. Enter saves them to practice.prf
// (true), Esc changes nothing. `selected`: its last line says that Enter
// also starts the trainer on the selection (the caller does that).
bool Practice_Dialog(bool selected);

// The 7th-line symbols dialog: Enter saves the symbols to top.prf, Esc
// changes nothing.
void Set_7thLine();
// Writes the fifteen symbols of newones into the dialog.
void Dis7Val(LEGEND *newones);
// Character numb typed on row pos starts a new symbol of up to four
// characters in newones. Returns the key that ended it, or 0.
short add_7char(short numb, short pos, LEGEND *newones);

// The list of a file's tracks, one a row ("  2  Lead    6 strings"): Up
// and Down move the marker (the list scrolls past 14 rows and wraps at its
// ends), a press on a row moves it there; with `several`, Space marks or
// unmarks the track under it. Enter returns the marked tracks' numbers, or
// when none is marked the one under the marker; Esc none.
std::vector<int> choose_guitar_pro_track(const std::vector<GuitarProTrack> &tracks, bool several);

// While one lives, a Guitar Pro file with several tracks opens the ones
// chosen in that list (unless --track named them).
struct AskGuitarProTrack {
    AskGuitarProTrack() { guitar_pro_chooser = choose_guitar_pro_track; }
    ~AskGuitarProTrack() { guitar_pro_chooser = nullptr; }
    AskGuitarProTrack(const AskGuitarProTrack &) = delete;
    AskGuitarProTrack &operator=(const AskGuitarProTrack &) = delete;
};
