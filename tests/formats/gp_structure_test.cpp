// The structure the Guitar Pro 3-5 reader keeps: repeats and their counts,
// alternate endings, markers, time and tempo changes and chord names, on
// every track alike; judged against alphaTab's reading of the test files of
// ../shared/gp and of songs built here in every version, and the repeats
// played out in the MIDI export as alphaTab's MIDI generator plays them.
#include "formats/gp_build.h"
#include "support/harness.h"
#include "support/python.h"
#include "support/tmux.h"

#include "formats/guitarpro.h"
#include "formats/midi.h"
#include "formats/midi_read.h"
#include "formats/notes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace gp_build;

// What a song (or alphaTab) says of its structure, as lines compared whole.
struct Structure {
    std::vector<std::string> bars;   // "INDEX BEATS/TYPE OPEN CLOSE ENDINGS SECTION"
    std::vector<std::string> tempos; // "BAR TICK BPM", where the tempo changes
    std::vector<std::string> chords; // "TRACK BAR TICK NAME"
};

// The onset of each column of a track's bar `bar`, and the bar's columns.
struct BarColumns {
    std::vector<int> cols;
    std::vector<Tick> onset;
};
std::vector<BarColumns> bars_of(const Song &song, int track) {
    const Track &t = song.track(track);
    std::vector<BarColumns> out(1);
    Tick at = 0;
    for (int c = 0; c < t.used(); c++) {
        if (t.at(c).is_bar()) {
            out.emplace_back();
            at = 0;
            continue;
        }
        out.back().cols.push_back(c);
        out.back().onset.push_back(at);
        at += t.at(c).duration.is_set() ? t.at(c).duration.ticks()
                                        : TICKS_PER_WHOLE / song.settings.grid;
    }
    out.pop_back(); // after the last bar
    return out;
}

// A track's bars as its own columns' marks give them (the chord names
// left out).
std::vector<std::string> track_bars(const Song &song, int track) {
    const Track &t = song.track(track);
    std::vector<std::string> out;
    int beats = song.settings.beats, beat_type = song.settings.beat_type;
    std::vector<int> bar_cols;
    for (int c = 0; c < t.used(); c++)
        if (t.at(c).is_bar()) bar_cols.push_back(c);
    for (size_t m = 0; m < bar_cols.size(); m++) {
        const ColumnMarks &open = t.at(m == 0 ? 0 : bar_cols[m - 1]).marks();
        const ColumnMarks &close = t.at(bar_cols[m]).marks();
        if (open.beats) {
            beats = open.beats;
            beat_type = open.beat_type;
        }
        out.push_back(std::to_string(m) + " " + std::to_string(beats) + "/" +
                      std::to_string(beat_type) + " " + (open.repeat_open ? "1" : "0") + " " +
                      std::to_string(close.repeat_close) + " " + std::to_string(open.endings) +
                      " " + (open.section.empty() ? "-" : open.section));
    }
    return out;
}

Structure song_structure(const Song &song) {
    Structure s;
    s.bars = track_bars(song, 0);
    std::vector<BarColumns> bars = bars_of(song, 0);
    int bar = 0;
    const Track &t0 = song.track(0);
    for (int c = 0, k = 0; c < t0.used(); c++) {
        int tempo = song_marks(song, c).tempo;
        bool is_bar = t0.at(c).is_bar();
        if (tempo) {
            // On a bar: from the start of the bar after it.
            Tick at = is_bar || (size_t)bar >= bars.size() ? 0 : bars[(size_t)bar].onset[(size_t)k];
            s.tempos.push_back(std::to_string(is_bar ? bar + 1 : bar) + " " + std::to_string(at) +
                               " " + std::to_string(tempo));
        }
        if (is_bar) {
            bar++;
            k = 0;
        } else {
            k++;
        }
    }
    for (int t = 0; t < song.track_count(); t++) {
        std::vector<BarColumns> tb = bars_of(song, t);
        for (size_t b = 0; b < tb.size(); b++)
            for (size_t k = 0; k < tb[b].cols.size(); k++) {
                const std::string &name = song.track(t).at(tb[b].cols[k]).marks().chord;
                if (!name.empty())
                    s.chords.push_back(std::to_string(t) + " " + std::to_string(b) + " " +
                                       std::to_string(tb[b].onset[k]) + " " + name);
            }
    }
    return s;
}

