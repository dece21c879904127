// MusicXML export.
#include "formats/musicxml.h"

#include "formats/effects.h"
#include "formats/notes.h"
#include "formats/textwords.h"
#include "song/columns.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Let ring has no slot in top.prf; these words on the 7th line mean it.
constexpr int LET_RING = NO_EFFECT + 1;

bool let_ring_word(const std::string &w) {
    std::string l;
    for (char c : w) l += (char)tolower((unsigned char)c);
    return l == "lr" || l == "l.r." || l == "let-ring";
}

// The effects a 7th-line word stands for: one symbol of the legend (or the
// three characters older songs kept of a four-character one), a symbol
// repeated ("~~~~"), or symbols side by side ("pm~"). False when the word
// is none of these.
bool word_effects(const LEGEND *legend, const std::string &w, std::vector<int> &effects) {
    if (let_ring_word(w)) {
        effects.push_back(LET_RING);
        return true;
    }
    std::vector<int> found;
    size_t at = 0;
    while (at < w.size()) {
        int best = -1;
        size_t best_len = 0;
        for (int e = 0; e < NO_EFFECT; e++) {
            std::string sym = slot_symbol(legend[e]);
            for (const std::string &form :
                 {sym, sym.substr(0, std::min(sym.size(), (size_t)COLUMN_TEXT))})
                if (!form.empty() && form.size() > best_len &&
                    w.compare(at, form.size(), form) == 0) {
                    best = e;
                    best_len = form.size();
                }
        }
        if (best < 0) return false;
        if (found.empty() || found.back() != best) found.push_back(best);
        at += best_len;
    }
    effects.insert(effects.end(), found.begin(), found.end());
    return !found.empty();
}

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

