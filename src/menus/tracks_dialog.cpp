// The Track dialog (F3): the song's tracks, and the instrument, strings,
// capo and playback flags of each, in the style of the Song dialog.
#include "console/asm.h"
#include "console/paste.h"
#include "display/form.h"
#include "display/graph.h"
#include "menus/menus.h"
#include "song/columns.h"
#include "song/global.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A row of the dialog's list: the instrument as edited, and the track of
// the song it came from (-1 for one added here).
struct Entry {
    // A copy: the song's own track stays untouched until Return.
    Instrument instrument;
    // Travels with the entry when the list is reordered, and is how Track_Dialog() finds the notes
    // again. Three tracks with the second deleted leave 0 and 2 here.
    int from;
};

struct Values {
    std::vector<Entry> tracks;
    // Has to index an entry at all times, as the functions below use it unchecked. list_key()
    // keeps this true by refusing to delete the last track and by moving the index along with each
    // change.
    int current = 0; // the entry the rows below the list edit
    int added = 0;   // tracks added, for their names
};

constexpr short LIST_ROW = 5, LIST_ROWS = 4;
enum DialogRow : short {
    TRACK = 10,
    NAME,
    PROGRAM,
    PERCUSSION,
    TUNING,
    CAPO,
    MUTE,
    SOLO,
};
constexpr short FIRST_ROW = TRACK, LAST_ROW = SOLO;
constexpr short LABEL_COL = 20, VALUE_COL = 42, LAST_INSIDE = 62;
constexpr short NOTE_ROW = 19, KEYS_ROW = 20;
// Both end columns count: 62 - 42 + 1 = 21 characters.
constexpr int VALUE_WIDTH = LAST_INSIDE - VALUE_COL + 1;
// Limits what typing and pasting may add; a longer name that came with the song is not cut.
constexpr size_t NAME_BYTES = 40;

const FormMarker MARKER{VALUE_COL - 2, FIRST_ROW, LAST_ROW, FIRST_ROW, LAST_ROW};

// The tunings offered: today's six-string ones, then the basses and the
// seven- and eight-string guitars.
struct Offer {
    const char *name;
    Tuning tuning;
};
// Built on the first call and unchanged afterwards, so an index from offer_of() stays good. The
// order of the list is the order in which Left and Right go through the tunings.
const std::vector<Offer> &offers() {
    static const std::vector<Offer> list = [] {
        std::vector<Offer> v;
        for (const TuningPreset &p : TUNING_PRESETS) {
            Tuning t;
            std::copy(p.notes, p.notes + 6, t.notes);
            v.push_back({p.name, t});
        }
        for (const StringsPreset &p : STRINGS_PRESETS)
            v.push_back({p.name, standard_tuning(p.strings)});
        return v;
    }();
    return list;
}

// The first equal tuning wins; -1 means the track's tuning is none of those offered.
int offer_of(const Tuning &t) {
    for (size_t i = 0; i < offers().size(); i++)
        if (offers()[i].tuning == t) return (int)i;
    return -1;
}

const char *label(short row) {
    switch (row) {
    case TRACK:
        return "Track";
    case NAME:
        return "Name";
    case PROGRAM:
        return "Program (0-127)";
    case PERCUSSION:
        return "Percussion";
    case TUNING:
        return "Strings, tuning";
    case CAPO:
        return "Capo (0-12)";
    case MUTE:
        return "Mute";
    default:
        return "Solo";
    }
}

std::string value_text(const Values &v, short row) {
    const Instrument &t = v.tracks[(size_t)v.current].instrument;
    switch (row) {
    case TRACK:
        return std::to_string(v.current + 1) + " of " + std::to_string(v.tracks.size());
    case NAME:
        return t.name;
    case PROGRAM:
        return std::to_string(t.program);
    case PERCUSSION:
        return t.percussion ? "yes" : "no";
    case TUNING: {
        // An offered tuning goes by its name. Any other is shown as its number of strings, a colon
        // and its notes.
        int o = offer_of(t.tuning);
        std::string notes = std::to_string(t.strings()) + ": " + track_tuning_text(t.tuning);
        return o >= 0 ? std::string(offers()[(size_t)o].name) : notes;
    }
    case CAPO:
        return std::to_string(t.capo);
    case MUTE:
        return t.mute ? "yes" : "no";
    default:
        return t.solo ? "yes" : "no";
    }
}

