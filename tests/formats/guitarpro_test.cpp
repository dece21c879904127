// The Guitar Pro reader: small files built here for its rules and refusals,
// and the test files of ../shared/gp compared with alphaTab's reading of
// them, note by note.
#include "formats/gp_build.h"
#include "support/harness.h"
#include "support/python.h"
#include "support/tmux.h"

#include "formats/effects.h"
#include "formats/guitarpro.h"
#include "formats/notes.h"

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
    EXPECT_EQ(s.capo, 2);
    const short drop_d[6] = {38, 45, 50, 55, 59, 64};
    EXPECT_TRUE(std::equal(drop_d, drop_d + 6, s.tuning));
    EXPECT_EQ(s.grid, 8); // eighths are the finest value
    EXPECT_EQ(r.track_name, "Lead");
    // 4/4 at an eighth grid: eight columns, then a bar.
    ASSERT_EQ(r.song.used(), 18);
    EXPECT_EQ(r.song.at(0).tab[0], 0); // the low string is string 6
    EXPECT_EQ(r.song.at(0).tab[1], 2);
    EXPECT_EQ(r.song.at(2).tab[3], 2);
    EXPECT_EQ(seventh(r.song, 2), "h  ");
    EXPECT_EQ(r.song.at(3).tab[3], 4);
    EXPECT_EQ(r.song.at(4).tab[3], NO_NOTE); // a tie goes on sounding
    EXPECT_EQ(r.song.at(6).tab[5], 0);
    EXPECT_EQ(seventh(r.song, 6), "x  ");
    for (int c : {8, 17})
        for (short v : r.song.at(c).tab) EXPECT_EQ(v, BAR_MARK);
    EXPECT_EQ(r.song.at(9).tab[4], 5);
    EXPECT_EQ(seventh(r.song, 9), "/  ");
    EXPECT_EQ(r.dropped, 0);
    EXPECT_EQ(r.rounded, 0);
}

