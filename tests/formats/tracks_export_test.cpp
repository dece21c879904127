// Every output follows the tracks: the MIDI file a track and channel per
// track with its program, MusicXML a part per track with its strings,
// tuning and capo, the web tab of one track or all of them, playback and
// the WAV every track that sounds. Read back by outside readers (mido,
// alphaTab) and compared note by note, track by track.
#include "formats/gp_build.h"
#include "formats/node_dir.h"
#include "support/harness.h"
#include "support/python.h"
#include "support/tmux.h"

#include "formats/fret.h"
#include "formats/guitarpro.h"
#include "formats/midi.h"
#include "formats/musicxml.h"
#include "formats/notes.h"
#include "formats/webtab.h"
#include "play/schedule.h"
#include "print/print.h"
#include "song/tuning.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace gp_build;

// What a reader found in a file, track by track: each track's "STRINGS
// PERCUSSION CAPO TUNING..." and its notes as "TICK PITCH" (ticks at 960 a
// quarter from the start; 4/4 throughout), and "BAR TICK STRING FRET" of
// a fretted track.
struct Tracks {
    std::vector<std::string> heads;
    std::map<int, std::vector<std::string>> pitches, frets;
};

Tracks alphatab(const std::string &node, const std::string &file) {
    Tracks r;
    std::istringstream head(read_command("node " + shell_quote(node + "/read_guitarpro.js") + " " +
                                         shell_quote(file) + " 2>&1"));
    for (std::string line; std::getline(head, line);)
        if (line.rfind("track ", 0) == 0) r.heads.push_back(line.substr(line.find(' ', 6) + 1));
    std::istringstream notes(read_command("node " + shell_quote(node + "/read_score_notes.js") +
                                          " " + shell_quote(file) + " 2>&1"));
    for (std::string line; std::getline(notes, line);) {
        std::istringstream w(line);
        std::string key;
        int track, bar, voice, onset, duration, string, fret, pitch;
        if (!(w >> key >> track >> bar >> voice >> onset >> duration >> string >> fret >> pitch) ||
            key != "note")
            continue;
        r.pitches[track].push_back(std::to_string(bar * 3840 + onset) + " " +
                                   std::to_string(pitch));
        if (string >= 0)
            r.frets[track].push_back(std::to_string(bar) + " " + std::to_string(onset) + " " +
                                     std::to_string(string) + " " + std::to_string(fret));
    }
    for (auto *m : {&r.pitches, &r.frets})
        for (auto &[t, v] : *m) std::sort(v.begin(), v.end());
    return r;
}

// A MIDI file read with mido: for each track after the tempo track its
// name, channel and program, and its notes as "TICK PITCH".
struct MidiTrack {
    std::string name;
    int channel = -1, program = -1;
    std::vector<std::string> notes;
};

std::vector<MidiTrack> mido_tracks(const std::string &dir, const std::string &midi) {
    static const char *const SCRIPT = R"(
import sys, mido
m = mido.MidiFile(sys.argv[1])
for track in m.tracks[1:]:
    print('track', track.name)
    t = 0
    for e in track:
        t += e.time
        if e.type == 'program_change': print('program', e.channel, e.program)
        if e.type == 'note_on' and e.velocity > 0:
            print('note', round(t * 960 / m.ticks_per_beat), e.note)
)";
    std::vector<MidiTrack> out;
    std::istringstream in(run_python(dir, SCRIPT, midi));
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        std::string key;
        w >> key;
        if (key == "track") {
            out.emplace_back();
            out.back().name = line.size() > 6 ? line.substr(6) : "";
        } else if (key == "program" && !out.empty()) {
            w >> out.back().channel >> out.back().program;
        } else if (key == "note" && !out.empty()) {
            int at, note;
            w >> at >> note;
            out.back().notes.push_back(std::to_string(at) + " " + std::to_string(note));
        }
    }
    for (MidiTrack &t : out) std::sort(t.notes.begin(), t.notes.end());
    return out;
}

