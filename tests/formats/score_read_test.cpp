// The MusicXML and Standard MIDI File readers, judged against independent
// readers: alphaTab (in node) for every MusicXML file of the shared scores,
// mido for MIDI files written by fretpad and by mido itself; and a table of
// broken and hostile inputs with the message each gets.
#include "formats/midi_read.h"
#include "formats/musicxml_read.h"
#include "support/harness.h"
#include "support/python.h"
#include "support/tmux.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <dirent.h>
#include <map>
#include <sstream>

namespace {

// Goes through a string because read_file returns one. The bytes are copied by iterator range, so
// zero bytes inside a MIDI or .mxl file do not end the copy early.
std::vector<unsigned char> bytes_of(const std::string &path) {
    std::string s = read_file(path);
    return {s.begin(), s.end()};
}

// Splits at each newline. A newline at the very end adds no empty entry, but an empty line in the
// middle does: "a\n\nb\n" gives "a", "", "b". An empty string gives an empty vector.
std::vector<std::string> lines(const std::string &s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// "TRACK BAR ONSET DURATION STRING FRET PITCH FLAGS" of every note, flags
// "t" a tie's end, "g" a grace note, "d" dead ("-" none): the key both
// readers' notes are compared by (voices are numbered differently: alphaTab
// counts them per staff).
std::vector<std::string> score_notes(const Score &s) {
    // The rows come out in track, bar, voice, beat, note order, but no comparison may depend on
    // that: agreeing sorts both sides before it matches them.
    std::vector<std::string> out;
    for (size_t t = 0; t < s.tracks.size(); t++)
        for (size_t b = 0; b < s.tracks[t].bars.size(); b++)
            for (const auto &voice : s.tracks[t].bars[b].voices)
                for (const ScoreBeat &beat : voice)
                    for (const ScoreNote &n : beat.notes) {
                        // The letters are appended in the fixed order t, g, d, so one combination
                        // of flags has one spelling. The rows are matched as plain text, and "gt"
                        // would not match "tg".
                        std::string flags = std::string(n.tie ? "t" : "") +
                                            (beat.grace ? "g" : "") + (n.dead ? "d" : "");
                        // The onset here is the beat's place within its own bar. absolute_notes
                        // below adds the lengths of the bars before it, so the two kinds of row
                        // cannot be compared with each other.
                        out.push_back(std::to_string(t) + " " + std::to_string(b) + " " +
                                      std::to_string(beat.start) + " " +
                                      std::to_string(beat.length) + " " + std::to_string(n.string) +
                                      " " + std::to_string(n.fret) + " " + std::to_string(n.pitch) +
                                      " " + (flags.empty() ? "-" : flags));
                    }
    return out;
}

// The rows printed by the node script, sorted by kind and kept as text. Bars and tracks are looked
// up by position later, so the order in which the script prints them matters; notes and words are
// compared without regard to order.
struct AlphaTab {
    std::vector<std::string> bars, tracks, notes, words; // words: lyrics and chord names
};

// Runs the node script on one file and files each printed line under its first word. Error output
// is mixed into the same stream, and a line with an unknown first word is dropped. When node
// fails, the result is therefore an empty or short AlphaTab, which the caller notices when it
// compares the track and bar counts.
AlphaTab alphatab_read(const std::string &node_dir, const std::string &file) {
    AlphaTab a;
    for (const std::string &line :
         lines(read_command("node " + shell_quote(node_dir + "/score_notes.js") + " " +
                            shell_quote(file) + " 2>&1"))) {
        std::istringstream w(line);
        std::string key;
        w >> key;
        std::string rest;
        std::getline(w, rest);
        // After the key is extracted, getline still hands over the separating space. Just that one
        // character goes, so spaces that belong to the text itself stay as printed.
        if (!rest.empty()) rest.erase(0, 1);
        if (key == "bar") a.bars.push_back(rest);
        if (key == "track") a.tracks.push_back(rest);
        // Words keep their key in front, as lyrics and chord names share one list and are told
        // apart again by that prefix.
        if (key == "lyric" || key == "chord") a.words.push_back(key + " " + rest);
        if (key == "note") {
            // Drop the staff and voice: "T B S V ONSET ..." -> "T B ONSET ...".
            std::istringstream f(rest);
            // The tail keeps its leading space, so it can be joined without adding one: "0 3 0 1
            // 960 480 ..." splits into t 0, b 3 and the tail " 960 480 ...", which gives "0 3 960
            // 480 ...".
            std::string t, b, s, v, tail;
            f >> t >> b >> s >> v;
            std::getline(f, tail);
            a.notes.push_back(t + " " + b + tail);
        }
    }
    return a;
}

// Returns bare names, not paths, that have at least one character before one of the endings. The
// match is case-sensitive. A folder that cannot be opened gives an empty list, so a caller that
// needs files has to check the count itself. A name would be listed twice if two endings fitted
// it; ".xml" and ".musicxml" cannot both fit, because the dot is part of the ending.
std::vector<std::string> files_in(const std::string &folder, const std::vector<std::string> &ends) {
    std::vector<std::string> files;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            for (const std::string &x : ends)
                if (name.size() > x.size() &&
                    name.compare(name.size() - x.size(), x.size(), x) == 0)
                    files.push_back(name);
        }
        closedir(d);
    }
    // readdir promises no order; sorting makes runs and their output repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// Gives the folder of the node scripts, or "" when node is not on the PATH or the alphaTab package
// is not installed under that folder. Callers turn the empty string into a skipped test, not a
// failure.
std::string node_dir_or_empty() {
    std::string node_dir = std::string(FRETPAD_SOURCE_DIR) + "/tests/formats/node";
    if (system("command -v node >/dev/null 2>&1") != 0) return "";
    if (!file_exists(node_dir + "/node_modules/@coderline/alphatab/package.json")) return "";
    return node_dir;
}

// How many of `want`'s notes `got` has (as multisets).
size_t agreeing(std::vector<std::string> want, std::vector<std::string> got,
                std::vector<std::string> *missing = nullptr,
                std::vector<std::string> *extra = nullptr) {
    // The set algorithms below need sorted input. Both lists are taken by value, so sorting them
    // leaves the caller's order alone.
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    // Repeats count separately: a note that stands twice in `want` and once in `got` adds one to
    // the result and one entry to `missing`.
    std::vector<std::string> both;
    std::set_intersection(want.begin(), want.end(), got.begin(), got.end(),
                          std::back_inserter(both));
    // The differences are appended to the caller's vectors, which are not cleared first, so each
    // comparison needs fresh ones.
    if (missing)
        std::set_difference(want.begin(), want.end(), got.begin(), got.end(),
                            std::back_inserter(*missing));
    if (extra)
        std::set_difference(got.begin(), got.end(), want.begin(), want.end(),
                            std::back_inserter(*extra));
    return both.size();
}

} // namespace

namespace {

// Where alphaTab itself misreads a file, the notes are compared without
// what it gets wrong (checked by hand against the XML):
// - in a part of several instruments (<instrument> on each note) it gives
//   each note its instrument's number as the pitch;
// - after a bar-long <forward> that a <backup> takes back it lays the next
//   voice after the forward instead of at the bar's start.
// A grace note's written length is compared nowhere: alphaTab makes it
// 1/32 or the length of the beat after it.
std::string comparable(const std::string &file, const std::string &note) {
    // Both readers' rows go through this function. A masked field becomes "-" on both sides and so
    // always matches, while the remaining fields are still compared.
    std::istringstream w(note);
    std::string t, b, on, len, str, fret, pitch, flags;
    w >> t >> b >> on >> len >> str >> fret >> pitch >> flags;
    if (flags.find('g') != std::string::npos) len = "-";
    // rfind with position 0 succeeds just where the name begins with the text, so this is a prefix
    // test on the file name.
    if (file.rfind("mxs-Binchois", 0) == 0 || file.rfind("mxs-Telemann", 0) == 0) pitch = "-";
    // Without the onset, the notes of these files are still held to their track, bar, length,
    // string, fret, pitch and flags.
    if (file.rfind("mxs-BrahWiMeSample", 0) == 0 || file.rfind("mxs-DebuMandSample", 0) == 0)
        on = "-";
    return t + " " + b + " " + on + " " + len + " " + str + " " + fret + " " + pitch + " " + flags;
}

} // namespace

