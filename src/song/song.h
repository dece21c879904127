// A song as one value: its columns in a sequence of any length, and the
// settings that belong to it. Every view, edit, file and export works on a
// Song; nothing here knows of the screen or of the editing session.
#pragma once

#include "song/marks.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Song columns a page of the editor has at least, and all that a .gtr song
// file holds: lines 0..19 of 22 columns, the last line 14 long.
constexpr int NUM_COLUMNS = 432;
constexpr int LINE_COLUMNS = 22; // song columns per line
constexpr int LINE_CHARS = 66;   // text characters per line
constexpr int COLUMN_TEXT = 3;   // lyric and 7th-line characters per song column
constexpr int TEXT_CHARS = NUM_COLUMNS * COLUMN_TEXT; // text of a 432-column page

// The longest song: far beyond any real piece (the longest tab of a large
// public archive has under 10,000 columns), and small enough that a song,
// its saved copy and its undo history stay a few megabytes.
constexpr int MAX_COLUMNS = 100000;

// Cell values of the tab and pitch tables. The cells are what a .gtr file
// holds, byte for byte, and the editor marks a bar cell by cell (a bar taken
// out leaves BAR_REMOVED in the first string alone). What a column is, its
// own field says (Column::kind()): on a guitar track it follows these cells,
// on a drum track, whose cells are drum notes 0..127, never.
constexpr short BAR_REMOVED = 70;
constexpr short SPACE_MARK = 71;
constexpr short NO_NOTE = 75;
constexpr short BAR_MARK = 80;

// A drum track's cell holds its drum's General MIDI note 0..127, and
// NO_NOTE an empty cell as on any track: the one drum whose note that is
// (75, claves) is held as -NO_NOTE, which no fret and no mark is.
constexpr short DRUM_ON_NO_NOTE = -NO_NOTE;
constexpr short drum_cell(int note) {
    return note == NO_NOTE ? DRUM_ON_NO_NOTE : (short)note;
}
// The drum note a drum track's cell holds, -1 for none.
constexpr int cell_drum(short cell) {
    if (cell == DRUM_ON_NO_NOTE) return NO_NOTE;
    return cell >= 0 && cell <= 127 && cell != NO_NOTE ? cell : -1;
}

// The strings a track may have: four-string bass to eight-string guitar.
constexpr int MIN_STRINGS = 4;
constexpr int MAX_STRINGS = 8;

// Notes (or nothing), a bar, or a space the S key opened.
enum class ColumnKind : unsigned char { Notes, Bar, Space };

// Time as the score formats count it: 960 ticks a quarter, which 3, 5 and
// 7 divide, so the common tuplets of the common values come out whole.
using Tick = int32_t;
constexpr Tick TICKS_PER_QUARTER = 960;
constexpr Tick TICKS_PER_WHOLE = 4 * TICKS_PER_QUARTER;

// A length of time as an exact fraction of a tick: seven 7:4 sixteenths
// make a quarter exactly, where each on its own is 137 1/7 ticks.
struct TickSpan {
    int64_t num = 0, den = 1;
    TickSpan &operator+=(const TickSpan &o);
    // The nearest whole tick (halves up): what a position is written as.
    Tick rounded() const { return (Tick)((2 * num + den) / (2 * den)); }
};

// How long a column lasts as written: a value (1 whole, 2 half, 4 quarter
// ... 64), up to two dots and a tuplet (n in the time of d; 1:1 none).
// value 0 is no duration of its own: the column lasts one step of the
// song's grid, as every column of a plain tab does.
struct Duration {
    unsigned char value = 0;
    unsigned char dots = 0;
    unsigned char tuplet_n = 1, tuplet_d = 1;
    bool operator==(const Duration &) const = default;
    bool is_set() const { return value != 0; }
    bool tuplet() const { return tuplet_n != tuplet_d; }
    // Exactly, and to the nearest tick.
    TickSpan span() const;
    Tick ticks() const { return span().rounded(); }
    // A value, dots and tuplet a column may hold.
    bool valid() const;
};
// The plain or dotted value (no tuplet, up to two dots) that lasts exactly
// `ticks`, or a Duration that is not set.
Duration duration_of_ticks(Tick ticks);
// "8", "4.", "16 3:2": the words .fret and the border write for it.
std::string duration_text(const Duration &d);
// Reads duration_text's words (value and dots, then an optional "n:d").
bool parse_duration(const std::string &value_and_dots, const std::string &tuplet, Duration &out);