// The onset of the column of `song`'s track that a beat at `tick` of bar
// `bar` stands on: the nearest, of two as near the later.
Tick column_onset(const std::vector<BarColumns> &bars, int bar, Tick tick) {
    if (bar < 0 || (size_t)bar >= bars.size() || bars[(size_t)bar].onset.empty()) return -1;
    const std::vector<Tick> &on = bars[(size_t)bar].onset;
    size_t best = 0;
    for (size_t k = 1; k < on.size(); k++)
        if (std::abs(on[k] - tick) <= std::abs(on[best] - tick)) best = k;
    return on[best];
}

struct AlphaTabFile {
    std::string error;
    int tempo = 0;
    std::vector<std::string> bars, changes, chords;
};

// bar_structure.js's reading of each file, by path.
std::map<std::string, AlphaTabFile> alphatab_structure(const std::string &node_dir,
                                                       const std::vector<std::string> &paths) {
    std::string cmd = "node " + shell_quote(node_dir + "/bar_structure.js");
    for (const std::string &p : paths) cmd += " " + shell_quote(p);
    std::map<std::string, AlphaTabFile> out;
    std::istringstream in(read_command(cmd + " 2>&1"));
    AlphaTabFile *f = nullptr;
    for (std::string line; std::getline(in, line);) {
        std::string key = line.substr(0, line.find(' '));
        std::string rest = line.size() > key.size() ? line.substr(key.size() + 1) : "";
        if (key == "file") f = &out[rest];
        if (!f) continue;
        if (key == "error") f->error = rest;
        if (key == "tempo") f->tempo = std::stoi(rest);
        if (key == "bar") f->bars.push_back(rest);
        if (key == "change") f->changes.push_back(rest);
        if (key == "chord") f->chords.push_back(rest);
    }
    return out;
}

// alphaTab's structure as the song should hold it: tempos where they
// change (held to 20-400) and chord names on the columns their beats
// stand on, the first of a column's; `kept` the file's tracks the song
// holds, in order.
Structure expected_structure(const AlphaTabFile &a, const Song &song,
                             const std::vector<int> &kept) {
    Structure s;
    s.bars = a.bars;
    std::vector<BarColumns> bars = bars_of(song, 0);
    int tempo = std::clamp(a.tempo, 20, 400);
    for (const std::string &c : a.changes) {
        std::istringstream w(c);
        int bar, tick, bpm;
        w >> bar >> tick >> bpm;
        bpm = std::clamp(bpm, 20, 400);
        if (bpm == tempo) continue;
        tempo = bpm;
        Tick at = tick == 0 ? 0 : column_onset(bars, bar, tick);
        s.tempos.push_back(std::to_string(bar) + " " + std::to_string(at) + " " +
                           std::to_string(bpm));
    }
    std::set<std::string> taken;
    for (const std::string &c : a.chords) {
        std::istringstream w(c);
        int track, bar, tick;
        std::string name;
        w >> track >> bar >> tick;
        std::getline(w, name);
        name.erase(0, 1);
        auto it = std::find(kept.begin(), kept.end(), track);
        if (it == kept.end()) continue;
        int t = (int)(it - kept.begin());
        std::string at = std::to_string(t) + " " + std::to_string(bar) + " " +
                         std::to_string(column_onset(bars_of(song, t), bar, tick));
        if (!taken.insert(at).second) continue;
        s.chords.push_back(at + " " + name);
    }
    std::sort(s.chords.begin(), s.chords.end());
    return s;
}