// Each score file is read by both readers and then compared in stages: bars, tracks, lyrics and
// chord names, and last the notes. An ASSERT that fails ends the whole test at that file, whereas
// a failed EXPECT is recorded and the remaining files are still read.
TEST(MusicXmlRead, EveryScoreFileAgreesWithAlphaTabNoteByNote) {
    std::string folder = shared_material("scores");
    if (folder.empty()) GTEST_SKIP() << "no shared score folder";
    std::string node_dir = node_dir_or_empty();
    if (node_dir.empty()) GTEST_SKIP() << "node or alphaTab is not installed";
    // These totals feed the summary line printed at the end. They decide nothing; the EXPECTs
    // inside the loop do.
    size_t files = 0, files_agreeing = 0, notes = 0, notes_agreeing = 0, notes_as_is = 0,
           lyrics = 0;
    // Set to a bare file name, ending included, this limits the run to that one file.
    const char *only = getenv("FRETPAD_SCORE_FILE");
    for (const std::string &name : files_in(folder, {".xml", ".musicxml", ".mxl"})) {
        if (only && name != only) continue;
        // Adds the file's name to each failure reported during this pass of the loop; most of the
        // messages below do not carry it.
        SCOPED_TRACE(name);
        std::vector<unsigned char> data = bytes_of(folder + "/" + name);
        ScoreRead r = read_musicxml(data.data(), data.size());
        ASSERT_TRUE(r.ok) << r.error;
        AlphaTab a = alphatab_read(node_dir, folder + "/" + name);
        // The loops below index both results with the same counter, so the sizes have to agree
        // before any element is touched. That is why these two checks are ASSERTs.
        ASSERT_EQ(r.score.tracks.size(), a.tracks.size());
        ASSERT_EQ(r.score.bars.size(), a.bars.size());
        for (size_t b = 0; b < a.bars.size(); b++) {
            // "INDEX BEATS/TYPE TEMPO REPEAT_OPEN REPEAT_CLOSE", alphaTab
            // giving the first bar the score's tempo.
            ScoreBar bar = r.score.bars[b];
            // A bar's tempo of 0 stands for no change at that bar. `bar` is a copy, so this and
            // the adjustments below leave the score itself as it was read.
            if (b == 0 && !bar.tempo) bar.tempo = r.score.tempo;
            // alphaTab takes no tempo from a <sound> of the measure itself
            // (outside a <direction>), and keeps a metronome's beats a
            // minute as they are where the beat is a dotted quarter.
            if (name.rfind("mxs-BrookeWest", 0) == 0 || name.rfind("mxs-Saltarello", 0) == 0 ||
                name.rfind("mxs-Binchois", 0) == 0 || name.rfind("mxs-Telemann", 0) == 0)
                bar.tempo = b == 0 ? 120 : 0;
            // A dotted quarter lasts one and a half quarters, so 60 of them a minute are 60 * 1.5
            // = 90 quarters a minute. Our reader gives the 90 and alphaTab the 60 written in the
            // file.
            if (name == "mx3-first-bar-tempo.musicxml" && bar.tempo == 90) bar.tempo = 60;
            // Builds our bar in the script's own format so that one string comparison covers every
            // field. A plain first bar of 4/4 at 120 reads "0 4/4 120 0 0".
            EXPECT_EQ(std::to_string(b) + " " + std::to_string(bar.beats) + "/" +
                          std::to_string(bar.beat_type) + " " + std::to_string(bar.tempo) + " " +
                          (bar.repeat_open ? "1" : "0") + " " + std::to_string(bar.repeat_close),
                      a.bars[b]);
        }
        for (size_t t = 0; t < a.tracks.size(); t++) {
            // "INDEX PROGRAM PERCUSSION STAVES CAPO TUNING NAME"
            std::istringstream w(a.tracks[t]);
            int index, program, percussion, staves, capo;
            // The tuning is read with >>, which stops at a space, so the script must print it as a
            // single word: numbers joined by commas, or "-" for none. The name comes last because
            // it may contain spaces and takes the rest of the line.
            std::string tuning, track_name;
            w >> index >> program >> percussion >> staves >> capo >> tuning;
            std::getline(w, track_name);
            if (!track_name.empty()) track_name.erase(0, 1);
            // alphaTab writes a name's spaces as no-break spaces.
            for (size_t at; (at = track_name.find("\xC2\xA0")) != std::string::npos;)
                track_name.replace(at, 2, " ");
            const ScoreTrack &ours = r.score.tracks[t];
            // Joins the open strings in index order, lowest string first, with no comma before the
            // first: standard tuning gives "40,45,50,55,59,64". The order counts, since the result
            // is compared as text.
            std::string our_tuning;
            for (int open : ours.tuning)
                our_tuning += (our_tuning.empty() ? "" : ",") + std::to_string(open);
            EXPECT_EQ(our_tuning.empty() ? "-" : our_tuning, tuning) << t;
            EXPECT_EQ(ours.capo, capo) << t;
            EXPECT_EQ(ours.percussion, percussion == 1) << t;
            EXPECT_EQ(ours.name, track_name) << t;
            // A part naming no program keeps the model's guitar (alphaTab: 0).
            if (ours.program != 25) {
                // A part that does name program 25 is passed over as well, because the value alone
                // does not tell it from the default.
                EXPECT_EQ(ours.program, program) << t;
            }
        }
        // Lyrics and chord names of each track's beats, a syllable without
        // the hyphen that joins it to the next (alphaTab keeps none).
        std::vector<std::string> words;
        // Builds rows of the same shape as the script's words, "lyric TRACK BAR ONSET TEXT" and
        // "chord TRACK BAR ONSET NAME". The bar loop runs over the score's bars, so each track
        // must hold an entry for every one of them.
        for (size_t t = 0; t < r.score.tracks.size(); t++)
            for (size_t b = 0; b < r.score.bars.size(); b++)
                for (const auto &voice : r.score.tracks[t].bars[b].voices)
                    for (const ScoreBeat &beat : voice) {
                        std::string at = std::to_string(t) + " " + std::to_string(b) + " " +
                                         std::to_string(beat.start) + " ";
                        std::string l = beat.lyric;
                        // Takes off one hyphen at most. A syllable that was nothing but a hyphen
                        // is empty afterwards and is left out by the next line.
                        if (!l.empty() && l.back() == '-') l.pop_back();
                        if (!l.empty()) words.push_back("lyric " + at + l);
                        if (!beat.chord.empty()) words.push_back("chord " + at + beat.chord);
                    }
        // alphaTab writes a chord name without its bass ("/D#") and with
        // the degrees the file hides ("C#7sus4" as "C#7sus47"): a chord
        // agrees where its name, bass left off, begins alphaTab's.
        auto split = [](std::vector<std::string> all, std::map<std::string, std::string> &chords) {
            // Lyrics are handed back as a list for exact matching. Chords go into a map keyed by
            // their place, because their names agree just in part and have to be paired by
            // position first. If two voices carry a chord at the same place, the later one in the
            // list replaces the earlier.
            std::vector<std::string> rest;
            for (const std::string &w : all) {
                if (w.rfind("chord ", 0) != 0) {
                    rest.push_back(w);
                    continue;
                }
                // Position 6 is just past "chord ". The three nested searches find the spaces
                // after the track, the bar and the onset, so "chord 0 2 960 Am7" is cut into the
                // key "chord 0 2 960" and the name "Am7".
                size_t cut = w.find(' ', w.find(' ', w.find(' ', 6) + 1) + 1);
                chords[w.substr(0, cut)] = w.substr(cut + 1);
            }
            return rest;
        };
        std::map<std::string, std::string> our_chords, their_chords;
        std::vector<std::string> our_lyrics = split(words, our_chords),
                                 their_lyrics = split(a.words, their_chords);
        std::vector<std::string> words_missing, words_extra;
        // The count it returns is not needed here; the two lists of differences are what the check
        // and its message use.
        agreeing(their_lyrics, our_lyrics, &words_missing, &words_extra);
        EXPECT_TRUE(words_missing.empty() && words_extra.empty())
            << "alphaTab only: " << testing::PrintToString(words_missing)
            << "\nours only: " << testing::PrintToString(words_extra);
        // The loop below walks our chords alone. Equal counts are needed as well, or a chord that
        // only alphaTab found would go unnoticed.
        EXPECT_EQ(our_chords.size(), their_chords.size());
        for (const auto &[at, our] : our_chords) {
            // Without a slash, find returns npos and the whole name is kept; "A/C#" becomes "A".
            std::string plain = our.substr(0, our.find('/'));
            // Where alphaTab has no chord at this place, the map's [] inserts an empty string, and
            // the comparison fails as it should unless our own name is empty too.
            EXPECT_EQ(their_chords[at].substr(0, plain.size()), plain) << at;
        }
        lyrics += a.words.size();
        std::vector<std::string> ours = score_notes(r.score);
        // Counted on the raw rows, before comparable masks any field, so that the summary can show
        // how much the masking accounts for.
        notes_as_is += agreeing(a.notes, ours);
        std::vector<std::string> want, got;
        for (const std::string &n : a.notes) want.push_back(comparable(name, n));
        for (const std::string &n : ours) got.push_back(comparable(name, n));
        std::vector<std::string> missing, extra;
        size_t agree = agreeing(want, got, &missing, &extra);
        files++;
        notes += want.size();
        notes_agreeing += agree;
        // Adds 1 when both lists are empty and 0 otherwise.
        files_agreeing += missing.empty() && extra.empty();
        std::ostringstream out;
        // At most twenty rows from each side are listed, which keeps the message readable when a
        // whole file is off.
        for (size_t i = 0; i < missing.size() && i < 20; i++) out << "\n  alphaTab " << missing[i];
        for (size_t i = 0; i < extra.size() && i < 20; i++) out << "\n  ours     " << extra[i];
        EXPECT_TRUE(missing.empty() && extra.empty())
            << agree << " of " << want.size() << " notes agree" << out.str();
    }
    std::cout << files_agreeing << " of " << files << " files agree note for note; "
              << notes_agreeing << " of " << notes << " notes (" << notes_as_is
              << " before leaving out what alphaTab misreads); " << lyrics
              << " syllables and chord names\n";
}

