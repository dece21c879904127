// Plain-text tab as web archives and forums write it (`e|---3---|`): a pure
// reader from bytes to song columns and a pure writer from a song to bytes.
#pragma once

#include "song/columns.h"
#include "song/global.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// What a web tab gives: the song columns from column 0 on (tab cells and the
// lyric and 7th-line text; the pitch slots are not used), how many marks had
// to be dropped (techniques with no 7th-line symbol in the legend, frets
// past 24), whether the tab ran past the longest song, and what was read
// and passed over: lines that look like tab (a labelled string line, or six
// lines of dashes and frets) but make no system of six string lines.
struct WebTab {
    std::vector<Column> cols;
    int dropped = 0;
    int high_frets = 0;   // of those, frets past the song's last (24)
    int noted = 0;        // and numbers of a note to the player in a bar
    int other_staves = 0; // staves of a score's other guitars, left out
    int fingerings = 0;   // lines of fingers under a system, left out
    bool truncated = false;
    // Strings a system has: six, or 4, 5, 7 or 8 in a tab with no six-line
    // system (a bass's four lines); the song's track takes that many.
    int strings = 6;
    int systems = 0;                          // systems read
    int skipped_systems = 0;                  // about six such lines a system
    std::vector<std::pair<int, int>> skipped; // their line ranges, from line 1
    // The tuning the tab tells, by its first system's string names or a
    // heading ("Tuning: D A D G B E", "Drop D"), and its capo ("Capo: 2";
    // -1: none said). The song takes them.
    bool labels_tuning = false;
    bool stated_tuning = false;     // by a heading, not only the labels
    short tuning[MAX_STRINGS] = {}; // low string first, `strings` of them
    int capo = -1;
    // "Title: ...", "Artist: ..." (or "Composer:") and "Tempo: 96" lines
    // ("" and 0: none said), in the page's code page.
    std::string title, artist;
    int tempo = 0;
};

// "skipped 3 (lines 40-57, 70, ...)", or "" when nothing was skipped.
std::string web_tab_skips(const WebTab &tab);
// The techniques dropped for want of a 7th-line symbol (of all `dropped`).
int web_tab_symbolless(const WebTab &tab);
// "Read 12 systems, 2 frets past 24 dropped, skipped 3 (...)": what was
// left out besides those techniques, after `verb`; "" when nothing was.
std::string web_tab_summary(const WebTab &tab, const char *verb);

// `legend` holds the 16 symbol slots of top.prf: a technique becomes the
// 7th-line symbol of its effect, when that slot holds one.
WebTab read_web_tab(const char *data, size_t n, const LEGEND *legend);

// Makes what was read the edited song (its pitches empty, its settings
// kept but for a tuning and capo the tab states). Returns the song length
// (MAX_COLUMNS when the tab was cut off).
int apply_web_tab(const WebTab &tab);

// Song columns first..last of the active track, lyric and 7th line as a web
// tab: 7-bit ASCII but for the words, LF, systems of at most `width`
// characters (the window's width where there is one), a line for each of
// the track's strings labelled with its tuning, after a header of what the
// song states beyond the default (title, artist, tuning, capo, tempo) that
// read_web_tab takes back. With `rhythm`, each system whose columns have
// durations gets a rhythm line over it ("Q   E  E  +Q", tuplets in
// brackets over that) that read_web_tab reads back as those durations.
std::vector<unsigned char> web_tab_image(const Song &song, int first, int last, int width = 80,
                                         bool rhythm = false);
// Each of `tracks` (empty: every track) so, one after another, each under
// a line of its number and name ("Track 2: Bass") with its own tuning and
// capo lines; the song's title, artist and tempo once at the top.
std::vector<unsigned char> web_tab_tracks_image(const Song &song, int first, int last, int width,
                                                std::vector<int> tracks = {}, bool rhythm = false);
// The same of the edited song.
std::vector<unsigned char> web_tab_image(int first, int last);
