/*
 * Reads the open-string notes of a track from text and writes them back as text. Text is tried as
 * the name of a preset first, then as notes; parse_track_tuning puts the presets of other string
 * counts before the six-string forms and takes bare notes with octaves last. Notes are MIDI
 * numbers, low string first, and letters without an octave are placed near the standard guitar
 * strings. The writers go the other way and leave octaves out only where the reader would find the
 * same notes again. The parsers fill their output only on success.
 */
#include "song/tuning.h"

#include <cctype>
#include <vector>

// Standard has to stay first: is_standard_tuning compares with entry 0, and parse_tuning_notes
// places notes without an octave around its strings. The second field must be in the form key_form
// produces, or a lookup can never match it.
const TuningPreset TUNING_PRESETS[TUNING_PRESET_COUNT] = {
    {"Standard", "standard", {40, 45, 50, 55, 59, 64}},
    {"Drop D", "drop-d", {38, 45, 50, 55, 59, 64}},
    {"Double drop D", "double-drop-d", {38, 45, 50, 55, 59, 62}},
    {"DADGAD", "dadgad", {38, 45, 50, 55, 57, 62}},
    {"Open D", "open-d", {38, 45, 50, 54, 57, 62}},
    {"Open G", "open-g", {38, 43, 50, 55, 59, 62}},
    {"Open E", "open-e", {40, 47, 52, 56, 59, 64}},
    {"Open C", "open-c", {36, 43, 48, 55, 60, 64}},
    {"Half step down", "half-step-down", {39, 44, 49, 54, 58, 63}},
    {"Whole step down", "whole-step-down", {38, 43, 48, 53, 57, 62}},
};

const StringsPreset STRINGS_PRESETS[STRINGS_PRESET_COUNT] = {
    {"Bass", "bass", 4, {28, 33, 38, 43}, 33},
    {"Five-string bass", "five-string-bass", 5, {23, 28, 33, 38, 43}, 33},
    {"Seven-string", "seven-string", 7, {35, 40, 45, 50, 55, 59, 64}, 25},
    {"Eight-string", "eight-string", 8, {30, 35, 40, 45, 50, 55, 59, 64}, 25},
};

namespace {

// Sharps only, so a flat that was read is written as its sharp: Eb comes back as D#.
const char *const NAMES[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// Semitones above C, indexed from A, which is why C's 0 stands third.
constexpr int LETTER_CLASS[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G

// Lower case, words joined by one hyphen.
std::string key_form(std::string_view name) {
    std::string k;
    for (char ch : name) {
        if (ch == ' ' || ch == '-' || ch == '_' || ch == '\t') {
            // Separators at the start add nothing and a run of them adds one hyphen, so " Drop _D"
            // becomes "drop-d".
            if (!k.empty() && k.back() != '-') k += '-';
        } else {
            k += (char)tolower((unsigned char)ch);
        }
    }
    while (!k.empty() && k.back() == '-') k.pop_back();
    return k;
}

// The letter and accidental at the start of w: its pitch class and length.
int class_prefix(std::string_view w, size_t &len) {
    // On -1 len is left unset, so callers must test the result before they use it.
    if (w.empty()) return -1;
    char l = (char)toupper((unsigned char)w[0]);
    if (l < 'A' || l > 'G') return -1;
    int pc = LETTER_CLASS[l - 'A'];
    len = 1;
    // Only a small b is a flat; in "DGB" the capital B begins a note of its own.
    if (w.size() > 1 && (w[1] == '#' || w[1] == 'b')) {
        // A flat adds 11 rather than taking 1 away, which keeps the sum from going negative: Cb is
        // (0 + 11) % 12 = 11, the class of B.
        pc = (pc + (w[1] == '#' ? 1 : 11)) % 12;
        len = 2;
    }
    return pc;
}

} // namespace

bool valid_grid(int grid) {
    return grid == 4 || grid == 8 || grid == 16 || grid == 32;
}

const TuningPreset *tuning_preset(std::string_view name) {
    std::string k = key_form(name);
    for (const TuningPreset &p : TUNING_PRESETS)
        if (k == p.key) return &p;
    return nullptr;
}

// Reads six notes and matches them exactly, octaves included.
const TuningPreset *preset_of(const short *notes) {
    for (const TuningPreset &p : TUNING_PRESETS) {
        bool same = true;
        for (int s = 0; s < 6; s++) same = same && p.notes[s] == notes[s];
        if (same) return &p;
    }
    return nullptr;
}

bool is_standard_tuning(const short *notes) {
    return preset_of(notes) == &TUNING_PRESETS[0];
}

std::string note_name(int midi) {
    if (midi < 0) return "?";
    // MIDI 40 gives 40 % 12 = 4 and 40 / 12 - 1 = 2, hence E2.
    return NAMES[midi % 12] + std::to_string(midi / 12 - 1);
}

int note_class(std::string_view name) {
    size_t len;
    int pc = class_prefix(name, len);
    // The whole text must be the note, so "E2" gives -1 here.
    return pc >= 0 && len == name.size() ? pc : -1;
}

int note_number(std::string_view name) {
    size_t len;
    int pc = class_prefix(name, len);
    // Exactly one octave digit must follow the letter and accidental.
    if (pc < 0 || name.size() != len + 1 || name[len] < '0' || name[len] > '9') return -1;
    // The letter names the octave: B#3 is C4, Cb4 is B3.
    int letter = LETTER_CLASS[toupper((unsigned char)name[0]) - 'A'];
    int shift = len == 2 ? (name[1] == '#' ? 1 : -1) : 0;
    // The shift is added after the octave and without wrapping: Cb4 is 12 * 5 + 0 - 1 = 59.
    return 12 * (name[len] - '0' + 1) + letter + shift;
}

bool parse_tuning_notes(std::string_view text, short *out) {
    // Words split at blanks and commas; a single word of letters alone
    // ("DADGAD", "EbAbDbGbBbEb") is split at each letter.
    // A comma stands between two notes: "E,A,D,G,B,E," or "E,,A" is no list.
    std::vector<std::string_view> words;
    size_t i = 0;
    bool comma = false; // one waits for the word after it
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t')) {
            if (text[i] == ',') {
                if (comma || words.empty()) return false;
                comma = true;
            }
            i++;
        }
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != ',' && text[j] != '\t') j++;
        if (j > i) {
            words.push_back(text.substr(i, j - i));
            comma = false;
        }
        i = j;
    }
    if (comma) return false;
    if (words.size() == 1) {
        std::string_view w = words[0];
        // The words are views into text, so w stays valid when the list is emptied.
        words.clear();
        size_t k = 0;
        while (k < w.size()) {
            size_t len;
            if (class_prefix(w.substr(k), len) < 0) return false;
            words.push_back(w.substr(k, len));
            k += len;
        }
    }
    if (words.size() != 6) return false;
    short notes[6];
    for (int s = 0; s < 6; s++) {
        int m = note_number(words[(size_t)s]);
        if (m < 0) {
            int pc = note_class(words[(size_t)s]);
            if (pc < 0) return false;
            // Nearest the standard string: from a tritone below to a fourth above.
            int std_note = TUNING_PRESETS[0].notes[s];
            // Twelve notes in a row hold every pitch class once, so the search ends by std_note +
            // 5. For D on the low string it runs from 34 to 38, for A up to 45.
            m = std_note - 6;
            while (m % 12 != pc) m++;
        }
        if (m < LOWEST_OPEN_NOTE || m > HIGHEST_OPEN_NOTE) return false;
        notes[s] = (short)m;
    }
    for (int s = 0; s < 6; s++) out[s] = notes[s];
    return true;
}

