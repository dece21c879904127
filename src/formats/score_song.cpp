// A Score laid on the song's columns, the way the Guitar Pro 3-5 reader lays
// its track: a column per step of the coarsest grid every onset lands on, a
// bar column after each bar, one 7th-line symbol a column.
#include "formats/score_song.h"

#include "console/cp437.h"
#include "formats/effects.h"
#include "formats/textwords.h"
#include "song/tuning.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int WHOLE = 4 * TICKS_PER_QUARTER;
constexpr int FRET_MAX = LAST_FRET; // the highest fret the song holds
constexpr int STAFF_TOP = 35;       // the staff's highest pitch (D#5), 0 its lowest (E2)

struct Bad {
    std::string why;
};

// UTF-8 to the page's code page 437, '?' for what it lacks; control
// characters and broken sequences are left out.
std::string page_text(const std::string &s, size_t max) {
    std::string out;
    for (size_t i = 0; i < s.size() && out.size() < max;) {
        unsigned char c = (unsigned char)s[i];
        char32_t cp;
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + (size_t)len > s.size()) {
            i++;
            continue;
        }
        cp = len == 1 ? c : (char32_t)(c & (0x7F >> len));
        bool ok = true;
        for (int k = 1; k < len; k++) {
            unsigned char d = (unsigned char)s[i + (size_t)k];
            if ((d & 0xC0) != 0x80) ok = false;
            cp = cp << 6 | (d & 0x3F);
        }
        i += ok ? (size_t)len : 1;
        if (!ok || cp < 32 || cp == 127) continue;
        if (cp < 0x80) {
            out += (char)cp;
            continue;
        }
        if (cp == 0x2018 || cp == 0x2019) {
            out += '\'';
            continue;
        }
        if (cp == 0x201C || cp == 0x201D) {
            out += '"';
            continue;
        }
        int code = cp437_from_unicode(cp);
        out += code > 0 ? (char)code : '?';
    }
    return out;
}

// The song's title and artist are UTF-8 without control characters.
std::string clean_utf8(const std::string &s) {
    std::string out;
    for (unsigned char c : s) {
        if (out.size() >= 200) break;
        if (c < 32 || c == 127) continue;
        out += (char)c;
    }
    // Cut at 200 bytes in the middle of a character: none of it is kept.
    size_t lead = out.size();
    while (lead > 0 && ((unsigned char)out[lead - 1] & 0xC0) == 0x80) lead--;
    if (lead > 0) {
        auto c = (unsigned char)out[lead - 1];
        size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (out.size() - (lead - 1) < len) out.resize(lead - 1);
    }
    return out;
}

std::string describe(const Score &s, int t) {
    return "track " + std::to_string(t + 1) + " \"" + s.tracks[(size_t)t].name + "\"";
}

bool six_string(const ScoreTrack &t) {
    return !t.percussion && t.tuning.size() == 6;
}
bool no_tab(const ScoreTrack &t) {
    return !t.percussion && t.tuning.empty();
}

int choose_track(const Score &s, int wanted) {
    if (s.tracks.empty()) throw Bad{"no tracks"};
    auto refuse_strings = [&](int t) {
        return Bad{describe(s, t) + " has " + std::to_string(s.tracks[(size_t)t].tuning.size()) +
                   " strings; only six-string tracks are read"};
    };
    if (wanted > 0) {
        int t = wanted - 1;
        if (t >= (int)s.tracks.size())
            throw Bad{"there is no track " + std::to_string(wanted) + " (the file has " +
                      std::to_string(s.tracks.size()) + ")"};
        const ScoreTrack &tr = s.tracks[(size_t)t];
        if (tr.percussion) throw Bad{describe(s, t) + " is a percussion track"};
        if (!six_string(tr) && !no_tab(tr)) throw refuse_strings(t);
        return t;
    }
    for (size_t t = 0; t < s.tracks.size(); t++)
        if (six_string(s.tracks[t])) return (int)t;
    for (size_t t = 0; t < s.tracks.size(); t++)
        if (no_tab(s.tracks[t])) return (int)t;
    for (size_t t = 0; t < s.tracks.size(); t++)
        if (!s.tracks[t].percussion) throw refuse_strings((int)t);
    throw Bad{"no track but percussion"};
}

