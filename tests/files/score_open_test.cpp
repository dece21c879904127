// The score files opened as File/open opens them: every Guitar Pro,
// MusicXML and MIDI file of the shared material, parts without tab fingered
// for the guitar, and the MusicXML export of each opened track read back by
// alphaTab note by note.
#include "support/harness.h"
#include "support/tmux.h"

#include "display/geometry.h"
#include "files/files.h"
#include "formats/fret.h"
#include "formats/gpscore.h"
#include "formats/midi.h"
#include "formats/midi_read.h"
#include "formats/musicxml.h"
#include "formats/musicxml_read.h"
#include "formats/notes.h"
#include "formats/score_song.h"
#include "song/tuning.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <map>
#include <set>
#include <sstream>

namespace {

std::string extension(const std::string &name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(dot);
}

// Every file of ../shared/scores and ../shared/gp but their notes, as
// "scores/NAME".
std::vector<std::string> shared_score_files() {
    std::vector<std::string> out;
    for (const char *folder : {"scores", "gp"}) {
        std::string dir = shared_material(folder);
        if (dir.empty()) continue;
        if (DIR *d = opendir(dir.c_str())) {
            while (dirent *e = readdir(d)) {
                std::string n = e->d_name;
                if (n[0] != '.' && extension(n) != ".md")
                    out.push_back(std::string(folder) + "/" + n);
            }
            closedir(d);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

ScoreRead read_score_file(const std::string &name, const std::string &bytes) {
    auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    std::string ext = extension(name);
    if (ext == ".gp") return read_gp7(p, bytes.size());
    if (ext == ".gpx") return read_gpx(p, bytes.size());
    if (ext == ".mid") return read_midi(p, bytes.size());
    return read_musicxml(p, bytes.size());
}

// A score's track as File/open lays it: its tab, or its pitches fingered
// on the standard tuning.
ScoreImport opened(const ScoreRead &read, std::vector<std::vector<int>> *sounding = nullptr) {
    LEGEND legend[16];
    read_top_symbols(legend);
    ScoreImport g = score_song(read, legend, 0, true);
    if (sounding) *sounding = g.sounding;
    Instrument standard;
    finger_part(g, standard.tuning.notes, standard.capo);
    return g;
}

// The sounding notes of each column that has any, in order.
std::vector<std::vector<int>> sounded(const Song &song) {
    std::vector<std::vector<int>> out;
    for (int c = 0; c < song.used(); c++) {
        std::vector<int> notes;
        for (int s = 0; s < 6; s++)
            if (is_fret(song.at(c).tab[s]))
                notes.push_back(sounding_note(song.track(), s, song.at(c).tab[s]));
        std::sort(notes.begin(), notes.end());
        if (!notes.empty()) out.push_back(notes);
    }
    return out;
}

class ScoreFilesTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        files = shared_score_files();
        if (files.empty()) GTEST_SKIP() << "no shared scores or Guitar Pro files";
    }
    std::vector<std::string> files;
};

TEST_F(ScoreFilesTest, EveryFileOpensThroughFileOpen) {
    ASSERT_GE(files.size(), 200u);
    std::string refused;
    int opened_files = 0;
    for (const std::string &rel : files) {
        SCOPED_TRACE(rel);
        std::string name = rel.substr(rel.find('/') + 1), ext = extension(name);
        std::string base = name.substr(0, name.size() - ext.size());
        write_file(dir.file(name), read_file(shared_material(rel)));
        fresh_state();
        start_editor();
        Loaded kind = Loaded::NOTHING;
        Script enter;
        for (int k = 0; k < 4; k++) enter.key(13); // any message the import shows
        run_with(enter, [&] { Load_Input_File(base.c_str(), &kind, ext.c_str()); });
        if (kind == Loaded::REFUSED && name.find("percussion") != std::string::npos) {
            // No track the tab can take: drums alone.
            refused += "  " + name + "\n";
            continue;
        }
        EXPECT_EQ(kind, Loaded::IMPORT);
        EXPECT_EQ(display, DISPLAY_TAB);
        opened_files++;
        unlink(dir.file(name).c_str());
    }
    printf("opened %d of %zu files; refused, all drums:\n%s", opened_files, files.size(),
           refused.c_str());
    EXPECT_GE(opened_files, (int)files.size() - 1);
}

// A part without tab comes back fingered: each note on a string and fret,
// an octave's move from its pitch at most when out of the guitar's range, or
// counted as left out.
void expect_fingered(const std::string &what, const ScoreRead &read, long &notes, long &moved,
                     bool may_have_tab = false) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(read.ok) << read.error;
    std::vector<std::vector<int>> sounding;
    ScoreImport g = opened(read, &sounding);
    ASSERT_TRUE(g.ok) << g.error;
    if (may_have_tab && !g.fingered) return; // a guitar part, in tab already
    ASSERT_TRUE(g.fingered);
    EXPECT_NE(score_summary(g).find("fingered for the guitar"), std::string::npos);
    Instrument standard;
    int missing = 0;
    for (size_t c = 0; c < sounding.size(); c++) {
        if (sounding[c].empty()) continue;
        std::set<int> classes, wanted;
        for (int s = 0; s < 6; s++) {
            short f = g.song.at((int)c).tab[s];
            if (f == NO_NOTE) continue;
            ASSERT_TRUE(is_fret(f)) << "column " << c;
            classes.insert(sounding_note(standard, s, f) % 12);
        }
        for (int p : sounding[c]) {
            wanted.insert(p % 12);
            if (!classes.count(p % 12)) missing++;
        }
        EXPECT_TRUE(std::includes(wanted.begin(), wanted.end(), classes.begin(), classes.end()))
            << "column " << c << " sounds a note the part does not have";
        notes += (long)sounding[c].size();
    }
    EXPECT_LE(missing, g.unplaced) << "a note neither placed nor counted";
    moved += g.moved;
}

TEST_F(ScoreFilesTest, PianoVocalAndMidiPartsComeBackFingered) {
    long notes = 0, moved = 0;
    int parts = 0;
    for (const std::string &rel : files) {
        std::string bytes = read_file(shared_material(rel));
        ScoreRead read = read_score_file(rel, bytes);
        if (rel.find("/mxs-") != std::string::npos) {
            expect_fingered(rel, read, notes, moved, true);
            parts++;
        }
        // A MIDI file of every tab score: every track a part without tab.
        if (rel.find("scores/gp7-") != std::string::npos && read.ok) {
            ScoreImport tab = opened(read);
            if (!tab.ok || sounded(tab.song).empty()) continue; // a track of rests
            LEGEND legend[16];
            read_top_symbols(legend);
            std::vector<unsigned char> mid =
                midi_file_image(tab.song, legend, 120, 0, last_tab_column(tab.song));
            expect_fingered(rel + " as MIDI", read_midi(mid.data(), mid.size()), notes, moved);
            parts++;
        }
    }
    ASSERT_GT(parts, 40);
    ASSERT_GT(notes, 1500);
    printf("fingered: %d parts, %ld notes, %ld moved by octaves\n", parts, notes, moved);
}

// --- The MusicXML export read back by alphaTab --------------------------------

struct Note {
    long onset, length;
    int pitch, string, fret;
};

// Notes that tied notes go on from count once, from their first onset.
void tie_on(std::vector<Note> &notes, const Note &n, bool tie) {
    if (tie)
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            if (it->pitch == n.pitch && it->onset + it->length == n.onset) {
                it->length += n.length;
                return;
            }
    notes.push_back(n);
}

struct Tally {
    long notes = 0, same = 0, onset_pitch = 0;
    long voice = 0, grace = 0, onset = 0, length = 0, place = 0;
    void add(const Tally &o) {
        notes += o.notes, same += o.same, onset_pitch += o.onset_pitch;
        voice += o.voice, grace += o.grace, onset += o.onset, length += o.length;
        place += o.place;
    }
};

TEST_F(ScoreFilesTest, TheMusicXmlExportOfTheOpenedTrackReadsBackInAlphaTab) {
    std::string node_dir = std::string(FRETPAD_SOURCE_DIR) + "/tests/formats/node";
    if (system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    if (!file_exists(node_dir + "/node_modules/@coderline/alphatab/package.json"))
        GTEST_SKIP() << "alphaTab is not installed (npm ci in tests/formats/node)";
    struct Opened {
        std::string rel;
        ScoreRead read;
        ScoreImport g;
    };
    std::vector<Opened> all;
    std::string cmd = "node " + shell_quote(node_dir + "/read_export_notes.js");
    LEGEND legend[16];
    read_top_symbols(legend);
    for (const std::string &rel : files) {
        Opened o{rel, read_score_file(rel, read_file(shared_material(rel))), {}};
        if (!o.read.ok) continue; // Guitar Pro 3-5: the tab of their own reader's tests
        o.g = opened(o.read);
        ASSERT_TRUE(o.g.ok) << rel << ": " << o.g.error;
        std::string out = dir.file(std::to_string(all.size()) + ".musicxml");
        std::vector<unsigned char> x =
            musicxml_image(o.g.song, legend, o.g.song.settings.tempo, 0, last_tab_column(o.g.song));
        write_file(out, std::string(x.begin(), x.end()));
        cmd += " " + shell_quote(out);
        all.push_back(std::move(o));
    }
    ASSERT_GT(all.size(), 130u);
    // alphaTab's notes of each export, ties joined, at their onset in the song.
    std::vector<std::vector<Note>> back(all.size());
    {
        std::istringstream in(read_command(cmd));
        std::string line;
        long file = -1;
        std::vector<long> bar_start;
        while (std::getline(in, line)) {
            std::istringstream w(line);
            std::string what;
            w >> what;
            if (what == "file") {
                file++;
                bar_start = {0};
            } else if (what == "bar") {
                long i, ticks;
                w >> i >> ticks;
                bar_start.push_back(bar_start.back() + ticks);
            } else if (what == "note" && file >= 0) {
                long bar, voice, onset, length;
                Note n;
                int tie;
                w >> bar >> voice >> onset >> length >> n.string >> n.fret >> n.pitch >> tie;
                n.onset = bar_start[(size_t)bar] + onset;
                n.length = length;
                tie_on(back[(size_t)file], n, tie);
            }
        }
        ASSERT_EQ(file + 1, (long)all.size()) << "alphaTab stopped before the last file";
    }
    Tally over_all, tab_tracks, fingered;
    std::string lines;
    for (size_t f = 0; f < all.size(); f++) {
        const Score &s = all[f].read.score;
        const ScoreImport &g = all[f].g;
        const ScoreTrack &tr = s.tracks[(size_t)g.track];
        std::map<std::pair<long, int>, Note> theirs;
        std::map<int, long> by_class; // onset*12+class of the fingered part's notes
        for (const Note &n : back[f]) theirs[{n.onset, n.pitch}] = n;
        Tally t;
        long start = 0;
        for (size_t b = 0; b < s.bars.size() && b < tr.bars.size(); b++) {
            for (size_t v = 0; v < tr.bars[b].voices.size(); v++) {
                std::vector<Note> voice;
                for (const ScoreBeat &beat : tr.bars[b].voices[v])
                    for (const ScoreNote &n : beat.notes) {
                        if (n.pitch < 0) continue;
                        if (beat.grace || v > 0) {
                            if (!n.tie) (beat.grace ? t.grace : t.voice)++;
                            if (!n.tie) t.notes++;
                            continue;
                        }
                        tie_on(voice, {start + beat.start, beat.length, n.pitch, n.string, n.fret},
                               n.tie);
                    }
                for (const Note &n : voice) {
                    t.notes++;
                    auto it = theirs.find({n.onset, n.pitch});
                    // A fingered part's note may come back an octave moved.
                    if (it == theirs.end() && g.fingered)
                        for (const Note &o : back[f])
                            if (o.onset == n.onset && (o.pitch - n.pitch) % 12 == 0) {
                                it = theirs.find({o.onset, o.pitch});
                                break;
                            }
                    if (it == theirs.end()) {
                        t.onset++;
                        continue;
                    }
                    t.onset_pitch++;
                    bool length = it->second.length == n.length;
                    bool place = n.string < 0
                                     ? it->second.string >= 0 && it->second.fret >= 0
                                     : it->second.string == n.string && it->second.fret == n.fret;
                    if (!length) t.length++;
                    if (!place) t.place++;
                    if (length && place) t.same++;
                }
            }
            start += s.bars[b].length();
        }
        over_all.add(t);
        (g.fingered ? fingered : tab_tracks).add(t);
        char line[200];
        snprintf(line, sizeof line, "%-52s %6ld %6.1f%% %6.1f%%\n", all[f].rel.c_str(), t.notes,
                 t.notes ? 100.0 * (double)t.same / (double)t.notes : 100.0,
                 t.notes ? 100.0 * (double)t.onset_pitch / (double)t.notes : 100.0);
        lines += line;
    }
    auto say = [](const char *what, const Tally &t) {
        printf("%s: %ld notes, %.1f%% with onset, duration, pitch and place, %.1f%% with onset "
               "and pitch; misses: other voices %ld, grace notes %ld, onset or pitch %ld, "
               "duration %ld, string and fret %ld\n",
               what, t.notes, 100.0 * (double)t.same / (double)std::max(t.notes, 1L),
               100.0 * (double)t.onset_pitch / (double)std::max(t.notes, 1L), t.voice, t.grace,
               t.onset, t.length, t.place);
    };
    if (getenv("FRETPAD_SCORE_FIGURES"))
        printf("%-52s %6s %7s %7s\n%s", "file (the track opened)", "notes", "whole", "onset",
               lines.c_str());
    say("over all", over_all);
    say("tab tracks", tab_tracks);
    say("fingered parts", fingered);
    // What the page cannot hold yet (further voices, grace notes, onsets
    // rounded to the grid, a note's own length where a rest follows it) is
    // missed; 86.9 % come back at their onset and pitch, and of those all
    // but 22 tab notes on their string and fret.
    long laid = over_all.notes - over_all.voice - over_all.grace;
    EXPECT_GE((double)over_all.onset_pitch, 0.85 * (double)laid);
    EXPECT_GE((double)(tab_tracks.onset_pitch - tab_tracks.place),
              0.98 * (double)tab_tracks.onset_pitch);
    EXPECT_EQ(fingered.place, 0) << "a fingered note came back without a string and fret";
}

// --- MIDI through the command line ------------------------------------------

TEST_F(EditorTest, AMidiFileIsFingeredOnTheStringsItIsExportedFor) {
    // A riff down to the low D, a chord, and the top string's last fret.
    Song song;
    const short riff[][6] = {{0, NO_NOTE, NO_NOTE, NO_NOTE, NO_NOTE, NO_NOTE},
                             {NO_NOTE, 2, 2, 1, 0, 0},
                             {NO_NOTE, NO_NOTE, NO_NOTE, NO_NOTE, NO_NOTE, 21}};
    for (int c = 0; c < 3; c++) std::copy(riff[c], riff[c] + 6, song.edit(c)->tab);
    song.track().tuning[0] = 38; // drop D
    LEGEND legend[16];
    read_top_symbols(legend);
    std::vector<unsigned char> mid = midi_file_image(song, legend, 120, 0, 2);
    write_file(dir.file("riff.mid"), std::string(mid.begin(), mid.end()));

    Exit standard = fretpad("--export " + dir.file("riff.mid") + " " + dir.file("std.fret"));
    ASSERT_EQ(standard.status, 0) << standard.err;
    EXPECT_NE(standard.err.find("fingered for the guitar"), std::string::npos) << standard.err;
    EXPECT_NE(standard.err.find("1 note moved by octaves"), std::string::npos) << standard.err;
    Exit drop = fretpad("--export " + dir.file("riff.mid") + " " + dir.file("drop.fret") +
                        " --tuning drop-d");
    ASSERT_EQ(drop.status, 0) << drop.err;
    EXPECT_EQ(drop.err.find("moved by octaves"), std::string::npos) << drop.err;
    for (const char *name : {"std.fret", "drop.fret"}) {
        SCOPED_TRACE(name);
        std::string text = read_file(dir.file(name));
        FretRead r = read_fret(text.data(), text.size());
        ASSERT_TRUE(r.ok) << r.error;
        std::vector<std::vector<int>> want = sounded(song), got = sounded(r.song);
        if (std::string(name) == "std.fret") want[0] = {50}; // the low D an octave up
        EXPECT_EQ(got, want);
    }
}

} // namespace