// Two measures of 4/4 on a guitar, a four-string bass, a seven-string
// guitar and drums.
GpSong band() {
    GpSong s;
    s.measures.resize(2);
    s.measures[0].beats = 4;
    s.measures[0].beat_type = 4;
    SongTrack lead;
    lead.name = "Lead";
    lead.voice1 = {{beat(0, {at(6, 3)}), beat(0, {at(5, 2), at(1, 0)}), beat(1, {at(3, 5)}),
                    beat(1, {at(2, 7)}), beat(0, {at(4, 9)})},
                   {beat(-1, {at(6, 0)}), beat(-1, {at(1, 12)})}};
    SongTrack bass;
    bass.name = "Bass";
    bass.tuning = {43, 38, 33, 28};
    bass.voice1 = {{beat(-1, {at(4, 3)}), beat(-1, {at(3, 5)})}, {beat(-2, {at(4, 0)})}};
    SongTrack seven;
    seven.name = "Seven";
    seven.tuning = {64, 59, 55, 50, 45, 40, 35};
    seven.voice1 = {{beat(-2, {at(7, 2), at(1, 0)})}, {beat(-1, {at(7, 0)}), beat(-1, {at(6, 5)})}};
    SongTrack drums;
    drums.name = "Drums";
    drums.percussion = true;
    drums.voice1 = {
        {beat(0, {at(5, 36)}), beat(0, {at(5, 38)}), beat(0, {at(5, 36)}), beat(0, {at(5, 38)})},
        {beat(-2, {at(5, 49)})}};
    s.tracks = {lead, bass, seven, drums};
    return s;
}

class TracksExport : public EditorTest {
  protected:
    std::string why;
    std::string node = node_dir_or_skip_reason(why);

    std::string write(const std::string &name, const std::vector<unsigned char> &b) {
        write_file(dir.file(name), std::string(b.begin(), b.end()));
        return dir.file(name);
    }
};

// A Guitar Pro file of a guitar, a bass, a seven-string and drums read with
// every track: its MIDI has a track per instrument on its own channel (the
// drums on channel 10) and every note of each track as alphaTab reads the
// file; its MusicXML, read back by alphaTab, has the same tracks, strings
// and tunings and every note on the same string and fret.
TEST_F(TracksExport, EveryTrackOfAGuitarProFileReachesMidiAndMusicXml) {
    if (!why.empty()) GTEST_SKIP() << why;
    if (!have_mido()) GTEST_SKIP() << "mido is not installed";
    std::string gp = write("band.gp5", song_file(band()));
    std::string bytes = read_file(gp);
    GuitarProImport all =
        read_guitar_pro_tracks((const unsigned char *)bytes.data(), bytes.size(), nullptr);
    ASSERT_TRUE(all.ok) << all.error;
    ASSERT_EQ(all.song.track_count(), 4);
    Tracks file = alphatab(node, gp);
    ASSERT_EQ(file.heads.size(), 4u);
    ASSERT_EQ(file.pitches.size(), 4u) << "every track has notes";

    const Song &song = all.song;
    std::string mid = write(
        "band.mid", midi_file_image(song, nullptr, 0, 0, last_tracks_column(song, {0, 1, 2, 3})));
    std::vector<MidiTrack> m = mido_tracks(dir.path(), mid);
    ASSERT_EQ(m.size(), 4u);
    const int channels[] = {0, 1, 2, 9};
    for (int t = 0; t < 4; t++) {
        SCOPED_TRACE(song.track(t).name);
        EXPECT_EQ(m[t].name, song.track(t).name);
        EXPECT_EQ(m[t].channel, channels[t]);
        EXPECT_EQ(m[t].program, t == 3 ? 0 : song.track(t).program);
        EXPECT_EQ(m[t].notes, file.pitches[t]);
    }

    std::string xml =
        write("band.musicxml",
              musicxml_image(song, nullptr, 0, 0, last_tracks_column(song, {0, 1, 2, 3})));
    Tracks back = alphatab(node, xml);
    ASSERT_EQ(back.heads.size(), 4u);
    for (int t = 0; t < 3; t++) {
        SCOPED_TRACE(song.track(t).name);
        EXPECT_EQ(back.heads[t], file.heads[t]);
        EXPECT_EQ(back.frets[t], file.frets[t]);
        EXPECT_EQ(back.pitches[t], file.pitches[t]);
    }
    EXPECT_EQ(back.pitches[3].size(), file.pitches[3].size()) << "the drum part's notes";
}

