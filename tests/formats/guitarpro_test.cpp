// The Guitar Pro reader: small files built here for its rules and refusals,
// and the test files of ../shared/gp compared with alphaTab's reading of
// them, note by note.
#include "formats/gp_build.h"
#include "formats/node_dir.h"
#include "support/harness.h"
#include "support/python.h"
#include "support/tmux.h"

#include "formats/effects.h"
#include "formats/fret.h"
#include "formats/guitarpro.h"
#include "formats/musicxml.h"
#include "formats/notes.h"
#include "formats/textwords.h"
#include "song/tuning.h"

#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace gp_build;

void top_legend(LEGEND *legend) {
    const char *syms[15] = {"b1/2", "b",  "pb", "ub", "r",  "~",  "/", "h",
                            "p",    "()", "pm", "tr", "<>", "ah", "x"};
    for (int i = 0; i < 16; i++) legend[i] = LEGEND{};
    for (int i = 0; i < 15; i++) strncpy(legend[i].aid, syms[i], 5);
}

GuitarProImport read(const std::vector<unsigned char> &bytes, int track = 0) {
    LEGEND legend[16];
    top_legend(legend);
    return read_guitar_pro(bytes.data(), bytes.size(), legend, track);
}

std::string seventh(const Song &s, int col) {
    return std::string(s.at(col).seventh, COLUMN_TEXT);
}

TEST(GuitarPro, SettingsNotesBarsAndSymbols) {
    GpBeat chord{0, {{6, 0}, {5, 2}, {4, 2}}};
    GpBeat hammer{1, {{3, 2, 1, 0x02}}};
    GpBeat after{1, {{3, 4}}};
    GpBeat tied{0, {{3, 4, 2}}};
    GpBeat dead{0, {{1, 0, 3}}};
    GpBeat slide{0, {{2, 5, 1, 0x04}}};
    GpBeat rest{0, {}, 0, true};
    auto r = read(gp3_file({{chord, hammer, after, tied, dead}, {slide, rest, rest, rest}}, 6, 2));
    ASSERT_TRUE(r.ok) << r.error;
    const SongSettings &s = r.song.settings;
    EXPECT_EQ(s.title, "Song");
    EXPECT_EQ(s.artist, "Band");
    EXPECT_EQ(s.tempo, 90);
    EXPECT_EQ(r.song.track().capo, 2);
    const short drop_d[6] = {38, 45, 50, 55, 59, 64};
    EXPECT_TRUE(std::equal(drop_d, drop_d + 6, r.song.track().tuning.notes));
    EXPECT_EQ(s.grid, 8); // eighths are the finest value
    EXPECT_EQ(r.track_name, "Lead");
    // 4/4 at an eighth grid: eight columns, then a bar.
    ASSERT_EQ(r.song.used(), 18);
    EXPECT_EQ(r.song.at(0).tab[0], 0); // the low string is string 6
    EXPECT_EQ(r.song.at(0).tab[1], 2);
    EXPECT_EQ(r.song.at(2).tab[3], 2);
    EXPECT_EQ(seventh(r.song, 2), " h ");
    EXPECT_EQ(r.song.at(3).tab[3], 4);
    EXPECT_EQ(r.song.at(4).tab[3], NO_NOTE); // a tie goes on sounding
    EXPECT_EQ(r.song.at(6).tab[5], 0);
    EXPECT_EQ(seventh(r.song, 6), " x ");
    for (int c : {8, 17})
        for (short v : r.song.at(c).tab) EXPECT_EQ(v, BAR_MARK);
    EXPECT_EQ(r.song.at(9).tab[4], 5);
    EXPECT_EQ(seventh(r.song, 9), " / ");
    EXPECT_EQ(r.dropped, 0);
    EXPECT_EQ(r.rounded, 0);
}

TEST(GuitarPro, FretsUpTo24AreKeptAndOnesPastThemDroppedAndCounted) {
    // Quarters on the high E: frets 22, 24, 25 and 0.
    auto r = read(gp3_file({{{0, {{1, 22}}}, {0, {{1, 24}}}, {0, {{1, 25}}}, {0, {{1, 0}}}}}));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.song.settings.grid, 4);
    EXPECT_EQ(r.song.at(0).tab[5], 22);
    EXPECT_EQ(r.song.at(1).tab[5], 24);
    EXPECT_EQ(r.song.at(2).tab[5], NO_NOTE);
    EXPECT_EQ(r.song.at(3).tab[5], 0);
    EXPECT_EQ(r.dropped, 1);
}

TEST(GuitarPro, GridIsTheCoarsestOnWhichEveryOnsetLands) {
    struct Case {
        std::vector<GpBeat> beats;
        int grid;
        bool rhythm;
    } cases[] = {
        {{{0, {{1, 0}}}, {0, {{1, 1}}}, {-1, {{1, 2}}}}, 4, false},
        {{{1, {{1, 0}}}, {1, {{1, 1}}}, {-1, {{1, 2}}}, {0, {{1, 3}}}}, 8, false},
        {{{2, {{1, 0}}}, {2, {{1, 1}}}, {1, {{1, 2}}}, {-1, {{1, 3}}}}, 16, false},
        {{{3, {{1, 0}}}, {3, {{1, 1}}}, {2, {{1, 2}}}, {-1, {{1, 3}}}}, 32, false},
        // Eighth triplets land between the columns of every grid: each beat
        // keeps its own duration instead, the measure's unfilled half a rest.
        {{{1, {{1, 0}}, 3}, {1, {{1, 1}}, 3}, {1, {{1, 2}}, 3}, {0, {{1, 3}}}}, 32, true},
    };
    for (const Case &c : cases) {
        auto r = read(gp3_file({c.beats}));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.song.settings.grid, c.grid);
        EXPECT_EQ(r.rounded, 0);
        EXPECT_EQ(r.rhythm, c.rhythm);
        if (!c.rhythm) {
            EXPECT_EQ(r.song.used(), c.grid + 1); // a 4/4 measure and its bar
            continue;
        }
        ASSERT_EQ(r.song.used(), 6); // four beats, a half rest, the bar
        const Duration triplet{8, 0, 3, 2};
        for (int k = 0; k < 3; k++) EXPECT_EQ(r.song.at(k).duration, triplet);
        EXPECT_EQ(r.song.at(3).duration, (Duration{4, 0, 1, 1}));
        EXPECT_EQ(r.song.at(4).duration, (Duration{2, 0, 1, 1}));
        EXPECT_FALSE(column_has_note(r.song, 4));
        NotePlan plan = note_plan(r.song, 0, r.song.used() - 1);
        std::vector<Tick> starts;
        for (const PlannedNotes &e : plan.events) starts.push_back(e.tick);
        EXPECT_EQ(starts, (std::vector<Tick>{0, 320, 640, 960}));
        EXPECT_EQ(plan.step_tick.back(), 3840);
    }
}

