// The Song dialog: the song's own title, artist, tuning, capo, tempo, rhythm
// grid and time signature, in the style of the preference dialogs.
#include "console/asm.h"
#include "console/paste.h"
#include "display/form.h"
#include "display/graph.h"
#include "formats/notes.h"
#include "menus/menus.h"
#include "song/global.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// What the dialog edits: the song's settings, and the tuning and capo of the
// track under the cursor.
struct DialogValues {
    SongSettings song;
    Tuning tuning;
    int capo;
};

// The values are screen rows, so a row number serves both for drawing and for choosing the
// setting. The order matters: the strings fill rows 8..13, and row - STRING_LOW is the index into
// the tuning, 0 for the lowest string.
enum Row : short {
    TITLE = 5,
    ARTIST,
    PRESET,
    STRING_LOW, // string 6, the low E of standard tuning
    STRING_HIGH = STRING_LOW + 5,
    CAPO,
    TEMPO,
    GRID,
    BEATS,
    BEAT_TYPE,
};
constexpr short FIRST_ROW = TITLE, LAST_ROW = BEAT_TYPE;
constexpr short LABEL_COL = 20, VALUE_COL = 42, LAST_INSIDE = 62;
constexpr short NOTE_ROW = 20;
// Both end columns count: 62 - 42 + 1 gives 21 cells.
constexpr int VALUE_WIDTH = LAST_INSIDE - VALUE_COL + 1;
// This bounds what typing and pasting add; a longer text already in the song is kept as it is.
constexpr size_t TEXT_MAX = 60; // bytes of a title or an artist typed here

// Notes are numbered as in MIDI, where 60 is C4 and one step is a semitone.
constexpr int LOWEST_STRING = 23, HIGHEST_STRING = 76; // B0, E5
constexpr int CAPO_MAX = 12, BEATS_MAX = 32;
const int GRIDS[] = {4, 8, 16, 32};
// These run parallel to GRIDS: value_text uses the index of a grid value to find its name.
const char *const GRID_NAMES[] = {"quarter", "eighth", "sixteenth", "thirty-second"};
const int BEAT_TYPES[] = {2, 4, 8, 16};

const FormMarker MARKER{VALUE_COL - 2, FIRST_ROW, LAST_ROW, FIRST_ROW, LAST_ROW};

// The default case takes every other row for a string, so row must lie within FIRST_ROW..LAST_ROW.
const char *label(short row) {
    static const char *const strings[6] = {"String 6 (lowest)", "String 5", "String 4",
                                           "String 3",          "String 2", "String 1"};
    switch (row) {
    case TITLE:
        return "Title";
    case ARTIST:
        return "Artist";
    case PRESET:
        return "Tuning";
    case CAPO:
        return "Capo (0-12)";
    case TEMPO:
        return "Tempo (20-400)";
    case GRID:
        return "A column lasts";
    case BEATS:
        return "Beats (1-32)";
    case BEAT_TYPE:
        return "Beat type";
    default:
        return strings[row - STRING_LOW];
    }
}

int preset_of(const DialogValues &s) {
    const std::vector<TuningPreset> &presets = song_dialog_presets();
    for (size_t i = 0; i < presets.size(); i++)
        if (std::equal(s.tuning.notes, s.tuning.notes + 6, presets[i].notes)) return (int)i;
    return -1;
}

template <class T, size_t N> int index_of(const T (&list)[N], T v) {
    for (size_t i = 0; i < N; i++)
        if (list[i] == v) return (int)i;
    return -1;
}

// The value before or after v, wrapping at the ends. A value not in the list enters it at the
// first entry going right and at the last going left.
template <class T, size_t N> T step_in(const T (&list)[N], T v, int by) {
    int i = index_of(list, v);
    if (i < 0) return list[by > 0 ? 0 : N - 1];
    // Adding N keeps the remainder from going negative: Left from the first of four entries gives
    // (0 - 1 + 4) % 4 = 3, the last.
    return list[(i + by + (int)N) % (int)N];
}

std::string value_text(const DialogValues &s, short row) {
    switch (row) {
    case TITLE:
        return s.song.title;
    case ARTIST:
        return s.song.artist;
    case PRESET: {
        int p = preset_of(s);
        return p >= 0 ? song_dialog_presets()[(size_t)p].name : "custom";
    }
    case CAPO:
        return std::to_string(s.capo);
    case TEMPO:
        return std::to_string(s.song.tempo);
    case GRID: {
        int i = index_of(GRIDS, s.song.grid);
        return i >= 0 ? GRID_NAMES[i] : std::to_string(s.song.grid);
    }
    case BEATS:
        return std::to_string(s.song.beats);
    case BEAT_TYPE:
        return std::to_string(s.song.beat_type);
    default:
        return note_name(s.tuning[row - STRING_LOW]);
    }
}

void show_value(const DialogValues &s, short row) {
    std::string text = value_text(s, row);
    // A long title shows its end, where typing goes on.
    if (text.size() > (size_t)VALUE_WIDTH) text = text.substr(text.size() - VALUE_WIDTH);
    form_field(VALUE_COL, row, VALUE_WIDTH, text);
}

void show_values(const DialogValues &s) {
    for (short row = FIRST_ROW; row <= LAST_ROW; row++) show_value(s, row);
}