// Everything that belongs to one song column of a track.
struct Column {
    short tab[6];   // frets by string, 0 = the low string, counted from the capo
    short pitch[5]; // staff pitches as they sound, semitones above E2
    char lyric[COLUMN_TEXT];
    char seventh[COLUMN_TEXT];
    // Strings 6 and 7 of a seven- or eight-string track (NO_NOTE on any
    // other); after the rest, so that a six-string column is what it was,
    // and a byte each, so that a column stays small (the undo history holds
    // columns): frets, NO_NOTE and the marks all fit.
    signed char tab_high[MAX_STRINGS - 6];
    // The column's mark (marks.h), 0 for none: a repeat, an ending, a
    // section, a tempo or time change, a jump, a chord name.
    unsigned short mark;
    // The rhythm written per column. Unset, the column lasts one grid step
    // and an empty column continues the note before it, as a plain tab
    // reads; set, its notes last `duration` and an empty column is a rest.
    Duration duration;
    // The second voice: the strings of `held` (a bit a string, 0 the low
    // one) sound for `hold` from this column on, under the notes of the
    // columns that follow, as a held bass under a melody.
    Duration hold;
    unsigned char held = 0;
    unsigned char tie = 0;  // bit s: string s goes on from its note of the column before
    unsigned char ring = 0; // bit s: string s rings on until it is played again
    // What the column is: set where a bar or a space is made, and read
    // through kind(). A byte, so the column stays free of padding: columns
    // compare bytewise.
    ColumnKind kind_ = ColumnKind::Notes;
    bool operator==(const Column &) const = default;
    // Whether anything of the rhythm above is written.
    bool has_rhythm() const { return duration.is_set() || held || tie || ring || hold.is_set(); }

    const ColumnMarks &marks() const { return mark_entry(mark); }
    // False (and nothing set) when the table of marks is full.
    bool set_marks(const ColumnMarks &m) {
        int n = mark_number(m);
        if (n < 0) return false;
        mark = (unsigned short)n;
        return true;
    }

    // The fret cell of string s (0..MAX_STRINGS-1).
    short fret(int s) const { return s < 6 ? tab[s] : tab_high[s - 6]; }
    // False (and nothing set) for a string the column has not, or a value
    // string 6 or 7 cannot hold.
    bool set_fret(int s, short v) {
        if (s < 0 || s >= MAX_STRINGS) return false;
        if (s < 6) {
            tab[s] = v;
            return true;
        }
        if (v < HIGH_CELL_MIN || v > HIGH_CELL_MAX) return false;
        tab_high[s - 6] = (signed char)v;
        return true;
    }
    static constexpr short HIGH_CELL_MIN = -128, HIGH_CELL_MAX = 127;
    // A bar, a space or notes (or nothing), as the tab shows it.
    ColumnKind kind() const { return kind_; }
    bool is_bar() const { return kind_ == ColumnKind::Bar; }
    bool is_space() const { return kind_ == ColumnKind::Space; }
    void set_kind(ColumnKind k) { kind_ = k; }
    // What the tab cells of a guitar track mark: BAR_MARK on the first
    // string a bar, SPACE_MARK on any string a space. A .gtr holds only
    // the cells, and the editor's tables write them.
    ColumnKind cells_kind() const {
        if (tab[0] == BAR_MARK) return ColumnKind::Bar;
        for (short v : tab)
            if (v == SPACE_MARK) return ColumnKind::Space;
        return ColumnKind::Notes;
    }
    void kind_from_cells() { kind_ = cells_kind(); }
    // As the staff shows it: its bars are in the pitch slots.
    bool is_staff_bar() const { return pitch[0] == BAR_MARK; }
};