TEST(GuitarPro, RefusesWithAReason) {
    GpBeat one{0, {{1, 3}}};
    auto file = gp3_file({{one}});
    struct Case {
        std::vector<unsigned char> bytes;
        int track;
        std::string why;
    } cases[] = {
        {{}, 0, "ends early"},
        {std::vector<unsigned char>(200, 'x'), 0, "not a Guitar Pro 3, 4 or 5 file"},
        {gp3_file({{one}}, 4), 0, "track 1 \"Lead\" has 4 strings"},
        {gp3_file({{one}}, 6, 14), 0, "capo at fret 14"},
        {file, 2, "there is no track 2"},
    };
    for (const Case &c : cases) {
        auto r = read(c.bytes, c.track);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.why), std::string::npos) << r.error;
        EXPECT_EQ(r.song.used(), 0);
    }
    // Cut anywhere, the file is refused whole.
    for (size_t n = 0; n < file.size(); n++) {
        auto cut = std::vector<unsigned char>(file.begin(), file.begin() + (long)n);
        auto r = read(cut);
        ASSERT_FALSE(r.ok) << n;
        EXPECT_FALSE(r.error.empty()) << n;
    }
    EXPECT_TRUE(read(file).ok);
}

// 20,000 measures of 32/1 start past what an int holds (2^31 ticks at 960
// a quarter come after 17,477 of them): the starts still land on the
// quarter grid, and the song is cut at its longest.
TEST(GuitarPro, MeasureStartsPastAnIntStillLandOnTheGrid) {
    GpSong long_song;
    long_song.version = "3.00";
    long_song.measures.resize(20000);
    long_song.measures[0].beats = 32;
    long_song.measures[0].beat_type = 1;
    long_song.tracks.resize(1);
    SongBeat whole;
    whole.duration = -2;
    whole.notes = {SongNote{}}; // the open high string
    long_song.tracks[0].voice1.assign(20000, {whole});
    std::vector<unsigned char> bytes = song_file(long_song);
    GuitarProImport r = read(bytes);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.song.settings.grid, 4);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.rounded, 0);
    // 128 quarters and a bar a measure, as many as the longest song holds.
    EXPECT_EQ(r.song.used(), MAX_COLUMNS / 129 * 129);
    for (int m : {0, 1, MAX_COLUMNS / 129 - 1}) EXPECT_EQ(r.song.at(129 * m).tab[5], 0) << m;
}

// --- alphaTab ---------------------------------------------------------------

struct Reading {
    std::string title, artist;
    int tempo = 0, bars = 0;
    std::vector<std::string> tracks; // "STRINGS PERCUSSION CAPO TUNING..."
    std::vector<std::string> notes;  // "BAR TICK STRING FRET FLAGS"
    std::vector<std::string> lyrics; // "TRACK BAR TICK LINE TEXT"
};

Reading alphatab(const std::string &node_dir, const std::string &file, int track) {
    Reading r;
    std::istringstream in(read_command("node " + shell_quote(node_dir + "/read_guitarpro.js") +
                                       " " + shell_quote(file) + " " + std::to_string(track) +
                                       " 2>&1"));
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        std::string key;
        w >> key;
        std::string rest;
        std::getline(w, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (key == "title") r.title = rest;
        if (key == "artist") r.artist = rest;
        if (key == "tempo") r.tempo = std::stoi(rest);
        if (key == "bars") r.bars = std::stoi(rest);
        if (key == "track") r.tracks.push_back(rest.substr(rest.find(' ') + 1));
        if (key == "note") r.notes.push_back(rest);
        if (key == "lyric") r.lyrics.push_back(rest);
    }
    return r;
}

// The notes of the song as "BAR TICK STRING FRET", bars counted from 0 and
// ticks from the bar's start, a column 1/grid of a whole note at 960 ticks
// a quarter.
// Whether the song keeps each beat's own duration (no grid held it).
bool timed(const Song &s) {
    for (int c = 0; c < s.used(); c++)
        if (s.at(c).has_rhythm()) return true;
    return false;
}

// The first voice's notes that start, "BAR TICK STRING FRET": a tie's end
// and the held notes of the second voice left out.
std::vector<std::string> song_notes(const Song &s) {
    std::vector<std::string> out;
    int bar = 0;
    TickSpan tick;
    for (int c = 0; c < s.used(); c++) {
        const Column &k = s.at(c);
        if (k.tab[0] == BAR_MARK) {
            bar++;
            tick = TickSpan{};
            continue;
        }
        for (int str = 0; str < 6; str++)
            if (k.tab[str] != NO_NOTE && !(k.tie >> str & 1) && !(k.held >> str & 1))
                out.push_back(std::to_string(bar) + " " + std::to_string(tick.rounded()) + " " +
                              std::to_string(str) + " " + std::to_string(k.tab[str]));
        tick += column_span(s, c);
    }
    return out;
}

// The Guitar Pro files of a folder, sorted.
std::vector<std::string> gp_files_in(const std::string &folder) {
    std::vector<std::string> files;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 3, ".gp") == 0)
                files.push_back(name);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The time columns of each measure of the song, in order.
std::vector<int> measure_columns(const Song &s) {
    std::vector<int> counts{0};
    for (int c = 0; c < s.used(); c++) {
        if (s.at(c).tab[0] == BAR_MARK)
            counts.push_back(0);
        else
            counts.back()++;
    }
    return counts;
}

// What the song should hold by alphaTab's reading of a track.
struct Expected {
    std::vector<std::string> notes;     // "BAR TICK STRING FRET", alphaTab's order
    std::vector<std::string> harmonics; // "BAR TICK <>" (natural) or "BAR TICK ah"
    int compared = 0;                   // alphaTab's notes judged
    int over = 0;                       // frets past the song's 24
    int graces_out = 0;                 // grace notes with no free column before their note
};

