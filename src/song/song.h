// A song as one value: its columns in a sequence of any length, and the
// settings that belong to it. Every view, edit, file and export works on a
// Song; nothing here knows of the screen or of the editing session.
#pragma once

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

// Cell values of the tab and pitch tables.
constexpr short BAR_REMOVED = 70;
constexpr short SPACE_MARK = 71;
constexpr short NO_NOTE = 75;
constexpr short BAR_MARK = 80;

// Everything that belongs to one song column.
struct Column {
    short tab[6];   // frets by string, 0 = the low string, counted from the capo
    short pitch[5]; // staff pitches as they sound, semitones above E2
    char lyric[COLUMN_TEXT];
    char seventh[COLUMN_TEXT];
    bool operator==(const Column &) const = default;
};

// A column with no frets, notes, bar, mark or text. constexpr, so that the
// blank column songs are built from is there before any song is made.
constexpr Column blank_column() {
    Column c{};
    for (short &v : c.tab) v = NO_NOTE;
    for (short &v : c.pitch) v = NO_NOTE;
    for (char &ch : c.lyric) ch = ' ';
    for (char &ch : c.seventh) ch = ' ';
    return c;
}
bool column_is_blank(const Column &c);

// What a song states about itself beyond its columns. The defaults are the
// editor's: standard tuning, no capo, 120 beats per minute, a column an
// eighth note, 4/4.
struct SongSettings {
    short tuning[6] = {40, 45, 50, 55, 59, 64}; // MIDI notes of the open strings, low E first
    int capo = 0;
    int tempo = 120;
    int grid = 8; // a column lasts 1/grid of a whole note
    int beats = 4, beat_type = 4;
    std::string title, artist;
    bool operator==(const SongSettings &) const = default;
};

// The file a song came from or was last saved to: it saves the same way.
enum class SongFormat { GTR, FRET, IMPORT };

class Song {
  public:
    Song(); // NUM_COLUMNS blank columns
    Song(const Song &) = default;
    Song(Song &&) = default;
    // A song put in place of another counts as touched all over, so the
    // history and the modified mark see the change.
    Song &operator=(const Song &o);
    Song &operator=(Song &&o);

    // Columns held: never fewer than NUM_COLUMNS. Columns past the end are
    // blank; writing one makes the song that long.
    int size() const { return (int)cols_.size(); }
    const Column &at(int col) const;
    // Column col for writing, the song grown to hold it; nullptr outside
    // 0..MAX_COLUMNS-1.
    Column *edit(int col);

    // One more than the last column that holds anything (0 for an empty song).
    int used() const;
    // Columns the page shows: the page of NUM_COLUMNS that a .gtr song
    // fills, as it always was; a longer song in whole lines, with an empty
    // line after its last used column to write on.
    int extent() const;

    // Opens cols at column `at`, the later columns moving on; false (and
    // nothing changed) when the song would pass MAX_COLUMNS.
    bool insert(int at, const std::vector<Column> &cols);
    // Takes out count columns from first on; the later ones close up.
    void erase(int first, int count);
    // Replaces `count` columns from first on with cols (an undo step).
    void replace(int first, int count, const std::vector<Column> &cols);
    // Columns first .. first+count-1 (blank past the end).
    std::vector<Column> slice(int first, int count) const;
    // Back to a new song's NUM_COLUMNS blank columns; settings kept.
    void clear();

    // Lowest column changed through edit/insert/erase/replace since the last
    // take_touched, and whether columns moved (then everything from it on
    // may differ). Lets the history and the modified mark look at the part
    // of a long song that an action touched, not the whole of it.
    struct Touched {
        int lo = -1, hi = -1; // columns lo..hi-1; lo < 0: none
        bool moved = false;
        void add(int a, int b);
        void add(const Touched &t);
    };
    Touched take_touched();
    const Touched &touched() const { return touched_; }

    // Same columns (trailing blank columns do not count) and settings.
    bool operator==(const Song &o) const;
    // Whether the two songs agree in columns lo .. hi-1.
    bool same_columns(const Song &o, int lo, int hi) const;

    SongSettings settings;
    SongFormat format = SongFormat::GTR; // not part of what the song is: == ignores it

  private:
    // After columns moved: used() looks at the whole song again.
    void forget_used();
    std::vector<Column> cols_;
    Touched touched_;
    // used() as last worked out, and the highest column written at or past
    // its end since (-1: none), so that used() looks only at those: the page
    // asks for it at every key.
    mutable int used_ = 0;
    mutable int unsure_from_ = -1;
};