// The columns of a track, held in chunks of a few hundred: a column put in
// or taken out moves only the columns of its own chunk, so it costs the same
// at any song length, and a copy of a track (the history's shadow, the saved
// song, an undo step's tracks) shares the chunks until either writes to one.
// Reading column i finds its chunk from the one read last, so a walk along
// the song costs what an array's does.
class ColumnStore {
  public:
    // Columns a chunk holds at most: a move shifts at most this many, and a
    // write to a shared chunk copies it (22 kB).
    static constexpr int CHUNK = 512;

    ColumnStore() = default;
    ColumnStore(const ColumnStore &) = default;
    ColumnStore &operator=(const ColumnStore &) = default;
    // What is moved from is left empty.
    ColumnStore(ColumnStore &&o) noexcept { *this = std::move(o); }
    ColumnStore &operator=(ColumnStore &&o) noexcept;

    int size() const { return size_; }
    // Column i, 0 <= i < size().
    const Column &operator[](int i) const {
        int h = find(i);
        return chunks_[(size_t)h]->cols()[i - starts_[(size_t)h]];
    }
    // Column i for writing: its chunk becomes this store's own.
    Column &write(int i);

    // n columns of `fill`; or as many as now, or fewer or more by the
    // columns at the end.
    void assign(int n, const Column &fill);
    void resize(int n, const Column &fill);
    // Columns first..first+count-1 (all held; count may be 0) give way to
    // the k columns of cols, which are not the store's own: a put in, a
    // take out or both. Everything is allocated before anything changes, so
    // that running out of memory leaves the store as it was.
    void replace(int first, int count, const Column *cols, int k);
    // The same k columns written over columns first..first+k-1.
    void overwrite(int first, const Column *cols, int k);

    // The bytes set in `mask` (a byte for each byte of a Column) of columns
    // from..to-1 move by `by` columns (on when > 0, back when < 0); the
    // other bytes of the columns they land on stay, and the columns the move
    // leaves keep what they held. 0 <= from+by and to+by <= size().
    void move_bytes(int from, int to, int by, const unsigned char *mask);

    // The first of columns lo..hi-1 (both hold them) whose bytes differ,
    // hi when none.
    int first_difference(const ColumnStore &o, int lo, int hi) const;

  private:
    // Raw bytes, so that a new chunk costs nothing before its columns are
    // copied in (a column is trivially copyable).
    struct Chunk {
        alignas(Column) unsigned char bytes[CHUNK * sizeof(Column)];
        Column *cols() { return reinterpret_cast<Column *>(bytes); }
        const Column *cols() const { return reinterpret_cast<const Column *>(bytes); }
    };
    using ChunkPtr = std::shared_ptr<Chunk>;

    int find(int i) const {
        int h = hint_;
        if (starts_[(size_t)h] <= i && i < starts_[(size_t)h + 1]) return h;
        return search(i);
    }
    int search(int i) const;
    static ChunkPtr new_chunk();
    int count(int h) const { return starts_[(size_t)h + 1] - starts_[(size_t)h]; }
    int chunks() const { return (int)chunks_.size(); }
    Column *own(int h);
    void splice(int first, int last, std::vector<ChunkPtr> &with, const std::vector<int> &counts);
    void merge_small(int h);

    std::vector<ChunkPtr> chunks_;
    // starts_[h]: the first column of chunk h; one entry more, size_.
    std::vector<int> starts_ = {0};
    int size_ = 0;
    mutable int hint_ = 0;
};