const std::vector<ScoreBeat> *first_voice(const ScoreTrack &tr, size_t bar) {
    if (bar >= tr.bars.size() || tr.bars[bar].voices.empty()) return nullptr;
    return &tr.bars[bar].voices[0];
}

bool sounds(const ScoreBeat &b) {
    return !b.notes.empty() && !b.grace;
}

// The coarsest grid every onset lands on. Onsets that no grid holds (in
// tuplets, or finer than a 32nd) do not decide it: they are rounded anyway.
int choose_grid(const Score &s, const ScoreTrack &tr) {
    const int finest = WHOLE / 32;
    for (int grid : {4, 8, 16, 32}) {
        int col = WHOLE / grid;
        bool lands = true;
        for (size_t m = 0; m < s.bars.size() && lands; m++) {
            if (s.bars[m].length() % col) lands = false;
            if (const auto *v = first_voice(tr, m))
                for (const ScoreBeat &b : *v)
                    if (sounds(b) && b.start % finest == 0 && b.start % col) lands = false;
        }
        if (lands) return grid;
    }
    return 32;
}

struct Layer {
    const Score &s;
    const ScoreTrack &tr;
    const LEGEND *legend;
    ScoreImport &out;
    bool for_tab = false;
    int col = 0;
    std::vector<Column> cols;
    std::string seventh;
    std::vector<std::pair<size_t, std::string>> sung; // column, syllable
    std::vector<ColumnMarks> column_marks;            // by column, as laid

    ColumnMarks &mark_at(size_t c) {
        if (column_marks.size() <= c) column_marks.resize(c + 1);
        return column_marks[c];
    }
    // What starts measure m stands on the bar before it (the first column
    // for the first measure); what ends it, on its own bar.
    void bar_marks(size_t m, size_t first, int &tempo, int &beats, int &beat_type) {
        const ScoreBar &bar = s.bars[m];
        ColumnMarks &open = mark_at(m == 0 ? first : first - 1);
        open.repeat_open = open.repeat_open || bar.repeat_open;
        open.endings |= bar.endings;
        open.segno = open.segno || bar.segno;
        open.coda = open.coda || bar.coda;
        if (!bar.section.empty()) open.section = clean_utf8(bar.section).substr(0, MARK_TEXT_BYTES);
        if (bar.tempo && bar.tempo != tempo && m > 0) open.tempo = std::clamp(bar.tempo, 20, 400);
        if (bar.tempo) tempo = bar.tempo;
        if (m > 0 && (bar.beats != beats || bar.beat_type != beat_type)) {
            open.beats = bar.beats;
            open.beat_type = bar.beat_type;
        }
        beats = bar.beats;
        beat_type = bar.beat_type;
    }

    // The effects of a beat on the 7th line: the first that top.prf has a
    // symbol for and that fits; the others are counted.
    void marks(size_t at, const std::vector<Effect> &wanted) {
        out.dropped += place_effect_symbol(seventh, at, wanted, legend);
    }

    // A beat's notes on the tab; the effects they want.
    void tab_beat(Column &c, const ScoreBeat &b, std::vector<Effect> &wanted) {
        bool any = false;
        for (const ScoreNote &n : b.notes) {
            if (n.tie) continue; // the column before goes on
            if (n.string < 0 || n.string > 5 || n.fret < 0 || n.fret > FRET_MAX ||
                c.tab[n.string] != NO_NOTE) {
                out.dropped++;
                continue;
            }
            c.tab[n.string] = (short)n.fret;
            any = true;
            if (n.ghost) wanted.push_back(GHOST);
            if (n.dead) wanted.push_back(PERCUSSIVE);
            for (Effect e : n.effects) wanted.push_back(e);
        }
        if (!any) wanted.clear();
    }

