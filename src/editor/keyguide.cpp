// The key guide's table. Keep it in step with the README's key table.
#include "editor/keyguide.h"

const KeyGuideEntry KEY_GUIDE[] = {
    {"arrows", "move the cursor; Up/Down scroll at the ends"},
    {"0-9", "type a fret (1 or 2 waits for a second digit)"},
    {"Delete, Backspace", "clear a fret; on an empty cell delete the column"},
    {"Backspace", "also takes out a measure bar"},
    {"S, A, C", "insert a column; name the chord (A again keeps); type one"},
    {"Alt+M, B", "measure bar; the Bar dialog: repeats, endings, sections"},
    {"Alt+E", "export: web tab, MIDI, MusicXML, WAV, printout, .ly, PDF"},
    {"Space / 3", "staff: add the natural / the sharp; tab: Space as Delete"},
    {"Alt+F/D, Ctrl+A/B", "File (opens .gp .xml .mid), Display (Ctrl off text rows)"},
    {"Alt+T/P, Ctrl+C/D", "Tools and Preferences menus"},
    {"Ctrl+Z, Ctrl+Y", "undo, redo"},
    {"Alt+Q, Ctrl+F", "quit (asks first about unsaved changes)"},
    {"Tab, Shift+Tab", "to the 7th line, the lyric row and back"},
    // Home/End and PgUp/PgDn share a row, for the rhythm keys'.
    {"Home, End, PgUp/Dn", "line's first, last cell; a screen of lines back, forward"},
    {"Ctrl+Home, Ctrl+End", "start of the song, its last column that holds anything"},
    {"Shift+Left/Right", "select columns (or drag along a line); Esc clears"},
    {"Alt+C, Alt+X, Alt+V", "copy, cut the selection; paste before the cursor's column"},
    {"+, -", "selection (or the whole song) a semitone up, down"},
    {"D, < > . / L R", "D 1-64 a value; halve, double; dot; tuplet; tie; rest"},
    {"Alt+Up/Down, F3", "previous, next track (Ctrl+PgUp/PgDn too); Track dialog"},
    // The page has a row for every entry and none to spare: F2 shares F1's.
    {"F1, F2", "this key guide; the Song dialog: tuning, capo, tempo"},
    {"F5, F6", "play, loop the selection ([ ] tempo); metronome, trainer"},
    {nullptr, nullptr},
};
