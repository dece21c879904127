// MusicXML export.
#include "formats/musicxml.h"

#include "formats/effects.h"
#include "formats/notes.h"
#include "song/columns.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The effect whose symbol the column's 7th line holds (the 7th line keeps
// three characters of a four-character symbol).
int column_effect(const LEGEND *legend, int c) {
    std::string text = column_text(_7th, c);
    if (text.empty()) return NO_EFFECT;
    for (int e = 0; e < NO_EFFECT; e++) {
        std::string sym = slot_symbol(legend[e]);
        if (!sym.empty() && (text == sym || text == sym.substr(0, COLUMN_TEXT))) return e;
    }
    return NO_EFFECT;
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
    if (TAB[c][0] == BAR_MARK) return notes;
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
    void column(int c, const std::string &lyric, int effect, int link_in, int link_out) {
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
            if (effect == GHOST) out += "        <notehead parentheses=\"yes\">normal</notehead>\n";
            if (effect == PERCUSSIVE) out += "        <notehead>x</notehead>\n";
            out += "        <notations>\n";
            if (i == 0) put_link(link_in, "stop");
            if (i == 0) put_link(link_out, "start");
            out += "          <technical>\n";
            if (i == 0) put_link_technical(link_in, "stop");
            if (i == 0) put_link_technical(link_out, "start");
            put_technical(effect);
            out += "            <string>" + std::to_string(6 - n.string) +
                   "</string>\n            <fret>" + std::to_string(n.fret) +
                   "</fret>\n          </technical>\n";
            if (effect == TRILL) out += "          <ornaments><trill-mark/></ornaments>\n";
            out += "        </notations>\n";
            if (i == 0) put_lyric(lyric);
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

std::vector<unsigned char> musicxml_image(const LEGEND *legend, int tempo, int first, int last) {
    tempo = tempo_or_default(tempo);
    first = std::max(first, 0);
    last = std::min(last, song_columns() - 1);

    // The measures: runs of note and rest columns between bars, cut to
    // full 4/4 measures where no bar comes.
    std::vector<std::vector<int>> measures(1);
    std::vector<std::string> lyrics((size_t)song_columns());
    std::string pending; // a bar's lyric goes with the next column
    for (int c = first; c <= last; c++) {
        std::string text = column_text(Lyric, c);
        if (TAB[c][0] == BAR_MARK) {
            pending += text;
            if (!measures.back().empty()) measures.emplace_back();
            continue;
        }
        lyrics[c] = pending + text;
        pending.clear();
        if ((int)measures.back().size() == MUSICXML_MEASURE_COLUMNS) measures.emplace_back();
        measures.back().push_back(c);
    }
    if (measures.back().empty()) measures.pop_back();

    std::vector<int> effect((size_t)song_columns(), NO_EFFECT);
    for (int c = first; c <= last; c++) effect[c] = column_effect(legend, c);
    // A hammer-on, pull-off or slide marked on a column leads into it from
    // the note column before it.
    std::vector<int> link_out((size_t)song_columns(), NO_EFFECT),
        link_in((size_t)song_columns(), NO_EFFECT);
    int prev = -1;
    for (const auto &m : measures)
        for (int c : m) {
            bool linked = effect[c] == HAMMER_ON || effect[c] == PULL_OFF || effect[c] == SLIDE;
            if (linked && prev >= 0 && !column_notes(c).empty()) {
                link_out[prev] = effect[c];
                link_in[c] = effect[c];
            }
            prev = column_notes(c).empty() ? -1 : c;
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
    return std::vector<unsigned char>(w.out.begin(), w.out.end());
}