// The parts of a column that Track::insert and erase move: all of it (cut
// and paste), or what S and Delete move in one view, the rest staying put.
enum ColumnParts : unsigned char {
    PART_TAB = 1,     // the tab cells of every string, and the column's marks
    PART_PITCH = 2,   // the staff's pitches
    PART_LYRIC = 4,   // the lyric
    PART_SEVENTH = 8, // the 7th line
    PART_ALL = 15,
};

// A column with no frets, notes, bar, mark or text. constexpr, so that the
// blank column songs are built from is there before any song is made.
constexpr Column blank_column() {
    Column c{};
    for (short &v : c.tab) v = NO_NOTE;
    for (signed char &v : c.tab_high) v = (signed char)NO_NOTE;
    for (short &v : c.pitch) v = NO_NOTE;
    for (char &ch : c.lyric) ch = ' ';
    for (char &ch : c.seventh) ch = ' ';
    return c;
}
// A bar across a track of `strings` strings: BAR_MARK on each (six at
// least), as the tab has always written one.
constexpr Column barred_column(int strings) {
    Column c = blank_column();
    for (int s = 0; s < 6; s++) c.tab[s] = BAR_MARK;
    for (int s = 6; s < strings && s < MAX_STRINGS; s++) c.tab_high[s - 6] = (signed char)BAR_MARK;
    c.kind_ = ColumnKind::Bar;
    return c;
}
bool column_is_blank(const Column &c);
// The column with only the given parts (ColumnParts) of c, the rest blank.
Column column_parts(const Column &c, unsigned char parts);

// The open strings of a track, low string first: as many as it has. The
// one place a track's string count is kept.
struct Tuning {
    short notes[MAX_STRINGS] = {40, 45, 50, 55, 59, 64, 0, 0};
    int count = 6;
    int strings() const { return count; }
    constexpr short operator[](int s) const { return notes[s]; }
    constexpr short &operator[](int s) { return notes[s]; }
    operator short *() { return notes; }
    operator const short *() const { return notes; }
    short *begin() { return notes; }
    short *end() { return notes + count; }
    const short *begin() const { return notes; }
    const short *end() const { return notes + count; }
    bool operator==(const Tuning &o) const {
        if (count != o.count) return false;
        for (int s = 0; s < count; s++)
            if (notes[s] != o.notes[s]) return false;
        return true;
    }
};

// What a track is played on. The default is the editor's guitar: standard
// tuning, no capo, General MIDI's steel-string guitar.
constexpr int GUITAR_PROGRAM = 25;
struct Instrument {
    std::string name;
    int program = GUITAR_PROGRAM; // General MIDI program, 0..127
    bool percussion = false;      // sounds on the drum channel
    Tuning tuning;                // MIDI notes of the open strings
    int capo = 0;
    // Playback, the WAV and the MIDI file leave a muted track out; when any
    // track is solo, the solo tracks sound alone.
    bool mute = false, solo = false;
    int strings() const { return tuning.count; }
    bool operator==(const Instrument &) const = default;
};

// What a song states about itself beyond its tracks, shared by all of them.
// The defaults are the editor's: 120 beats per minute, a column an eighth
// note, 4/4.
struct SongSettings {
    int tempo = 120;
    int grid = 8; // a column lasts 1/grid of a whole note
    int beats = 4, beat_type = 4;
    std::string title, artist;
    bool operator==(const SongSettings &) const = default;
};

// The file a song came from or was last saved to: it saves the same way.
enum class SongFormat { GTR, FRET, IMPORT };

// Lowest column changed through edit/insert/erase/replace since the last
// take_touched, and whether columns moved (then everything from it on
// may differ). Lets the history and the modified mark look at the part
// of a long song that an action touched, not the whole of it.
struct Touched {
    int lo = -1, hi = -1; // columns lo..hi-1; lo < 0: none
    bool moved = false;
    // When the one change was a single insert or erase: where, how many
    // columns (> 0 inserted, < 0 erased) and of which parts, so that the
    // history can keep it as a move and not as the columns after it.
    // An erase may follow a look at the columns it erases (through
    // edit(), as the tables are read): then `looked` says so, and the
    // history checks that the parts left in place are unchanged.
    struct Shift {
        int at = 0, count = 0;
        unsigned char parts = PART_ALL;
        bool looked = false;
    } shift;
    bool only_shift = false;
    void add(int a, int b);
    void add(const Touched &t);
};