void put_text(short col, short row, const std::string &text, int width, ushort attr) {
    form_field(col, row, (short)width, text, attr);
}

void show_value(const Values &v, short row) {
    std::string text = value_text(v, row);
    // A long text keeps its end, where typing goes on: of a 40-byte name the last 21 bytes are
    // seen.
    if (text.size() > (size_t)VALUE_WIDTH) text = text.substr(text.size() - VALUE_WIDTH);
    put_text(VALUE_COL, row, text, VALUE_WIDTH, ATTR_YELLOW);
}

// The list: four rows round the track edited, that one marked.
void show_list(const Values &v) {
    int n = (int)v.tracks.size();
    // Keeps two entries above the current one where the list allows. With 10 tracks and current 6,
    // top is 4 and entries 4 to 7 show; with current 9 it is held at 6. With fewer than four
    // tracks the inner max makes it 0 and the spare rows are drawn blank.
    int top = std::clamp(v.current - LIST_ROWS / 2, 0, std::max(n - LIST_ROWS, 0));
    for (short r = 0; r < LIST_ROWS; r++) {
        int i = top + r;
        std::string text;
        if (i < n) {
            const Instrument &t = v.tracks[(size_t)i].instrument;
            char head[16];
            snprintf(head, sizeof head, "%c%2d  ", i == v.current ? '*' : ' ', i + 1);
            std::string name;
            for (char ch : t.name) name += (unsigned char)ch < 32 ? ' ' : ch;
            // Cut to 20 and then padded to 21, so at least one blank parts the name from the
            // string count and the counts line up.
            if (name.size() > 20) name.resize(20);
            name.resize(21, ' ');
            text = head + name + std::to_string(t.strings()) + " strings" + (t.mute ? " M" : "") +
                   (t.solo ? " S" : "");
        }
        put_text(LABEL_COL, LIST_ROW + r, text, LAST_INSIDE - LABEL_COL + 1,
                 i == v.current ? ATTR_YELLOW : ATTR_FORM);
    }
}

// Needed whenever another entry becomes current, as each row below the list then shows different
// values.
void show_all(const Values &v) {
    show_list(v);
    for (short row = FIRST_ROW; row <= LAST_ROW; row++) show_value(v, row);
}

void show_note(const char *text) {
    // The line is blanked first, so a short note leaves no tail of a longer one.
    put_text(LABEL_COL, NOTE_ROW, "", LAST_INSIDE - LABEL_COL + 1, ATTR_FORM);
    form_text(LABEL_COL, NOTE_ROW, text, ATTR_FORM);
}

const char *const HINT = "Left/Right change, digits set a number";

void change(Values &v, short row, int by) {
    Instrument &t = v.tracks[(size_t)v.current].instrument;
    switch (row) {
    case TRACK:
        // The track number stops at the ends of the list, unlike the tuning, which wraps.
        v.current = std::clamp(v.current + by, 0, (int)v.tracks.size() - 1);
        break;
    case PROGRAM:
        t.program = std::clamp(t.program + by, 0, 127);
        break;
    case PERCUSSION:
        t.percussion = !t.percussion;
        break;
    case TUNING: {
        int n = (int)offers().size(), o = offer_of(t.tuning);
        // A tuning not on offer goes to the first on Right and the last on Left. Adding n keeps
        // the remainder from going negative: from 0, Left gives (0 - 1 + n) % n, the last one.
        o = o < 0 ? (by > 0 ? 0 : n - 1) : (o + by + n) % n;
        t.tuning = offers()[(size_t)o].tuning;
        break;
    }
    case CAPO:
        t.capo = std::clamp(t.capo + by, 0, CAPO_MAX);
        break;
    case MUTE:
        t.mute = !t.mute;
        break;
    case SOLO:
        t.solo = !t.solo;
        break;
    default:
        break;
    }
}