// --- MIDI -------------------------------------------------------------------

namespace {

// "TRACK ONSET PITCH DURATION" of every note a score holds, onsets from the
// score's start, a tied note's parts joined.
std::vector<std::string> absolute_notes(const Score &s) {
    std::vector<std::string> out;
    for (size_t t = 0; t < s.tracks.size(); t++) {
        // One note as it sounds, in ticks from the start of the score. The length grows while tied
        // continuations are found.
        struct Held {
            int64_t on, len;
            int pitch;
        };
        std::vector<Held> notes;
        // Holds an index, not a pointer, because `notes` may move in memory as it grows. An entry
        // is never removed: a tied note joins the latest note of the same voice and pitch in this
        // track, and nothing checks that the two touch.
        std::map<std::pair<size_t, int>, size_t> sounding; // (voice, pitch) -> note
        int64_t bar_at = 0;
        for (size_t b = 0; b < s.bars.size(); b++) {
            const auto &voices = s.tracks[t].bars[b].voices;
            for (size_t v = 0; v < voices.size(); v++)
                for (const ScoreBeat &beat : voices[v])
                    for (const ScoreNote &n : beat.notes) {
                        auto it = sounding.find({v, n.pitch});
                        // A tie with nothing before it to continue falls through and counts as a
                        // new note, so it still appears in the result. For a real continuation the
                        // lengths add up: 480 ticks before the bar line and 960 after it make one
                        // note of 1440.
                        if (n.tie && it != sounding.end()) {
                            notes[it->second].len += beat.length;
                            continue;
                        }
                        // Replaces any earlier note of this voice and pitch, so a later tie
                        // extends this one.
                        sounding[{v, n.pitch}] = notes.size();
                        notes.push_back({bar_at + beat.start, beat.length, n.pitch});
                    }
            // Advances by the length of the score's bar, not by where the voice's last beat ends.
            // A voice that leaves a gap at the end of a bar does not pull the following bars
            // forward.
            bar_at += s.bars[b].length();
        }
        for (const Held &h : notes)
            out.push_back(std::to_string(t) + " " + std::to_string(h.on) + " " +
                          std::to_string(h.pitch) + " " + std::to_string(h.len));
    }
    // Sorted as text, not as numbers. mido_notes sorts its rows the same way, and the two lists
    // are compared element by element.
    std::sort(out.begin(), out.end());
    return out;
}

// The same as mido reads the file: notes paired first in first out by
// channel and pitch, a track for each (track, channel) with notes in that
// order, times at 960 a quarter rounded.
const char *const MIDO_NOTES = R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
div = f.ticks_per_beat
groups = {}
for ti, tr in enumerate(f.tracks):
    t = 0
    held = {}
    for m in tr:
        t += m.time
        if m.type == 'note_on' and m.velocity > 0:
            held.setdefault((m.channel, m.note), []).append(t)
            groups.setdefault((ti, m.channel), [])
        elif m.type == 'note_off' or m.type == 'note_on':
            ons = held.get((m.channel, m.note))
            if ons:
                groups[(ti, m.channel)].append((ons.pop(0), t, m.note))
    for (ch, note), ons in held.items():
        for on in ons:
            groups[(ti, ch)].append((on, t, note))
conv = lambda x: (x * 960 + div // 2) // div
out = []
for i, key in enumerate(sorted(groups)):
    for on, off, note in groups[key]:
        a, b = conv(on), conv(off)
        if b > a:
            out.append('%d %d %d %d' % (i, a, note, b - a))
print('\n'.join(sorted(out)))
)";

// Runs MIDO_NOTES on the file and returns its rows in the form and order of absolute_notes. The
// script converts a note's start and end separately and takes the difference, so rounding never
// adds up along a track: 32 ticks at 96 a quarter become (32 * 960 + 48) // 96 = 320. Notes that
// shrink to no length are dropped there.
std::vector<std::string> mido_notes(const std::string &dir, const std::string &midi) {
    std::vector<std::string> got = lines(run_python(dir, MIDO_NOTES, midi));
    // For a file without notes the script still prints one empty line. Removing it leaves an empty
    // list, which the callers test for.
    got.erase(std::remove(got.begin(), got.end(), ""), got.end());
    std::sort(got.begin(), got.end());
    return got;
}

// read_midi takes bytes and a size, not a path, so the whole file is loaded first.
ScoreRead read_midi_file(const std::string &path) {
    std::vector<unsigned char> data = bytes_of(path);
    return read_midi(data.data(), data.size());
}

} // namespace

// Exports each Guitar Pro file with the fretpad binary and reads the MIDI file back twice, with
// read_midi and with mido. The expected notes come from mido's reading of that same file, so this
// test judges the MIDI reader and not whether the export is faithful to the Guitar Pro file.
TEST(MidiRead, FretpadsOwnMidiOfEveryGuitarProFileReadsAsMidoReadsIt) {
    std::string folder = shared_material("gp");
    if (folder.empty()) GTEST_SKIP() << "no shared Guitar Pro folder";
    if (!have_mido()) GTEST_SKIP() << "mido is not installed";
    Workdir dir;
    int files = 0, agreeing = 0;
    size_t notes = 0;
    for (const std::string &name : files_in(folder, {".gp3", ".gp4", ".gp5"})) {
        SCOPED_TRACE(name);
        std::string mid = dir.file("out.mid");
        // Every pass writes to the same path. Without this, a refused export would leave the
        // previous file's MIDI in place, and it would be read under the wrong name.
        remove(mid.c_str());
        // HOME and the XDG folders point into the temporary directory, so that the run does not
        // depend on the settings of whoever starts the tests.
        read_command(
            "HOME=" + shell_quote(dir.path()) + " XDG_CONFIG_HOME=" + shell_quote(dir.path()) +
            " XDG_DATA_HOME=" + shell_quote(dir.path()) + " " + FRETPAD_BINARY + " --export " +
            shell_quote(folder + "/" + name) + " " + shell_quote(mid) + " 2>&1");
        if (!file_exists(mid)) continue; // a file the export refuses (no notes on the page)
        ScoreRead r = read_midi_file(mid);
        std::vector<std::string> want = mido_notes(dir.path(), mid);
        if (want.empty()) { // a page of no notes: nothing to open
            // Both readers have to agree that there is nothing here: mido lists no notes, and our
            // reader must refuse with exactly this message.
            EXPECT_EQ(r.error, "a MIDI file without notes");
            continue;
        }
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.format, "MIDI type 1");
        EXPECT_EQ(absolute_notes(r.score), want);
        files++;
        agreeing += absolute_notes(r.score) == want;
        notes += want.size();
    }
    // Refused exports and pages without notes are skipped above without failing. This lower limit
    // keeps the test from passing when hardly any file got as far as the comparison.
    EXPECT_GE(files, 60);
    std::cout << agreeing << " of " << files << " MIDI files agree with mido, " << notes
              << " notes\n";
}