GuitarProImport read_all(const std::vector<unsigned char> &bytes) {
    return read_guitar_pro_tracks(bytes.data(), bytes.size(), nullptr);
}

// The file's tracks read_guitar_pro_tracks keeps, from 0.
std::vector<int> kept_tracks(const std::vector<unsigned char> &bytes) {
    std::vector<int> kept;
    for (const GuitarProTrack &t : guitar_pro_tracks(bytes.data(), bytes.size()).tracks)
        if (t.percussion || t.strings >= MIN_STRINGS) kept.push_back(t.number - 1);
    return kept;
}

// A song of a guitar and a bass with the structure real songs have: an
// intro, a verse repeated with a first and a second ending, a bar played
// three times at a new tempo, then a bar of 3/4 whose tempo changes on its
// second beat; chord names of both kinds a version writes, one over a rest.
GpSong structured(const std::string &version) {
    const int v = version[0] - '0';
    GpSong s;
    s.version = version;
    s.tempo = 96;
    s.measures.resize(6);
    s.measures[0].beats = 4;
    s.measures[0].beat_type = 4;
    s.measures[0].marker = "Intro";
    s.measures[1].repeat_open = true;
    s.measures[1].marker = "Verse";
    // Guitar Pro 5 counts the times played, 3 and 4 the times it goes back.
    s.measures[2].repeat_close = v == 5 ? 2 : 1;
    s.measures[2].alternate = 1;
    s.measures[3].alternate = 2; // the second ending: as a mask (5) and as a number (3, 4)
    s.measures[4].repeat_open = true;
    s.measures[4].repeat_close = v == 5 ? 3 : 2;
    s.measures[4].marker = "Solo";
    s.measures[5].beats = 3;
    s.measures[5].key = true;
    s.measures[5].double_bar = true;
    SongTrack lead;
    lead.name = "Lead";
    SongTrack bass;
    bass.name = "Bass";
    bass.tuning = {43, 38, 33, 28};
    for (int m = 0; m < 6; m++) {
        std::vector<SongBeat> beats;
        for (int k = 0; k < (m == 5 ? 3 : 4); k++) beats.push_back(beat(0, {at(1 + k % 3, m + k)}));
        lead.voice1.push_back(beats);
        bass.voice1.push_back({beat(m == 5 ? -1 : -2, {at(4, m)})});
        if (m == 5) bass.voice1.back().push_back(beat(0, {at(3, 2)}));
    }
    lead.voice1[0][0].chord = true; // a Guitar Pro 3 chord of its older kind
    lead.voice1[0][0].chord_name = "Am";
    lead.voice1[0][0].chord_named = v != 3;
    lead.voice1[1][1].chord = true;
    lead.voice1[1][1].chord_name = "G/B";
    lead.voice1[1][1].chord_named = true;
    SongBeat rest = beat(0, {});
    rest.rest = true;
    rest.chord = true;
    rest.chord_name = "F#m7b5";
    rest.chord_named = true;
    lead.voice1[3][2] = rest;
    bass.voice1[2][0].chord = true;
    bass.voice1[2][0].chord_name = "E7";
    bass.voice1[2][0].chord_named = true;
    lead.voice1[4][0].mix = true;
    lead.voice1[4][0].mix_tempo = 140;
    bass.voice1[5][1].mix = true; // a change on another track's beat
    bass.voice1[5][1].mix_tempo = 70;
    s.tracks = {lead, bass};
    return s;
}

const char *const VERSIONS[] = {"3.00", "4.06", "5.00", "5.10"};

std::string node_dir_or_empty() {
    std::string node_dir = std::string(FRETPAD_SOURCE_DIR) + "/tests/formats/node";
    if (system("command -v node >/dev/null 2>&1") != 0) return "";
    if (!file_exists(node_dir + "/node_modules/@coderline/alphatab/package.json")) return "";
    return node_dir;
}

} // namespace

