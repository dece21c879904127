// The score files opened as File/open opens them: every Guitar Pro,
// MusicXML and MIDI file of the shared material, parts without tab fingered
// for the guitar, and the MusicXML export of each opened track read back by
// alphaTab note by note.
#include "support/harness.h"
#include "support/python.h"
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

// The dot is part of the result and the last one counts: a.b.mid gives .mid, a name without a dot
// gives an empty string.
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
    // readdir gives names in no set order; sorted, the runs and their printed figures can be
    // compared.
    std::sort(out.begin(), out.end());
    return out;
}

// The extension alone picks the reader. Whatever is none of the first three goes to read_musicxml,
// Guitar Pro 3 to 5 files among them; those come back not ok, which the alphaTab test takes as a
// sign to pass the file over.
ScoreRead read_score_file(const std::string &name, const std::string &bytes) {
    auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    std::string ext = extension(name);
    if (ext == ".gp") return read_gp7(p, bytes.size());
    if (ext == ".gpx") return read_gpx(p, bytes.size());
    if (ext == ".mid") return read_midi(p, bytes.size());
    return read_musicxml(p, bytes.size());
}

// A score's tracks as File/open lays them: their tab, or their pitches
// fingered on the standard tuning.
ScoreImport opened(const ScoreRead &read, std::vector<ScorePart> *parts = nullptr) {
    LEGEND legend[16];
    read_top_symbols(legend);
    ScoreImport g = score_song(read, legend, std::vector<int>{}, true);
    // Copied before finger_part works on g, so the caller has the parts as the score gave them to
    // hold against the fingered song.
    if (parts) *parts = g.parts;
    Instrument standard;
    finger_part(g, standard.tuning.notes, standard.capo);
    return g;
}

// The sounding notes of each column of the active track that has any, in order.
std::vector<std::vector<int>> sounded(const Song &song) {
    std::vector<std::vector<int>> out;
    for (int c = 0; c < song.used(); c++) {
        std::vector<int> notes;
        for (int s = 0; s < song.track().strings(); s++)
            if (is_fret(song.at(c).fret(s)))
                notes.push_back(sounding_note(song.track(), s, song.at(c).fret(s)));
        // Sorted by pitch, a chord compares equal to the same chord fingered on other strings; the
        // column numbers are not kept, so rests between notes do not count either.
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
        // A skip in SetUp keeps the test body from running, so the tests below can count on a list
        // that is not empty.
        if (files.empty()) GTEST_SKIP() << "no shared scores or Guitar Pro files";
    }
    std::vector<std::string> files;
};