    // A beat's pitches kept for the fingering, as the score has them.
    void sounding_beat(size_t c, const ScoreBeat &b, std::vector<Effect> &wanted) {
        if (out.sounding.size() <= c) out.sounding.resize(c + 1);
        bool any = false;
        for (const ScoreNote &n : b.notes) {
            if (n.tie) continue;
            if (n.pitch < 0 || n.pitch > 127) {
                out.dropped++;
                continue;
            }
            out.sounding[c].push_back(n.pitch);
            any = true;
            for (Effect e : n.effects) wanted.push_back(e);
        }
        if (!any) wanted.clear();
    }

    // A beat's pitches on the staff, moved by octaves into its range.
    void staff_beat(Column &c, const ScoreBeat &b, std::vector<Effect> &wanted) {
        bool any = false;
        for (const ScoreNote &n : b.notes) {
            if (n.tie || n.pitch < 0) {
                if (!n.tie) out.dropped++;
                continue;
            }
            int p = n.pitch - PITCH_ZERO_MIDI;
            if (p < 0 || p > STAFF_TOP) {
                while (p < 0) p += 12;
                while (p > STAFF_TOP) p -= 12;
                out.moved++;
            }
            short *slot = nullptr;
            bool there = false;
            for (short &v : c.pitch) {
                if (v == p) there = true;
                if (v == NO_NOTE && !slot) slot = &v;
            }
            if (there) continue; // an octave moved onto a pitch it already has
            if (!slot) {
                out.dropped++;
                continue;
            }
            *slot = (short)p;
            any = true;
            for (Effect e : n.effects) wanted.push_back(e);
        }
        if (!any) wanted.clear();
    }

