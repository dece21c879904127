// MusicXML export.
#include "formats/musicxml.h"

#include "formats/effects.h"
#include "formats/notes.h"
#include "formats/textwords.h"
#include "song/tuning.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

bool has(const std::vector<int> &effects, int e) {
    return std::find(effects.begin(), effects.end(), e) != effects.end();
}

std::string escaped(const std::string &s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

struct Note {
    int string; // 0 = low E
    int fret;
};

// The notes of column c on the track's strings (a drum track: its drums,
// each note's "fret" the drum's MIDI note).
std::vector<Note> column_notes(const Song &song, int c) {
    std::vector<Note> notes;
    const Column &col = song.at(c);
    const Track &t = song.track();
    for (int s = 0; s < t.strings(); s++)
        if (cell_sounds(t, col.fret(s))) notes.push_back({s, col.fret(s)});
    return notes;
}

// The letter and octave a drum's note stands on: its natural name below it.
void put_unpitched(std::string &out, int midi) {
    static const char *steps[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
    out += "        <unpitched><display-step>";
    out += steps[midi % 12];
    out += "</display-step><display-octave>" + std::to_string(midi / 12 - 1) +
           "</display-octave></unpitched>\n";
}

void put_pitch(std::string &out, int midi) {
    static const char *steps[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
    static const int alters[12] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
    out += "        <pitch><step>";
    out += steps[midi % 12];
    out += "</step>";
    if (alters[midi % 12]) out += "<alter>1</alter>";
    out += "<octave>" + std::to_string(midi / 12 - 1) + "</octave></pitch>\n";
}

// The note value `cols` columns make at `grid` (a power of two up to a
// whole note), as a MusicXML type.
const char *note_type(int cols, int grid) {
    static const char *names[] = {"whole", "half", "quarter", "eighth", "16th", "32nd"};
    int k = 0;
    while (k < 5 && (grid >> k) > cols) k++;
    return names[k];
}

// A length of `cols` columns as the notes that write it, longest first:
// each a plain or dotted value up to a whole note (columns, dotted).
std::vector<std::pair<int, bool>> note_pieces(int cols, int grid) {
    std::vector<std::pair<int, bool>> pieces;
    while (cols > 0) {
        int v = grid;
        while (v > cols) v /= 2;
        if (v > 1 && cols >= v + v / 2) {
            pieces.push_back({v + v / 2, true});
            cols -= v + v / 2;
        } else {
            pieces.push_back({v, false});
            cols -= v;
        }
    }
    return pieces;
}

struct Writer {
    Writer(const Song &s, const TabSound &t) : song(s), sound(t) {}
    const Song &song; // one track
    const TabSound &sound;
    std::string out;
    std::string part_id = "P1";
    bool with_tempo = true; // the first part states the tempo
    int measure = 0;
    int beats = 0; // time signature in force, in columns
    int grid = 8;  // a column is 1/grid of a whole note, one division a column
    int full = MUSICXML_MEASURE_COLUMNS; // columns of a measure of the song's time
    int sig_beats = 4, sig_type = 4;

    void attributes(int length, int tempo) {
        bool first = measure == 1;
        if (!first && length == beats) return;
        beats = length;
        out += "      <attributes>\n";
        if (first)
            out += "        <divisions>" + std::to_string(grid / 4 > 0 ? grid / 4 : 1) +
                   "</divisions>\n        <key><fifths>0</fifths></key>\n";
        if (length == full)
            out += "        <time><beats>" + std::to_string(sig_beats) + "</beats><beat-type>" +
                   std::to_string(sig_type) + "</beat-type></time>\n";
        else
            out += "        <time><beats>" + std::to_string(length) + "</beats><beat-type>" +
                   std::to_string(grid) + "</beat-type></time>\n";
        const Instrument &set = song.track();
        if (first && set.percussion) {
            out += "        <clef><sign>percussion</sign></clef>\n";
        } else if (first) {
            out += "        <clef><sign>TAB</sign><line>5</line></clef>\n"
                   "        <staff-details>\n          <staff-lines>" +
                   std::to_string(set.strings()) + "</staff-lines>\n";
            // Line 1, the lowest, is the low string.
            for (int l = 0; l < set.strings(); l++) {
                int note = set.tuning[l];
                std::string name = note_name(note);
                out += "          <staff-tuning line=\"" + std::to_string(l + 1) +
                       "\"><tuning-step>" + name[0] + "</tuning-step>";
                if (name[1] == '#') out += "<tuning-alter>1</tuning-alter>";
                out += "<tuning-octave>" + std::to_string(note / 12 - 1) +
                       "</tuning-octave></staff-tuning>\n";
            }
            if (set.capo) out += "          <capo>" + std::to_string(set.capo) + "</capo>\n";
            out += "        </staff-details>\n";
        }
        out += "      </attributes>\n";
        if (first && with_tempo)
            out += "      <direction placement=\"above\">\n        <direction-type><metronome>"
                   "<beat-unit>quarter</beat-unit><per-minute>" +
                   std::to_string(tempo) +
                   "</per-minute></metronome></direction-type>\n        <sound tempo=\"" +
                   std::to_string(tempo) + "\"/>\n      </direction>\n";
    }

    // A rest of one column.
    void rest(const std::string &lyric) {
        out += "      <note>\n        <rest/>\n        <duration>1</duration>\n        "
               "<voice>1</voice>\n"
               "        <type>" +
               std::string(note_type(1, grid)) + "</type>\n";
        put_lyric(lyric);
        out += "      </note>\n";
    }

    // Column c's notes as a chord lasting `cols` columns, tied from the
    // measure before (`tie_in`: the lyric and 7th line went with the start)
    // and on to the next (`tie_out`); a length no note value writes is tied
    // notes. `link_in`/`link_out` carry a hammer-on, pull-off or slide from
    // the column before / to the next.
    void column(int c, int cols, bool tie_in, bool tie_out, const std::string &lyric,
                const std::vector<int> &effects, int link_in, int link_out) {
        std::vector<std::pair<int, bool>> pieces = note_pieces(cols, grid);
        for (size_t k = 0; k < pieces.size(); k++) {
            bool first = k == 0 && !tie_in;
            static const std::vector<int> none;
            chord(c, pieces[k].first, pieces[k].second, k > 0 || tie_in,
                  k + 1 < pieces.size() || tie_out, first ? lyric : std::string(),
                  first ? effects : none, first ? link_in : NO_EFFECT,
                  k + 1 == pieces.size() && !tie_out ? link_out : NO_EFFECT);
        }
    }

    void chord(int c, int cols, bool dot, bool tie_stop, bool tie_start, const std::string &lyric,
               const std::vector<int> &effects, int link_in, int link_out) {
        std::vector<Note> notes = column_notes(song, c);
        const Track &t = song.track();
        for (size_t i = 0; i < notes.size(); i++) {
            const Note &n = notes[i];
            out += "      <note>\n";
            if (i) out += "        <chord/>\n";
            // What sounds: a harmonic's own pitch; the fret stays as written.
            if (t.percussion)
                put_unpitched(out, n.fret);
            else
                put_pitch(out, fret_midi_note(t, n.string, n.fret, sound.harmonic(c)));
            out += "        <duration>" + std::to_string(cols) + "</duration>\n";
            if (tie_stop) out += "        <tie type=\"stop\"/>\n";
            if (tie_start) out += "        <tie type=\"start\"/>\n";
            if (t.percussion)
                out += "        <instrument id=\"" + part_id + "-I" + std::to_string(n.fret + 1) +
                       "\"/>\n";
            out += "        <voice>1</voice>\n        <type>" + std::string(note_type(cols, grid)) +
                   "</type>\n";
            if (dot) out += "        <dot/>\n";
            if (has(effects, PERCUSSIVE))
                out += "        <notehead>x</notehead>\n";
            else if (has(effects, GHOST))
                out += "        <notehead parentheses=\"yes\">normal</notehead>\n";
            out += "        <notations>\n";
            if (tie_stop) out += "          <tied type=\"stop\"/>\n";
            if (tie_start) out += "          <tied type=\"start\"/>\n";
            if (has(effects, LET_RING)) out += "          <tied type=\"let-ring\"/>\n";
            if (i == 0) put_link(link_in, "stop");
            if (i == 0) put_link(link_out, "start");
            out += "          <technical>\n";
            if (i == 0) put_link_technical(link_in, "stop");
            if (i == 0) put_link_technical(link_out, "start");
            for (int e : effects) put_technical(e);
            if (!t.percussion)
                out += "            <string>" + std::to_string(t.strings() - n.string) +
                       "</string>\n            <fret>" + std::to_string(n.fret) + "</fret>\n";
            out += "          </technical>\n";
            if (has(effects, TRILL) || has(effects, VIBRATO)) {
                out += "          <ornaments>";
                if (has(effects, TRILL)) out += "<trill-mark/>";
                if (has(effects, VIBRATO))
                    out += "<wavy-line type=\"start\"/><wavy-line type=\"stop\"/>";
                out += "</ornaments>\n";
            }
            out += "        </notations>\n";
            if (i == 0) put_lyric(lyric);
            if (has(effects, PALM_MUTE)) out += "        <play><mute>palm</mute></play>\n";
            out += "      </note>\n";
        }
    }

    void put_link(int effect, const char *type) {
        if (effect == SLIDE)
            out += std::string("          <slide type=\"") + type + "\" line-type=\"solid\"/>\n";
    }

    void put_link_technical(int effect, const char *type) {
        const char *name = effect == HAMMER_ON  ? "hammer-on"
                           : effect == PULL_OFF ? "pull-off"
                                                : nullptr;
        if (!name) return;
        bool start = strcmp(type, "start") == 0;
        out += std::string("            <") + name + " type=\"" + type + "\"";
        out += start ? std::string(">") + (effect == HAMMER_ON ? "H" : "P") + "</" + name + ">\n"
                     : "/>\n";
    }

    void put_technical(int effect) {
        switch (effect) {
        case BEND_HALF:
            out += "            <bend><bend-alter>1</bend-alter></bend>\n";
            break;
        case BEND_WHOLE:
        case UNISON_BEND:
            out += "            <bend><bend-alter>2</bend-alter></bend>\n";
            break;
        case PRE_BEND:
            out += "            <bend><bend-alter>2</bend-alter><pre-bend/></bend>\n";
            break;
        case RELEASE:
            out += "            <bend><bend-alter>-2</bend-alter><release/></bend>\n";
            break;
        case NATURAL_HARMONIC:
            out += "            <harmonic><natural/></harmonic>\n";
            break;
        case ARTIFICIAL_HARMONIC:
            out += "            <harmonic><artificial/></harmonic>\n";
            break;
        default:
            break;
        }
    }

    void put_lyric(const std::string &lyric) {
        if (lyric.empty()) return;
        out += "        <lyric number=\"1\">" + lyric + "</lyric>\n";
    }
};

} // namespace

std::string musicxml_unwritten_message(int n) {
    return std::to_string(n) + (n == 1 ? " 7th-line word" : " 7th-line words") +
           " left out: MusicXML has no mark for it here";
}

namespace {

// The part of a one-track song, columns first..last (the track holds them
// all), appended to `into`; how many 7th-line words it could not write.
int write_part(const Song &song, const LEGEND *legend, int tempo, int first, int last,
               const std::string &id, bool with_tempo, std::string &into) {
    // The 7th line's effects (and the words that make none) and what each
    // column sounds.
    TabSound sound(song, legend, first, last);
    int unwritten = sound.unwritten();
    Writer x(song, sound);
    x.part_id = id;
    x.with_tempo = with_tempo;
    x.grid = song_grid(song);
    const SongSettings &settings = song.settings;
    // A measure of the song's time signature, in columns; one no whole
    // number of columns makes is cut as 4/4.
    x.full = x.grid * MUSICXML_MEASURE_COLUMNS / 8;
    if (settings.beats > 0 && settings.beat_type > 0 &&
        settings.beats * x.grid % settings.beat_type == 0 &&
        settings.beats * x.grid / settings.beat_type > 0) {
        x.full = settings.beats * x.grid / settings.beat_type;
        x.sig_beats = settings.beats;
        x.sig_type = settings.beat_type;
    }

    // The measures: runs of note and rest columns between bars, cut to
    // full 4/4 measures where no bar comes. Frets typed into a bar's column
    // start the measure after it.
    std::vector<std::vector<int>> measures(1);
    for (int c = first; c <= last; c++) {
        if (column_is_bar(song, c) && !measures.back().empty()) measures.emplace_back();
        if (!column_takes_time(song, c)) continue;
        if ((int)measures.back().size() == x.full) measures.emplace_back();
        measures.back().push_back(c);
    }
    if (measures.back().empty()) measures.pop_back();

    // Lyric words and 7th-line symbols go to the note column they stand
    // over, or the nearest one; with no note at all, to the nearest column
    // written.
    auto has_note = [&](int c) { return column_has_note(song, c); };
    auto owner = [&](int start) {
        int c = word_owner(start, first, last, has_note);
        return c >= 0 ? c : word_owner(start, first, last, [&](int k) {
            return column_takes_time(song, k);
        });
    };
    // Each column's lyric as the inside of its <lyric>: a word ending in '-'
    // is a syllable the next word goes on (a hyphen standing alone joins
    // the syllables either side of it), and the words of one note are
    // joined by an elision.
    struct Syllable {
        int column;
        std::string text;
        bool continues;
    };
    std::vector<Syllable> syllables;
    for (const TextWord &w : text_words(song, true, first, last)) {
        int c = owner(w.start);
        if (c < 0) continue;
        std::string t = blank_controls(page_text_utf8(w.text));
        size_t a = t.find_first_not_of('-');
        if (a == std::string::npos || a > 0) {
            if (!syllables.empty()) syllables.back().continues = true;
            if (a == std::string::npos) continue;
        }
        size_t b = t.find_last_not_of('-');
        syllables.push_back({c, t.substr(a, b - a + 1), b + 1 < t.size()});
    }
    std::vector<std::string> lyrics((size_t)song.size());
    bool in_word = false;
    for (const Syllable &y : syllables) {
        const char *syllabic =
            in_word ? (y.continues ? "middle" : "end") : (y.continues ? "begin" : "single");
        in_word = y.continues;
        std::string &to = lyrics[(size_t)y.column];
        if (!to.empty()) to += "<elision> </elision>";
        to += std::string("<syllabic>") + syllabic + "</syllabic><text>" + escaped(y.text) +
              "</text>";
    }
    auto effect = [&](int c) -> const std::vector<int> & { return sound.effects(c); };
    // A hammer-on, pull-off or slide marked on a column leads into it from
    // the note column before it; on a note with none before it, on to the
    // next one.
    std::vector<int> link_out((size_t)song.size(), NO_EFFECT),
        link_in((size_t)song.size(), NO_EFFECT);
    std::vector<int> order;
    for (const auto &m : measures) order.insert(order.end(), m.begin(), m.end());
    for (size_t k = 0; k < order.size(); k++) {
        int c = order[k];
        for (int e : effect(c)) {
            if (e != HAMMER_ON && e != PULL_OFF && e != SLIDE) continue;
            bool before = k > 0 && has_note(order[k - 1]);
            bool after = k + 1 < order.size() && has_note(order[k + 1]);
            if (before) {
                link_out[order[k - 1]] = e;
                link_in[c] = e;
            } else if (after) {
                link_out[c] = e;
                link_in[order[k + 1]] = e;
            } else {
                unwritten++;
            }
        }
    }

    x.out = "  <part id=\"" + id + "\">\n";
    // The whole score in one allocation: a growing string touches fresh
    // pages at every doubling. About 330 bytes a note, 120 a rest, 60 an
    // effect, a lyric and its tags, a measure's head and time.
    size_t estimate = 2048 + measures.size() * 160;
    for (int c : order) {
        size_t notes = column_notes(song, c).size();
        estimate += notes ? notes * (330 + 60 * effect(c).size()) : 120;
        if (!lyrics[c].empty()) estimate += lyrics[c].size() + 40;
    }
    x.out.reserve(estimate);
    if (measures.empty()) {
        // An empty song still makes a score: one measure of one rest.
        x.measure = 1;
        x.out += "    <measure number=\"1\">\n";
        x.attributes(1, tempo);
        x.out += "      <note><rest/><duration>1</duration><voice>1</voice><type>" +
                 std::string(note_type(1, x.grid)) +
                 "</type></note>\n"
                 "    </measure>\n";
    }
    // The rhythm is the plan's: a column's notes last through the empty
    // columns after them, tied on where a measure cut falls inside them.
    NotePlan plan = note_plan(song, first, last, [&](int c) { return sound.notes(c); });
    std::vector<int> step_event(plan.steps.size(), -1);
    for (size_t e = 0; e < plan.events.size(); e++)
        for (int k = 0; k < plan.events[e].length; k++)
            step_event[(size_t)(plan.events[e].start + k)] = (int)e;
    int step = 0; // the plan's step of the measure's first column
    for (const auto &m : measures) {
        x.measure++;
        x.out += "    <measure number=\"" + std::to_string(x.measure) + "\">\n";
        x.attributes((int)m.size(), tempo);
        int end = step + (int)m.size();
        for (int k = step; k < end;) {
            int e = step_event[(size_t)k];
            if (e < 0) {
                x.rest(lyrics[plan.steps[(size_t)k]]);
                k++;
                continue;
            }
            const PlannedNotes &pn = plan.events[(size_t)e];
            int c = pn.column, stop = std::min(pn.start + pn.length, end);
            bool tie_in = pn.start < k;
            x.column(c, stop - k, tie_in, pn.start + pn.length > end, lyrics[c], effect(c),
                     link_in[c], link_out[c]);
            k = stop;
        }
        step = end;
        x.out += "    </measure>\n";
    }
    x.out += "  </part>\n";
    into += x.out;
    return unwritten;
}

// The part-list entry of a track: its name and its MIDI channel and
// program (MusicXML numbers both from 1); a drum track names each drum it
// plays, as its notes' instruments.
std::string score_part(const Song &one, const std::string &id, int channel, bool alone) {
    const Track &t = one.track();
    std::string name = escaped(blank_controls(t.name));
    if (name.empty()) name = alone ? "Guitar" : "Track";
    std::string out =
        "    <score-part id=\"" + id + "\">\n      <part-name>" + name + "</part-name>\n";
    if (t.percussion) {
        std::vector<bool> used(128, false);
        for (int c = 0; c < one.size(); c++)
            for (const Note &n : column_notes(one, c)) used[(size_t)n.fret] = true;
        std::string instruments, midi;
        for (int note = 0; note < 128; note++) {
            if (!used[(size_t)note]) continue;
            std::string in = id + "-I" + std::to_string(note + 1);
            instruments += "      <score-instrument id=\"" + in + "\"><instrument-name>Drum " +
                           std::to_string(note) + "</instrument-name></score-instrument>\n";
            midi += "      <midi-instrument id=\"" + in +
                    "\"><midi-channel>10</midi-channel><midi-unpitched>" +
                    std::to_string(note + 1) + "</midi-unpitched></midi-instrument>\n";
        }
        return out + instruments + midi + "    </score-part>\n";
    }
    std::string instrument =
        t.name.empty() && t.program == MIDI_STEEL_GUITAR ? "Steel Guitar" : name;
    return out + "      <score-instrument id=\"" + id + "-I1\"><instrument-name>" + instrument +
           "</instrument-name></score-instrument>\n      <midi-instrument id=\"" + id +
           "-I1\"><midi-channel>" + std::to_string(channel + 1) + "</midi-channel><midi-program>" +
           std::to_string(std::clamp(t.program, 0, 127) + 1) +
           "</midi-program></midi-instrument>\n    </score-part>\n";
}

} // namespace

std::vector<unsigned char> musicxml_image(const Song &song, const LEGEND *legend, int tempo,
                                          int first, int last, int *unwritten_out,
                                          std::vector<int> tracks) {
    if (tracks.empty()) tracks = all_tracks(song);
    tempo = tempo_or_song(song, tempo);
    // Every part holds the same columns, so their measures agree.
    int longest = 0;
    for (int t : tracks) longest = std::max(longest, song.track(t).size());
    first = std::max(first, 0);
    last = std::min(last, longest - 1);
    std::vector<int> channels = track_channels(song, tracks);
    const bool alone = song.track_count() == 1;
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
        "<score-partwise version=\"4.0\">\n"
        "  <identification><encoding><software>fretpad</software></encoding></identification>\n"
        "  <part-list>\n";
    // Part ids P1, P2, ...: appended, as g++ -O3 warns falsely on "P" + a temporary.
    auto part_id = [](size_t k) {
        std::string id = "P";
        id += std::to_string(k + 1);
        return id;
    };
    std::vector<Song> ones;
    for (size_t k = 0; k < tracks.size(); k++) {
        ones.push_back(track_song(song, tracks[k]));
        if (last >= ones.back().size()) ones.back().edit(last);
        out += score_part(ones.back(), part_id(k), channels[k], alone);
    }
    out += "  </part-list>\n";
    int unwritten = 0;
    for (size_t k = 0; k < ones.size(); k++) {
        unwritten += write_part(ones[k], legend, tempo, first, last, part_id(k), k == 0, out);
        ones[k] = Song(); // its columns are written
    }
    out += "</score-partwise>\n";
    if (unwritten_out) *unwritten_out = unwritten;
    return std::vector<unsigned char>(out.begin(), out.end());
}