TEST_F(ScoreFilesTest, EveryFileOpensThroughFileOpen) {
    // A floor on the count, so that a folder found half empty cannot pass as every file opened.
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
        // Drums alone are let through by file name; a refusal of any other file falls on to the
        // EXPECT_EQ below. The last check of the test then allows one refusal in all.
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

// Every part without tab comes back fingered: each note on a string and
// fret, an octave's move from its pitch at most when out of the guitar's
// range, or counted as left out.
void expect_fingered(const std::string &what, const ScoreRead &read, long &notes, long &moved,
                     bool may_have_tab = false) {
    SCOPED_TRACE(what);
    // A failed ASSERT returns from this function, not from the test, so one bad file is reported
    // and the next ones are still tried.
    ASSERT_TRUE(read.ok) << read.error;
    std::vector<ScorePart> parts;
    ScoreImport g = opened(read, &parts);
    ASSERT_TRUE(g.ok) << g.error;
    if (may_have_tab && !g.fingered) return; // guitar parts, in tab already
    ASSERT_GT(g.fingered, 0);
    EXPECT_EQ(g.fingered, (int)parts.size());
    EXPECT_NE(score_summary(g).find("fingered for the guitar"), std::string::npos);
    Instrument standard;
    int missing = 0;
    for (const ScorePart &part : parts) {
        const Track &t = g.song.track(part.song_track);
        EXPECT_EQ(t.strings(), 6);
        for (size_t c = 0; c < part.columns.size(); c++) {
            if (part.columns[c].empty()) continue;
            // Notes are compared by pitch class, pitch modulo 12, because fingering may move one
            // by octaves: a 38 played as 50 is class 2 both times.
            std::set<int> classes, wanted;
            for (int s = 0; s < 6; s++) {
                short f = t.at((int)c).tab[s];
                if (f == NO_NOTE) continue;
                ASSERT_TRUE(is_fret(f)) << "column " << c;
                // The standard instrument is used, not the track, because opened fingered the part
                // on that tuning and capo.
                classes.insert(sounding_note(standard, s, f) % 12);
            }
            for (const PartNote &n : part.columns[c]) {
                wanted.insert(n.pitch % 12);
                // Two notes of one class in a column are both found if one of them sounds, so this
                // can count too few but not too many; hence the comparison with unplaced is at
                // most, not equal.
                if (!classes.count(n.pitch % 12)) missing++;
            }
            // The other direction: what sounds must be a subset of what the part has.
            // std::includes needs both ranges sorted, which sets are.
            EXPECT_TRUE(std::includes(wanted.begin(), wanted.end(), classes.begin(), classes.end()))
                << "column " << c << " sounds a note the part does not have";
            notes += (long)part.columns[c].size();
        }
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
            // The true lets a file pass whose parts are all in tab already; the MIDI images below
            // carry no tab, so there at least one fingered part is demanded.
            expect_fingered(rel, read, notes, moved, true);
            parts++;
        }
        // A MIDI file of every tab score: every track a part without tab.
        if (rel.find("scores/gp7-") != std::string::npos && read.ok) {
            ScoreImport tab = opened(read);
            if (!tab.ok) continue;
            std::vector<int> tracks;
            // Drums and silent tracks stay out of the MIDI image. track_song is needed because
            // sounded looks at the active track alone.
            for (int t = 0; t < tab.song.track_count(); t++)
                if (!tab.song.track(t).percussion && !sounded(track_song(tab.song, t)).empty())
                    tracks.push_back(t);
            if (tracks.empty()) continue; // tracks of rests
            int last = last_tracks_column(tab.song, tracks);
            LEGEND legend[16];
            read_top_symbols(legend);
            std::vector<unsigned char> mid =
                midi_file_image(tab.song, legend, 120, 0, last, tracks);
            expect_fingered(rel + " as MIDI", read_midi(mid.data(), mid.size()), notes, moved);
            parts++;
        }
    }
    // parts goes up once per call of expect_fingered, that is per file or MIDI image. The floors
    // keep the test from passing when the folders hold next to nothing.
    ASSERT_GT(parts, 40);
    ASSERT_GT(notes, 1500);
    printf("fingered: %d parts, %ld notes, %ld moved by octaves\n", parts, notes, moved);
}

// --- The MusicXML export read back by alphaTab --------------------------------

struct Note {
    long onset, length;
    // A score note with string below 0 gives no place on the neck; the comparison then asks only
    // that alphaTab's note has one.
    int pitch, string, fret;
};

// Notes that tied notes go on from count once, from their first onset.
void tie_on(std::vector<Note> &notes, const Note &n, bool tie) {
    // The search runs from the newest note back for one of the same pitch that ends just where n
    // begins: 960 ticks at 0 with a tied 480 at 960 become one note of 1440. A tie that finds no
    // such note is kept as a note of its own, so it still counts.
    if (tie)
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            if (it->pitch == n.pitch && it->onset + it->length == n.onset) {
                it->length += n.length;
                return;
            }
    notes.push_back(n);
}

// notes is the sum of onset_pitch, onset, voice and grace. Of the notes found again, same counts
// those with length and place right; length and place count the mismatches apart, so one note may
// be in both. unison is a part of onset and voice, not a further kind of miss.
struct Tally {
    long notes = 0, same = 0, onset_pitch = 0;
    long voice = 0, grace = 0, onset = 0, length = 0, place = 0;
    long unison = 0; // of those not back: a note of another voice sounds its pitch then
    void add(const Tally &o) {
        notes += o.notes, same += o.same, onset_pitch += o.onset_pitch;
        voice += o.voice, grace += o.grace, onset += o.onset, length += o.length;
        place += o.place, unison += o.unison;
    }
};