// alphaTab's notes on the song's grid: onsets rounded to the nearest
// column, a tie's end no new note, a fret past 24 dropped and counted, and
// of two notes rounded into one cell the first kept. A grace note takes
// the column before its note (the one before that for the grace note
// before it), when no note starts there and the song has that column, and
// is counted as left out otherwise. A harmonic's column carries its
// symbol.
Expected expected_cells(const Reading &a, const Song &song) {
    Expected e;
    const bool exact = timed(song); // each note at its own onset, not on a grid
    int col = 3840 / song.settings.grid;
    std::vector<int> counts = measure_columns(song);
    struct Grace {
        int bar, tick, str, fret, rank;
    };
    std::vector<Grace> graces;
    std::map<std::string, std::string> harmonic; // "BAR TICK" -> symbol
    auto cell_of = [](int bar, int tick) {
        return std::to_string(bar) + " " + std::to_string(tick);
    };
    auto taken = [&](const std::string &cell) {
        return std::any_of(e.notes.begin(), e.notes.end(), [&](const std::string &x) {
            return x.compare(0, cell.size() + 1, cell + " ") == 0;
        });
    };
    for (const std::string &n : a.notes) {
        std::istringstream w(n);
        int bar, tick, str, fret, rank = 0;
        std::string flags;
        w >> bar >> tick >> str >> fret >> flags >> rank;
        if (flags.find('t') != std::string::npos) continue;
        e.compared++;
        int at = exact ? tick : (tick + col / 2) / col * col;
        if (exact && flags.find('g') != std::string::npos) {
            e.graces_out++; // every beat has its column: none is free before a note
            continue;
        }
        if (flags.find('g') != std::string::npos) {
            graces.push_back({bar, at, str, fret, rank});
            continue;
        }
        if (fret > LAST_FRET) {
            e.over++;
            continue;
        }
        std::string cell = cell_of(bar, at) + " " + std::to_string(str);
        if (taken(cell)) continue;
        e.notes.push_back(cell + " " + std::to_string(fret));
        bool natural = flags.find('n') != std::string::npos;
        if (natural || flags.find('a') != std::string::npos) {
            std::string &sym = harmonic[cell_of(bar, at)];
            std::string mine = natural ? "<>" : "ah";
            sym = sym.empty() || sym == mine ? mine : "?"; // both kinds: not judged
        }
    }
    std::vector<std::string> mains(e.notes.begin(), e.notes.end());
    std::map<std::string, std::string> grace_of; // a grace column -> its note's cell
    for (const Grace &g : graces) {
        int bar = g.bar, step = g.tick / col - g.rank;
        while (step < 0 && bar > 0) step += counts[(size_t)--bar];
        std::string cell = cell_of(bar, step * col), note = cell_of(g.bar, g.tick);
        bool free = step >= 0 && g.fret <= LAST_FRET &&
                    std::none_of(mains.begin(), mains.end(), [&](const std::string &x) {
                        return x.compare(0, cell.size() + 1, cell + " ") == 0;
                    });
        auto it = grace_of.find(cell);
        if (free && it != grace_of.end() && it->second != note) free = false;
        if (free && taken(cell + " " + std::to_string(g.str))) free = false;
        if (!free) {
            e.graces_out++;
            continue;
        }
        grace_of[cell] = note;
        e.notes.push_back(cell + " " + std::to_string(g.str) + " " + std::to_string(g.fret));
    }
    for (auto &[cell, sym] : harmonic)
        if (sym != "?") e.harmonics.push_back(cell + " " + sym);
    return e;
}

// The harmonic symbols of the song's 7th line, "BAR TICK SYMBOL", on the
// columns `judged` names ("BAR TICK SYMBOL" too) or holding either symbol.
std::vector<std::string> song_harmonics(const Song &s, const std::vector<std::string> &judged) {
    std::vector<std::string> out;
    int bar = 0;
    TickSpan at;
    for (int c = 0; c < s.used(); c++) {
        if (s.at(c).tab[0] == BAR_MARK) {
            bar++;
            at = TickSpan{};
            continue;
        }
        int tick = at.rounded();
        at += column_span(s, c);
        std::string cell = std::to_string(bar) + " " + std::to_string(tick);
        // A symbol starts at the column's first index a word is read from.
        std::string text(s.at(c).seventh + 1, COLUMN_TEXT - 1);
        std::string sym = text.compare(0, 2, "<>") == 0   ? "<>"
                          : text.compare(0, 2, "ah") == 0 ? "ah"
                                                          : "";
        bool asked = std::any_of(judged.begin(), judged.end(), [&](const std::string &x) {
            return x.compare(0, cell.size() + 1, cell + " ") == 0;
        });
        if (!sym.empty() || asked) out.push_back(cell + " " + (sym.empty() ? "none" : sym));
    }
    return out;
}

// How one track of a file compares with alphaTab's reading of it.
struct Outcome {
    bool agrees = false;
    int compared = 0;
    std::string line; // for the table
};

Outcome compare_track(const std::string &node_dir, const std::string &path,
                      const std::vector<unsigned char> &bytes, int track) {
    Outcome o;
    auto r = read(bytes, track + 1);
    Reading a = alphatab(node_dir, path, track);
    EXPECT_TRUE(r.ok) << r.error;
    if (!r.ok) return o;
    const SongSettings &s = r.song.settings;
    EXPECT_EQ(s.title, a.title);
    EXPECT_EQ(s.artist, a.artist);
    EXPECT_EQ(s.tempo, std::clamp(a.tempo, 20, 400));
    std::string tuning = std::to_string(r.song.track().capo);
    for (short n : r.song.track().tuning) {
        tuning += ' '; // appended: g++ -O3 warns falsely on " " + a temporary
        tuning += std::to_string(n);
    }
    EXPECT_EQ("6 0 " + tuning, a.tracks[(size_t)track]);
    int bars = 0;
    for (int c = 0; c < r.song.used(); c++) bars += r.song.at(c).tab[0] == BAR_MARK;
    EXPECT_EQ(bars, a.bars);
    Expected want = expected_cells(a, r.song);
    std::vector<std::string> got = song_notes(r.song);
    std::vector<std::string> got_harmonics = song_harmonics(r.song, want.harmonics);
    std::sort(want.notes.begin(), want.notes.end());
    std::sort(got.begin(), got.end());
    std::sort(got_harmonics.begin(), got_harmonics.end());
    std::sort(want.harmonics.begin(), want.harmonics.end());
    EXPECT_EQ(got, want.notes);
    EXPECT_EQ(got_harmonics, want.harmonics);
    EXPECT_EQ(r.graces_left_out, want.graces_out);
    EXPECT_GE(r.dropped, want.over);
    o.compared = want.compared;
    o.agrees = got == want.notes && got_harmonics == want.harmonics &&
               r.graces_left_out == want.graces_out;
    o.line = "track " + std::to_string(track + 1) + ": " + std::to_string(want.compared) +
             " notes, " + (o.agrees ? "as alphaTab" : "differs") + "; " + guitar_pro_summary(r);
    return o;
}