std::vector<Note> column_notes(int c) {
    std::vector<Note> notes;
    for (int s = 0; s < 6; s++)
        if (is_fret(TAB[c][s])) notes.push_back({s, TAB[c][s]});
    return notes;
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

struct Writer {
    std::string out;
    int measure = 0;
    int beats = 0; // time signature in force, in eighths

    void attributes(int length, int tempo) {
        bool first = measure == 1;
        if (!first && length == beats) return;
        beats = length;
        out += "      <attributes>\n";
        if (first)
            out += "        <divisions>2</divisions>\n        <key><fifths>0</fifths></key>\n";
        if (length == MUSICXML_MEASURE_COLUMNS)
            out += "        <time><beats>4</beats><beat-type>4</beat-type></time>\n";
        else
            out += "        <time><beats>" + std::to_string(length) +
                   "</beats><beat-type>8</beat-type></time>\n";
        if (first) {
            out += "        <clef><sign>TAB</sign><line>5</line></clef>\n"
                   "        <staff-details>\n          <staff-lines>6</staff-lines>\n";
            static const char *tuning[6][2] = {{"E", "2"}, {"A", "2"}, {"D", "3"},
                                               {"G", "3"}, {"B", "3"}, {"E", "4"}};
            for (int l = 0; l < 6; l++)
                out += "          <staff-tuning line=\"" + std::to_string(l + 1) +
                       "\"><tuning-step>" + tuning[l][0] + "</tuning-step><tuning-octave>" +
                       tuning[l][1] + "</tuning-octave></staff-tuning>\n";
            out += "        </staff-details>\n";
        }
        out += "      </attributes>\n";
        if (first)
            out += "      <direction placement=\"above\">\n        <direction-type><metronome>"
                   "<beat-unit>quarter</beat-unit><per-minute>" +
                   std::to_string(tempo) +
                   "</per-minute></metronome></direction-type>\n        <sound tempo=\"" +
                   std::to_string(tempo) + "\"/>\n      </direction>\n";
    }

    // One column: a rest or its notes as a chord. `link_in`/`link_out` carry
    // a hammer-on, pull-off or slide from the column before / to the next.
    void column(int c, const std::string &lyric, const std::vector<int> &effects, int link_in,
                int link_out) {
        std::vector<Note> notes = column_notes(c);
        if (notes.empty()) {
            out += "      <note>\n        <rest/>\n        <duration>1</duration>\n        "
                   "<voice>1</voice>\n"
                   "        <type>eighth</type>\n";
            put_lyric(lyric);
            out += "      </note>\n";
            return;
        }
        for (size_t i = 0; i < notes.size(); i++) {
            const Note &n = notes[i];
            out += "      <note>\n";
            if (i) out += "        <chord/>\n";
            put_pitch(out, fret_midi_note(n.string, n.fret));
            out += "        <duration>1</duration>\n        <voice>1</voice>\n        "
                   "<type>eighth</type>\n";
            if (has(effects, PERCUSSIVE))
                out += "        <notehead>x</notehead>\n";
            else if (has(effects, GHOST))
                out += "        <notehead parentheses=\"yes\">normal</notehead>\n";
            out += "        <notations>\n";
            if (has(effects, LET_RING)) out += "          <tied type=\"let-ring\"/>\n";
            if (i == 0) put_link(link_in, "stop");
            if (i == 0) put_link(link_out, "start");
            out += "          <technical>\n";
            if (i == 0) put_link_technical(link_in, "stop");
            if (i == 0) put_link_technical(link_out, "start");
            for (int e : effects) put_technical(e);
            out += "            <string>" + std::to_string(6 - n.string) +
                   "</string>\n            <fret>" + std::to_string(n.fret) +
                   "</fret>\n          </technical>\n";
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
        out += "        <lyric number=\"1\"><syllabic>single</syllabic><text>" + escaped(lyric) +
               "</text></lyric>\n";
    }
};

} // namespace

std::string musicxml_unwritten_message(int n) {
    return std::to_string(n) + (n == 1 ? " 7th-line word" : " 7th-line words") +
           " left out: MusicXML has no mark for it here";
}

std::vector<unsigned char> musicxml_image(const LEGEND *legend, int tempo, int first, int last,
                                          int *unwritten_out) {
    int unwritten = 0;
    tempo = tempo_or_default(tempo);
    first = std::max(first, 0);
    last = std::min(last, song_columns() - 1);

    // The measures: runs of note and rest columns between bars, cut to
    // full 4/4 measures where no bar comes. Frets typed into a bar's column
    // start the measure after it.
    std::vector<std::vector<int>> measures(1);
    for (int c = first; c <= last; c++) {
        if (column_is_bar(c) && !measures.back().empty()) measures.emplace_back();
        if (!column_takes_time(c)) continue;
        if ((int)measures.back().size() == MUSICXML_MEASURE_COLUMNS) measures.emplace_back();
        measures.back().push_back(c);
    }
    if (measures.back().empty()) measures.pop_back();

    // Lyric words and 7th-line symbols go to the note column they stand
    // over, or the nearest one; with no note at all, to the nearest column
    // written.
    auto owner = [&](int start) {
        int c = word_owner(start, first, last, column_has_note);
        return c >= 0 ? c : word_owner(start, first, last, column_takes_time);
    };
    std::vector<std::string> lyrics((size_t)song_columns());
    for (const TextWord &w : text_words(Lyric, COLUMN_TEXT * song_columns(), first, last)) {
        int c = owner(w.start);
        if (c < 0) continue;
        if (!lyrics[c].empty()) lyrics[c] += ' ';
        lyrics[c] += page_text_utf8(w.text);
    }
    std::vector<std::vector<int>> effect((size_t)song_columns());
    for (const TextWord &w : text_words(_7th, COLUMN_TEXT * song_columns(), first, last)) {
        int c = word_owner(w.start, first, last, column_has_note);
        std::vector<int> found;
        if (c < 0 || !word_effects(legend, w.text, found)) {
            unwritten++;
            continue;
        }
        for (int e : found)
            if (!has(effect[c], e)) effect[c].push_back(e);
    }
    // A hammer-on, pull-off or slide marked on a column leads into it from
    // the note column before it; on a note with none before it, on to the
    // next one.
    std::vector<int> link_out((size_t)song_columns(), NO_EFFECT),
        link_in((size_t)song_columns(), NO_EFFECT);
    std::vector<int> order;
    for (const auto &m : measures) order.insert(order.end(), m.begin(), m.end());
    for (size_t k = 0; k < order.size(); k++) {
        int c = order[k];
        for (int e : effect[c]) {
            if (e != HAMMER_ON && e != PULL_OFF && e != SLIDE) continue;
            bool before = k > 0 && column_has_note(order[k - 1]);
            bool after = k + 1 < order.size() && column_has_note(order[k + 1]);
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

    Writer w;
    w.out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
            "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
            "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
            "<score-partwise version=\"4.0\">\n"
            "  <identification><encoding><software>fretpad</software></encoding></identification>\n"
            "  <part-list>\n    <score-part id=\"P1\">\n      <part-name>Guitar</part-name>\n"
            "      <score-instrument id=\"P1-I1\"><instrument-name>Steel Guitar</instrument-name>"
            "</score-instrument>\n"
            "      <midi-instrument id=\"P1-I1\"><midi-channel>1</midi-channel><midi-program>" +
            std::to_string(MIDI_STEEL_GUITAR + 1) /* MusicXML numbers programs from 1 */ +
            "</midi-program></midi-instrument>\n    </score-part>\n  </part-list>\n  <part "
            "id=\"P1\">\n";
    // The whole score in one allocation: a growing string touches fresh
    // pages at every doubling. About 330 bytes a note, 120 a rest, 60 an
    // effect, a lyric and its tags, a measure's head and time.
    size_t estimate = 2048 + measures.size() * 160;
    for (int c : order) {
        size_t notes = column_notes(c).size();
        estimate += notes ? notes * (330 + 60 * effect[c].size()) : 120;
        if (!lyrics[c].empty()) estimate += lyrics[c].size() * 6 + 70;
    }
    w.out.reserve(estimate);
    if (measures.empty()) {
        // An empty song still makes a score: one measure of one rest.
        w.measure = 1;
        w.out += "    <measure number=\"1\">\n";
        w.attributes(1, tempo);
        w.out +=
            "      <note><rest/><duration>1</duration><voice>1</voice><type>eighth</type></note>\n"
            "    </measure>\n";
    }
    for (const auto &m : measures) {
        w.measure++;
        w.out += "    <measure number=\"" + std::to_string(w.measure) + "\">\n";
        w.attributes((int)m.size(), tempo);
        for (int c : m) w.column(c, lyrics[c], effect[c], link_in[c], link_out[c]);
        w.out += "    </measure>\n";
    }
    w.out += "  </part>\n</score-partwise>\n";
    if (unwritten_out) *unwritten_out = unwritten;
    return std::vector<unsigned char>(w.out.begin(), w.out.end());
}