    void lay() {
        col = WHOLE / out.song.settings.grid;
        int tempo = s.tempo, beats = s.bars[0].beats, beat_type = s.bars[0].beat_type;
        for (size_t m = 0; m < s.bars.size(); m++) {
            const ScoreBar &bar = s.bars[m];
            if (bar.repeat_open || bar.repeat_close || bar.endings) out.repeats++;
            const std::vector<ScoreBeat> *voice = first_voice(tr, m);
            Tick filled = 0;
            if (voice)
                for (const ScoreBeat &b : *voice)
                    if (!b.grace) filled = std::max(filled, b.start + b.length);
            int count = std::max(1, (bar.length() + col / 2) / col);
            if (filled > bar.length()) {
                count = std::max(count, (int)((filled + col - 1) / col));
                out.long_measures++;
            }
            size_t first = cols.size();
            if (first + (size_t)count + 1 > (size_t)MAX_COLUMNS) {
                out.truncated = true;
                break;
            }
            cols.resize(first + (size_t)count, blank_column());
            bar_marks(m, first, tempo, beats, beat_type);
            seventh.resize(cols.size() * COLUMN_TEXT, ' ');
            if (m < tr.bars.size())
                for (size_t v = 1; v < tr.bars[m].voices.size(); v++)
                    for (const ScoreBeat &b : tr.bars[m].voices[v])
                        out.dropped += (int)b.notes.size();
            if (voice)
                for (const ScoreBeat &b : *voice) {
                    if (!b.chord.empty()) {
                        int at = std::min((b.start + col / 2) / col, count - 1);
                        ColumnMarks &cm = mark_at(first + (size_t)at);
                        if (cm.chord.empty()) {
                            cm.chord = clean_utf8(b.chord).substr(0, MARK_TEXT_BYTES);
                            out.chords++;
                        }
                    }
                    if (b.notes.empty()) continue;
                    if (b.grace) {
                        out.dropped++;
                        continue;
                    }
                    int at = (b.start + col / 2) / col;
                    if (b.start % col || at >= count) out.rounded++;
                    at = std::min(at, count - 1);
                    size_t c = first + (size_t)at;
                    std::vector<Effect> wanted;
                    if (out.staff && for_tab)
                        sounding_beat(c, b, wanted);
                    else if (out.staff)
                        staff_beat(cols[c], b, wanted);
                    else
                        tab_beat(cols[c], b, wanted);
                    if (!wanted.empty())
                        for (Effect e : b.effects) wanted.push_back(e);
                    marks(c, wanted);
                    if (!b.lyric.empty()) {
                        std::string text = page_text(b.lyric, COLUMN_TEXT * 8);
                        if (!text.empty()) sung.push_back({c, text});
                    }
                }
            if (m < tr.bars.size())
                for (const auto &[tick, name] : tr.bars[m].chords) {
                    int at = (int)std::clamp<Tick>((tick + col / 2) / col, 0, count - 1);
                    ColumnMarks &cm = mark_at(first + (size_t)at);
                    if (cm.chord.empty()) {
                        cm.chord = clean_utf8(name).substr(0, MARK_TEXT_BYTES);
                        out.chords++;
                    }
                }
            Column barcol = barred_column(6);
            // A staff song's bars stand in both tables, as a staff file's do.
            if (out.staff && !for_tab)
                for (short &v : barcol.pitch) v = BAR_MARK;
            cols.push_back(barcol);
            if (bar.repeat_close >= 2)
                mark_at(cols.size() - 1).repeat_close = std::min(bar.repeat_close, REPEAT_MAX);
            if (bar.fine || bar.to_coda || bar.jump != Jump::NONE) {
                ColumnMarks &end = mark_at(cols.size() - 1);
                end.fine = bar.fine;
                end.to_coda = bar.to_coda;
                end.jump = bar.jump;
            }
        }
        seventh.resize(cols.size() * COLUMN_TEXT, ' ');
        if (out.staff && for_tab) out.sounding.resize(cols.size());
        // Each syllable from its beat's column on, where it stays a word of
        // its own: the cell before it and the cells it takes still blank.
        std::string lyric(cols.size() * COLUMN_TEXT, ' ');
        for (const auto &[c, text] : sung) {
            size_t pos = (size_t)word_start_index((int)c);
            bool fits = pos + text.size() <= lyric.size() && (pos == 0 || lyric[pos - 1] == ' ');
            for (size_t k = 0; fits && k < text.size(); k++) fits = lyric[pos + k] == ' ';
            if (!fits) {
                out.lyrics_unfit++;
                continue;
            }
            lyric.replace(pos, text.size(), text);
        }
        for (size_t c = 0; c < column_marks.size() && c < cols.size(); c++)
            if (!cols[c].set_marks(column_marks[c])) out.marks_full = true;
        for (size_t c = 0; c < cols.size(); c++) {
            memcpy(cols[c].seventh, seventh.data() + c * COLUMN_TEXT, COLUMN_TEXT);
            memcpy(cols[c].lyric, lyric.data() + c * COLUMN_TEXT, COLUMN_TEXT);
        }
        out.song.insert(0, cols);
    }
};

// ", 3 beats rounded" / ", 1 beat rounded".
std::string counted(int n, const char *one, const char *many, const char *what) {
    return ", " + std::to_string(n) + " " + (n == 1 ? one : many) + what;
}

} // namespace