// The shared file of four tracks with a bass: a MIDI track for each with
// its program, and MusicXML parts alphaTab reads back with the same
// strings and tunings.
TEST_F(TracksExport, TheSharedFourTrackFileKeepsItsProgramsAndTunings) {
    std::string folder = shared_material("gp");
    if (folder.empty()) GTEST_SKIP() << "no shared Guitar Pro folder";
    if (!why.empty()) GTEST_SKIP() << why;
    if (!have_mido()) GTEST_SKIP() << "mido is not installed";
    std::string path = folder + "/guitarpro5-bass-tuning.gp5";
    std::string bytes = read_file(path);
    GuitarProImport all =
        read_guitar_pro_tracks((const unsigned char *)bytes.data(), bytes.size(), nullptr);
    ASSERT_TRUE(all.ok) << all.error;
    const Song &song = all.song;
    ASSERT_EQ(song.track_count(), 4);
    std::vector<MidiTrack> m =
        mido_tracks(dir.path(), write("b.mid", midi_file_image(song, nullptr, 0, 0, 0)));
    ASSERT_EQ(m.size(), 4u);
    for (int t = 0; t < 4; t++) EXPECT_EQ(m[t].program, song.track(t).program) << t;
    EXPECT_EQ(m[2].program, 33) << "the bass";
    Tracks file = alphatab(node, path);
    Tracks back = alphatab(node, write("b.musicxml", musicxml_image(song, nullptr, 0, 0, 0)));
    EXPECT_EQ(back.heads, file.heads);
}

// A song built here of a seven-string guitar and a four-string bass: every
// format holds both tracks with their strings.
TEST_F(TracksExport, ASevenAndAFourStringTrackExportAndReadBack) {
    Song song;
    Track seven, bass;
    seven.name = "Seven";
    seven.tuning = standard_tuning(7);
    bass.name = "Bass";
    bass.tuning = standard_tuning(4);
    bass.program = 33;
    // Column 0: the seven's lowest and highest strings; column 1 its sixth
    // and seventh (the cells past six); a bar; the bass on its strings.
    seven.edit(0)->set_fret(0, 2);
    seven.edit(0)->set_fret(6, 0);
    seven.edit(1)->set_fret(5, 12);
    seven.edit(1)->set_fret(6, 3);
    bass.edit(0)->set_fret(0, 3);
    bass.edit(1)->set_fret(3, 5);
    for (Track *t : {&seven, &bass}) {
        for (int s = 0; s < MAX_STRINGS; s++) t->edit(2)->set_fret(s, BAR_MARK);
        t->edit(2)->set_kind(ColumnKind::Bar);
    }
    seven.edit(3)->set_fret(2, 7);
    bass.edit(3)->set_fret(1, 0);
    song.set_tracks({seven, bass});
    const int last = last_tracks_column(song, all_tracks(song));
    ASSERT_EQ(last, 3);

    // Each track's notes as the exports sound them: "TICK PITCH", a column
    // an eighth (480 ticks at 960 a quarter), the bar none.
    auto sounded = [&](int t) {
        std::vector<std::string> out;
        const int tick[] = {0, 480, -1, 960};
        for (int c : {0, 1, 3})
            for (int s = 0; s < song.track(t).strings(); s++)
                if (is_fret(song.track(t).at(c).fret(s)))
                    out.push_back(std::to_string(tick[c]) + " " +
                                  std::to_string(sounding_note(song.track(t), s,
                                                               song.track(t).at(c).fret(s))));
        std::sort(out.begin(), out.end());
        return out;
    };
    if (have_mido()) {
        std::vector<MidiTrack> m =
            mido_tracks(dir.path(), write("two.mid", midi_file_image(song, nullptr, 0, 0, last)));
        ASSERT_EQ(m.size(), 2u);
        for (int t = 0; t < 2; t++) {
            EXPECT_EQ(m[t].name, song.track(t).name);
            EXPECT_EQ(m[t].channel, t);
            EXPECT_EQ(m[t].program, song.track(t).program);
            EXPECT_EQ(m[t].notes, sounded(t)) << t;
        }
    }
    if (why.empty()) {
        Tracks back =
            alphatab(node, write("two.musicxml", musicxml_image(song, nullptr, 0, 0, last)));
        ASSERT_EQ(back.heads.size(), 2u);
        EXPECT_EQ(back.heads[0], "7 0 0 35 40 45 50 55 59 64");
        EXPECT_EQ(back.heads[1], "4 0 0 28 33 38 43");
        EXPECT_EQ(back.frets[0], (std::vector<std::string>{"0 0 0 2", "0 0 6 0", "0 480 5 12",
                                                           "0 480 6 3", "1 0 2 7"}));
        EXPECT_EQ(back.frets[1], (std::vector<std::string>{"0 0 0 3", "0 480 3 5", "1 0 1 0"}));
        // The same pitches (alphaTab's ticks count from each measure's own length).
        for (int t = 0; t < 2; t++) {
            auto pitches = [](const std::vector<std::string> &notes) {
                std::vector<std::string> out;
                for (const std::string &n : notes) out.push_back(n.substr(n.find(' ') + 1));
                std::sort(out.begin(), out.end());
                return out;
            };
            EXPECT_EQ(pitches(back.pitches[t]), pitches(sounded(t))) << t;
        }
    }

    // The web tab of every track: each under its name, a line a string,
    // labelled with its tuning, read back line by line.
    std::vector<unsigned char> txt = web_tab_tracks_image(song, 0, last, 80);
    std::string text(txt.begin(), txt.end());
    EXPECT_EQ(text, "Track 1: Seven\n"
                    "\n"
                    "e|-0--3---|----\n"
                    "b|----12--|----\n"
                    "G|--------|----\n"
                    "D|--------|----\n"
                    "A|--------|--7-\n"
                    "E|--------|----\n"
                    "B|-2------|----\n"
                    "\n"
                    "Track 2: Bass\n"
                    "\n"
                    "g|----5--|----\n"
                    "D|-------|----\n"
                    "A|-------|--0-\n"
                    "E|-3-----|----\n");
    // One track alone is that track's tab, as the active one, and reads
    // back as a track of its strings with its frets.
    for (int t : {0, 1}) {
        SCOPED_TRACE(t);
        song.set_active(t);
        std::vector<unsigned char> one = web_tab_image(song, 0, last, 80);
        std::string tab(one.begin(), one.end());
        size_t heading = text.find(t == 0 ? "Track 1: Seven\n\n" : "Track 2: Bass\n\n");
        size_t from = text.find("\n\n", heading) + 2;
        EXPECT_EQ(tab, text.substr(from, tab.size()));
        WebTab read = read_web_tab(tab.data(), tab.size(), nullptr);
        ASSERT_GT(read.systems, 0);
        apply_web_tab(read);
        const Track &got = edited_song().track();
        ASSERT_EQ(got.strings(), song.track(t).strings());
        for (int c = 0; c <= last; c++)
            for (int s = 0; s < got.strings(); s++)
                EXPECT_EQ(got.at(c).fret(s), song.track(t).at(c).fret(s)) << c << " " << s;
    }

    // The printout draws the active track's strings.
    song.set_active(0);
    LEGEND1 sets[5] = {};
    sets[3].aid[0] = 'n';
    sets[4].aid[0] = 'n';
    std::vector<unsigned char> pnt = printout_image(song, sets, nullptr);
    std::string p(pnt.begin(), pnt.end());
    int rows = 0;
    for (size_t at = 0; at < p.size(); at = p.find("\r\n", at) + 2)
        rows += p.compare(at, 1, std::string(1, (char)196)) == 0 ||
                p.compare(at, 1, std::string(1, (char)218)) == 0 ||
                p.compare(at, 1, std::string(1, (char)179)) == 0 ||
                p.compare(at, 1, std::string(1, (char)192)) == 0;
    EXPECT_EQ(rows, 7) << "a row a string of the seven";
}