// The built song, read without alphaTab: every mark where it belongs, on
// both tracks alike, and the repeats played out in order.
TEST(GuitarProStructure, RepeatsEndingsMarkersTemposAndChordsAreKept) {
    for (const char *version : VERSIONS) {
        SCOPED_TRACE(version);
        std::vector<unsigned char> bytes = song_file(structured(version));
        GuitarProImport r = read_all(bytes);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.song.track_count(), 2);
        Structure s = song_structure(r.song);
        EXPECT_EQ(s.bars, (std::vector<std::string>{"0 4/4 0 0 0 Intro", "1 4/4 1 0 0 Verse",
                                                    "2 4/4 0 2 1 -", "3 4/4 0 0 2 -",
                                                    "4 4/4 1 3 0 Solo", "5 3/4 0 0 0 -"}));
        EXPECT_EQ(track_bars(r.song, 1), s.bars);
        EXPECT_EQ(s.tempos, (std::vector<std::string>{"4 0 140", "5 1920 70"}));
        std::sort(s.chords.begin(), s.chords.end());
        EXPECT_EQ(s.chords, (std::vector<std::string>{"0 0 0 Am", "0 1 960 G/B", "0 3 1920 F#m7b5",
                                                      "1 2 0 E7"}));
        EXPECT_EQ(r.chords, 4);
        EXPECT_EQ(r.repeats, 4);
        EXPECT_EQ(r.song.settings.tempo, 96);
        std::string summary = guitar_pro_summary(r);
        EXPECT_NE(summary.find(", 4 chord names"), std::string::npos) << summary;
        EXPECT_EQ(summary.find("plain bars"), std::string::npos) << summary;
        // Intro, the verse and its first ending, the verse and its second,
        // the solo three times, the last bar.
        std::vector<int> bars;
        std::vector<int> bar_of(r.song.used(), 0);
        for (int c = 0, b = 0; c < r.song.used(); c++) {
            bar_of[c] = b;
            if (r.song.track(0).at(c).is_bar()) b++;
        }
        for (int c : played_columns(r.song, 0, r.song.used() - 1))
            if (c == 0 || r.song.track(0).at(c - 1).is_bar()) bars.push_back(bar_of[c]);
        EXPECT_EQ(bars, (std::vector<int>{0, 1, 2, 1, 3, 4, 4, 4, 5}));
    }
}

// Bytes a hostile file puts in the structure are held to what a song takes.
TEST(GuitarProStructure, OutOfRangeCountsEndingsAndTemposAreHeld) {
    struct Case {
        const char *version;
        int close, alternate, tempo;
        std::string bar1, tempos;
    } cases[] = {
        {"5.10", 127, 0xFF, 1000, "1 4/4 1 99 255 Verse", "4 0 400"},
        {"5.10", 1, 0, 5, "1 4/4 1 2 0 Verse", "4 0 20"},
        {"4.06", 120, 40, 140, "1 4/4 1 99 0 Verse", "4 0 140"},
        {"3.00", -3, 9, 140, "1 4/4 1 2 256 Verse", "4 0 140"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.bar1);
        GpSong s = structured(c.version);
        s.measures[1].repeat_close = c.close;
        s.measures[1].alternate = c.alternate;
        s.tracks[0].voice1[4][0].mix_tempo = c.tempo;
        s.tracks[1].voice1[5][1].mix = false;
        std::vector<unsigned char> bytes = song_file(s);
        GuitarProImport r = read_all(bytes);
        ASSERT_TRUE(r.ok) << r.error;
        Structure got = song_structure(r.song);
        ASSERT_GE(got.bars.size(), 2u);
        EXPECT_EQ(got.bars[1], c.bar1);
        ASSERT_FALSE(got.tempos.empty());
        EXPECT_EQ(got.tempos[0], c.tempos);
    }
}