bool parse_tuning(std::string_view text, short *out) {
    if (const TuningPreset *p = tuning_preset(text)) {
        for (int s = 0; s < 6; s++) out[s] = p->notes[s];
        return true;
    }
    return parse_tuning_notes(text, out);
}

std::string tuning_text(const short *notes) {
    std::string letters;
    // Appended piece by piece: g++ -O3 warns falsely (-Wrestrict) on a
    // literal + a temporary string.
    for (int s = 0; s < 6; s++) {
        if (s) letters += ' ';
        letters += NAMES[notes[s] % 12];
    }
    // The letters are kept only if they read back as the same notes. A low string of 28 would be
    // written E and read as 40, so that tuning gets octaves on all its strings.
    short back[6];
    bool same = parse_tuning_notes(letters, back);
    for (int s = 0; s < 6 && same; s++) same = back[s] == notes[s];
    if (same) return letters;
    std::string full;
    for (int s = 0; s < 6; s++) {
        if (s) full += ' ';
        full += note_name(notes[s]);
    }
    return full;
}

const StringsPreset *strings_preset(std::string_view name) {
    std::string k = key_form(name);
    for (const StringsPreset &p : STRINGS_PRESETS)
        if (k == p.key) return &p;
    return nullptr;
}

// Six strings, or a count no preset has, leave the default six-string guitar of Tuning.
Tuning standard_tuning(int strings) {
    Tuning t;
    for (const StringsPreset &p : STRINGS_PRESETS)
        if (p.strings == strings) {
            t.count = strings;
            for (int s = 0; s < MAX_STRINGS; s++) t.notes[s] = s < strings ? p.notes[s] : 0;
        }
    return t;
}

bool parse_track_tuning(std::string_view text, Tuning &out) {
    if (const StringsPreset *p = strings_preset(text)) {
        out = standard_tuning(p->strings);
        // The named preset's own notes are put in, since standard_tuning chooses by string count
        // alone.
        for (int s = 0; s < p->strings; s++) out.notes[s] = p->notes[s];
        return true;
    }
    short six[6];
    if (parse_tuning(text, six)) {
        Tuning t;
        for (int s = 0; s < 6; s++) t.notes[s] = six[s];
        out = t;
        return true;
    }
    // Notes with octaves, as many as the strings.
    Tuning t;
    // The count doubles as the index of the next free slot.
    t.count = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ',')) i++;
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != ',') j++;
        if (j == i) break;
        int m = note_number(text.substr(i, j - i));
        // The test for a full tuning comes before the write, so a ninth note is refused and never
        // stored past the array.
        if (m < LOWEST_OPEN_NOTE || m > HIGHEST_OPEN_NOTE || t.count == MAX_STRINGS) return false;
        t.notes[t.count++] = (short)m;
        i = j;
    }
    if (t.count < MIN_STRINGS) return false;
    // Clears the guitar notes that Tuning starts with from the slots past the count.
    for (int s = t.count; s < MAX_STRINGS; s++) t.notes[s] = 0;
    out = t;
    return true;
}

std::string track_tuning_text(const Tuning &t) {
    if (t.count == 6) return tuning_text(t.notes);
    std::string full;
    for (int s = 0; s < t.count; s++) {
        if (s) full += ' ';
        full += note_name(t.notes[s]);
    }
    return full;
}

bool valid_tuning(const Tuning &t) {
    // The count is checked first because it bounds the loop over the fixed array.
    if (t.count < MIN_STRINGS || t.count > MAX_STRINGS) return false;
    for (int s = 0; s < t.count; s++)
        if (t.notes[s] < LOWEST_OPEN_NOTE || t.notes[s] > HIGHEST_OPEN_NOTE) return false;
    return true;
}