ushort type_number(Values &v, short row, ushort key) {
    Instrument &t = v.tracks[(size_t)v.current].instrument;
    // Any row but CAPO counts as the program here; typed() lets only those two through.
    int *to = row == CAPO ? &t.capo : &t.program;
    int hi = row == CAPO ? CAPO_MAX : 127;
    std::string digits = form_digits(VALUE_COL, row, VALUE_WIDTH, key, key);
    int n = std::stoi(digits);
    // There is no lower bound to test, as typed digits carry no sign and both ranges start at 0.
    if (n <= hi) {
        *to = n;
        show_note(HINT);
    } else {
        show_note(row == CAPO ? "Capo takes 0 to 12" : "Program takes 0 to 127");
    }
    show_value(v, row);
    return key;
}

// Ins adds a track after the one edited, Del takes it out (never the
// last), PgUp and PgDn move it up and down the list.
bool list_key(Values &v, ushort key) {
    // `i` is a reference to v.current, so each assignment to it below moves the selection, while
    // `n` keeps the count from before the change.
    int n = (int)v.tracks.size(), &i = v.current;
    if (key == KEY_INSERT) {
        if (n >= MAX_TRACKS) {
            show_note("A song holds at most 64 tracks");
            return true;
        }
        Entry e{Instrument{}, -1};
        // Named by the count and not by its place: added to three tracks it is "Track 4", even
        // when it goes in after the first.
        e.instrument.name = "Track " + std::to_string(n + 1);
        v.tracks.insert(v.tracks.begin() + i + 1, e);
        i++;
    } else if (key == KEY_DELETE) {
        if (n == 1) {
            show_note("The last track stays");
            return true;
        }
        v.tracks.erase(v.tracks.begin() + i);
        // After the erase the last index is n - 2. Of four tracks, deleting index 3 selects 2;
        // deleting index 1 stays at 1, now the track that followed.
        i = std::min(i, n - 2);
    } else if (key == KEY_PGUP || key == KEY_PGDN) {
        int to = i + (key == KEY_PGDN ? 1 : -1);
        // At either end nothing moves, but the key still counts as used.
        if (to < 0 || to >= n) return true;
        // Whole entries change places, `from` included, and the selection follows the one moved.
        std::swap(v.tracks[(size_t)i], v.tracks[(size_t)to]);
        i = to;
    } else {
        return false;
    }
    show_note(HINT);
    show_all(v);
    return true;
}

ushort typed(Values &v, ushort key, short row) {
    // Tried before the row's own keys, so adding, deleting and moving work from any row, the name
    // included.
    if (list_key(v, key)) return 0;
    if (row == NAME) {
        std::string &text = v.tracks[(size_t)v.current].instrument.name;
        if (key >= 32 && key <= 126) {
            if (text.size() < NAME_BYTES) text += (char)key;
        } else if (is_paste_key(key)) {
            // The sizes are unsigned: without the min, a name of 45 bytes would make 40 - 45 a
            // huge room instead of 0.
            text += paste_first_line(key, NAME_BYTES - std::min(text.size(), NAME_BYTES));
        } else if (key == KEY_BACKSPACE) {
            while (!text.empty() && ((unsigned char)text.back() & 0xC0) == 0x80) text.pop_back();
            // The loop above drops the continuation bytes of a UTF-8 character and this drops its
            // first byte, so Backspace never leaves half a character behind.
            if (!text.empty()) text.pop_back();
        } else {
            return key;
        }
        show_value(v, row);
        // The list shows the name as well, so both places are redrawn.
        show_list(v);
        return 0;
    }
    if (key == KEY_LEFT || key == KEY_RIGHT) {
        change(v, row, key == KEY_RIGHT ? 1 : -1);
        if (row == TRACK)
            show_all(v);
        else {
            show_value(v, row);
            show_list(v);
        }
        return 0;
    }
    if (key >= '0' && key <= '9' && (row == PROGRAM || row == CAPO))
        return type_number(v, row, key);
    return key;
}

// A bar across every string of a track of `strings` strings.
Column bar_column(int strings) {
    Column c = blank_column();
    // Six strings are marked at the least, also on a track that has only four.
    for (int s = 0; s < std::max(strings, 6); s++) c.set_fret(s, BAR_MARK);
    return c;
}

} // namespace

