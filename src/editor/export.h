// `fretpad --export IN OUT`: converts a song without starting the editor.
#pragma once

#include "editor/cmdline.h"
#include "formats/lilypond.h"
#include "song/global.h"

#include <string>
#include <vector>

// What an export is asked for.
struct ExportOptions {
    int tempo = 0; // beats per minute for the timed formats; 0: the default
    int first = 0; // song columns written by .txt, .mid and .musicxml
    int last = -1;
    int width = 80;     // the .txt systems' width: the window's, where there is one
    bool staff = false; // .gtr and .fret keep the song in its staff view
    std::string soundfont;
    bool all_tracks = false;         // .txt, .ly, .pdf: every track (else the active one)
    PaperSize paper = PaperSize::A4; // the page of .ly and .pdf
    bool utf8 = false;               // .pnt in UTF-8 with LF, not code page 437 with CR LF
    bool rhythm = false;             // .txt with a rhythm line over each system
    bool diagrams = false;           // .musicxml chord names with their diagrams
    LEGEND legend[16] = {};          // the 7th-line symbols of top.prf
    std::vector<std::string> *warnings = nullptr; // what a format had to leave out
};

// One output format: its extension and the bytes of a song in it.
struct ExportFormat {
    const char *extension;
    std::vector<unsigned char> (*image)(const Song &, const ExportOptions &);
    // The song itself, in either view (.gtr, .fret). Every other format is
    // made from the tab, so a staff song is fingered before it is written.
    bool whole_song;
    bool ranged; // writes only the columns --from and --to name
};

// The format that writes `path`, by its extension; nullptr for none.
const ExportFormat *export_format_for(const std::string &path);

// Loads a song as File/open would, without a screen: the extension of
// `path` names its kind. Returns false with `error` set for a file that
// cannot be read, holds no tab, or does not fit in the song (the tables may
// then hold part of it); `warnings` gets what the import had to drop or
// pass over.
bool load_song_quietly(const std::string &path, std::string &error,
                       std::vector<std::string> &warnings);

// The whole conversion; messages on standard error. Returns the exit status.
int run_export(const CmdLine &cmd);

// Alt+E: a name in the prompt box, then the format (t, m, x, w, p, l or d,
// as --export writes .txt, .mid, .musicxml, .wav, .pnt, .ly and .pdf): the
// whole song as MIDI, MusicXML and WAV (every track that sounds; every
// track in MusicXML), the active track as the others. An existing file is
// only replaced after a y; what was written shows on the bottom border.
void Export_song();