// Every test file and the built songs of every version: the structure as
// alphaTab reads it, on every track; and for those with repeats or
// endings, the MIDI export plays the notes in alphaTab's order.
TEST(GuitarProStructure, AgreesWithAlphaTabAndPlaysTheRepeatsAsItsMidiDoes) {
    std::string node_dir = node_dir_or_empty();
    if (node_dir.empty()) GTEST_SKIP() << "node or alphaTab is not installed";
    Workdir dir;
    std::vector<std::string> paths;
    std::string folder = shared_material("gp");
    if (!folder.empty())
        if (DIR *d = opendir(folder.c_str())) {
            while (dirent *e = readdir(d)) {
                std::string name = e->d_name;
                if (name.size() > 4 && name.compare(name.size() - 4, 3, ".gp") == 0)
                    paths.push_back(folder + "/" + name);
            }
            closedir(d);
        }
    std::sort(paths.begin(), paths.end());
    for (const char *version : VERSIONS) {
        std::string v = version;
        std::string path = dir.file("structured" + v.substr(0, 1) + v.substr(2) + ".gp" + v[0]);
        std::vector<unsigned char> bytes = song_file(structured(version));
        write_file(path, std::string(bytes.begin(), bytes.end()));
        paths.push_back(path);
    }
    std::map<std::string, AlphaTabFile> theirs = alphatab_structure(node_dir, paths);
    int files = 0, agreeing = 0, repeating = 0, played_alike = 0;
    std::vector<std::string> midi_in, midi_out, midi_ours;
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        const AlphaTabFile &a = theirs[path];
        ASSERT_TRUE(a.error.empty()) << a.error;
        std::string data = read_file(path);
        std::vector<unsigned char> bytes(data.begin(), data.end());
        GuitarProImport r = read_all(bytes);
        ASSERT_TRUE(r.ok) << r.error;
        Structure got = song_structure(r.song);
        std::sort(got.chords.begin(), got.chords.end());
        Structure want = expected_structure(a, r.song, kept_tracks(bytes));
        EXPECT_EQ(got.bars, want.bars);
        EXPECT_EQ(got.tempos, want.tempos);
        EXPECT_EQ(got.chords, want.chords);
        for (int t = 1; t < r.song.track_count(); t++) EXPECT_EQ(track_bars(r.song, t), got.bars);
        files++;
        agreeing += got.bars == want.bars && got.tempos == want.tempos && got.chords == want.chords;
        bool repeats = std::any_of(a.bars.begin(), a.bars.end(), [](const std::string &b) {
            std::istringstream w(b);
            std::string index, time;
            int open, close, endings;
            w >> index >> time >> open >> close >> endings;
            return open || close || endings;
        });
        if (!repeats) continue;
        repeating++;
        std::string mid = dir.file("ours" + std::to_string(repeating) + ".mid");
        std::vector<unsigned char> image =
            midi_file_image(r.song, nullptr, 0, 0, r.song.size() - 1);
        write_file(mid, std::string(image.begin(), image.end()));
        midi_in.push_back(path);
        midi_out.push_back(dir.file("theirs" + std::to_string(repeating) + ".mid"));
        midi_ours.push_back(mid);
    }
    // alphaTab's MIDI of the same files, and the order both play the
    // notes in: each onset's pitches, onset after onset.
    std::string cmd = "node " + shell_quote(node_dir + "/write_midi.js") + " 1";
    for (size_t i = 0; i < midi_in.size(); i++)
        cmd += " " + shell_quote(midi_in[i]) + " " + shell_quote(midi_out[i]);
    read_command(cmd + " 2>&1");
    auto played = [](const std::string &path) {
        std::string data = read_file(path);
        ScoreRead s = read_midi((const unsigned char *)data.data(), data.size());
        std::map<int64_t, std::multiset<int>> at;
        if (!s.ok) return std::vector<std::string>{"unreadable: " + s.error};
        for (const ScoreTrack &t : s.score.tracks) {
            int64_t bar_at = 0;
            for (size_t b = 0; b < s.score.bars.size(); b++) {
                if (b < t.bars.size())
                    for (const auto &voice : t.bars[b].voices)
                        for (const ScoreBeat &beat : voice)
                            for (const ScoreNote &n : beat.notes)
                                if (!n.tie) at[bar_at + beat.start].insert(n.pitch);
                bar_at += s.score.bars[b].length();
            }
        }
        std::vector<std::string> order;
        for (const auto &[tick, pitches] : at) {
            std::string onset;
            for (int p : pitches) onset += std::to_string(p) + " ";
            order.push_back(onset);
        }
        return order;
    };
    for (size_t i = 0; i < midi_in.size(); i++) {
        SCOPED_TRACE(midi_in[i]);
        std::vector<std::string> want = played(midi_out[i]), got = played(midi_ours[i]);
        EXPECT_EQ(got, want);
        played_alike += got == want;
    }
    std::cout << agreeing << " of " << files
              << " files keep alphaTab's repeats, endings, markers, times, tempos and chord "
                 "names; "
              << repeating << " carry repeats or endings, " << played_alike
              << " of them play in alphaTab's MIDI order\n";
}