// alphaTab's MIDI generator, from every Guitar Pro file of ../shared/gp
// (type 1) and every MusicXML score of ../shared/scores (type 0).
TEST(MidiRead, AlphaTabsMidiOfTheSharedFilesReadsAsMidoReadsIt) {
    std::string gp = shared_material("gp"), scores = shared_material("scores");
    if (gp.empty() || scores.empty()) GTEST_SKIP() << "no shared test files";
    if (!have_mido()) GTEST_SKIP() << "mido is not installed";
    std::string node_dir = node_dir_or_empty();
    if (node_dir.empty()) GTEST_SKIP() << "node or alphaTab is not installed";
    Workdir dir;
    // One run of the script: where the sources are, which endings to take, and the MIDI type to
    // write. The type is used twice, as an argument to the script and again in the format string
    // expected from the reader.
    struct Batch {
        std::string folder;
        std::vector<std::string> ends;
        int type;
    } batches[] = {{gp, {".gp3", ".gp4", ".gp5"}, 1}, {scores, {".xml", ".musicxml"}, 0}};
    int files = 0, agreeing = 0;
    size_t notes = 0;
    for (const Batch &b : batches) {
        std::vector<std::string> names = files_in(b.folder, b.ends);
        // One node process converts the whole batch. Its arguments are the type and then pairs of
        // source and target, the targets numbered by position, so the same index leads from a MIDI
        // file back to its source.
        std::string cmd =
            "node " + shell_quote(node_dir + "/write_midi.js") + " " + std::to_string(b.type);
        for (size_t i = 0; i < names.size(); i++)
            cmd += " " + shell_quote(b.folder + "/" + names[i]) + " " +
                   shell_quote(dir.file(std::to_string(i) + ".mid"));
        read_command(cmd + " 2>&1");
        for (size_t i = 0; i < names.size(); i++) {
            SCOPED_TRACE(names[i]);
            // The numbering starts again at 0 for the second batch. The first batch's files have
            // been compared by then, so they can be overwritten.
            std::string mid = dir.file(std::to_string(i) + ".mid");
            // A source the script could not convert ends the test here; it is not skipped the way
            // a refused export is in the test above.
            ASSERT_TRUE(file_exists(mid));
            ScoreRead r = read_midi_file(mid);
            std::vector<std::string> want = mido_notes(dir.path(), mid);
            if (want.empty()) {
                EXPECT_EQ(r.error, "a MIDI file without notes");
                continue;
            }
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.format, "MIDI type " + std::to_string(b.type));
            std::vector<std::string> got = absolute_notes(r.score);
            EXPECT_EQ(got, want);
            files++;
            agreeing += got == want;
            notes += want.size();
        }
    }
    std::cout << agreeing << " of " << files << " alphaTab MIDI files agree with mido, " << notes
              << " notes\n";
}

// Files mido writes: type 0 with several channels and running status, and
// type 1 with a conductor track, at resolutions that convert exactly and
// one that does not.
TEST(MidiRead, FilesMidoWritesReadAsMidoReadsThem) {
    if (!have_mido()) GTEST_SKIP() << "mido is not installed";
    Workdir dir;
    // Events are sorted by tick, and at the same tick the ends come before the starts, so a note
    // struck again at once is closed before it reopens. The times are then turned into the
    // differences that MIDI stores. The type 0 file ends its notes with a note_on of velocity 0
    // and the type 1 files with a real note_off, so both spellings reach the reader.
    static const char *const WRITE = R"(
import sys, mido
from mido import Message, MetaMessage, MidiFile, MidiTrack
out = sys.argv[1]

def notes(tr, ch, plan, tpb):
    # plan: (onset in quarters, length in quarters, pitch); sorted events.
    ev = []
    for on, ln, p in plan:
        ev.append((round(on * tpb), 1, Message('note_on', channel=ch, note=p, velocity=90)))
        ev.append((round((on + ln) * tpb), 0, Message('note_off', channel=ch, note=p, velocity=0)))
    ev.sort(key=lambda e: (e[0], e[1]))
    t = 0
    for at, _, m in ev:
        tr.append(m.copy(time=at - t))
        t = at

# Type 0: guitar on channel 1 (a chord, a held bass under moving notes, a
# note over the bar line), bass on channel 2, drums on channel 10.
f = MidiFile(type=0, ticks_per_beat=480)
tr = MidiTrack(); f.tracks.append(tr)
tr.append(MetaMessage('track_name', name='Band'))
tr.append(MetaMessage('set_tempo', tempo=mido.bpm2tempo(90)))
tr.append(MetaMessage('time_signature', numerator=3, denominator=4))
tr.append(Message('program_change', channel=0, program=25))
tr.append(Message('program_change', channel=1, program=33))
tr.append(MetaMessage('lyrics', text='la'))
ev = []
plan = {0: [(0, 1, 60), (0, 1, 64), (0, 1, 67), (1, 3, 40), (1, 0.5, 71), (1.5, 0.5, 72), (2.5, 1.5, 74)],
        1: [(0, 3, 28), (3, 3, 33)],
        9: [(0, 0.25, 36), (1, 0.25, 38), (2, 0.25, 42), (3, 0.25, 36)]}
for ch, pl in plan.items():
    for on, ln, p in pl:
        ev.append((round(on * 480), 1, Message('note_on', channel=ch, note=p, velocity=90)))
        ev.append((round((on + ln) * 480), 0, Message('note_on', channel=ch, note=p, velocity=0)))
ev.sort(key=lambda e: (e[0], e[1]))
t = 0
for at, _, m in ev:
    tr.append(m.copy(time=at - t)); t = at
f.save(out + '/type0.mid')

# Type 1: a conductor track (tempo change, 6/8 then 4/4, a marker), a
# guitar, and drums, at 96 ticks a quarter.
for tpb, name in ((96, 'type1.mid'), (100, 'odd.mid')):
    f = MidiFile(type=1, ticks_per_beat=tpb)
    c = MidiTrack(); f.tracks.append(c)
    c.append(MetaMessage('track_name', name='Song title'))
    c.append(MetaMessage('time_signature', numerator=6, denominator=8))
    c.append(MetaMessage('set_tempo', tempo=mido.bpm2tempo(100)))
    c.append(MetaMessage('marker', text='Intro', time=0))
    c.append(MetaMessage('time_signature', numerator=4, denominator=4, time=3 * tpb))
    c.append(MetaMessage('set_tempo', tempo=mido.bpm2tempo(140), time=0))
    g = MidiTrack(); f.tracks.append(g)
    g.append(MetaMessage('track_name', name='Lead'))
    g.append(Message('program_change', channel=2, program=29))
    notes(g, 2, [(0, 1.5, 64), (1.5, 1.5, 67), (3, 1 / 3, 69), (3 + 1 / 3, 1 / 3, 71), (3 + 2 / 3, 1 / 3, 72), (4, 4, 76)], tpb)
    d = MidiTrack(); f.tracks.append(d)
    d.append(MetaMessage('track_name', name='Drums'))
    notes(d, 9, [(0, 0.5, 36), (0, 0.5, 42), (1.5, 0.5, 38), (3, 0.5, 36), (5, 0.5, 38)], tpb)
    f.save(out + '/' + name)
print('written')
)";
    // The script prints this word after its last save, so finding it means all three files were
    // written. A Python error earlier on would leave it out.
    ASSERT_NE(run_python(dir.path(), WRITE, dir.path()).find("written"), std::string::npos);
    // All three files are first held to mido's reading of them. The checks after the loop look at
    // what that comparison does not cover: names, programs, tempo, meter, voices and the notes on
    // what was left out.
    for (const char *name : {"type0.mid", "type1.mid", "odd.mid"}) {
        SCOPED_TRACE(name);
        ScoreRead r = read_midi_file(dir.file(name));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(absolute_notes(r.score), mido_notes(dir.path(), dir.file(name)));
    }

    ScoreRead t0 = read_midi_file(dir.file("type0.mid"));
    EXPECT_EQ(t0.format, "MIDI type 0");
    // The single track of a type 0 file is split by channel. The script uses channels 0, 1 and 9,
    // which gives three tracks.
    ASSERT_EQ(t0.score.tracks.size(), 3u);
    // The file has one track name for all its channels, so the channel is added to it, counted
    // from 1.
    EXPECT_EQ(t0.score.tracks[0].name, "Band channel 1");
    EXPECT_EQ(t0.score.tracks[0].program, 25);
    EXPECT_EQ(t0.score.tracks[1].program, 33);
    EXPECT_FALSE(t0.score.tracks[1].percussion);
    // Channel index 9 is MIDI's channel 10, the drum channel of General MIDI.
    EXPECT_TRUE(t0.score.tracks[2].percussion);
    EXPECT_EQ(t0.score.tempo, 90);
    EXPECT_EQ(t0.score.bars[0].beats, 3);
    // The chord is one beat; the held bass a second voice under the
    // eighths; the last note crosses into bar 2 tied.
    const ScoreTrackBar &g0 = t0.score.tracks[0].bars[0];
    ASSERT_EQ(g0.voices.size(), 2u);
    EXPECT_EQ(g0.voices[0][0].notes.size(), 3u);
    // The lyric event stands at tick 0, the same time as the chord, and so lands on the chord's
    // beat.
    EXPECT_EQ(g0.voices[0][0].lyric, "la");
    EXPECT_EQ(g0.voices[1][0].notes[0].pitch, 40);
    // The bass begins on the second quarter and lasts three, but a 3/4 bar has 2880 ticks: 2880 -
    // 960 leaves 1920 in this bar, and the last 960 belong to the next.
    EXPECT_EQ(g0.voices[1][0].length, 1920);
    // Pitch 74 starts at quarter 2.5 and lasts 1.5. Its first 480 ticks close bar 1, and the
    // remaining 960 open bar 2 as a tied note at onset 0.
    const ScoreBeat &over = t0.score.tracks[0].bars[1].voices[0][0];
    EXPECT_EQ(over.start, 0);
    EXPECT_TRUE(over.notes[0].tie);
    // The text after << is evaluated just when the check fails, so left[0] is not read from an
    // empty list.
    EXPECT_TRUE(t0.left.empty()) << t0.left[0];

    ScoreRead t1 = read_midi_file(dir.file("type1.mid"));
    EXPECT_EQ(t1.format, "MIDI type 1");
    // The conductor track holds no notes, so it makes no track of the score. Its name becomes the
    // title, and two tracks are left of the three in the file.
    EXPECT_EQ(t1.score.title, "Song title");
    ASSERT_EQ(t1.score.tracks.size(), 2u);
    EXPECT_EQ(t1.score.tracks[0].name, "Lead");
    EXPECT_EQ(t1.score.tracks[0].program, 29);
    EXPECT_TRUE(t1.score.tracks[1].percussion);
    // A 6/8 bar lasts three quarters, and the script places the change to 4/4 and the second tempo
    // at 3 * tpb. Both therefore fall exactly on the start of the second bar.
    EXPECT_EQ(t1.score.bars[0].beats, 6);
    EXPECT_EQ(t1.score.bars[0].beat_type, 8);
    EXPECT_EQ(t1.score.bars[0].section, "Intro");
    EXPECT_EQ(t1.score.bars[1].beats, 4);
    EXPECT_EQ(t1.score.bars[1].tempo, 140);
    // Triplet eighths at 96 a quarter are 32 ticks: 320 at 960, exactly.
    EXPECT_EQ(t1.score.tracks[0].bars[1].voices[0][0].length, 320);
    EXPECT_TRUE(t1.left.empty()) << t1.left[0];
    // At 100 a quarter the triplets cannot be exact: rounded and said.
    ScoreRead odd = read_midi_file(dir.file("odd.mid"));
    // A tick here is 9.6 of the score's, so the first triplet's end at tick 333 falls on 3196.8
    // and is rounded to 3197. The whole list is compared, so any further entry in `left` would
    // fail too.
    EXPECT_EQ(odd.left, std::vector<std::string>{"1 times not on a 960-a-quarter tick, rounded"});
}