TEST_F(ScoreFilesTest, TheMusicXmlExportOfTheOpenedTrackReadsBackInAlphaTab) {
    std::string node_dir = std::string(FRETPAD_SOURCE_DIR) + "/tests/formats/node";
    if (system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    if (!file_exists(node_dir + "/node_modules/@coderline/alphatab/package.json"))
        GTEST_SKIP() << "alphaTab is not installed (npm ci in tests/formats/node)";
    // Score and import are kept together, since the comparison needs both. An entry's index in all
    // is also its file's number, its place on the node command line and its index in back and
    // their_bars, so a file that is passed over must not leave a gap.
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
        const Song &song = o.g.song;
        std::vector<unsigned char> x = musicxml_image(song, legend, song.settings.tempo, 0,
                                                      last_tracks_column(song, all_tracks(song)));
        write_file(out, std::string(x.begin(), x.end()));
        cmd += " " + shell_quote(out);
        // song refers into o, so the move has to come after its last use, the export.
        all.push_back(std::move(o));
    }
    ASSERT_GT(all.size(), 130u);
    // alphaTab's notes of each export by track, ties joined, at their onset
    // in the song.
    std::vector<std::vector<std::vector<Note>>> back(all.size());
    std::vector<std::vector<long>> their_bars(all.size()); // where alphaTab's bars start
    {
        // The reader's output is lines of words: file starts the next export, bar gives a bar's
        // number and ticks, note gives nine numbers. Bars must come before the notes in them,
        // since a note's onset counts from its bar's start.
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
                // A running sum: bars of 3840 and 2880 ticks give 0, 3840, 6720. The list is thus
                // one longer than the number of bars, which same_bars allows for below.
                bar_start.push_back(bar_start.back() + ticks);
                their_bars[(size_t)file] = bar_start;
            } else if (what == "note" && file >= 0) {
                long track, bar, voice, onset, length;
                Note n;
                int tie;
                w >> track >> bar >> voice >> onset >> length >> n.string >> n.fret >> n.pitch >>
                    tie;
                // A note with a track or bar number out of range is dropped; its score note then
                // turns up below as one that did not come back.
                if (track < 0 || track > 64 || bar < 0 || bar >= (long)bar_start.size()) continue;
                auto &tracks = back[(size_t)file];
                if (tracks.size() <= (size_t)track) tracks.resize((size_t)track + 1);
                n.onset = bar_start[(size_t)bar] + onset;
                n.length = length;
                tie_on(tracks[(size_t)track], n, tie);
            }
        }
        // A crash in node would end the output early; without this check the files after it would
        // count as lost notes.
        ASSERT_EQ(file + 1, (long)all.size()) << "alphaTab stopped before the last file";
    }
    Tally over_all, tab_tracks, fingered;
    std::string lines;
    const bool misses = getenv("FRETPAD_SCORE_MISSES") != nullptr;
    for (size_t f = 0; f < all.size(); f++) {
        const Score &s = all[f].read.score;
        const ScoreImport &g = all[f].g;
        // k numbers the tracks laid in the song, and so those of the export; laid[k] is the same
        // track's number in the score, which may differ where a track was passed over.
        for (size_t k = 0; k < g.laid.size(); k++) {
            const ScoreTrack &tr = s.tracks[(size_t)g.laid[k]];
            if (tr.percussion) continue;
            const bool was_fingered = tr.tuning.empty();
            std::vector<Note> none;
            // A track alphaTab does not return counts as empty, so all its notes are misses and
            // lower the figures; skipping it would hide the loss.
            const std::vector<Note> &their = k < back[f].size() ? back[f][k] : none;
            // A multimap, because two strings can sound one pitch at one onset. taken then lets
            // each of alphaTab's notes answer for one score note.
            std::multimap<std::pair<long, int>, size_t> theirs; // onset, pitch -> note
            for (size_t i = 0; i < their.size(); i++)
                theirs.insert({{their[i].onset, their[i].pitch}, i});
            std::vector<bool> taken(their.size(), false);
            // The score's notes, each voice's ties joined.
            Tally t;
            std::vector<std::vector<Note>> voices;
            // A bar the export writes shorter (a pickup) starts where
            // alphaTab has it, when the bars are the same.
            const std::vector<long> &bars = their_bars[f];
            // bars has the leading 0, hence the 1. If the counts differ the bars cannot be matched
            // up, and the score's own bar lengths are added instead.
            const bool same_bars = bars.size() == s.bars.size() + 1;
            long start = 0;
            for (size_t b = 0; b < s.bars.size() && b < tr.bars.size(); b++) {
                const auto &vs = tr.bars[b].voices;
                if (voices.size() < vs.size()) voices.resize(vs.size());
                for (size_t v = 0; v < vs.size(); v++)
                    for (const ScoreBeat &beat : vs[v])
                        for (const ScoreNote &n : beat.notes) {
                            if (n.pitch < 0) continue;
                            // Grace notes are counted as missed without looking for them, and stay
                            // out of voices so that no tie joins on to one.
                            if (beat.grace) {
                                t.grace++;
                                t.notes++;
                                continue;
                            }
                            tie_on(voices[v],
                                   {start + beat.start, beat.length, n.pitch, n.string, n.fret},
                                   n.tie);
                        }
                start = same_bars ? bars[b + 1] : start + s.bars[b].length();
            }
            for (size_t v = 0; v < voices.size(); v++)
                for (const Note &n : voices[v]) {
                    t.notes++;
                    long found = -1;
                    // The exact pitch is tried first. In a fingered part an octave may stand in
                    // only when that fails, or it might take the note that belongs to another one.
                    // The remainder test there passes moves both ways, since -12 % 12 is 0 as 12 %
                    // 12 is.
                    for (auto [it, end] = theirs.equal_range({n.onset, n.pitch});
                         it != end && found < 0; ++it)
                        if (!taken[it->second]) found = (long)it->second;
                    // A fingered part's note may come back an octave moved.
                    for (size_t i = 0; found < 0 && was_fingered && i < their.size(); i++)
                        if (!taken[i] && their[i].onset == n.onset &&
                            (their[i].pitch - n.pitch) % 12 == 0)
                            found = (long)i;
                    if (found < 0) {
                        (v > 0 ? t.voice : t.onset)++;
                        // Two voices' unison (or, fingered, octave) is played once.
                        for (size_t i = 0; i < their.size(); i++)
                            if (taken[i] && their[i].onset == n.onset &&
                                (their[i].pitch == n.pitch ||
                                 (was_fingered && (their[i].pitch - n.pitch) % 12 == 0))) {
                                // Counted once per missed note, however many taken notes sound its
                                // pitch; the break sees to that. It does not undo the miss counted
                                // above.
                                t.unison++;
                                break;
                            }
                        if (misses)
                            printf("miss %s track %d voice %zu onset %ld pitch %d length %ld\n",
                                   all[f].rel.c_str(), g.laid[k] + 1, v, n.onset, n.pitch,
                                   n.length);
                        continue;
                    }
                    taken[(size_t)found] = true;
                    const Note &o = their[(size_t)found];
                    t.onset_pitch++;
                    bool length = o.length == n.length;
                    // A tab note has to come back on its very string and fret. A fingered one has
                    // no place in the score to compare with, so any string and fret will do.
                    bool place = was_fingered || n.string < 0
                                     ? o.string >= 0 && o.fret >= 0
                                     : o.string == n.string && o.fret == n.fret;
                    if (!length) t.length++;
                    if (misses && (!length || !place))
                        printf("miss %s track %d voice %zu onset %ld pitch %d length %ld, back "
                               "%ld string %d/%d fret %d/%d\n",
                               all[f].rel.c_str(), g.laid[k] + 1, v, n.onset, n.pitch, n.length,
                               o.length, n.string, o.string, n.fret, o.fret);
                    if (!place) t.place++;
                    if (length && place) t.same++;
                }
            over_all.add(t);
            (was_fingered ? fingered : tab_tracks).add(t);
            char line[240];
            snprintf(line, sizeof line, "%-48s %2zu %6ld %6.1f%% %6.1f%%\n", all[f].rel.c_str(),
                     (size_t)g.laid[k] + 1, t.notes,
                     t.notes ? 100.0 * (double)t.same / (double)t.notes : 100.0,
                     t.notes ? 100.0 * (double)t.onset_pitch / (double)t.notes : 100.0);
            lines += line;
        }
    }
    // max with 1 keeps an empty group from dividing by zero; it prints as 0 percent.
    auto say = [](const char *what, const Tally &t) {
        printf("%s: %ld notes, %.2f%% with onset, duration, pitch and place, %.2f%% with onset "
               "and pitch; misses: not back in the first voice %ld, in other voices %ld, grace "
               "notes %ld, duration %ld, string and fret %ld; of those not back, unisons "
               "played once %ld\n",
               what, t.notes, 100.0 * (double)t.same / (double)std::max(t.notes, 1L),
               100.0 * (double)t.onset_pitch / (double)std::max(t.notes, 1L), t.onset, t.voice,
               t.grace, t.length, t.place, t.unison);
    };
    if (getenv("FRETPAD_SCORE_FIGURES"))
        printf("%-48s %2s %6s %7s %7s\n%s", "file", "tr", "notes", "whole", "onset", lines.c_str());
    say("over all", over_all);
    say("tab tracks", tab_tracks);
    say("fingered parts", fingered);
    // Every track, every voice: voices the held one cannot take are tied on
    // over each other's onsets; grace notes and two voices' unisons (played
    // once) are missed. 93.4 % come back whole, 94.1 % at their onset and
    // pitch; 96.8 % of the tab tracks' whole, 91.4 % of the fingered parts'.
    // (Each track's structure stands on its own bars: a track laid by its
    // own durations has its bars at columns of its own.)
    long laid = over_all.notes - over_all.voice - over_all.grace;
    // laid leaves out grace notes and the notes missed in other voices; those that did come back
    // from other voices stay in both numbers.
    EXPECT_GE((double)over_all.onset_pitch, 0.97 * (double)laid);
    EXPECT_GE((double)tab_tracks.onset_pitch, 0.97 * (double)tab_tracks.notes);
    EXPECT_GE((double)over_all.same, 0.93 * (double)over_all.notes);
    EXPECT_GE((double)tab_tracks.same, 0.965 * (double)tab_tracks.notes);
    EXPECT_GE((double)fingered.same, 0.91 * (double)fingered.notes);
    EXPECT_EQ(tab_tracks.place, 0) << "a tab note came back on another string or fret";
    EXPECT_EQ(fingered.place, 0) << "a fingered note came back without a string and fret";
}