// Every six-string track of every test file, note by note: each note at its
// cell, each tie's end an empty cell, each grace note in the column before
// its note, each harmonic under its symbol.
TEST(GuitarPro, ReadsTheTestFilesAsAlphaTabDoes) {
    std::string folder = shared_material("gp");
    if (folder.empty()) GTEST_SKIP() << "no shared Guitar Pro folder";
    std::string why;
    std::string node_dir = node_dir_or_skip_reason(why);
    if (!why.empty()) GTEST_SKIP() << why;
    std::vector<std::string> files = gp_files_in(folder);
    ASSERT_FALSE(files.empty());
    std::string table;
    int agree = 0, tracks = 0, notes = 0;
    for (const std::string &name : files) {
        SCOPED_TRACE(name);
        std::string path = folder + "/" + name;
        std::string text = read_file(path);
        std::vector<unsigned char> bytes(text.begin(), text.end());
        Reading a = alphatab(node_dir, path, 0);
        ASSERT_FALSE(a.tracks.empty()) << "alphaTab did not read it";
        std::vector<int> six;
        for (size_t t = 0; t < a.tracks.size(); t++)
            if (a.tracks[t].compare(0, 4, "6 0 ") == 0) six.push_back((int)t);
        if (six.empty()) {
            // Refused only when alphaTab finds no six-string track either.
            auto r = read(bytes);
            EXPECT_FALSE(r.ok);
            table += name + ": refused: " + r.error + "\n";
            continue;
        }
        for (int t : six) {
            SCOPED_TRACE(t + 1);
            Outcome o = compare_track(node_dir, path, bytes, t);
            tracks++;
            agree += o.agrees;
            notes += o.compared;
            table += name + " " + o.line + "\n";
        }
    }
    std::printf("%s%d of %d six-string tracks as alphaTab reads them, %d notes compared\n",
                table.c_str(), agree, tracks, notes);
}

// Each column's start in ticks from the song's start, bars taking no time.
std::vector<int> bar_starts(const Song &s) {
    std::vector<int> starts{0};
    TickSpan tick;
    for (int c = 0; c < s.used(); c++) {
        if (s.at(c).tab[0] == BAR_MARK)
            starts.push_back(tick.rounded());
        else
            tick += column_span(s, c);
    }
    return starts;
}