// Playback and the WAV sound every track not muted on its channel, drums on
// channel 10 from the kit; a solo track sounds alone; the steps (and so
// the cursor) are every track's.
TEST_F(TracksExport, PlaybackSoundsTheTracksThatSoundOnTheirChannels) {
    Song song;
    Track guitar, drums;
    guitar.edit(0)->set_fret(0, 0);
    guitar.edit(2)->set_fret(1, 2);
    drums.percussion = true;
    drums.edit(0)->set_fret(0, 36);
    drums.edit(1)->set_fret(0, 38);
    song.set_tracks({guitar, drums});
    struct Case {
        const char *what;
        bool mute_guitar, solo_drums, mute_drums;
        std::vector<int> channels; // of the notes started, in order
        std::vector<int> notes;
        int midi_tracks; // the tempo track and a track for each that sounds
    } cases[] = {
        {"both", false, false, false, {0, 9, 9, 0}, {40, 36, 38, 47}, 3},
        {"guitar muted", true, false, false, {9, 9}, {36, 38}, 2},
        {"drums solo", false, true, false, {9, 9}, {36, 38}, 2},
        {"drums muted", false, false, true, {0, 0}, {40, 47}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        song.track(0).mute = c.mute_guitar;
        song.track(1).solo = c.solo_drums;
        song.track(1).mute = c.mute_drums;
        PlayPlan p;
        std::vector<NoteEvent> ev;
        plan_start(p, song, 0, 2, false, 0, 0.0, ev);
        std::vector<int> cols;
        while (!p.finished) {
            cols.push_back(p.column);
            plan_advance(p, plan_next_time(p), ev);
        }
        EXPECT_EQ(cols, (std::vector<int>{0, 1, 2})) << "the cursor goes column by column";
        std::vector<int> channels, notes;
        for (const NoteEvent &e : ev)
            if (e.on) channels.push_back(e.channel), notes.push_back(e.note);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(notes, c.notes);
        for (const NoteEvent &e : ev) {
            if (!e.on) continue;
            EXPECT_TRUE(std::any_of(ev.begin(), ev.end(), [&](const NoteEvent &o) {
                return !o.on && o.note == e.note && o.channel == e.channel && o.time > e.time;
            })) << "every note ends on its channel";
        }
        bool drum_kit = std::any_of(p.sounds.begin(), p.sounds.end(), [](const ChannelSound &s) {
            return s.channel == DRUM_CHANNEL && s.percussion;
        });
        EXPECT_EQ(drum_kit, !c.mute_drums);
        // The MIDI file leaves out what does not sound.
        std::vector<unsigned char> mid = midi_file_image(song, nullptr, 0, 0, 2);
        EXPECT_EQ(mid[11], c.midi_tracks);
    }
}

// The command line: --track N alone, --track all of a web tab, --mute and
// --solo, and the track numbers the song does not have.
TEST_F(TracksExport, TheCommandLineChoosesTracks) {
    Song song;
    Track guitar, bass;
    bass.name = "Bass";
    bass.tuning = standard_tuning(4);
    bass.program = 33;
    guitar.edit(0)->set_fret(0, 3);
    bass.edit(0)->set_fret(0, 5);
    song.set_tracks({guitar, bass});
    write_file(dir.file("two.fret"), fret_text(song, false));

    Exit whole = fretpad("--export two.fret whole.mid");
    ASSERT_EQ(whole.status, 0) << whole.err;
    Exit second = fretpad("--export two.fret second.mid --track 2");
    ASSERT_EQ(second.status, 0) << second.err;
    Exit muted = fretpad("--export two.fret muted.mid --mute 1");
    ASSERT_EQ(muted.status, 0) << muted.err;
    Exit solo = fretpad("--export two.fret solo.mid --solo 1");
    ASSERT_EQ(solo.status, 0) << solo.err;
    if (have_mido()) {
        struct Case {
            const char *file;
            std::vector<int> programs;
        } cases[] = {
            {"whole.mid", {25, 33}}, {"second.mid", {33}}, {"muted.mid", {33}}, {"solo.mid", {25}}};
        for (const Case &c : cases) {
            std::vector<int> programs;
            for (const MidiTrack &t : mido_tracks(dir.path(), dir.file(c.file)))
                programs.push_back(t.program);
            EXPECT_EQ(programs, c.programs) << c.file;
        }
    }
    Exit all = fretpad("--export two.fret all.txt --track all");
    ASSERT_EQ(all.status, 0) << all.err;
    std::string text = read_file(dir.file("all.txt"));
    EXPECT_NE(text.find("Track 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Track 2: Bass\n\ng|---\nD|---\nA|---\nE|-5-\n"), std::string::npos)
        << text;
    Exit active = fretpad("--export two.fret active.txt");
    ASSERT_EQ(active.status, 0) << active.err;
    EXPECT_EQ(read_file(dir.file("active.txt")), "e|---\nB|---\nG|---\nD|---\nA|---\nE|-3-\n")
        << "the active track alone";

    for (const char *args :
         {"--export two.fret none.mid --track 3", "--export two.fret none.mid --mute 3"}) {
        Exit none = fretpad(args);
        EXPECT_EQ(none.status, 1) << args;
        EXPECT_EQ(none.err, "fretpad: two.fret: there is no track 3 (the song has 2)\n") << args;
    }
    EXPECT_FALSE(file_exists(dir.file("none.mid")));
    Exit pnt = fretpad("--export two.fret all.pnt --track all");
    EXPECT_EQ(pnt.status, 1);
    Exit bad = fretpad("two.fret --solo 1");
    EXPECT_EQ(bad.status, 2);
}

} // namespace