namespace {

// The signs and jumps of a song's bars as alphaTab names them: "bar 2
// TargetSegno", "bar 9 JumpDalSegno", the signs of a bar's start first.
std::vector<std::string> direction_lines(const Song &song) {
    std::vector<std::string> out;
    const Track &t = song.track(0);
    std::vector<int> bar_cols;
    for (int c = 0; c < t.used(); c++)
        if (t.at(c).is_bar()) bar_cols.push_back(c);
    static const char *const jump_names[] = {"",
                                             "JumpDaCapo",
                                             "JumpDalSegno",
                                             "JumpDaCapoAlFine",
                                             "JumpDaCapoAlCoda",
                                             "JumpDalSegnoAlFine",
                                             "JumpDalSegnoAlCoda"};
    for (size_t m = 0; m < bar_cols.size(); m++) {
        const ColumnMarks open = song_marks(song, m == 0 ? 0 : bar_cols[m - 1]);
        const ColumnMarks close = song_marks(song, bar_cols[m]);
        auto add = [&](const char *name) {
            out.push_back("bar " + std::to_string(m) + " " + name);
        };
        if (open.coda) add("TargetCoda");
        if (open.segno) add("TargetSegno");
        if (close.fine) add("TargetFine");
        if (close.jump != Jump::NONE) add(jump_names[(int)close.jump]);
        if (close.to_coda) add("JumpDaCoda");
    }
    return out;
}

// The bars played, in order, as played_columns plays them out.
std::vector<int> played_bars(const Song &song) {
    std::vector<int> bar_of(song.used(), 0), bars;
    for (int c = 0, b = 0; c < song.used(); c++) {
        bar_of[c] = b;
        if (song.track(0).at(c).is_bar()) b++;
    }
    for (int c : played_columns(song, 0, song.used() - 1))
        if (c == 0 || song.track(0).at(c - 1).is_bar()) bars.push_back(bar_of[c]);
    return bars;
}

// Slots of GpSong::directions.
enum { CODA = 0, SEGNO = 2, FINE = 4, DA_CAPO = 5, DC_AL_FINE = 8, DS_AL_CODA = 10, TO_CODA = 17 };

// Five bars of a note each, played with the signs and jumps given.
GpSong directed(const std::vector<std::pair<int, int>> &slots) {
    GpSong s;
    s.measures.resize(5);
    s.measures[0].beats = 4;
    s.measures[0].beat_type = 4;
    SongTrack lead;
    for (int m = 0; m < 5; m++) lead.voice1.push_back({beat(-2, {at(1, m + 1)})});
    s.tracks = {lead};
    for (auto [slot, bar] : slots) s.directions[(size_t)slot] = bar;
    return s;
}

} // namespace