ScoreImport score_song(const ScoreRead &read, const LEGEND *legend, int track, bool for_tab) {
    ScoreImport out;
    if (!read.ok) {
        out.error = read.error.empty() ? "the score could not be read" : read.error;
        return out;
    }
    const Score &s = read.score;
    try {
        if (s.bars.empty()) throw Bad{"no bars"};
        out.track = choose_track(s, track);
        const ScoreTrack &tr = s.tracks[(size_t)out.track];
        out.staff = tr.tuning.empty();
        Track &set = out.song.track();
        set.name = tr.name;
        if (!out.staff) {
            for (size_t k = 0; k < 6; k++) {
                int note = tr.tuning[k];
                if (note < LOWEST_OPEN_NOTE || note > HIGHEST_OPEN_NOTE)
                    throw Bad{describe(s, out.track) + " tunes a string to " +
                              (note >= 0 && note < 128 ? note_name(note) : std::to_string(note)) +
                              ", outside B0 to E5"};
                set.tuning[k] = (short)note;
            }
            if (tr.capo < 0 || tr.capo > CAPO_MAX)
                throw Bad{describe(s, out.track) + " has a capo at fret " +
                          std::to_string(tr.capo) + "; fretpad takes 0 to 12"};
            set.capo = tr.capo;
        }
    } catch (const Bad &bad) {
        ScoreImport refused;
        refused.error = bad.why;
        return refused;
    }
    const ScoreTrack &tr = s.tracks[(size_t)out.track];
    out.format = read.format;
    out.tracks = (int)s.tracks.size();
    out.track_name = clean_utf8(tr.name);
    out.left = read.left;
    int tempos = 0, sections = 0, now = s.tempo;
    for (size_t m = 0; m < s.bars.size(); m++) {
        if (m > 0 && s.bars[m].tempo && s.bars[m].tempo != now) tempos++;
        if (s.bars[m].tempo) now = s.bars[m].tempo;
        if (!s.bars[m].section.empty()) sections++;
    }
    (void)tempos; // tempo changes and sections are kept as the bars' marks
    (void)sections;
    SongSettings &set = out.song.settings;
    set.title = clean_utf8(s.title);
    set.artist = clean_utf8(s.artist);
    int kept = std::clamp(s.tempo, 20, 400);
    if (kept != s.tempo)
        out.tempo_note = "tempo " + std::to_string(s.tempo) + " set to " + std::to_string(kept);
    set.tempo = kept;
    set.beats = s.bars[0].beats;
    set.beat_type = s.bars[0].beat_type;
    set.grid = choose_grid(s, tr);
    Layer layer{s, tr, legend, out, for_tab, 0, {}, {}, {}, {}};
    layer.lay();
    out.ok = true;
    return out;
}

std::vector<GuitarProTrack> score_tracks(const Score &score) {
    std::vector<GuitarProTrack> list;
    for (size_t t = 0; t < score.tracks.size(); t++) {
        const ScoreTrack &tr = score.tracks[t];
        list.push_back({(int)t + 1, clean_utf8(tr.name), (int)tr.tuning.size(), tr.percussion});
    }
    return list;
}

std::string score_summary(const ScoreImport &r) {
    std::string s;
    if (!r.format.empty()) s = r.format + ", ";
    s += "track " + std::to_string(r.track + 1);
    if (!r.track_name.empty()) s += " \"" + r.track_name + "\"";
    if (r.tracks > 1) s += " of " + std::to_string(r.tracks);
    if (r.fingered)
        s += " fingered for the guitar (no tab in it)";
    else if (r.staff)
        s += " on the staff (no tab: the voicing search fingers it)";
    s += ", grid 1/" + std::to_string(r.song.settings.grid);
    if (r.rounded) s += counted(r.rounded, "beat", "beats", " rounded");
    if (r.dropped) s += counted(r.dropped, "mark", "marks", " dropped");
    if (r.moved) s += counted(r.moved, "note", "notes", " moved by octaves");
    if (r.unplaced) s += counted(r.unplaced, "note", "notes", " left out (no string for them)");
    if (r.marks_full) s += ", marks past the most a song holds left out";
    if (r.lyrics_unfit) s += counted(r.lyrics_unfit, "syllable", "syllables", " left out");
    if (r.long_measures)
        s += counted(r.long_measures, "measure", "measures", " longer than its time");
    if (!r.tempo_note.empty()) s += ", " + r.tempo_note;
    if (!r.left.empty()) {
        s += ", not read:";
        for (size_t i = 0; i < r.left.size(); i++) s += (i ? ", " : " ") + r.left[i];
    }
    return s;
}
