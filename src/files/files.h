// Song files, text imports and the file-name prompts.
#pragma once

#include "session/session.h"

#include "files/safe_write.h"
#include "formats/fret.h"
#include "formats/gpscore.h"
#include "formats/guitarpro.h"
#include "formats/midi_read.h"
#include "formats/musicxml_read.h"
#include "song/song.h"

#include <cstddef>
#include <string>
#include <vector>

// Saves the song under `name` (NAME.gtr or NAME.fret): as .gtr where a
// .gtr holds the whole song, else, once the user agrees, as NAME.fret.
// A file that changed on disk since this session opened or saved it is
// written over only once the user agrees. False (after "Error saving")
// when it failed or was declined.
bool save_file(const char *name);
// Asks in the prompt box whether to save as `fret_name`; true for y.
bool Ask_fret_save(const std::string &fret_name);
// Asks in the prompt box whether to overwrite `path`, which changed on disk
// since this session opened or saved it; true for y.
bool Ask_overwrite_changed(const std::string &path);
// Asks whether to overwrite `path`, a file there that this session neither
// opened nor saved; true for y.
bool Ask_overwrite_other(const std::string &path);

// The song's files as this session last saw them (existence, size, mtime
// and a hash of the bytes): save_file asks before it writes over one that
// has changed since, or over one that is not this session's. Remembered
// when a song is opened or named (its NAME.gtr and NAME.fret, there or not:
// remember_song_files) and as this session's own when a song file is opened
// from or saved to (remember_file).
// `song_file` names the song's files; `ours`, the file a song was opened
// from, is remembered as this session's with them (as remember_file does,
// without a second read).
void remember_song_files(const char *song_file, const char *ours = nullptr);
void remember_file(const std::string &path);
// The same for a file just written with `bytes`, without reading it back.
void remember_written(const std::string &path, const std::vector<unsigned char> &bytes);
// What a save to `path` would write over: nothing that matters (no file, or
// this session's own as it left it), a file that changed on disk since this
// session saw it, or a file there that this session neither opened nor saved.
enum class DiskCheck { FREE, CHANGED, OTHERS };
DiskCheck disk_check(const std::string &path);
// Whether `path` differs from what was remembered of it; false for a file
// this session never saw.
bool changed_on_disk(const std::string &path);

// What Load_Input_File found under the name: no file at all; a file it
// refused for its tag or could not read (after either the song in memory
// stays as it was, and File/open keeps its name); a song; an import.
enum class Loaded { NOTHING, REFUSED, SONG, IMPORT };
// With `only` (".gtr", ".tab", ".stf", ".asc" or ".txt") just that file is read.
int Load_Input_File(const char *file_name, Loaded *kind = nullptr, const char *only = nullptr);

void Create_new_song(Session &s);
void Save_new_song(Session &s);
void Load_new_song(Session &s);

// Before the song is left (quit, new, open): when it holds unsaved changes,
// asks in the prompt box whether to save them. y saves (asking for a name
// when the song has none), n goes on without saving, Esc stays. True when
// the caller may go on.
bool Save_changes_first(Session &s);

// Opens the song of the command line as the File menu opens it; a missing
// file starts an empty song under its name. Returns false with a message in
// `why` for a name the prompts could not have taken.
bool Open_start_file(Session &s, const std::string &arg, std::string &why);
// The song name of a command-line FILE (without its extension), or false
// with the message.
bool Start_file_base(const std::string &arg, std::string &base, std::string &why);

// The emergency save: writes the song, when it holds unsaved changes, to
// NAME.gtr.save beside it (fretpad.gtr.save without a name), or the first
// free NAME.gtr.save.N, whole and atomically, and says so on standard
// error. When that folder takes no new file, the same name goes to the
// folder prepare_emergency_save chose. Async-signal-safe: no allocation,
// no stdio, only the tables. Returns whether a file was written; `written`
// receives its name (with the folder, when it is not the current one).
bool emergency_save(char *written, size_t n);
void emergency_save_on_signal(int sig);
// Chooses the emergency save's folder of last resort from the environment
// (a signal handler may not read it): $XDG_DATA_HOME/fretpad, else
// ~/.local/share/fretpad. Made when first needed.
void prepare_emergency_save();

// Sizes of the two kinds of song file: the tag, the table of the view, then
// the first SONG_TEXT_CHARS characters of the lyric and of the 7th line.
constexpr int SONG_TEXT_CHARS = 1295;
constexpr size_t TAB_SONG_BYTES = 3 + 432 * 6 * 2 + 2 * SONG_TEXT_CHARS; // 7,777
constexpr size_t STF_SONG_BYTES = 3 + 432 * 5 * 2 + 2 * SONG_TEXT_CHARS; // 6,913