// The acceptance of the import: the song exported as MusicXML and played by
// MuseScore 3 sounds alphaTab's notes of the file, at their onsets on the
// song's grid: each moment's pitches, from alphaTab's tuning, capo and frets.
TEST(GuitarPro, MuseScorePlaysTheMusicXmlExportAsAlphaTabReadsTheFile) {
    std::string folder = shared_material("gp");
    if (folder.empty()) GTEST_SKIP() << "no shared Guitar Pro folder";
    std::string why;
    std::string node_dir = node_dir_or_skip_reason(why);
    if (!why.empty()) GTEST_SKIP() << why;
    if (system("command -v mscore3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "MuseScore 3 (mscore3) is not installed";
    if (!have_mido()) GTEST_SKIP() << "python3-mido is not installed";
    Workdir dir;
    std::string table;
    for (const std::string &name : gp_files_in(folder)) {
        SCOPED_TRACE(name);
        std::string path = folder + "/" + name;
        std::string bytes = read_file(path);
        auto r = read(std::vector<unsigned char>(bytes.begin(), bytes.end()));
        if (!r.ok) {
            table += name + ": refused: " + r.error + "\n";
            continue;
        }
        // MuseScore plays repeats and endings out (and an ending outside a
        // repeat as it reads it); the played order of those files is
        // compared with alphaTab's MIDI in gp_structure_test.
        bool repeats = false;
        for (int c = 0; c < r.song.size() && !repeats; c++) {
            const ColumnMarks &m = song_marks(r.song, c);
            repeats = m.repeat_open || m.repeat_close || m.endings;
        }
        if (repeats) {
            table += name + ": repeats, played order compared with alphaTab's MIDI\n";
            continue;
        }
        Reading a = alphatab(node_dir, path, r.track);
        ASSERT_GT(a.tracks.size(), (size_t)r.track);
        std::istringstream t(a.tracks[(size_t)r.track]);
        int strings, percussion, capo, tuning[6];
        t >> strings >> percussion >> capo;
        for (int &n : tuning) t >> n;
        std::vector<int> starts = bar_starts(r.song);
        std::map<int, std::vector<int>> moments;
        // A harmonic sounds its own pitch (formats/notes.h): its symbol
        // stands over its column.
        Instrument strings_of;
        std::copy(tuning, tuning + 6, strings_of.tuning.notes);
        strings_of.capo = capo;
        Expected expected = expected_cells(a, r.song);
        std::map<std::string, Harmonic> harmonics; // "BAR TICK" -> kind
        for (const std::string &h : expected.harmonics) {
            size_t sym = h.rfind(' ');
            harmonics[h.substr(0, sym)] =
                h.substr(sym + 1) == "<>" ? Harmonic::NATURAL : Harmonic::ARTIFICIAL;
        }
        for (const std::string &cell : expected.notes) {
            std::istringstream w(cell);
            int bar, at, str, fret;
            w >> bar >> at >> str >> fret;
            ASSERT_LT((size_t)bar, starts.size());
            auto h = harmonics.find(std::to_string(bar) + " " + std::to_string(at));
            moments[starts[(size_t)bar] + at].push_back(fret_midi_note(
                strings_of, str, fret, h == harmonics.end() ? Harmonic::NONE : h->second));
        }
        std::vector<std::string> want;
        for (auto &[tick, pitches] : moments) {
            std::sort(pitches.begin(), pitches.end());
            std::string line = std::to_string(tick);
            for (int p : pitches) {
                line += ' '; // appended: g++ -O3 warns falsely on " " + a temporary
                line += std::to_string(p);
            }
            want.push_back(line);
        }
        unlink("x.musicxml");
        unlink("x.mid");
        Exit e = fretpad("--export " + shell_quote(path) + " x.musicxml");
        ASSERT_EQ(e.status, 0) << e.err;
        read_command("QT_QPA_PLATFORM=offscreen timeout 100 mscore3 -o x.mid x.musicxml "
                     ">/dev/null 2>&1");
        ASSERT_TRUE(file_exists("x.mid")) << "MuseScore could not read the score";
        std::vector<std::string> got = midi_moments(dir.path(), dir.file("x.mid"));
        // MuseScore plays a slide as a run of the semitones between its two
        // notes: a single pitch at a moment alphaTab has no note, between
        // the pitches of the moments around it, where the export has a slide.
        int run = 0;
        bool slides = read_file("x.musicxml").find("<slide type=") != std::string::npos;
        auto pitches_of = [](const std::string &line) {
            std::vector<int> v;
            std::istringstream w(line);
            int tick, p;
            w >> tick;
            while (w >> p) v.push_back(p);
            return v;
        };
        for (size_t i = 1; slides && i + 1 < got.size(); i++) {
            std::vector<int> p = pitches_of(got[i]);
            if (p.size() != 1 || std::find(want.begin(), want.end(), got[i]) != want.end())
                continue;
            std::vector<int> before = pitches_of(got[i - 1]);
            size_t next = i + 1;
            while (next + 1 < got.size() &&
                   std::find(want.begin(), want.end(), got[next]) == want.end())
                next++;
            std::vector<int> after = pitches_of(got[next]);
            bool between = std::any_of(before.begin(), before.end(), [&](int b) {
                return std::any_of(after.begin(), after.end(), [&](int x) {
                    return p[0] > std::min(x, b) && p[0] < std::max(x, b);
                });
            });
            if (!between) continue;
            got.erase(got.begin() + (long)i);
            i--;
            run++;
        }
        EXPECT_EQ(got, want);
        table += name + ": " + std::to_string(want.size()) + " onsets, " +
                 (got == want ? "MuseScore plays alphaTab's pitches" : "MuseScore differs") +
                 (run ? " (and " + std::to_string(run) + " notes of its slide runs)" : "") + "\n";
    }
    std::printf("%s", table.c_str());
}

// The lyric line of the song's used columns, without the blanks after it.
std::string lyric_line(const Song &s) {
    std::string line;
    for (int c = 0; c < s.used(); c++) line.append(s.at(c).lyric, COLUMN_TEXT);
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

// The song column of tick `tick` of bar `bar` (from 0), or -1.
int column_of(const Song &s, int bar, int tick) {
    int col = 3840 / s.settings.grid, b = 0, first = 0;
    for (int c = 0; c < s.used() && b < bar; c++)
        if (s.at(c).tab[0] == BAR_MARK) {
            b++;
            first = c + 1;
        }
    return b == bar && tick % col == 0 ? first + tick / col : -1;
}

GpBeat quarter(int fret, int type = 1) {
    return {0, {{1, fret, type}}};
}
const GpBeat REST{0, {}, 0, true};

TEST(GuitarPro, LyricsGoToTheBeatsThatSound) {
    // Quarters on a quarter grid: a column's three cells a beat.
    Measures one = {{quarter(1), REST, quarter(2), quarter(3)},
                    {quarter(4), quarter(5), quarter(6), quarter(7)}};
    struct Case {
        int track;
        std::vector<std::pair<int, std::string>> lines;
        std::string lyric;
        int unfit;
    } cases[] = {
        {1, {{1, "a b c d e"}}, "a     b  c     d  e", 0},
        {1, {{2, "a b"}}, "               a  b", 0},
        {0, {{1, "a b"}}, "", 0},
        {2, {{1, "a b"}}, "", 0}, // no such track
        // Two spaces pass a beat over; '+' keeps two words on one beat.
        {1, {{1, "a+b  c"}}, "a b      c", 0},
        {1, {{1, "la-la li"}}, "la-   la li", 0},
        // A syllable runs over the next beat's cells: the next is left out.
        {1, {{1, "a long c d"}}, "a     long     d", 1},
        {1, {{1, "1 2 3 4 5 6 7 8 9"}}, "1     2  3     4  5  6  7", 2},
        {1, {{1, "a b"}, {2, "c"}, {1, "x"}}, "a     b        c", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lyric);
        GpLyrics lyrics{c.track, c.lines};
        auto r = read(gp_file({one}, 6, 0, 90, &lyrics));
        ASSERT_TRUE(r.ok) << r.error;
        // A word starts one in from its column's first character, nearest
        // its fret, where every output gives it to that column.
        EXPECT_EQ(lyric_line(r.song), c.lyric.empty() ? "" : " " + c.lyric);
        EXPECT_EQ(r.lyrics_unfit, c.unfit);
    }
}

TEST(GuitarPro, LyricsStandOverTheBeatsAlphaTabGivesThemTo) {
    std::string why;
    std::string node_dir = node_dir_or_skip_reason(why);
    if (!why.empty()) GTEST_SKIP() << why;
    Workdir dir;
    // The lyrics belong to the second track, whose rhythm differs from
    // the first's, which is read: eighths, so a syllable has six cells.
    GpBeat eighth{1, {{2, 3}}};
    Measures lead(4, std::vector<GpBeat>(8, eighth));
    Measures sung = {{quarter(1), REST, quarter(2), quarter(3, 2)},
                     {quarter(4), quarter(5), REST, quarter(7)},
                     {REST, quarter(8), quarter(9), quarter(10)},
                     {quarter(11), quarter(12), REST, quarter(13)}};
    GpLyrics lyrics{2, {{1, "la-la  li\nlo lu-u-- \r\n ba"}, {4, "x y"}}};
    auto bytes = gp_file({lead, sung}, 6, 0, 90, &lyrics);
    write_file("sung.gp4", std::string(bytes.begin(), bytes.end()));
    Reading a = alphatab(node_dir, dir.file("sung.gp4"), 0);
    ASSERT_FALSE(a.lyrics.empty()) << "alphaTab found no lyrics";
    auto r = read(bytes);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.lyrics_unfit, 0);
    std::string line = lyric_line(r.song) + " ";
    size_t words = 0;
    for (const std::string &l : a.lyrics) {
        std::istringstream w(l);
        int track, bar, tick, n;
        std::string text;
        w >> track >> bar >> tick >> n >> text;
        SCOPED_TRACE(l);
        EXPECT_EQ(track, 1);
        int c = column_of(r.song, bar, tick);
        ASSERT_GE(c, 0);
        size_t pos = (size_t)word_start_index(c);
        EXPECT_EQ(line.substr(pos, text.size() + 1), text + " ");
        words++;
    }
    std::istringstream all(line);
    size_t ours = 0;
    for (std::string word; all >> word;) ours++;
    EXPECT_EQ(ours, words) << line;
}

} // namespace

namespace {
namespace whole {

SongBeat rest(int duration) {
    SongBeat b;
    b.duration = duration;
    b.rest = true;
    return b;
}

// A song of five tracks (a lead, a four-string bass, a seven-string
// guitar, drums and a rhythm guitar) in the file version given, with what
// a real song carries besides its notes: mix table changes, chord
// diagrams, texts, markers, repeats, key and time changes, both voices;
// bends of many points, grace notes of every kind, every harmonic the
// version has, and ties across a bar, within a chord and on beats in a row.
GpSong five_tracks(const std::string &version) {
    const int v = version[0] - '0';
    GpSong s;
    s.version = version;
    s.measures.resize(6);
    s.measures[0].beats = 4;
    s.measures[0].beat_type = 4;
    s.measures[0].marker = "Intro";
    s.measures[1].repeat_open = true;
    s.measures[2].beats = 3;
    s.measures[2].repeat_close = 2;
    s.measures[3].beats = 4;
    s.measures[3].key = true;
    s.measures[3].marker = "Verse";
    s.measures[3].alternate = 1; // with a time signature, a marker and a key
    s.measures[4].alternate = 2;
    s.measures[5].double_bar = true;

    SongTrack lead;
    lead.name = "Lead";
    std::vector<std::pair<int, int>> many; // a bend of 13 points
    for (int i = 0; i <= 12; i++) many.push_back({i * 5, i % 5});
    {
        SongBeat b1 = beat(0, {at(6, 0), at(5, 2), at(4, 2)});
        b1.mix = true;
        b1.mix_tempo = 100;
        b1.chord = true;
        b1.text = "let ring";
        SongNote bent = at(3, 2);
        bent.bend = many;
        SongNote hammer = at(2, 3);
        hammer.hammer = true;
        hammer.grace = 5;
        hammer.grace_transition = 3;
        lead.voice1.push_back({b1, beat(0, {bent}), beat(0, {hammer}), beat(0, {at(2, 5)})});
    }
    {
        SongNote tied = at(2, 5);
        tied.type = 2;
        SongNote natural = at(1, 12), artificial = at(2, 8);
        natural.harmonic = v >= 4 ? 1 : 0;
        natural.palm = true; // the harmonic's symbol before the palm mute's
        artificial.harmonic = v == 5 ? 2 : v == 4 ? 15 : 0;
        SongNote graced = at(3, 7);
        graced.grace = 9;
        graced.grace_transition = 1;
        lead.voice1.push_back({beat(0, {tied, at(1, 3)}), beat(0, {tied}), beat(1, {natural}),
                               beat(1, {artificial}), beat(0, {graced})});
    }
    {
        SongNote tapped = at(3, 7), pinch = at(4, 5), semi = at(4, 7);
        tapped.harmonic = v >= 4 ? 3 : 0;
        pinch.harmonic = v >= 4 ? 4 : 0;
        semi.harmonic = v >= 4 ? 5 : 0;
        lead.voice1.push_back({beat(0, {tapped}), beat(0, {pinch}), beat(0, {semi})});
    }
    {
        SongBeat strum = beat(1, {at(1, 0), at(2, 1), at(3, 0)});
        strum.stroke = 3;
        strum.dotted = true;
        SongBeat dive = beat(2, {at(6, 3)});
        dive.tremolo_bar = {{0, 0}, {15, -4}, {30, -8}, {45, -4}, {60, 0}};
        SongBeat slap = beat(1, {at(5, 5)});
        slap.slap = 2;
        SongBeat trip1 = beat(1, {at(4, 2)}), trip2 = beat(1, {at(4, 4)}),
                 trip3 = beat(1, {at(4, 5)});
        trip1.tuplet = trip2.tuplet = trip3.tuplet = 3;
        SongNote trill = at(3, 4);
        trill.trill = 6;
        trill.palm = true;
        SongBeat pick = beat(0, {trill});
        pick.pickstroke = 2;
        pick.rasgueado = true;
        pick.flags2 = 0x0800;
        lead.voice1.push_back({strum, dive, slap, trip1, trip2, trip3, pick});
        SongNote second = at(1, 7);
        lead.voice2.resize(4);
        lead.voice2[3] = {beat(-1, {second}), rest(-1)};
    }
    {
        SongNote ghost = at(2, 2), loud = at(2, 3), marked = at(2, 5), ringing = at(3, 4);
        ghost.ghost = true;
        ghost.staccato = true;
        loud.accent = true;
        loud.dynamic = 8;
        loud.fingering = true;
        marked.heavy = true;
        marked.percent = true;
        marked.slide = v == 5 ? 2 : 1;
        ringing.let_ring = true;
        ringing.vibrato = true;
        ringing.tremolo = 2;
        SongNote dead = at(1, 0);
        dead.type = 3;
        dead.grace = 0;
        dead.grace_flags = 1;
        lead.voice1.push_back({beat(0, {ghost}), beat(0, {loud}), beat(0, {marked}),
                               beat(1, {ringing}), beat(1, {dead})});
    }
    {
        SongNote onbeat = at(2, 10);
        onbeat.grace = 12;
        onbeat.grace_flags = v == 5 ? 2 : 0;
        SongNote held = at(2, 10);
        held.type = 2;
        lead.voice1.push_back({beat(-1, {onbeat}), beat(-1, {held})});
    }

    SongTrack bass;
    bass.name = "Bass";
    bass.tuning = {43, 38, 33, 28};
    for (int m = 0; m < 6; m++) {
        SongNote low = at(4, m);
        low.bend = {{0, 0}, {30, 2}, {60, 0}};
        bass.voice1.push_back({beat(-1, {low}), beat(-1, {at(3, 2)})});
    }
    bass.voice1[2] = {beat(-1, {at(3, 2)}), beat(0, {at(2, 2)})};
    SongTrack seven;
    seven.name = "Seven";
    seven.tuning = {64, 59, 55, 50, 45, 40, 35};
    seven.voice1 = {{beat(-2, {at(7, 0), at(1, 0)})}};
    SongTrack drums;
    drums.name = "Drums";
    drums.percussion = true;
    drums.voice1 = {
        {beat(0, {at(5, 36)}), beat(0, {at(5, 38)}), beat(0, {at(5, 36)}), beat(0, {at(5, 38)})}};
    SongTrack rhythm;
    rhythm.name = "Rhythm";
    rhythm.tuning = {62, 57, 53, 48, 43, 38};
    for (int m = 0; m < 6; m++) {
        SongBeat b = beat(m == 2 ? -1 : 1, {at(6, 0), at(5, 5), at(4, 5)});
        SongNote grace = at(6, 3);
        grace.grace = 1;
        SongBeat c = beat(1, {grace});
        std::vector<SongBeat> beats{b, c};
        int left = m == 2 ? 1 : 6; // eighths after the first two
        for (int k = 0; k < left; k++) {
            SongNote t = at(4, 5);
            t.type = k % 2 ? 2 : 1;
            beats.push_back(beat(1, {t}));
        }
        if (m == 2) beats = {beat(-1, {at(6, 0)}), beat(0, {grace})};
        rhythm.voice1.push_back(beats);
    }
    s.tracks = {lead, bass, seven, drums, rhythm};
    return s;
}

// The notes alphaTab should find in a built track: each note, and each
// grace note as one more.
int notes_written(const SongTrack &t) {
    int n = 0;
    for (const auto &m : t.voice1)
        for (const SongBeat &b : m)
            for (const SongNote &x : b.notes) n += 1 + (x.grace >= 0);
    return n;
}

} // namespace whole

TEST(GuitarPro, WholeSongsOfEveryVersionReadAsAlphaTabReadsThem) {
    std::string why;
    std::string node_dir = node_dir_or_skip_reason(why);
    if (!why.empty()) GTEST_SKIP() << why;
    Workdir dir;
    std::string table;
    for (std::string version : {"3.00", "4.06", "5.00", "5.10"}) {
        SCOPED_TRACE(version);
        GpSong song = whole::five_tracks(version);
        std::vector<unsigned char> bytes = song_file(song);
        std::string name =
            "song" + version.substr(0, 1) + version.substr(2) + ".gp" + version.substr(0, 1);
        write_file(name, std::string(bytes.begin(), bytes.end()));
        // The file is what it was meant to be: alphaTab finds every note.
        for (size_t t = 0; t < song.tracks.size(); t++) {
            Reading a = alphatab(node_dir, dir.file(name), (int)t);
            ASSERT_EQ(a.tracks.size(), song.tracks.size());
            EXPECT_EQ(a.bars, (int)song.measures.size());
            EXPECT_EQ((int)a.notes.size(), whole::notes_written(song.tracks[t])) << t;
        }
        auto list = guitar_pro_tracks(bytes.data(), bytes.size());
        ASSERT_TRUE(list.ok) << list.error;
        ASSERT_EQ(list.tracks.size(), song.tracks.size());
        for (int t : {0, 4}) {
            SCOPED_TRACE(t + 1);
            Outcome o = compare_track(node_dir, dir.file(name), bytes, t);
            EXPECT_TRUE(o.agrees);
            table += name + " " + o.line + "\n";
        }
    }
    std::printf("%s", table.c_str());
}

} // namespace

// A file of four tracks with a bass opens with every track: each with its
// strings, tuning and program, its columns as the one-track read gives them,
// and the bars of all of them in the same columns.
TEST(GuitarPro, EveryTrackIsKeptBassIncluded) {
    std::string folder = shared_material("gp");
    if (folder.empty()) GTEST_SKIP() << "no shared Guitar Pro folder";
    std::string text = read_file(folder + "/guitarpro5-bass-tuning.gp5");
    if (text.empty()) GTEST_SKIP() << "no guitarpro5-bass-tuning.gp5";
    auto data = (const unsigned char *)text.data();
    GuitarProImport all = read_guitar_pro_tracks(data, text.size(), nullptr);
    ASSERT_TRUE(all.ok) << all.error;
    ASSERT_EQ(all.song.track_count(), 4);
    EXPECT_EQ(all.kept_tracks, 4);
    const int strings[] = {6, 6, 4, 6};
    for (int t = 0; t < 4; t++) {
        SCOPED_TRACE(t);
        const Track &tr = all.song.track(t);
        EXPECT_EQ(tr.strings(), strings[t]);
        GuitarProImport one =
            read_guitar_pro(data, text.size(), nullptr, strings[t] == 6 ? t + 1 : 0);
        if (strings[t] == 6 && one.song.settings.grid == all.song.settings.grid) {
            for (int c = 0; c < all.song.used(); c++)
                for (int s = 0; s < 6; s++) EXPECT_EQ(tr.at(c).fret(s), one.song.at(c).fret(s));
        }
        for (int c = 0; c < tr.used(); c++)
            EXPECT_EQ(tr.at(c).is_bar(), all.song.track(0).at(c).is_bar()) << c;
    }
    EXPECT_EQ(all.song.track(2).name, "Bass 4 Strings");
    EXPECT_EQ(all.song.track(2).tuning, standard_tuning(4));
    EXPECT_EQ(all.song.track(2).program, 33);
    EXPECT_EQ(all.song.track(1).program, 33);
}

namespace {
namespace rhythm {

// "BAR VOICE ONSET DURATION STRING FRET PITCH" of every note alphaTab reads
// in a score file (Guitar Pro or MusicXML), sorted.
std::vector<std::string> score_notes(const std::string &node_dir, const std::string &path) {
    std::istringstream in(read_command("node " + shell_quote(node_dir + "/read_score_notes.js") +
                                       " " + shell_quote(path)));
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 5, "note ") != 0) continue;
        std::istringstream w(line.substr(5));
        std::string track, bar, voice, rest;
        w >> track >> bar >> voice;
        std::getline(w, rest);
        out.push_back(bar + " " + voice + rest);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Sixteen bars of a classical study: a melody of dotted quarters, eighths,
// eighth triplets, a tie and rests over a bass held a half note each in
// the second voice.
GpSong study() {
    GpSong s;
    s.title = "Study";
    s.measures.resize(16);
    s.measures[0].beats = 4;
    s.measures[0].beat_type = 4;
    SongTrack t;
    auto note = [](int string, int fret, int type = 1) {
        SongNote n;
        n.string = string;
        n.fret = fret;
        n.type = type;
        return n;
    };
    auto beat = [](int duration, std::vector<SongNote> notes, bool dotted = false, int tuplet = 0) {
        SongBeat b;
        b.duration = duration;
        b.notes = std::move(notes);
        b.rest = b.notes.empty();
        b.dotted = dotted;
        b.tuplet = tuplet;
        return b;
    };
    for (int m = 0; m < 16; m++) {
        int f = m % 5;
        if (m % 2 == 0)
            // Dotted quarter, eighth; a triplet of eighths; a quarter rest.
            t.voice1.push_back({beat(0, {note(1, f)}, true), beat(1, {note(2, f + 1)}),
                                beat(1, {note(1, f + 2)}, false, 3),
                                beat(1, {note(2, f)}, false, 3),
                                beat(1, {note(3, f + 1)}, false, 3), beat(0, {})});
        else
            // Eighths, a quarter tied from the last of them, an eighth rest
            // and an eighth.
            t.voice1.push_back({beat(1, {note(2, f)}), beat(1, {note(1, f)}),
                                beat(1, {note(2, f + 2)}), beat(1, {note(3, f)}),
                                beat(0, {note(3, f, 2)}), beat(1, {}), beat(1, {note(1, f + 3)})});
        t.voice2.push_back({beat(-1, {note(6, m % 3 == 0 ? 0 : 3)}), beat(-1, {note(5, 2)})});
    }
    s.tracks.push_back(t);
    return s;
}

} // namespace rhythm
} // namespace

