// The command line: a pure parser from arguments to what the run should do.
#pragma once

#include <string>
#include <vector>

struct CmdLine {
    enum Action { EDIT, HELP, VERSION, EXPORT, USAGE_ERROR } action = EDIT;
    std::string file;      // EDIT: the song to start with ("" for none)
    std::string export_in; // EXPORT: IN and OUT
    std::string export_out;
    int tempo = 0;           // --tempo BPM; 0 means the song's
    bool has_tuning = false; // --tuning NAME|NOTES: the song's strings for the export
    short tuning[6] = {};
    int capo = -1; // --capo N, --grid N; -1 means the song's
    int grid = -1;
    int from_col = -1; // --from COL / --to COL (song columns); -1 means unset
    int to_col = -1;
    std::string soundfont; // --soundfont PATH
    bool click = false;    // --click: the metronome in a WAV
    bool count_in = false; // --count-in: a bar of clicks before a WAV's first column
    std::string paper;     // --paper a4|letter: the page of a .ly or .pdf ("" a4)
    bool utf8 = false;     // --utf8: a .pnt in UTF-8 with LF line ends
    bool rhythm = false;   // --rhythm: a .txt with a rhythm line over each system
    bool diagrams = false; // --diagrams: a .musicxml's chord names with their diagrams
    int track = 0; // --track N: a Guitar Pro file's track, from 1; 0 the first six-string one
    // --track N,M,...: two or more tracks (from 1, in order), read together
    // from a Guitar Pro 3-5 file or taken from the song; track is then 0.
    std::vector<int> tracks;
    // With --export: --track N is the song's track N too, --track all every
    // track; --mute N and --solo N (from 1, any number of times) leave
    // tracks out of the .mid and .wav, or play them alone.
    bool all_tracks = false;
    std::vector<int> mute, solo;
    std::string error; // USAGE_ERROR: what was wrong, one line
};

CmdLine parse_cmdline(const std::vector<std::string> &args); // args without argv[0]

// The usage text `fretpad --help` prints (before the key guide).
const char *usage_text();

// A message for standard error with its control characters written out
// ("\x1b"), so a file name cannot drive the terminal it is shown on.
std::string escape_controls(const std::string &text);
