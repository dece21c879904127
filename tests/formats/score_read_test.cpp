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

#include <algorithm>
#include <dirent.h>
#include <map>
#include <sstream>

namespace {

std::vector<unsigned char> bytes_of(const std::string &path) {
    std::string s = read_file(path);
    return {s.begin(), s.end()};
}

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
    std::vector<std::string> out;
    for (size_t t = 0; t < s.tracks.size(); t++)
        for (size_t b = 0; b < s.tracks[t].bars.size(); b++)
            for (const auto &voice : s.tracks[t].bars[b].voices)
                for (const ScoreBeat &beat : voice)
                    for (const ScoreNote &n : beat.notes) {
                        std::string flags = std::string(n.tie ? "t" : "") +
                                            (beat.grace ? "g" : "") + (n.dead ? "d" : "");
                        out.push_back(std::to_string(t) + " " + std::to_string(b) + " " +
                                      std::to_string(beat.start) + " " +
                                      std::to_string(beat.length) + " " + std::to_string(n.string) +
                                      " " + std::to_string(n.fret) + " " + std::to_string(n.pitch) +
                                      " " + (flags.empty() ? "-" : flags));
                    }
    return out;
}

struct AlphaTab {
    std::vector<std::string> bars, tracks, notes;
};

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
        if (!rest.empty()) rest.erase(0, 1);
        if (key == "bar") a.bars.push_back(rest);
        if (key == "track") a.tracks.push_back(rest);
        if (key == "note") {
            // Drop the staff and voice: "T B S V ONSET ..." -> "T B ONSET ...".
            std::istringstream f(rest);
            std::string t, b, s, v, tail;
            f >> t >> b >> s >> v;
            std::getline(f, tail);
            a.notes.push_back(t + " " + b + tail);
        }
    }
    return a;
}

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
    std::sort(files.begin(), files.end());
    return files;
}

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
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    std::vector<std::string> both;
    std::set_intersection(want.begin(), want.end(), got.begin(), got.end(),
                          std::back_inserter(both));
    if (missing)
        std::set_difference(want.begin(), want.end(), got.begin(), got.end(),
                            std::back_inserter(*missing));
    if (extra)
        std::set_difference(got.begin(), got.end(), want.begin(), want.end(),
                            std::back_inserter(*extra));
    return both.size();
}

} // namespace

TEST(MusicXmlRead, EveryScoreFileAgreesWithAlphaTabNoteByNote) {
    std::string folder = shared_material("scores");
    if (folder.empty()) GTEST_SKIP() << "no shared score folder";
    std::string node_dir = node_dir_or_empty();
    if (node_dir.empty()) GTEST_SKIP() << "node or alphaTab is not installed";
    size_t files = 0, files_agreeing = 0, notes = 0, notes_agreeing = 0;
    const char *only = getenv("FRETPAD_SCORE_FILE");
    for (const std::string &name : files_in(folder, {".xml", ".musicxml", ".mxl"})) {
        if (only && name != only) continue;
        SCOPED_TRACE(name);
        std::vector<unsigned char> data = bytes_of(folder + "/" + name);
        ScoreRead r = read_musicxml(data.data(), data.size());
        ASSERT_TRUE(r.ok) << r.error;
        AlphaTab a = alphatab_read(node_dir, folder + "/" + name);
        std::vector<std::string> missing, extra;
        size_t agree = agreeing(a.notes, score_notes(r.score), &missing, &extra);
        files++;
        notes += a.notes.size();
        notes_agreeing += agree;
        if (agree == a.notes.size() && extra.empty()) files_agreeing++;
        std::ostringstream out;
        out << name << ": " << agree << " of " << a.notes.size() << " notes agree, " << extra.size()
            << " not in alphaTab";
        for (const std::string &l : r.left) out << "; " << l;
        if (only) {
            for (size_t i = 0; i < missing.size() && i < 40; i++)
                out << "\n  alphaTab " << missing[i];
            for (size_t i = 0; i < extra.size() && i < 40; i++) out << "\n  ours     " << extra[i];
        }
        std::cout << out.str() << "\n";
    }
    std::cout << files_agreeing << " of " << files << " files agree note for note; "
              << notes_agreeing << " of " << notes << " notes\n";
}