// The rhythm as written, through every step: the Guitar Pro file read, kept
// in a .fret and reopened, exported as MusicXML and read back by alphaTab
// has every note of both voices at the onset and with the duration alphaTab
// reads in the file itself; the MIDI plays each at its onset.
TEST(GuitarPro, ARhythmOfDotsTripletsRestsTiesAndAHeldBassRoundTrips) {
    std::vector<unsigned char> bytes = song_file(rhythm::study());
    auto r = read(bytes);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.rhythm);
    EXPECT_EQ(r.rounded, 0);
    EXPECT_EQ(r.voices_left_out, 0);
    EXPECT_EQ(r.dropped, 0);
    // The first bar: dotted quarter, eighth, three triplet eighths, a rest.
    EXPECT_EQ(r.song.at(0).duration, (Duration{4, 1, 1, 1}));
    EXPECT_EQ(r.song.at(2).duration, (Duration{8, 0, 3, 2}));
    EXPECT_FALSE(column_has_note(r.song, 5));
    EXPECT_EQ(r.song.at(0).held, 1); // the low string's bass, held a half
    EXPECT_EQ(r.song.at(0).hold, (Duration{2, 0, 1, 1}));

    std::string text = fret_text(r.song, false);
    EXPECT_EQ(text.compare(0, 14, "fretpad song 4"), 0);
    FretRead back = read_fret(text.data(), text.size());
    ASSERT_TRUE(back.ok) << back.line << ": " << back.error;
    // What the .fret holds of the song comes back whole (the reader's bars
    // also mark strings a six-string track has not).
    for (int c = 0; c < r.song.used(); c++) {
        const Column &a = back.song.at(c), &b = r.song.at(c);
        EXPECT_TRUE(a.duration == b.duration && a.hold == b.hold && a.held == b.held &&
                    a.tie == b.tie && a.ring == b.ring && std::equal(a.tab, a.tab + 6, b.tab))
            << c;
    }
    EXPECT_EQ(fret_text(back.song, false), text);

    // Every note with its onset and length in the plan, as the MIDI has them.
    NotePlan plan = note_plan(back.song, 0, back.song.used() - 1);
    ASSERT_FALSE(plan.events.empty());
    EXPECT_EQ(plan.step_tick.back(), 16 * 3840);
    const PlannedNotes &bass = plan.events[1];
    EXPECT_EQ(bass.voice, 2);
    EXPECT_EQ(bass.ticks, 1920);

    std::string why;
    std::string node_dir = node_dir_or_skip_reason(why);
    if (!why.empty()) GTEST_SKIP() << why;
    Workdir dir;
    write_file("study.gp5", std::string(bytes.begin(), bytes.end()));
    std::vector<unsigned char> xml = musicxml_image(back.song, nullptr, 0, 0, back.song.used() - 1);
    write_file("study.musicxml", std::string(xml.begin(), xml.end()));
    std::vector<std::string> want = rhythm::score_notes(node_dir, dir.file("study.gp5"));
    std::vector<std::string> got = rhythm::score_notes(node_dir, dir.file("study.musicxml"));
    ASSERT_EQ(want.size(), 120u); // 7 and 8 in each pair of bars, bass too
    EXPECT_EQ(got, want);
}