// --- MIDI files opened as mido reads them -----------------------------------

// "TICK PITCH-CLASS" of every note the opened song strikes, all tracks
// together: a fingered part's notes may sound an octave moved.
std::multiset<std::string> struck(const Song &song) {
    // A multiset, so two strings striking one note count twice. Tick 480 with pitch 62 becomes 480
    // 2.
    std::multiset<std::string> out;
    for (int t = 0; t < song.track_count(); t++) {
        Song one = track_song(song, t);
        // The plan runs up to and with the last column, hence the 1; max keeps an empty song from
        // asking for column -1.
        NotePlan plan = note_plan(one, 0, std::max(0, one.used() - 1));
        for (const PlannedNotes &e : plan.events)
            for (int p : e.notes) out.insert(std::to_string(e.tick) + " " + std::to_string(p % 12));
    }
    return out;
}

std::multiset<std::string> mido_struck(const std::string &dir, const std::string &midi) {
    std::multiset<std::string> out;
    for (const std::string &line : midi_moments(dir, midi)) {
        std::istringstream w(line);
        std::string tick;
        int p;
        if (!(w >> tick)) continue;
        while (w >> p) out.insert(tick + " " + std::to_string(p % 12));
    }
    return out;
}

// fretpad's MIDI of each Guitar Pro file and alphaTab's of the same file
// open with the notes mido reads in them, at their onsets.
TEST_F(EditorTest, MidiFilesOfTheGuitarProFilesOpenWithTheNotesMidoReads) {
    std::string gp = shared_material("gp");
    if (gp.empty()) GTEST_SKIP() << "no shared Guitar Pro files";
    if (!have_mido()) GTEST_SKIP() << "mido is not installed";
    std::string node_dir = std::string(FRETPAD_SOURCE_DIR) + "/tests/formats/node";
    // alphaTab is optional here: without it the a files are not made and the loop below passes
    // them over, leaving fretpad's own MIDI files.
    bool alphatab = system("command -v node >/dev/null 2>&1") == 0 &&
                    file_exists(node_dir + "/node_modules/@coderline/alphatab/package.json");
    std::vector<std::string> names;
    if (DIR *d = opendir(gp.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string ext = extension(e->d_name);
            if (ext == ".gp3" || ext == ".gp4" || ext == ".gp5") names.push_back(e->d_name);
        }
        closedir(d);
    }
    // The index in names numbers the f and a files, so the order must be fixed before either is
    // written.
    std::sort(names.begin(), names.end());
    std::string cmd = "node " + shell_quote(node_dir + "/write_midi.js") + " 1";
    for (size_t i = 0; i < names.size(); i++) {
        read_command(FRETPAD_BINARY + std::string(" --export ") + shell_quote(gp + "/" + names[i]) +
                     " " + shell_quote(dir.file("f" + std::to_string(i) + ".mid")) +
                     " --track all 2>&1");
        // fretpad is started once for each file, alphaTab once for all: its pairs of input and
        // output are gathered in one command.
        cmd += " " + shell_quote(gp + "/" + names[i]) + " " +
               shell_quote(dir.file("a" + std::to_string(i) + ".mid"));
    }
    if (alphatab) read_command(cmd + " 2>&1");
    long want = 0, got = 0;
    int files = 0;
    for (const char *who : {"f", "a"})
        for (size_t i = 0; i < names.size(); i++) {
            std::string mid = dir.file(who + std::to_string(i) + ".mid");
            if (!file_exists(mid)) continue; // no notes to write, or no alphaTab
            SCOPED_TRACE(std::string(who) + " " + names[i]);
            std::string bytes = read_file(mid);
            ScoreRead r =
                read_midi(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
            std::multiset<std::string> theirs = mido_struck(dir.path(), mid);
            if (!r.ok) {
                EXPECT_TRUE(theirs.empty()) << r.error;
                continue;
            }
            ScoreImport g = opened(r);
            ASSERT_TRUE(g.ok) << g.error;
            std::multiset<std::string> ours = struck(g.song);
            std::vector<std::string> both;
            // Both multisets are sorted as strings, the same order on both sides, which is what
            // the set algorithms need. A note struck twice in one and once in the other counts
            // once. Extra notes of ours are printed on request but do not lower got.
            std::set_intersection(theirs.begin(), theirs.end(), ours.begin(), ours.end(),
                                  std::back_inserter(both));
            if (getenv("FRETPAD_SCORE_MISSES")) {
                std::vector<std::string> lost, extra;
                std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(),
                                    std::back_inserter(lost));
                std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                                    std::back_inserter(extra));
                for (const std::string &m : lost)
                    printf("lost %s %s\n", names[i].c_str(), m.c_str());
                for (const std::string &m : extra)
                    printf("extra %s %s\n", names[i].c_str(), m.c_str());
            }
            want += (long)theirs.size();
            got += (long)both.size();
            files++;
        }
    printf("MIDI files opened: %d, %ld of %ld notes at mido's onset and pitch (%.2f%%)\n", files,
           got, want, 100.0 * (double)got / (double)std::max(want, 1L));
    EXPECT_GE(files, 60);
    // Missed: the notes of a strum, each string 20 ticks after the one
    // before, past the second voice.
    EXPECT_GE((double)got, 0.97 * (double)want);
}

// --- MIDI through the command line ------------------------------------------

TEST_F(EditorTest, AMidiFileIsFingeredOnTheStringsItIsExportedFor) {
    // A riff down to the low D, a chord, and the top string's last fret.
    Song song;
    const short riff[][6] = {{0, NO_NOTE, NO_NOTE, NO_NOTE, NO_NOTE, NO_NOTE},
                             {NO_NOTE, 2, 2, 1, 0, 0},
                             {NO_NOTE, NO_NOTE, NO_NOTE, NO_NOTE, NO_NOTE, 21}};
    for (int c = 0; c < 3; c++) std::copy(riff[c], riff[c] + 6, song.edit(c)->tab);
    // The low string's open fret now sounds 38, two below the 40 of standard tuning. That is the
    // one note the standard guitar cannot reach, which is why the first export reports one note
    // moved and the second none.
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
        // 38 is out of reach in standard tuning, so it is expected at 38 + 12 = 50; the chord and
        // the top note must be as they were.
        if (std::string(name) == "std.fret") want[0] = {50}; // the low D an octave up
        EXPECT_EQ(got, want);
    }
}

} // namespace