// One instrument's part: its strings and its columns, of any length.
class Track : public Instrument {
  public:
    Track(); // NUM_COLUMNS blank columns
    Track(const Track &) = default;
    Track(Track &&) = default;
    // A track put in place of another counts as touched all over.
    Track &operator=(const Track &o);
    Track &operator=(Track &&o);

    Instrument &instrument() { return *this; }
    const Instrument &instrument() const { return *this; }

    // Columns held: never fewer than NUM_COLUMNS. Columns past the end are
    // blank; writing one makes the track that long. at() never grows it.
    int size() const { return cols_.size(); }
    const Column &at(int col) const;
    // Column col for writing, the track grown to hold it; nullptr outside
    // 0..MAX_COLUMNS-1.
    Column *edit(int col);

    // One more than the last column that holds anything (0 for an empty track).
    int used() const;
    // Columns the page shows: the page of NUM_COLUMNS that a .gtr song
    // fills, as it always was; a longer track in whole lines, with an empty
    // line after its last used column to write on.
    int extent() const;

    // Whole columns (PART_ALL): inserted columns push the later ones on
    // (blank ones pushed past the page drop off), false (nothing changed)
    // past MAX_COLUMNS; erased ones close up. Only some parts, as S and
    // Delete do in a view: those parts of the later columns move and the
    // rest stays; an insert grows the track only by the columns whose
    // moving parts are not blank at its end, an erase leaves blank parts
    // at the end and the length as it was.
    bool insert(int at, const std::vector<Column> &cols, unsigned char parts = PART_ALL);
    void erase(int first, int count, unsigned char parts = PART_ALL);
    void replace(int first, int count, const std::vector<Column> &cols);
    std::vector<Column> slice(int first, int count) const;
    void clear();

    Touched take_touched();
    const Touched &touched() const { return touched_; }
    // A number that changes with every write to the columns, unique over
    // the program's run (a copy shares it while its columns are the
    // same): what a view may key a look over the whole track on, so that
    // it is not made again on every key.
    uint64_t version() const { return version_; }
    // The columns written (through edit) since version `since`, newest
    // first, when only such writes came after it and they are few enough
    // to be known; false when more happened (an insert, an erase, a track
    // put in place) or the record does not reach back that far.
    bool edits_since(uint64_t since, std::vector<int> &cols) const;

    // Same instrument and columns (trailing blank columns do not count).
    bool operator==(const Track &o) const;
    bool same_columns(const Track &o, int lo, int hi) const;

  private:
    void forget_used();
    void note_shift(int at, int count, unsigned char parts);
    void changed();
    uint64_t version_ = 0;
    // The last writes through edit: the version each left and the one it
    // found, and the column.
    struct Edit {
        uint64_t before, after;
        int col;
    };
    static constexpr int EDITS_KEPT = 16;
    Edit edits_[EDITS_KEPT] = {};
    int edits_next_ = 0;
    ColumnStore cols_;
    Touched touched_;
    mutable int used_ = 0;
    mutable int unsure_from_ = -1;
};

// Whether any column of a track passes a test, kept from one key to the
// next: after a few cells written only those are looked at, and the whole
// track only after a larger change. One watch a track.
class ColumnWatch {
  public:
    explicit ColumnWatch(bool (*test)(const Column &)) : test_(test) {}
    bool any(const Track &t);

  private:
    bool (*test_)(const Column &);
    uint64_t version_ = 0; // of the track when last looked at; 0 never
    bool has_ = false;
    int witness_ = -1; // a column that passes, when has_
    std::vector<int> cols_;
};

