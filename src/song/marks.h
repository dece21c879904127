// What a column says about the song's structure and harmony: repeats,
// alternate endings, a section name, a tempo or time change, the jumps of a
// score (D.C., D.S., al Fine, al Coda) and a chord name.
//
// A column holds them as one small number (Column::mark), an entry of a
// table kept for the whole program, where equal marks share one entry. So a
// mark moves with its column through every column operation (S and Delete,
// cut and paste, undo, the imports), one history holds it with the columns,
// and a column stays a small value of plain bytes. Entries are never taken
// out: a number in the undo history or on the clipboard always means what
// it meant.
//
// Structure is the song's: the Bar dialog puts it on the bar column of every
// track (tracks share the column timeline), and song_marks() reads it from
// the first track that has any at a column. A chord name belongs to the
// track whose column it is over.
#pragma once

#include <cstdint>
#include <string>

// The jumps a bar can end with, played once each.
enum class Jump : unsigned char {
    NONE,
    DA_CAPO,           // D.C.
    DAL_SEGNO,         // D.S.
    DA_CAPO_AL_FINE,   // D.C. al Fine
    DA_CAPO_AL_CODA,   // D.C. al Coda
    DAL_SEGNO_AL_FINE, // D.S. al Fine
    DAL_SEGNO_AL_CODA, // D.S. al Coda
};

// A mark stands at a column: what ends there (the measure before it: a
// repeat's close, a jump, Fine, To Coda) and what starts there (the measure
// after it: a repeat's open, its endings, a section, a tempo, a time, a
// segno or coda sign).
struct ColumnMarks {
    bool repeat_open = false;
    int repeat_close = 0; // times the repeat is played in all (2..99), 0: none ends here
    uint32_t endings = 0; // the alternate endings the measure after is, bit 0 the first
    std::string section;  // a section or marker name, UTF-8
    int tempo = 0;        // a tempo from here on (20..400), 0: none
    int beats = 0;        // a time signature from here on, 0: none
    int beat_type = 0;
    bool segno = false;   // the sign D.S. goes back to
    bool coda = false;    // the coda sign To Coda goes to
    bool fine = false;    // where al Fine stops
    bool to_coda = false; // where al Coda leaves for the coda
    Jump jump = Jump::NONE;
    std::string chord; // a chord name over the column ("Am7"), UTF-8

    bool empty() const { return *this == ColumnMarks{}; }
    // Anything but the chord name.
    bool structure() const;
    bool operator==(const ColumnMarks &) const = default;
};

constexpr int REPEAT_MAX = 99;
constexpr int ENDING_MAX = 32; // endings are 1..32
constexpr int MARK_TEXT_BYTES = 200;

// The number of a mark (0 for none), or -1 when the table is full (65,535
// different marks: far beyond any song; a reader refuses the file).
int mark_number(const ColumnMarks &m);
// The mark a number stands for (an empty one for 0 or a number never
// given). Safe from a signal handler: it reads, allocates nothing.
const ColumnMarks &mark_entry(unsigned short number);

// "1.", "1.-3.", "1.,3." for the endings of a mask; "" for none.
std::string endings_text(uint32_t endings);
// Reads "1", "1-3", "1,3", "1.-3." back; false for anything else.
bool parse_endings(const std::string &text, uint32_t &endings);
// "D.C. al Fine" and so on; "" for none.
const char *jump_text(Jump j);
// The file word of a jump ("dc-fine") and back.
const char *jump_word(Jump j);
bool jump_from_word(const std::string &w, Jump &j);