// Tracks chosen by number: only they are read, in the file's order, on the
// finest grid either needs, their bars in the same columns; a number the
// file lacks or a track the song cannot hold refuses the file.
TEST(GuitarPro, ChosenTracksAloneShareTheirGrid) {
    auto quarters = [](int fret) {
        return Measures{std::vector<GpBeat>(4, GpBeat{0, {{1, fret}}})};
    };
    auto eighths = [](int fret) {
        return Measures{std::vector<GpBeat>(8, GpBeat{1, {{1, fret}}})};
    };
    // "Lead" and "Track 2" of six strings, a bass of four in eighths, drums.
    auto bytes = gp_file({quarters(3), quarters(5), eighths(7), quarters(9)}, 6, 0, 90, nullptr,
                         {6, 6, 4, -6});
    const unsigned char *data = bytes.data();
    GuitarProImport g = read_guitar_pro_tracks(data, bytes.size(), nullptr, {3, 1});
    ASSERT_TRUE(g.ok) << g.error;
    ASSERT_EQ(g.song.track_count(), 2);
    EXPECT_EQ(g.song.active(), 0);
    EXPECT_EQ(g.song.track(0).name, "Lead");
    EXPECT_EQ(g.song.track(1).name, "Track 3");
    EXPECT_EQ(g.song.track(1).strings(), 4);
    EXPECT_EQ(g.song.settings.grid, 8) << "the bass's eighths";
    EXPECT_EQ(guitar_pro_summary(g), "2 tracks of 4, grid 1/8");
    std::vector<int> lead, bass;
    for (int c = 0; c < g.song.track(0).used(); c++) {
        const Column &a = g.song.track(0).at(c), &b = g.song.track(1).at(c);
        EXPECT_EQ(a.is_bar(), b.is_bar()) << c;
        if (is_fret(a.fret(5))) lead.push_back(c);
        if (is_fret(b.fret(3))) bass.push_back(c);
    }
    EXPECT_EQ(lead, (std::vector<int>{0, 2, 4, 6}));
    EXPECT_EQ(bass, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    GuitarProImport drums = read_guitar_pro_tracks(data, bytes.size(), nullptr, {4});
    ASSERT_TRUE(drums.ok) << drums.error;
    EXPECT_TRUE(drums.song.track().percussion);
    EXPECT_EQ(drums.kept_tracks, 1);

    auto three = gp_file({quarters(3), quarters(5)}, 6, 0, 90, nullptr, {6, 3});
    struct Case {
        const std::vector<unsigned char> &file;
        std::vector<int> keep;
        const char *error;
    } cases[] = {
        {bytes, {1, 5}, "there is no track 5 (the file has 4)"},
        {three, {1, 2}, "track 2 \"Track 2\" has 3 strings; tracks of 4 to 7 strings are read"},
    };
    for (const Case &c : cases) {
        GuitarProImport r = read_guitar_pro_tracks(c.file.data(), c.file.size(), nullptr, c.keep);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.song.track_count(), 1) << "nothing half read";
    }
}

// Every track of every shared file, kept in a .fret and reopened, writes
// the same MusicXML as the file read straight: the .fret keeps all the
// rhythm, structure and marks the score holds.
TEST(GuitarPro, EveryFileThroughTheFretFileWritesTheSameMusicXml) {
    std::string folder = shared_material("gp");
    if (folder.empty()) GTEST_SKIP() << "no shared Guitar Pro folder";
    int compared = 0;
    for (const std::string &name : gp_files_in(folder)) {
        SCOPED_TRACE(name);
        std::string bytes = read_file(folder + "/" + name);
        GuitarProImport r = read_guitar_pro_tracks(
            reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), nullptr);
        if (!r.ok) continue; // a file of drums alone, refused as File/open refuses it
        std::string text = fret_text(r.song, false);
        FretRead back = read_fret(text.data(), text.size());
        ASSERT_TRUE(back.ok) << back.line << ": " << back.error;
        int last = std::max(last_tracks_column(r.song, all_tracks(r.song)), 0);
        EXPECT_EQ(musicxml_image(back.song, nullptr, 0, 0, last),
                  musicxml_image(r.song, nullptr, 0, 0, last));
        compared++;
    }
    EXPECT_GE(compared, 70);
}