namespace {

// Packs a header chunk and one track chunk for each string. The type, the division and the track
// contents go in unchecked, so broken ones can be built, while the chunk lengths and the track
// count are always right. A refusal is therefore due to the fault that was put in and not to the
// framing.
std::vector<unsigned char> midi_bytes(int type, int division,
                                      const std::vector<std::string> &tracks) {
    std::string s = "MThd";
    // Appends the lowest n bytes of v, highest first, as MIDI files store numbers: be(480, 2) adds
    // 01 E0.
    auto be = [&](uint32_t v, int n) {
        for (int i = n - 1; i >= 0; i--) s += (char)(v >> (8 * i) & 0xFF);
    };
    // The header's content is 6 bytes long, the three two-byte fields that follow.
    be(6, 4);
    be((uint32_t)type, 2);
    be((uint32_t)tracks.size(), 2);
    be((uint32_t)division, 2);
    for (const std::string &t : tracks) {
        s += "MTrk";
        be((uint32_t)t.size(), 4);
        s += t;
    }
    return {s.begin(), s.end()};
}

} // namespace

TEST(MidiRead, RefusesBrokenAndForeignFilesWithAMessage) {
    // The length is given because the string begins with a zero byte. Built from the literal alone
    // it would come out empty. The short tracks in the table below are given lengths for the same
    // reason.
    const std::string note =
        std::string("\x00\x90\x40\x60\x83\x60\x80\x40\x00\x00\xFF\x2F\x00", 13);
    // The message is compared in full, so rewording one in the reader means changing it here as
    // well.
    struct Case {
        std::vector<unsigned char> data;
        const char *message;
    } cases[] = {
        {{}, "not a Standard MIDI file (no MThd header)"},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0}, "not a Standard MIDI file (no MThd header)"},
        {{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, "the MIDI file ends early, in the header"},
        {midi_bytes(2, 480, {note}), "a MIDI type 2 file (independent sequences) is not read"},
        {midi_bytes(1, 0xE728, {note}),
         "a MIDI file timed in SMPTE frames, not beats, is not read"},
        {midi_bytes(1, 480, {}), "a MIDI file with no tracks"},
        {midi_bytes(0, 480, {note, note}), "a MIDI type 0 file of 2 tracks"},
        {midi_bytes(1, 480, {std::string("\x00\x40\x60", 3)}),
         "a data byte without a status in track 1"},
        {midi_bytes(1, 480, {std::string("\x00\x90\x40\xE0", 4)}), "a bad data byte in track 1"},
        {midi_bytes(1, 480, {std::string("\xFF\xFF\xFF\xFF\x7F\x90\x40\x60", 8)}),
         "a bad variable-length number in track 1"},
        {midi_bytes(1, 480, {std::string("\x00\xF3\x01", 3)}),
         "a system event byte in track 1 (not a MIDI file's)"},
        {midi_bytes(1, 480, {std::string("\x00\xFF\x51\x02\x07\xA1", 6)}),
         "a tempo event of 2 bytes in track 1"},
        {midi_bytes(1, 480, {std::string("\x00\xFF\x2F\x00", 4)}), "a MIDI file without notes"},
    };
    for (const Case &c : cases) {
        // For the first case the vector is empty and its data() may be null, so the reader has to
        // look at the size before it looks at any byte.
        ScoreRead r = read_midi(c.data.data(), c.data.size());
        EXPECT_FALSE(r.ok) << c.message;
        EXPECT_EQ(r.error, c.message);
        // A refused file hands back an untouched default score, never the part that was read
        // before the error.
        EXPECT_TRUE(r.score == Score{});
    }
    // Cut anywhere, a file is refused whole.
    std::vector<unsigned char> file = midi_bytes(1, 480, {note, note});
    // Shows that the uncut file is good, so the refusals below come from the cut alone.
    ASSERT_TRUE(read_midi(file.data(), file.size()).ok);
    // Tries each shorter length, from nothing at all to one byte missing.
    for (size_t n = 0; n < file.size(); n++) {
        ScoreRead r = read_midi(file.data(), n);
        EXPECT_FALSE(r.ok) << n;
        EXPECT_FALSE(r.error.empty()) << n;
    }
}

// --- MusicXML features and refusals ------------------------------------------

namespace {

// A small score of a tab guitar part in drop D with a capo and a piano part
// of two staves, measure by measure, to be written partwise or timewise.
const char *const PART_LIST = R"(<part-list>
  <score-part id="G"><part-name>Guitar</part-name>
    <midi-instrument id="G1"><midi-channel>1</midi-channel><midi-program>26</midi-program></midi-instrument>
  </score-part>
  <score-part id="K"><part-name>Piano</part-name>
    <midi-instrument id="K1"><midi-program>1</midi-program></midi-instrument>
  </score-part>
</part-list>)";