// Guitar Pro 5's signs and jumps (its test file has each of the 19 on a bar
// of its own): those a song holds on the bars alphaTab reads them on, the
// double codas and second segnos counted as left out.
TEST(GuitarProStructure, DirectionsAreTheSignsAndJumpsAlphaTabReads) {
    std::string path = shared_material("gp/guitarpro5-directions.gp5");
    if (path.empty()) GTEST_SKIP() << "../shared/gp is absent";
    std::string data = read_file(path);
    std::vector<unsigned char> bytes(data.begin(), data.end());
    GuitarProImport r = read_all(bytes);
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<std::string> ours = direction_lines(r.song);
    EXPECT_EQ(ours, (std::vector<std::string>{"bar 0 TargetCoda", "bar 2 TargetSegno",
                                              "bar 4 TargetFine", "bar 5 JumpDaCapo",
                                              "bar 6 JumpDaCapoAlCoda", "bar 8 JumpDaCapoAlFine",
                                              "bar 9 JumpDalSegno", "bar 11 JumpDalSegnoAlCoda",
                                              "bar 15 JumpDalSegnoAlFine", "bar 17 JumpDaCoda"}));
    EXPECT_EQ(r.directions_left_out, 9);
    EXPECT_NE(guitar_pro_summary(r).find(", 9 signs and jumps left out"), std::string::npos);
    std::string node_dir = node_dir_or_empty();
    if (node_dir.empty()) GTEST_SKIP() << "node or alphaTab is not installed";
    std::istringstream theirs(read_command("node " + shell_quote(node_dir + "/directions.js") +
                                           " " + shell_quote(path) + " 2>&1"));
    std::vector<std::string> kept;
    int all = 0;
    for (std::string line; std::getline(theirs, line); all++)
        if (std::find(ours.begin(), ours.end(), line) != ours.end()) kept.push_back(line);
    EXPECT_EQ(kept, ours);
    EXPECT_EQ(all, 19);
}

// Built songs: the jumps played out as alphaTab's MIDI generator plays
// them, and bar numbers no bar has passed over.
TEST(GuitarProStructure, DirectionsArePlayedOutAndBadBarsAreSkipped) {
    struct Case {
        const char *what;
        std::vector<std::pair<int, int>> slots; // slot, bar from 1
        std::vector<int> played;
    } cases[] = {
        {"D.S. al Coda",
         {{SEGNO, 2}, {TO_CODA, 3}, {DS_AL_CODA, 4}, {CODA, 5}},
         {0, 1, 2, 3, 1, 2, 4}},
        {"D.C. al Fine", {{FINE, 2}, {DC_AL_FINE, 4}}, {0, 1, 2, 3, 0, 1}},
        {"D.C.", {{DA_CAPO, 3}}, {0, 1, 2, 0, 1, 2, 3, 4}},
        {"no such bars", {{SEGNO, 0}, {DA_CAPO, 6}, {FINE, -7}, {CODA, 32767}}, {0, 1, 2, 3, 4}},
    };
    std::string node_dir = node_dir_or_empty();
    Workdir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bytes = song_file(directed(c.slots));
        GuitarProImport r = read_all(bytes);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(played_bars(r.song), c.played);
        EXPECT_EQ(r.directions_left_out, 0);
        if (node_dir.empty() || !have_mido()) continue;
        std::string gp = dir.file("d.gp5"), theirs = dir.file("theirs.mid"),
                    ours = dir.file("ours.mid");
        write_file(gp, std::string(bytes.begin(), bytes.end()));
        std::vector<unsigned char> image =
            midi_file_image(r.song, nullptr, 0, 0, r.song.size() - 1);
        write_file(ours, std::string(image.begin(), image.end()));
        read_command("node " + shell_quote(node_dir + "/write_midi.js") + " 1 " + shell_quote(gp) +
                     " " + shell_quote(theirs) + " 2>&1");
        EXPECT_EQ(midi_notes_started(dir.path(), ours), midi_notes_started(dir.path(), theirs));
    }
}