// Whether `data` is a whole song file of either kind: what load_song_data takes.
bool is_song_file(const unsigned char *data, size_t n);

// The .gtr image of a song: the tab table (or, with `staff`, the pitch
// table) of its first 432 columns and 1,295 characters of each text row,
// into a buffer of at least TAB_SONG_BYTES; returns its size. Allocates
// nothing.
size_t gtr_image_into(const Song &song, bool staff, unsigned char *out);
// Whether that file gives back the whole song: no more than 432 columns,
// the settings as a new song's, nothing in the text the file leaves out,
// and the table it leaves out empty or, for the pitches, what the tab
// sounds (a staff file's bars stand in both tables).
bool gtr_holds(const Song &song, bool staff);
// The song a whole .gtr image holds; false for anything else.
bool read_gtr(const unsigned char *data, size_t n, Song &song, bool &staff);

// The song file of the view shown, as save_file writes it.
std::vector<unsigned char> song_file_image();
// The same into a buffer of at least TAB_SONG_BYTES, without allocating;
// returns its size.
size_t song_file_image_into(unsigned char *out);

// The largest files Load_Input_File reads; larger ones are refused before
// anything is read. A whole song is 7,777 bytes. A full numeric list is
// 2,592 numbers (about 10 KiB); real ASCII tabs, lyrics and many verses
// included, stay well under 1 MiB.
constexpr size_t SONG_FILE_LIMIT = 64 * 1024;
constexpr size_t NUMERIC_LIST_LIMIT = 4 * 1024 * 1024;
constexpr size_t ASCII_TAB_LIMIT = 16 * 1024 * 1024;

// What an import found. The readers say nothing themselves: File/open shows
// the report on the screen, the command line on standard error.
struct ImportReport {
    int length = 0;           // the song length Load_Input_File returns
    bool no_tab = false;      // nothing read as tab: the song is left as it was
    bool did_not_fit = false; // cut at the longest song
    int dropped = 0;          // marks with no 7th-line symbol, frets past 24
    std::string skipped;      // "Read 12 systems, skipped 3 (lines 40-57, ...)", or ""
    std::string refused;      // with no_tab: why the file was refused, or "" for no tab in it
    bool cancelled = false;   // with no_tab: the user chose to open nothing
};

// A score or Guitar Pro read in place of the edited song, in the tab view:
// what the import says of it (cut at the longest song, marks dropped, the
// reader's summary).
ImportReport take_import(Song &&song, bool truncated, int dropped, std::string summary);

// Why a file with no tab is refused: "No tab found in NAME.txt", or with
// what was passed over.
std::string import_refusal(const ImportReport &r, const std::string &file);

// The readers of Load_Input_File, each on the whole file in memory. Unless
// they find no tab at all, they set `display` and the tables.
// A song file that is neither a whole "tab" nor a whole "stf" song is refused
// ("Error opening <file_name> ") and changes nothing but `fil_name`.
int load_song_data(const unsigned char *data, size_t n, const char *file_name);
// A .fret song; -1 (after a message naming the line) when it is refused.
int load_fret_data(const char *data, size_t n, const char *file_name);
ImportReport read_tab_list(const char *data, size_t n);     // ".tab": six numbers a column
ImportReport read_staff_list(const char *data, size_t n);   // ".stf": five numbers a column
ImportReport read_ascii(const char *data, size_t n);        // ".asc": ASCII tab drawing
ImportReport read_web_tab_file(const char *data, size_t n); // ".txt": web tab, top.prf's symbols
// ".gp5", ".gp4", ".gp3": one six-string track of a Guitar Pro file, with
// top.prf's symbols; the track is guitar_pro_track (from 1; 0 the first
// six-string one), which the command line's --track sets.
ImportReport read_guitar_pro_file(const char *data, size_t n);
extern int guitar_pro_track;
// Set (by the command line's --track all): every track of 4 to 7 strings
// and every drum track is read (read_guitar_pro_tracks) instead.
extern bool guitar_pro_all_tracks;
// Set (by the command line's --track N,M,...): those tracks (from 1) are
// read together instead; a score of another format is refused.
extern std::vector<int> guitar_pro_track_set;
// When set and no track is named, asked which tracks to read of a file
// with more than one track the song can hold: offered "All tracks"
// (ALL_GUITAR_PRO_TRACKS, first) and each track; returns the numbers of
// those chosen ({ALL_GUITAR_PRO_TRACKS} for all), or none to open nothing.
// `several` lets more than one be marked. The editor sets it around
// File/open and the start file; the command line's conversions never ask.
using GuitarProChooser = std::vector<int> (*)(const std::vector<GuitarProTrack> &tracks,
                                              bool several);