// Indexed by part and then by measure: [0] is the guitar, [1] the piano. The guitar changes from 3
// divisions a quarter to 2 in its second measure, so a duration has to be converted with the value
// in force at that point. The piano names no meter of its own, and its second measure relies on
// the divisions set in its first.
const char *const MEASURES[2][2] = {
    {R"(<attributes><divisions>3</divisions><time><beats>3</beats><beat-type>4</beat-type></time>
  <clef><sign>TAB</sign><line>5</line></clef>
  <staff-details><staff-lines>6</staff-lines>
    <staff-tuning line="1"><tuning-step>D</tuning-step><tuning-octave>2</tuning-octave></staff-tuning>
    <staff-tuning line="2"><tuning-step>A</tuning-step><tuning-octave>2</tuning-octave></staff-tuning>
    <staff-tuning line="3"><tuning-step>D</tuning-step><tuning-octave>3</tuning-octave></staff-tuning>
    <staff-tuning line="4"><tuning-step>G</tuning-step><tuning-octave>3</tuning-octave></staff-tuning>
    <staff-tuning line="5"><tuning-step>B</tuning-step><tuning-octave>3</tuning-octave></staff-tuning>
    <staff-tuning line="6"><tuning-step>E</tuning-step><tuning-octave>4</tuning-octave></staff-tuning>
    <capo>2</capo></staff-details></attributes>
<barline location="left"><repeat direction="forward"/></barline>
<direction><direction-type><rehearsal>Verse</rehearsal></direction-type><sound tempo="96"/></direction>
<harmony><root><root-step>A</root-step></root><kind>minor-seventh</kind></harmony>
<note><pitch><step>E</step><octave>2</octave></pitch><duration>3</duration><voice>1</voice><type>quarter</type>
  <lyric><syllabic>begin</syllabic><text>Hal</text></lyric>
  <notations><technical><string>6</string><fret>2</fret><hammer-on type="start"/></technical></notations></note>
<note><chord/><pitch><step>G</step><octave>4</octave></pitch><duration>3</duration><voice>1</voice><type>quarter</type>
  <notations><technical><string>1</string><fret>3</fret></technical></notations></note>
<note><pitch><step>E</step><octave>3</octave></pitch><duration>1</duration><voice>1</voice><type>eighth</type>
  <time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>
  <lyric><syllabic>end</syllabic><text>lo</text></lyric>
  <notations><technical><string>4</string><fret>2</fret></technical><slide type="start"/></notations></note>
<note><pitch><step>F</step><alter>1</alter><octave>3</octave></pitch><duration>1</duration><voice>1</voice><type>eighth</type>
  <time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>
  <notations><technical><string>4</string><fret>4</fret><bend><bend-alter>2</bend-alter></bend></technical></notations></note>
<note><pitch><step>E</step><octave>4</octave></pitch><duration>1</duration><voice>1</voice><type>eighth</type>
  <time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>
  <notations><technical><string>2</string><fret>5</fret><harmonic><natural/></harmonic></technical></notations></note>
<note><pitch><step>D</step><octave>3</octave></pitch><duration>3</duration><voice>1</voice><type>quarter</type>
  <notehead>x</notehead><play><mute>palm</mute></play><tie type="start"/>
  <notations><tied type="start"/><technical><string>4</string><fret>0</fret></technical></notations></note>)",
     R"(<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes>
<barline location="left"><ending number="1" type="start"/></barline>
<note><grace/><pitch><step>C</step><octave>4</octave></pitch><voice>1</voice><type>eighth</type>
  <notations><technical><string>3</string><fret>3</fret></technical></notations></note>
<note><pitch><step>D</step><octave>3</octave></pitch><duration>8</duration><voice>1</voice><type>whole</type>
  <tie type="stop"/><notations><tied type="stop"/><technical><string>4</string><fret>0</fret></technical>
  <ornaments><wavy-line type="start"/></ornaments></notations></note>
<barline location="right"><ending number="1" type="stop"/><repeat direction="backward" times="3"/></barline>)"},
    {R"(<attributes><divisions>1</divisions><staves>2</staves></attributes>
<note><pitch><step>C</step><octave>5</octave></pitch><duration>3</duration><voice>1</voice><type>half</type><dot/><staff>1</staff></note>
<backup><duration>3</duration></backup>
<note><pitch><step>C</step><octave>3</octave></pitch><duration>1</duration><voice>5</voice><type>quarter</type><staff>2</staff></note>
<forward><duration>1</duration><voice>5</voice><staff>2</staff></forward>
<note><pitch><step>G</step><octave>2</octave></pitch><duration>1</duration><voice>5</voice><type>quarter</type><staff>2</staff></note>)",
     R"(<note><rest measure="yes"/><duration>4</duration><voice>1</voice><staff>1</staff></note>)"}};

// Writes the fixture with the parts outside and the measures inside. It also carries the usual
// DOCTYPE line, which timewise_score leaves out.
std::string partwise_score() {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE score-partwise PUBLIC "
        "\"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">\n<score-partwise version=\"4.0\">"
        "<work><work-title>Fixture</work-title></work>";
    s += PART_LIST;
    // These ids must match those in PART_LIST and stand in the order of the first index of
    // MEASURES.
    const char *ids[2] = {"G", "K"};
    for (int p = 0; p < 2; p++) {
        s += std::string("<part id=\"") + ids[p] + "\">";
        for (int m = 0; m < 2; m++)
            s += "<measure number=\"" + std::to_string(m + 1) + "\">" + MEASURES[p][m] +
                 "</measure>";
        s += "</part>";
    }
    return s + "</score-partwise>";
}

std::string timewise_score() {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-timewise version=\"4.0\">"
                    "<work><work-title>Fixture</work-title></work>";
    s += PART_LIST;
    const char *ids[2] = {"G", "K"};
    // The same pieces as in partwise_score with the two loops exchanged, so a difference between
    // the two scores read can come only from how the reader handles the layout.
    for (int m = 0; m < 2; m++) {
        s += "<measure number=\"" + std::to_string(m + 1) + "\">";
        for (int p = 0; p < 2; p++)
            s += std::string("<part id=\"") + ids[p] + "\">" + MEASURES[p][m] + "</part>";
        s += "</measure>";
    }
    return s + "</score-timewise>";
}

// Takes any bytes held in a string. The zip archives are passed through here too, so it is the
// reader that tells XML from an archive by its content.
ScoreRead read_text(const std::string &s) {
    return read_musicxml((const unsigned char *)s.data(), s.size());
}

// A zip of `entries` (name, content), written by libzip in memory.
std::string zip_of(const std::vector<std::pair<std::string, std::string>> &entries,
                   const char *password = nullptr) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t *src = zip_source_buffer_create(nullptr, 0, 0, &ze);
    // zip_close gives up the archive's hold on the source. This extra reference keeps the memory
    // alive so that the finished bytes can be read back afterwards; the zip_source_free near the
    // end releases it.
    zip_source_keep(src);
    zip_t *z = zip_open_from_source(src, ZIP_TRUNCATE, &ze);
    for (const auto &[name, content] : entries) {
        // The 0 tells libzip that it does not own the buffer. It reads the content later, during
        // zip_close, so `entries` must stay alive until then.
        zip_source_t *f = zip_source_buffer(z, content.data(), content.size(), 0);
        zip_int64_t index = zip_file_add(z, name.c_str(), f, ZIP_FL_OVERWRITE);
        if (password) zip_file_set_encryption(z, (zip_uint64_t)index, ZIP_EM_AES_256, password);
    }
    // The archive is written into the source at this point. Before this call there is nothing to
    // read back.
    zip_close(z);
    std::string out;
    zip_source_open(src);
    // Going to the end and asking for the position gives the size; the source must then be rewound
    // before it is read.
    zip_source_seek(src, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(src);
    zip_source_seek(src, 0, SEEK_SET);
    out.resize((size_t)size);
    zip_source_read(src, out.data(), (zip_uint64_t)size);
    zip_source_close(src);
    zip_source_free(src);
    return out;
}

// Points to music/score.xml. An archive in these tests has to store its score under exactly that
// name, or leave it out on purpose to get the message about a missing score.
const char *const CONTAINER = R"(<?xml version="1.0" encoding="UTF-8"?>
<container><rootfiles><rootfile full-path="music/score.xml" media-type="application/vnd.recordare.musicxml+xml"/></rootfiles></container>)";

} // namespace