// A line under the rows: what went wrong, or the keys to use.
void show_note(const char *text) {
    form_note(LABEL_COL, LAST_INSIDE, NOTE_ROW, text);
}

const char *const HINT = "Left/Right change, digits set a number";

// Left or Right on a row of choices.
void change(DialogValues &s, short row, int by) {
    switch (row) {
    case PRESET: {
        const std::vector<TuningPreset> &presets = song_dialog_presets();
        int n = (int)presets.size(), p = preset_of(s);
        p = p < 0 ? (by > 0 ? 0 : n - 1) : (p + by + n) % n;
        std::copy(presets[(size_t)p].notes, presets[(size_t)p].notes + 6, s.tuning.notes);
        break;
    }
    case CAPO:
        s.capo = std::clamp(s.capo + by, 0, CAPO_MAX);
        break;
    case TEMPO:
        s.song.tempo = std::clamp(s.song.tempo + by, TEMPO_MIN, TEMPO_MAX);
        break;
    case GRID:
        s.song.grid = step_in(GRIDS, s.song.grid, by);
        break;
    case BEATS:
        s.song.beats = std::clamp(s.song.beats + by, 1, BEATS_MAX);
        break;
    case BEAT_TYPE:
        s.song.beat_type = step_in(BEAT_TYPES, s.song.beat_type, by);
        break;
    default:
        if (row >= STRING_LOW && row <= STRING_HIGH) {
            short &n = s.tuning[row - STRING_LOW];
            n = (short)std::clamp(n + by, LOWEST_STRING, HIGHEST_STRING);
        }
        return;
    }
}

// A number typed on row `row`, first digit `key`: taken when in range,
// else the value stays and the note says what the row takes. Returns the
// key that ended the number.
ushort type_number(DialogValues &s, short row, ushort key) {
    int *to = row == CAPO ? &s.capo : row == TEMPO ? &s.song.tempo : &s.song.beats;
    int lo = row == CAPO ? 0 : row == TEMPO ? TEMPO_MIN : 1;
    int hi = row == CAPO ? CAPO_MAX : row == TEMPO ? TEMPO_MAX : BEATS_MAX;
    std::string digits = form_digits(VALUE_COL, row, VALUE_WIDTH, key, key);
    int v = std::stoi(digits);
    if (v >= lo && v <= hi) {
        *to = v;
        show_note(HINT);
    } else {
        char text[48];
        snprintf(text, sizeof text, "%s takes %d to %d",
                 row == CAPO    ? "Capo"
                 : row == TEMPO ? "Tempo"
                                : "Beats",
                 lo, hi);
        show_note(text);
    }
    show_value(s, row);
    return key;
}

ushort typed(DialogValues &s, ushort key, short row) {
    if (row == TITLE || row == ARTIST) {
        std::string &text = row == TITLE ? s.song.title : s.song.artist;
        if (key >= 32 && key <= 126) {
            if (text.size() < TEXT_MAX) text += (char)key;
        } else if (is_paste_key(key)) {
            text += paste_first_line(key, TEXT_MAX - std::min(text.size(), TEXT_MAX));
        } else if (key == KEY_BACKSPACE) {
            // A whole UTF-8 character goes.
            while (!text.empty() && ((unsigned char)text.back() & 0xC0) == 0x80) text.pop_back();
            if (!text.empty()) text.pop_back();
        } else {
            return key;
        }
        show_value(s, row);
        return 0;
    }
    if (key == KEY_LEFT || key == KEY_RIGHT) {
        change(s, row, key == KEY_RIGHT ? 1 : -1);
        show_value(s, row);
        // A string changed may make or break a preset, a preset all strings.
        for (short r = PRESET; r <= STRING_HIGH; r++) show_value(s, r);
        return 0;
    }
    if (key >= '0' && key <= '9' && (row == CAPO || row == TEMPO || row == BEATS))
        return type_number(s, row, key);
    return key;
}

} // namespace

const std::vector<TuningPreset> &song_dialog_presets() {
    // The table is copied once, on the first call, so the reference returned stays good for the
    // rest of the run.
    static const std::vector<TuningPreset> presets(TUNING_PRESETS,
                                                   TUNING_PRESETS + TUNING_PRESET_COUNT);
    return presets;
}

void Song_Dialog() {
    DialogValues s{edited_song().settings, edited_song().track().tuning,
                   edited_song().track().capo};

    HideMouse();
    form_frame(17, 63, 2, 22, 34, "Song Settings");
    for (short row = FIRST_ROW; row <= LAST_ROW; row++)
        form_text(LABEL_COL, row, label(row), ATTR_FORM);
    show_note(HINT);
    form_text(30, 21, "Return Saves Values", ATTR_YELLOW);
    show_values(s);
    MakeMouse();

    short pos = FIRST_ROW;
    bool entered =
        form_loop(MARKER, pos, [&](ushort key, short row) { return typed(s, key, row); });
    if (!entered) return;
    // The key loop makes the change one undo step.
    Song &song = edited_song();
    if (!(s.song == song.settings)) song.settings = s.song;
    // Its string rows are six: a track of other strings keeps its tuning
    // (the Track dialog sets that).
    if (song.track().strings() == 6 && !(s.tuning == song.track().tuning))
        song.track().tuning = s.tuning;
    if (s.capo != song.track().capo) song.track().capo = s.capo;
}