TEST(GuitarPro, GridIsTheCoarsestOnWhichEveryOnsetLands) {
    struct Case {
        std::vector<GpBeat> beats;
        int grid, rounded;
    } cases[] = {
        {{{0, {{1, 0}}}, {0, {{1, 1}}}, {-1, {{1, 2}}}}, 4, 0},
        {{{1, {{1, 0}}}, {1, {{1, 1}}}, {-1, {{1, 2}}}, {0, {{1, 3}}}}, 8, 0},
        {{{2, {{1, 0}}}, {2, {{1, 1}}}, {1, {{1, 2}}}, {-1, {{1, 3}}}}, 16, 0},
        {{{3, {{1, 0}}}, {3, {{1, 1}}}, {2, {{1, 2}}}, {-1, {{1, 3}}}}, 32, 0},
        // Eighth triplets: the second and third land between columns.
        {{{1, {{1, 0}}, 3}, {1, {{1, 1}}, 3}, {1, {{1, 2}}, 3}, {0, {{1, 3}}}}, 32, 2},
    };
    for (const Case &c : cases) {
        auto r = read(gp3_file({c.beats}));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.song.settings.grid, c.grid);
        EXPECT_EQ(r.rounded, c.rounded);
        EXPECT_EQ(r.song.used(), c.grid + 1); // a 4/4 measure and its bar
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
std::vector<std::string> song_notes(const Song &s) {
    std::vector<std::string> out;
    int col = 3840 / s.settings.grid, tick = 0, bar = 0;
    for (int c = 0; c < s.used(); c++) {
        const Column &k = s.at(c);
        if (k.tab[0] == BAR_MARK) {
            bar++;
            tick = 0;
            continue;
        }
        for (int str = 0; str < 6; str++)
            if (k.tab[str] != NO_NOTE)
                out.push_back(std::to_string(bar) + " " + std::to_string(tick) + " " +
                              std::to_string(str) + " " + std::to_string(k.tab[str]));
        tick += col;
    }
    return out;
}

std::string node_dir_or_skip_reason(std::string &why) {
    std::string node_dir = std::string(FRETPAD_SOURCE_DIR) + "/tests/formats/node";
    if (system("command -v node >/dev/null 2>&1") != 0) why = "node is not installed";
    if (!file_exists(node_dir + "/node_modules/@coderline/alphatab/package.json"))
        why = "alphaTab is not installed (npm ci in tests/formats/node)";
    return node_dir;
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

// alphaTab's notes as the song should hold them, "BAR TICK STRING FRET" in
// alphaTab's order: onsets on the song's grid, a tie's end no new note,
// grace notes dropped, a fret past the page's 21 dropped and counted in
// `over`, and of two beats rounded into one column the first's note kept.
std::vector<std::string> alphatab_cells(const Reading &a, int grid, int &over) {
    int col = 3840 / grid;
    std::vector<std::string> want;
    for (const std::string &n : a.notes) {
        std::istringstream w(n);
        int bar, tick, str, fret;
        std::string flags;
        w >> bar >> tick >> str >> fret >> flags;
        if (flags.find_first_of("tg") != std::string::npos) continue;
        if (fret > 21) {
            over++;
            continue;
        }
        int at = (tick + col / 2) / col * col;
        std::string note = std::to_string(bar) + " " + std::to_string(at) + " " +
                           std::to_string(str) + " " + std::to_string(fret);
        std::string cell = note.substr(0, note.rfind(' '));
        bool taken = std::any_of(want.begin(), want.end(), [&](const std::string &x) {
            return x.substr(0, x.rfind(' ')) == cell;
        });
        if (!taken) want.push_back(note);
    }
    return want;
}

TEST(GuitarPro, ReadsTheTestFilesAsAlphaTabDoes) {
    std::string folder = shared_material("gp");
    if (folder.empty()) GTEST_SKIP() << "no shared Guitar Pro folder";
    std::string node_dir = std::string(FRETPAD_SOURCE_DIR) + "/tests/formats/node";
    if (system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    if (!file_exists(node_dir + "/node_modules/@coderline/alphatab/package.json"))
        GTEST_SKIP() << "alphaTab is not installed (npm ci in tests/formats/node)";
    std::vector<std::string> files = gp_files_in(folder);
    ASSERT_FALSE(files.empty());
    std::string table;
    for (const std::string &name : files) {
        SCOPED_TRACE(name);
        std::string path = folder + "/" + name;
        std::string bytes = read_file(path);
        auto r = read(std::vector<unsigned char>(bytes.begin(), bytes.end()));
        Reading a = alphatab(node_dir, path, std::max(r.track, 0));
        ASSERT_FALSE(a.tracks.empty()) << "alphaTab did not read it";
        bool six = false;
        for (const std::string &t : a.tracks) six |= t.compare(0, 4, "6 0 ") == 0;
        if (!r.ok) {
            // Refused only when alphaTab finds no six-string track either.
            EXPECT_FALSE(six) << r.error;
            table += name + ": refused: " + r.error + "\n";
            continue;
        }
        const SongSettings &s = r.song.settings;
        EXPECT_EQ(s.title, a.title);
        EXPECT_EQ(s.artist, a.artist);
        EXPECT_EQ(s.tempo, std::clamp(a.tempo, 20, 400));
        std::string tuning = std::to_string(s.capo);
        for (short n : s.tuning) {
            tuning += ' '; // appended: g++ -O3 warns falsely on " " + a temporary
            tuning += std::to_string(n);
        }
        EXPECT_EQ("6 0 " + tuning, a.tracks[(size_t)r.track]);
        int bars = 0;
        for (int c = 0; c < r.song.used(); c++) bars += r.song.at(c).tab[0] == BAR_MARK;
        EXPECT_EQ(bars, a.bars);
        int over = 0;
        std::vector<std::string> want = alphatab_cells(a, s.grid, over);
        std::vector<std::string> got = song_notes(r.song);
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
        EXPECT_GE(r.dropped, over);
        table += name + ": " + std::to_string(got.size()) + " notes as alphaTab; " +
                 guitar_pro_summary(r) + "\n";
    }
    std::printf("%s", table.c_str());
}

// The harmonics alphaTab reads, by the "BAR TICK STRING FRET" of
// alphatab_cells.
std::map<std::string, Harmonic> alphatab_harmonics(const Reading &a, int grid) {
    int col = 3840 / grid;
    std::map<std::string, Harmonic> kinds;
    for (const std::string &n : a.notes) {
        std::istringstream w(n);
        int bar, tick, str, fret;
        std::string flags;
        w >> bar >> tick >> str >> fret >> flags;
        Harmonic h = flags.find('n') != std::string::npos   ? Harmonic::NATURAL
                     : flags.find('a') != std::string::npos ? Harmonic::ARTIFICIAL
                                                            : Harmonic::NONE;
        int at = (tick + col / 2) / col * col;
        std::string cell = std::to_string(bar) + " " + std::to_string(at) + " " +
                           std::to_string(str) + " " + std::to_string(fret);
        if (h != Harmonic::NONE) kinds.emplace(cell, h);
    }
    return kinds;
}

// Each column's start in ticks from the song's start, bars taking no time.
std::vector<int> bar_starts(const Song &s) {
    std::vector<int> starts{0};
    int col = 3840 / s.settings.grid, tick = 0;
    for (int c = 0; c < s.used(); c++) {
        if (s.at(c).tab[0] == BAR_MARK)
            starts.push_back(tick);
        else
            tick += col;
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
        Reading a = alphatab(node_dir, path, r.track);
        ASSERT_GT(a.tracks.size(), (size_t)r.track);
        std::istringstream t(a.tracks[(size_t)r.track]);
        int strings, percussion, capo, tuning[6];
        t >> strings >> percussion >> capo;
        for (int &n : tuning) t >> n;
        int over = 0;
        std::vector<int> starts = bar_starts(r.song);
        std::map<int, std::vector<int>> moments;
        // A harmonic sounds its own pitch (formats/notes.h).
        SongSettings strings_of;
        std::copy(tuning, tuning + 6, strings_of.tuning);
        strings_of.capo = capo;
        std::map<std::string, Harmonic> harmonics = alphatab_harmonics(a, r.song.settings.grid);
        for (const std::string &cell : alphatab_cells(a, r.song.settings.grid, over)) {
            std::istringstream w(cell);
            int bar, at, str, fret;
            w >> bar >> at >> str >> fret;
            ASSERT_LT((size_t)bar, starts.size());
            auto h = harmonics.find(cell);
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
        EXPECT_EQ(lyric_line(r.song), c.lyric);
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
        size_t pos = (size_t)c * COLUMN_TEXT;
        EXPECT_EQ(line.substr(pos, text.size() + 1), text + " ");
        words++;
    }
    std::istringstream all(line);
    size_t ours = 0;
    for (std::string word; all >> word;) ours++;
    EXPECT_EQ(ours, words) << line;
}

} // namespace