// Checks the fixture field by field in its partwise form, then uses that score as the measure for
// the timewise and the compressed form.
TEST(MusicXmlRead, ReadsWhatATabAndAPianoPartHold) {
    ScoreRead r = read_text(partwise_score());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.format, "MusicXML");
    // Nothing in the fixture may be reported as left out. An element added to it that the reader
    // does not support would fail here.
    EXPECT_TRUE(r.left.empty()) << r.left[0];
    const Score &s = r.score;
    EXPECT_EQ(s.title, "Fixture");
    EXPECT_EQ(s.tempo, 96);
    ASSERT_EQ(s.bars.size(), 2u);
    EXPECT_EQ(s.bars[0].beats, 3);
    EXPECT_TRUE(s.bars[0].repeat_open);
    EXPECT_EQ(s.bars[0].section, "Verse");
    EXPECT_EQ(s.bars[1].beats, 4);
    EXPECT_EQ(s.bars[1].endings, 1u);
    EXPECT_EQ(s.bars[1].repeat_close, 3);

    ASSERT_EQ(s.tracks.size(), 2u);
    const ScoreTrack &g = s.tracks[0];
    EXPECT_EQ(g.name, "Guitar");
    // MusicXML counts programs from 1 and the score from 0, so 26 in the file is 25 here. The
    // piano's 1 becomes 0 in the same way.
    EXPECT_EQ(g.program, 25);
    EXPECT_EQ(g.tuning, (std::vector<int>{38, 45, 50, 55, 59, 64}));
    EXPECT_EQ(g.capo, 2);
    const auto &v = g.bars[0].voices;
    ASSERT_EQ(v.size(), 1u);
    ASSERT_EQ(v[0].size(), 5u);
    // MusicXML's string 6 is the lowest, string 1 the highest.
    EXPECT_EQ(v[0][0].notes.size(), 2u);
    EXPECT_EQ(v[0][0].notes[0].string, 0);
    EXPECT_EQ(v[0][0].notes[0].fret, 2);
    EXPECT_EQ(v[0][0].notes[1].string, 5);
    EXPECT_EQ(v[0][0].notes[0].effects, std::vector<Effect>{HAMMER_ON});
    EXPECT_EQ(v[0][0].chord, "Am7");
    // The syllable is marked "begin" in the file, and the reader shows that the word goes on by
    // adding a hyphen. The "end" syllable below gets none.
    EXPECT_EQ(v[0][0].lyric, "Hal-");
    EXPECT_EQ(v[0][1].lyric, "lo");
    // Triplet eighths at 3 divisions a quarter: 320 ticks each.
    EXPECT_EQ(v[0][1].start, 960);
    EXPECT_EQ(v[0][1].length, 320);
    EXPECT_EQ(v[0][2].start, 1280);
    EXPECT_EQ(v[0][3].start, 1600);
    EXPECT_EQ(v[0][1].notes[0].effects, std::vector<Effect>{SLIDE});
    // The file gives the bend as 2 semitones, which is a whole tone.
    EXPECT_EQ(v[0][2].notes[0].effects, std::vector<Effect>{BEND_WHOLE});
    EXPECT_EQ(v[0][3].notes[0].effects, std::vector<Effect>{NATURAL_HARMONIC});
    EXPECT_TRUE(v[0][4].notes[0].dead);
    EXPECT_EQ(v[0][4].notes[0].effects, std::vector<Effect>{PALM_MUTE});
    const auto &w = g.bars[1].voices[0];
    // A grace note is a beat of its own, so the measure with one whole note has two beats.
    ASSERT_EQ(w.size(), 2u);
    EXPECT_TRUE(w[0].grace);
    // A grace note has no duration in the file, so its length is taken from the written eighth. It
    // uses up no time: the whole note after it also begins at 0.
    EXPECT_EQ(w[0].length, 480);
    EXPECT_EQ(w[0].start, 0);
    EXPECT_FALSE(w[1].grace);
    // A duration of 8 at 2 divisions a quarter is four quarters, 4 * 960 = 3840. With the first
    // measure's 3 divisions it would come out as 2560.
    EXPECT_EQ(w[1].length, 3840);
    EXPECT_TRUE(w[1].notes[0].tie);
    EXPECT_EQ(w[1].notes[0].effects, std::vector<Effect>{VIBRATO});

    // The piano: no tab, its two staves' voices in one track, in the order
    // of their numbers; the forward leaves a gap in voice 5.
    const ScoreTrack &k = s.tracks[1];
    EXPECT_EQ(k.program, 0);
    EXPECT_TRUE(k.tuning.empty());
    const auto &kv = k.bars[0].voices;
    ASSERT_EQ(kv.size(), 2u);
    EXPECT_EQ(kv[0][0].length, 2880);
    EXPECT_EQ(kv[0][0].notes[0].pitch, 72);
    // -1 marks a note with no string, which is how a part without tablature is read.
    EXPECT_EQ(kv[0][0].notes[0].string, -1);
    ASSERT_EQ(kv[1].size(), 2u);
    // The backup of 3 returns to the start of the bar, the C takes the first quarter and the
    // forward skips the second, so the G begins at 2 * 960. The skipped quarter adds no beat, and
    // the voice has just two.
    EXPECT_EQ(kv[1][1].start, 1920);
    EXPECT_EQ(kv[1][1].notes[0].pitch, 43);
    // A whole-bar rest is a beat of no notes.
    ASSERT_EQ(k.bars[1].voices[0].size(), 1u);
    EXPECT_TRUE(k.bars[1].voices[0][0].notes.empty());

    // The same measures timewise, and compressed, read to the same score.
    ScoreRead t = read_text(timewise_score());
    ASSERT_TRUE(t.ok) << t.error;
    EXPECT_EQ(t.format, "MusicXML (timewise)");
    EXPECT_TRUE(t.score == s);
    // The score lies in a subfolder, so the reader finds it through the path in container.xml.
    std::string mxl = zip_of({{"mimetype", "application/vnd.recordare.musicxml"},
                              {"META-INF/container.xml", CONTAINER},
                              {"music/score.xml", partwise_score()}});
    ScoreRead z = read_text(mxl);
    ASSERT_TRUE(z.ok) << z.error;
    EXPECT_EQ(z.format, "compressed MusicXML");
    EXPECT_TRUE(z.score == s);
}

TEST(MusicXmlRead, ThePartwiseAndTimewiseTestFilesReadAlike) {
    std::string folder = shared_material("scores");
    if (folder.empty()) GTEST_SKIP() << "no shared score folder";
    for (const char *name : {"anacrusis", "basic", "measure-numbering-measure",
                             "measure-numbering-none", "measure-numbering-system"}) {
        SCOPED_TRACE(name);
        // The two files of a pair differ in their prefix alone, and each pair has to read to an
        // equal score.
        std::vector<unsigned char> p = bytes_of(folder + "/mx4-partwise-" + name + ".xml");
        std::vector<unsigned char> t = bytes_of(folder + "/mx4-timewise-" + name + ".xml");
        ScoreRead a = read_musicxml(p.data(), p.size()), b = read_musicxml(t.data(), t.size());
        ASSERT_TRUE(a.ok && b.ok) << a.error << b.error;
        EXPECT_TRUE(a.score == b.score);
    }
}