// Makes a track without notes whose bar lines stand in the same columns as those of `bars_from`.
Track new_track_like(const Track &bars_from, const Instrument &instrument) {
    Track t;
    t.instrument() = instrument;
    // Asking edit() for the last column brings the new track to the other's length. The test also
    // keeps an empty `bars_from` from asking for column -1.
    if (bars_from.size() > t.size()) t.edit(bars_from.size() - 1);
    for (int c = 0; c < bars_from.used(); c++)
        if (bars_from.at(c).is_bar()) *t.edit(c) = bar_column(instrument.strings());
    // The result is dropped. The call comes after the edits above, so that what they touched is
    // taken too.
    t.take_touched();
    return t;
}

void set_track_instrument(Track &t, const Instrument &to) {
    // Read before the instrument is replaced, as strings() answers for the new one afterwards.
    // Going from 7 strings to 6 clears only index 6; with as many strings or more, the loop does
    // not run.
    int was = t.strings();
    t.instrument() = to;
    // Frets on strings the track no longer has would not be seen nor saved.
    for (int s = to.strings(); s < was; s++)
        for (int c = 0; c < t.used(); c++)
            if (is_fret(t.at(c).fret(s))) t.edit(c)->set_fret(s, NO_NOTE);
}

// Works on a list of copies and touches the song only after Return. It then compares the list with
// the song, builds the new tracks beside the old ones, and either replaces the whole set or
// changes instruments in place.
void Track_Dialog(Session &s) {
    Song &song = s.song;
    Values v;
    for (int i = 0; i < song.track_count(); i++)
        v.tracks.push_back({song.track(i).instrument(), i});
    v.current = song.active();

    HideMouse();
    form_frame(17, 63, 2, 22, 37, "Tracks");
    for (short row = FIRST_ROW; row <= LAST_ROW; row++)
        form_text(LABEL_COL, row, label(row), ATTR_FORM);
    show_note(HINT);
    form_text(LABEL_COL, KEYS_ROW, "Ins add, Del remove, PgUp/PgDn move", ATTR_FORM);
    form_text(30, 21, "Return Saves Values", ATTR_YELLOW);
    show_all(v);
    MakeMouse();

    short pos = FIRST_ROW;
    bool entered =
        form_loop(MARKER, pos, [&](ushort key, short row) { return typed(v, key, row); });
    if (!entered) return;

    // Nothing changed: no step.
    bool same = (int)v.tracks.size() == song.track_count() && v.current == song.active();
    // Runs only while all is equal so far. As the counts were compared first, song.track() is
    // never asked for a track past the end.
    for (size_t i = 0; same && i < v.tracks.size(); i++)
        same =
            v.tracks[i].from == (int)i && v.tracks[i].instrument == song.track((int)i).instrument();
    if (same) return;

    // The tracks as listed, in one change of the song's layout: one undo step.
    std::vector<Track> now;
    now.reserve(v.tracks.size());
    // Added tracks take their bars from the track active in the song, not from the one selected in
    // the dialog.
    const Track &bars = song.track();
    for (const Entry &e : v.tracks) {
        if (e.from < 0) {
            now.push_back(new_track_like(bars, e.instrument));
            continue;
        }
        // Copied and not moved: the song must stay whole while later entries and `bars` still read
        // from it.
        now.push_back(song.track(e.from));
        set_track_instrument(now.back(), e.instrument);
    }
    bool layout = (int)now.size() != song.track_count();
    // An equal count is not enough: one track deleted and one added, or two swapped, also change
    // the layout. The order is unchanged only when entry i came from track i throughout.
    for (size_t i = 0; !layout && i < v.tracks.size(); i++) layout = v.tracks[i].from != (int)i;
    if (layout) {
        song.set_tracks(std::move(now));
    } else {
        // With the layout unchanged, only tracks whose instrument differs are written to. `now` is
        // still intact here, as it is moved from only in the other branch.
        for (int i = 0; i < song.track_count(); i++)
            if (!(song.track(i).instrument() == now[(size_t)i].instrument()))
                set_track_instrument(song.track(i), now[(size_t)i].instrument());
    }
    // Comes after the tracks are in place, as the index counts in the new list.
    int active = std::clamp(v.current, 0, song.track_count() - 1);
    song.set_active(active);
    // The cursor goes with the active track. Its string is then held to the strings there are:
    // index 6 from a seven-string track becomes 5 on a six-string one.
    s.cursor.track = active;
    if (s.cursor.row == ::Row::String)
        s.cursor.string = std::clamp(s.cursor.string, 0, song.track().strings() - 1);
}