// The structure at column col of track `track` (a repeat, an ending, a
// section, a tempo or time change, a jump), the chord name left out: the
// track's own, else another track's where that track's column col is the
// same kind of column (a bar where this one has a bar). Tracks laid on one
// grid share their columns, and a track whose bar lacks a mark still plays
// it; tracks laid each beat by its own duration have their bars at columns
// of their own, and each keeps the structure on its own bars (the readers
// and the Bar dialog mark every track).
ColumnMarks song_marks(const class Song &song, int track, int col);
// The same for the active track.
ColumnMarks song_marks(const class Song &song, int col);
// The structure of columns from..to as one (chord names left out): what
// ends and what starts at the place between two steps of the exports (a
// bar takes no step, so its marks and those of the column after it meet).
ColumnMarks marks_between(const class Song &song, int track, int from, int to);
// Whether any column of any track holds a mark.
bool song_has_marks(const class Song &song);

// The most tracks a song holds: more than any band's score needs.
constexpr int MAX_TRACKS = 64;

class Song {
  public:
    Song(); // one six-string guitar track of NUM_COLUMNS blank columns
    Song(const Song &) = default;
    Song(Song &&) = default;
    // A song put in place of another counts as touched all over, so the
    // history and the modified mark see the change.
    Song &operator=(const Song &o);
    Song &operator=(Song &&o);

    // The tracks, at least one.
    int track_count() const { return (int)tracks_.size(); }
    Track &track(int i) { return tracks_[(size_t)i]; }
    const Track &track(int i) const { return tracks_[(size_t)i]; }
    // The track the one-track views work on (the editor's cursor is on it):
    // not part of what the song is, == ignores it.
    int active() const { return active_; }
    void set_active(int i);
    Track &track() { return tracks_[(size_t)active_]; }
    const Track &track() const { return tracks_[(size_t)active_]; }
    const std::vector<Track> &tracks() const { return tracks_; }
    // All the tracks replaced (at least one): a change of layout.
    void set_tracks(std::vector<Track> t);
    // Adds a track (at `at`, -1: at the end); false past MAX_TRACKS.
    bool add_track(const Track &t, int at = -1);
    // Takes out track i; the last one stays.
    bool remove_track(int i);
    // Whether tracks were added, taken out or replaced since the last
    // take_layout_changed.
    bool take_layout_changed();
    // The song has one six-string, non-percussion track: all a .gtr holds.
    bool one_guitar() const;

    // The active track's columns, as Track has them.
    int size() const { return track().size(); }
    const Column &at(int col) const { return track().at(col); }
    Column *edit(int col) { return track().edit(col); }
    int used() const { return track().used(); }
    int extent() const { return track().extent(); }
    bool insert(int at, const std::vector<Column> &cols, unsigned char parts = PART_ALL) {
        return track().insert(at, cols, parts);
    }
    void erase(int first, int count, unsigned char parts = PART_ALL) {
        track().erase(first, count, parts);
    }
    void replace(int first, int count, const std::vector<Column> &cols) {
        track().replace(first, count, cols);
    }
    std::vector<Column> slice(int first, int count) const { return track().slice(first, count); }
    // Every track back to NUM_COLUMNS blank columns; settings kept.
    void clear();

    using Touched = ::Touched;
    // What the active track's columns took; the touched record of every
    // other track is in `others` (the history makes a whole-song step of it).
    Touched take_touched();
    const Touched &touched() const { return track().touched(); }
    // Whether a track other than the active one has touched columns.
    bool others_touched() const;

    // Same settings and tracks (trailing blank columns do not count).
    bool operator==(const Song &o) const;
    // Whether the active tracks of the two songs agree in columns lo .. hi-1.
    bool same_columns(const Song &o, int lo, int hi) const {
        return track().same_columns(o.track(), lo, hi);
    }

    SongSettings settings;
    SongFormat format = SongFormat::GTR; // not part of what the song is: == ignores it

  private:
    std::vector<Track> tracks_;
    int active_ = 0;
    bool layout_changed_ = false;
};