extern GuitarProChooser guitar_pro_chooser;
constexpr int ALL_GUITAR_PRO_TRACKS = -1;
// ".gp" (Guitar Pro 7 and 8) and ".gpx" (Guitar Pro 6): a track of the
// score, chosen as for ".gp5"; a part without tab goes on the staff.
ImportReport read_gp7_file(const char *data, size_t n);
ImportReport read_gpx_file(const char *data, size_t n);
// ".xml", ".musicxml", ".mxl" (MusicXML) and ".mid", ".midi" (MIDI): a
// track chosen as for ".gp". A part without tab (every MIDI track) is
// fingered for the guitar by the passage fingering (voicing/passage.h) on
// part_strings; notes out of its range move by octaves, and the summary
// counts them and any note no string could take.
ImportReport read_musicxml_file(const char *data, size_t n);
ImportReport read_midi_file(const char *data, size_t n);
// The tuning and capo a part without tab is fingered for: standard tuning
// without a capo, unless the command line's --tuning and --capo chose
// others for a conversion.
extern Instrument part_strings;
// A part laid with score_song's `for_tab` fingered into its song's tab on
// `tuning` and `capo`; a part with tab is left as it is.
struct ScoreImport;
void finger_part(ScoreImport &g, const short tuning[6], int capo);

// Shows what an import of `extension` had to leave out as File/open does
// ("Maximum amount of memory reached!!!!" and the marks dropped wait for a
// key; what was skipped goes on the bottom border); returns its length.
int show_import(const ImportReport &r, const char *extension);
// A reader and show_import in one.
int import_tab_list(const char *data, size_t n);
int import_staff_list(const char *data, size_t n);
int import_ascii(const char *data, size_t n);
int import_web_tab(const char *data, size_t n);

// The files a song name stands for, in the order File/open looks for them:
// the song files (the native one first), then the imports, each read only
// up to its limit.
struct OpenKind {
    const char *extension;
    size_t limit;
    ImportReport (*read)(const char *data, size_t n); // nullptr for the song files
};
inline constexpr OpenKind OPEN_KINDS[] = {
    {".fret", FRET_FILE_LIMIT, nullptr},
    {".gtr", SONG_FILE_LIMIT, nullptr},
    {".tab", NUMERIC_LIST_LIMIT, read_tab_list},
    {".stf", NUMERIC_LIST_LIMIT, read_staff_list},
    {".asc", ASCII_TAB_LIMIT, read_ascii},
    {".txt", ASCII_TAB_LIMIT, read_web_tab_file},
    {".gp5", GUITAR_PRO_LIMIT, read_guitar_pro_file},
    {".gp4", GUITAR_PRO_LIMIT, read_guitar_pro_file},
    {".gp3", GUITAR_PRO_LIMIT, read_guitar_pro_file},
    {".gp", GP_FILE_LIMIT, read_gp7_file},
    {".gpx", GP_FILE_LIMIT, read_gpx_file},
    {".xml", MUSICXML_LIMIT, read_musicxml_file},
    {".musicxml", MUSICXML_LIMIT, read_musicxml_file},
    {".mxl", MUSICXML_LIMIT, read_musicxml_file},
    {".mid", MIDI_LIMIT, read_midi_file},
    {".midi", MIDI_LIMIT, read_midi_file},
};

// The prompt box of the File menu's questions, widened for one of `chars`
// characters that would not fit in it.
void prompt_box(int chars = 0);

// What a name prompt is for: it sets how long the name may be and the
// extensions it may carry. A song's name (File/new, File/save) and Alt+E's
// take one to eight characters; File/open's, naming a file that is there
// already, up to OPEN_NAME_CHARS.
enum class NameFor { SONG, OPEN, EXPORT };
constexpr int SONG_NAME_CHARS = 8;
constexpr int OPEN_NAME_CHARS = 48;
// A name as the prompt took it: the base, never empty, and what was typed
// from its '.' on: "" for no dot, "." for a dot alone, else one of the
// extensions of its NameFor (".gtr" and ".fret" for a song, those of
// OPEN_KINDS for File/open, the export formats' for Alt+E).
struct TypedName {
    std::string base, extension;
};
// Reads a name in the prompt box. Every key goes to the prompt until Enter
// (on a name it takes) or Esc, which it returns.
unsigned short read_name(TypedName &name, NameFor what);
// Alt+E's name: the base alone into `temp` (the format is asked next).
unsigned short read_name(char (&temp)[15]);