TEST(MusicXmlRead, RefusesBrokenForeignAndHostileFilesWithAMessage) {
    std::string score = partwise_score();
    std::string head = "<?xml version=\"1.0\"?><score-partwise>";
    std::string parts = "<part-list><score-part id=\"P\"/></part-list>";
    // Wraps a body in a score of one part and one measure. The measure carries no number
    // attribute, so the "measure 1" in the expected messages has to come from its position.
    auto measure = [&](const std::string &body) {
        return head + parts + "<part id=\"P\"><measure>" + body +
               "</measure></part></score-partwise>";
    };
    std::string many_parts = head + "<part-list>";
    // The <= makes one part more than the limit, the smallest count that must be refused. The
    // voices below are built in the same way.
    for (int i = 0; i <= MUSICXML_MAX_PARTS; i++)
        many_parts += "<score-part id=\"P" + std::to_string(i) + "\"/>";
    many_parts += "</part-list></score-partwise>";
    std::string many_voices;
    for (int i = 0; i <= MUSICXML_MAX_VOICES; i++)
        many_voices +=
            "<note><rest/><duration>1</duration><voice>" + std::to_string(i) + "</voice></note>";
    // Some messages contain text from libxml2 or libzip, so their wording depends on those
    // libraries. The line numbers in the case of the score cut in half depend on the fixture:
    // adding or removing text in PART_LIST or MEASURES moves the middle of the file, and the
    // expected message must follow.
    struct Case {
        std::string data;
        std::string message;
    } cases[] = {
        {"", "not a MusicXML file"},
        {"%PDF-1.4 a foreign file", "not a MusicXML file"},
        {score.substr(0, score.size() / 2),
         "the MusicXML file is broken at line 31: Premature end of data in tag note line 28"},
        // libxml2 adds the bytes on a line of their own: one line is said.
        {"<?xml version=\"1.0\"?>\n<score-partwise>\xF5r=\"</score-partwise>",
         "the MusicXML file is broken at line 2: Input is not proper UTF-8, indicate encoding !"},
        {"<?xml version=\"1.0\"?><html><body/></html>",
         "not a MusicXML score (its root is <html>)"},
        {"<?xml version=\"1.0\"?><opus/>",
         "a MusicXML opus (a list of scores) holds no music itself"},
        {head + "</score-partwise>", "the score has no <part-list>"},
        {head + parts + "</score-partwise>", "the score has no measures"},
        {head + parts + "<part id=\"Q\"/></score-partwise>",
         "music for a part the <part-list> does not name: Q"},
        {many_parts, "more than 64 parts"},
        {measure("<attributes><divisions>0</divisions></attributes>"),
         "bad <divisions> in measure 1 of part P"},
        {measure("<note><pitch><step>C</step><octave>4</octave></pitch></note>"),
         "a note without a valid duration in measure 1 of part P"},
        {measure("<note><rest/><duration>-4</duration></note>"),
         "a note without a valid duration in measure 1 of part P"},
        {measure(many_voices), "part P has more than 32 voices"},
        {measure("<attributes><divisions>1</divisions></attributes><forward><duration>16000000</"
                 "duration></forward>"),
         "measure 1 of part P is far longer than any score's"},
        {zip_of({{"readme.txt", "hello"}}), "a zip archive holding no MusicXML score"},
        {zip_of({{"META-INF/container.xml", CONTAINER}}),
         "the .mxl archive lacks its score music/score.xml"},
        {zip_of({{"META-INF/container.xml", CONTAINER}, {"music/score.xml", "PK not xml"}}),
         "the .mxl archive's score is not XML"},
        {zip_of({{"META-INF/container.xml", CONTAINER}, {"music/score.xml", score}}).substr(0, 200),
         "the .mxl archive is damaged (Not a zip archive)"},
    };
    for (const Case &c : cases) {
        ScoreRead r = read_text(c.data);
        EXPECT_FALSE(r.ok) << c.message;
        EXPECT_EQ(r.error, c.message);
        // As with MIDI, nothing of a half-read file may reach the caller.
        EXPECT_TRUE(r.score == Score{});
    }

    // A DOCTYPE is never fetched and an external entity never read: the
    // part's name stays empty, and the read does not wait on a network.
    std::string xxe =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE score-partwise [\n"
        "<!ENTITY secret SYSTEM \"file:///etc/passwd\">\n"
        "<!ENTITY remote SYSTEM \"http://192.0.2.1/x\">]>\n<score-partwise>"
        "<part-list><score-part id=\"P\"><part-name>&secret;&remote;</part-name></score-part>"
        "</part-list><part id=\"P\"><measure/></part></score-partwise>";
    ScoreRead x = read_text(xxe);
    // The file itself is valid, so the read has to succeed; only the name that the entities would
    // have filled stays empty.
    ASSERT_TRUE(x.ok) << x.error;
    EXPECT_EQ(x.score.tracks[0].name, "");
    // Nor is a nest of entities expanded (a "billion laughs").
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE s [\n<!ENTITY a \"aaaaaaaaaa\">\n";
    // Each entity from b to k repeats the one before it ten times. With ten characters in a,
    // writing k out in full would take 10 * 10^10 = 10^11 characters.
    for (char c = 'b'; c <= 'k'; c++) {
        std::string prev(1, (char)(c - 1));
        laughs += "<!ENTITY " + std::string(1, c) + " \"";
        for (int i = 0; i < 10; i++) laughs += "&" + prev + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<score-partwise><part-list><score-part id=\"P\"><part-name>&k;</part-name>"
              "</score-part></part-list><part id=\"P\"><measure/></part></score-partwise>";
    ScoreRead l = read_text(laughs);
    // Either outcome will do: the parser may refuse the file, or the read succeeds with a short
    // name. A name of 100 characters or more would mean that the entities had been expanded.
    EXPECT_TRUE(!l.ok || l.score.tracks[0].name.size() < 100) << l.error;

    // Cut anywhere, the compressed score is refused whole.
    std::string mxl = zip_of({{"META-INF/container.xml", CONTAINER}, {"music/score.xml", score}});
    // Steps through the lengths seven bytes at a time. A zip keeps its directory at the end of the
    // file, so an archive cut short anywhere has lost at least part of it.
    for (size_t n = 0; n < mxl.size(); n += 7) {
        ScoreRead r = read_musicxml((const unsigned char *)mxl.data(), n);
        EXPECT_FALSE(r.ok) << n;
        EXPECT_FALSE(r.error.empty()) << n;
    }
}

TEST(MusicXmlRead, AGuitarPartOfNotationAndTabStavesIsReadFromItsTab) {
    // As notation programs write a guitar with tab: the same notes on both
    // staves, voice 1 on the notation staff and voice 5 on the TAB staff.
    std::string note = "<pitch><step>A</step><octave>3</octave></pitch><duration>4</duration>";
    std::string xml =
        "<score-partwise><part-list><score-part id=\"P\"/></part-list><part id=\"P\"><measure>"
        "<attributes><divisions>1</divisions><staves>2</staves><clef number=\"1\"><sign>G</sign>"
        "</clef><clef number=\"2\"><sign>TAB</sign></clef><staff-details number=\"2\">"
        "<staff-lines>6</staff-lines></staff-details></attributes>"
        "<note>" +
        note +
        "<voice>1</voice><staff>1</staff></note><backup><duration>4</duration></backup>"
        "<note>" +
        note +
        "<voice>5</voice><staff>2</staff><notations><technical><string>3</string>"
        "<fret>2</fret></technical></notations></note></measure></part></score-partwise>";
    ScoreRead r = read_text(xml);
    ASSERT_TRUE(r.ok) << r.error;
    const auto &voices = r.score.tracks[0].bars[0].voices;
    // A single voice with a single beat means that the copy on the notation staff was dropped and
    // not added beside the tab's.
    ASSERT_EQ(voices.size(), 1u);
    ASSERT_EQ(voices[0].size(), 1u);
    // MusicXML counts strings from the highest, the score from the lowest starting at 0: string 3
    // of 6 becomes index 6 - 3 = 3. That string is open at 55, and fret 2 gives 57, the written
    // A3.
    EXPECT_EQ(voices[0][0].notes[0].string, 3);
    EXPECT_EQ(voices[0][0].notes[0].fret, 2);
    // The TAB staff says it has six lines but gives no tuning, so the part gets standard guitar
    // tuning.
    EXPECT_EQ(r.score.tracks[0].tuning, (std::vector<int>{40, 45, 50, 55, 59, 64}));
    // Dropping the notation staff's copy is reported to the user, with the number of notes it
    // concerned.
    EXPECT_EQ(r.left,
              std::vector<std::string>{"1 notes of a notation staff read from their TAB staff"});
}

TEST(MusicXmlRead, ADrumPartGivesEachNoteItsInstrumentsSound) {
    // The instruments are declared snare first, but the notes play the kick first. Each sound must
    // therefore be found by the instrument's id; going by order would swap the two.
    std::string xml =
        "<score-partwise><part-list><score-part id=\"D\"><part-name>Drums</part-name>"
        "<score-instrument id=\"D-snare\"/><score-instrument id=\"D-kick\"/>"
        "<midi-instrument id=\"D-snare\"><midi-channel>10</midi-channel><midi-unpitched>39"
        "</midi-unpitched></midi-instrument><midi-instrument id=\"D-kick\"><midi-channel>10"
        "</midi-channel><midi-unpitched>37</midi-unpitched></midi-instrument></score-part>"
        "</part-list><part id=\"D\"><measure><attributes><divisions>1</divisions><clef><sign>"
        "percussion</sign></clef></attributes>"
        "<note><unpitched><display-step>F</display-step><display-octave>4</display-octave>"
        "</unpitched><duration>1</duration><instrument id=\"D-kick\"/></note>"
        "<note><unpitched><display-step>C</display-step><display-octave>5</display-octave>"
        "</unpitched><duration>1</duration><instrument id=\"D-snare\"/></note>"
        "<note><unpitched><display-step>G</display-step><display-octave>5</display-octave>"
        "</unpitched><duration>2</duration></note></measure></part></score-partwise>";
    ScoreRead r = read_text(xml);
    ASSERT_TRUE(r.ok) << r.error;
    const ScoreTrack &d = r.score.tracks[0];
    EXPECT_TRUE(d.percussion);
    // A percussion part has no strings, so it must not receive the default guitar tuning.
    EXPECT_TRUE(d.tuning.empty());
    const auto &beats = d.bars[0].voices[0];
    ASSERT_EQ(beats.size(), 3u);
    // The instrument's MIDI sound, counted from 1 in the file; without an
    // instrument, the note where it is drawn.
    EXPECT_EQ(beats[0].notes[0].pitch, 36);
    EXPECT_EQ(beats[1].notes[0].pitch, 38);
    EXPECT_EQ(beats[2].notes[0].pitch, 79);
}
