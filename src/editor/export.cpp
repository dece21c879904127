// The command-line conversion and its table of output formats.
#include "editor/export.h"

#include "console/asm.h"
#include "console/backend.h"
#include "console/headless.h"
#include "console/regular_file.h"
#include "files/files.h"
#include "formats/fret.h"
#include "formats/midi.h"
#include "formats/musicxml.h"
#include "formats/notes.h"
#include "formats/webtab.h"
#include "play/wav.h"
#include "print/print.h"
#include "song/columns.h"
#include "song/global.h"
#include "voicing/transpose.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::vector<unsigned char> gtr_image(const ExportOptions &) {
    return song_file_image();
}

std::vector<unsigned char> fret_image(const ExportOptions &) {
    std::string text = fret_text(edited_song(), display == DISPLAY_STAFF);
    return std::vector<unsigned char>(text.begin(), text.end());
}

std::vector<unsigned char> txt_image(const ExportOptions &o) {
    return web_tab_image(o.first, o.last);
}

std::vector<unsigned char> mid_image(const ExportOptions &o) {
    return midi_file_image(o.tempo, o.first, o.last);
}

std::vector<unsigned char> musicxml_file_image(const ExportOptions &o) {
    int unwritten = 0;
    std::vector<unsigned char> bytes =
        musicxml_image(o.legend, o.tempo, o.first, o.last, &unwritten);
    if (unwritten && o.warnings) o.warnings->push_back(musicxml_unwritten_message(unwritten));
    return bytes;
}

std::vector<unsigned char> pnt_image(const ExportOptions &o) {
    // The print dialog's fields: no title block, the 7th line, no legend.
    LEGEND1 sets[5] = {};
    sets[3].aid[0] = 'y';
    sets[4].aid[0] = 'n';
    return printout_image(sets, o.legend);
}

// Every output the command line writes. Sound (no image: it is rendered
// through the synthesizer, which writes the file itself) comes last.
const ExportFormat FORMATS[] = {
    {".gtr", gtr_image, false},
    {".fret", fret_image, false},
    {".txt", txt_image, true},
    {".mid", mid_image, true},
    {".musicxml", musicxml_file_image, true},
    {".pnt", pnt_image, false},
    {".wav", nullptr, true},
};

// A staff song has no tab until it is fingered: the formats made from the
// tab get one from the voicing search, as Tools/Staff-->Tab makes it, with
// the search's weights from search.prf and its messages answered on a
// screen no one sees. Chords it cannot finger stay silent, and are counted.
bool finger_staff_quietly(std::string &error, std::vector<std::string> &warnings) {
    int extent = song_extent();
    if (extent == 0) return true;
    HeadlessBackend quiet(Script().repeat(KEY_ENTER, extent + 2));
    set_backend(&quiet);
    bool ok = true;
    try {
        Get_Pref();
        display = DISPLAY_TAB;
        Transpose(extent);
    } catch (const ProgramExit &) {
        ok = false;
    }
    set_backend(nullptr);
    if (!ok) {
        error = "a staff song is fingered with the weights in search.prf, and there is none here";
        return false;
    }
    int silent = 0;
    for (int c = 0; c < extent; c++) {
        bool notes = false, frets = false;
        for (short p : test_chords[c]) notes = notes || p < BAR_REMOVED;
        for (short f : TAB[c]) frets = frets || is_fret(f);
        if (notes && !frets) silent++;
    }
    if (silent)
        warnings.push_back(std::to_string(silent) + " staff chords have no fingering: left silent");
    return true;
}

std::string extension_of(const std::string &path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    for (char &c : ext) c = (char)tolower((unsigned char)c);
    return ext;
}

} // namespace

const ExportFormat *export_format_for(const std::string &path) {
    std::string ext = extension_of(path);
    for (const ExportFormat &f : FORMATS)
        if (ext == f.extension) return &f;
    return nullptr;
}

bool load_song_quietly(const std::string &path, std::string &error,
                       std::vector<std::string> &warnings) {
    std::string ext = extension_of(path);
    const OpenKind *kind = nullptr;
    std::string known;
    for (const OpenKind &k : OPEN_KINDS) {
        if (ext == k.extension) kind = &k;
        if (!known.empty()) known += &k == std::end(OPEN_KINDS) - 1 ? " or " : ", ";
        known += k.extension;
    }
    if (!kind) {
        error = path + ": not a song the editor opens (" + known + ")";
        return false;
    }
    std::vector<unsigned char> bytes;
    errno = 0;
    FileCheck got = read_whole_file(path, kind->limit, bytes);
    if (got == FileCheck::REFUSED) {
        error = path + ": not a plain file, or larger than any " + ext + " file could be";
        return false;
    }
    if (got != FileCheck::OK) {
        error = "cannot read " + path + (errno ? std::string(": ") + strerror(errno) : "");
        return false;
    }
    const char *text = reinterpret_cast<const char *>(bytes.data());
    if (ext == ".fret") {
        FretRead r = read_fret(text, bytes.size());
        if (!r.ok) {
            error = path + " line " + std::to_string(r.line) + ": " + r.error;
            return false;
        }
        r.song.format = SongFormat::FRET;
        edited_song() = std::move(r.song);
        display = r.staff_view ? DISPLAY_STAFF : DISPLAY_TAB;
    } else if (!kind->import) {
        if (!is_song_file(bytes.data(), bytes.size())) {
            error = path + ": not a song file";
            return false;
        }
        load_song_data(bytes.data(), bytes.size(), path.c_str());
    } else if (ext == ".asc") {
        // Its one message waits for a key: give it one on a screen no one sees.
        HeadlessBackend quiet(Script().key(13));
        set_backend(&quiet);
        int n = import_ascii(text, bytes.size());
        set_backend(nullptr);
        if (n == MAX_COLUMNS) warnings.push_back(path + ": Maximum amount of memory reached!!!!");
    } else if (ext == ".txt") {
        LEGEND slots[16];
        read_top_symbols(slots);
        WebTab tab = read_web_tab(text, bytes.size(), slots);
        apply_web_tab(tab);
        if (tab.truncated) warnings.push_back(path + ": Maximum amount of memory reached!!!!");
        if (tab.dropped)
            warnings.push_back(path + ": " + std::to_string(tab.dropped) +
                               " marks dropped: no 7th-line symbol for them");
    } else {
        kind->import(text, bytes.size()); // the numeric lists: nothing to say
    }
    return true;
}

int run_export(const CmdLine &cmd) {
    const ExportFormat *format = export_format_for(cmd.export_out);
    if (!format) {
        std::string known;
        for (const ExportFormat &f : FORMATS)
            known += std::string(known.empty() ? "" : " ") + f.extension;
        fprintf(stderr, "fretpad: %s: unknown output type (known: %s)\n", cmd.export_out.c_str(),
                known.c_str());
        return 1;
    }
    console_reset();
    reset_program_state();
    Init_TAB();
    Init_test_chords();
    std::string error;
    std::vector<std::string> warnings;
    if (!load_song_quietly(cmd.export_in, error, warnings)) {
        fprintf(stderr, "fretpad: %s\n", error.c_str());
        return 1;
    }
    if (format->from_tab && display == DISPLAY_STAFF && !finger_staff_quietly(error, warnings)) {
        fprintf(stderr, "fretpad: %s\n", error.c_str());
        return 1;
    }
    for (const std::string &w : warnings) fprintf(stderr, "fretpad: %s\n", w.c_str());

    ExportOptions o;
    o.tempo = cmd.tempo ? cmd.tempo : session_tempo;
    o.first = cmd.from_col >= 0 ? cmd.from_col : 0;
    o.last = cmd.to_col >= 0 ? cmd.to_col : last_tab_column();
    o.soundfont = cmd.soundfont;
    read_top_symbols(o.legend);
    std::vector<std::string> left_out;
    o.warnings = &left_out;
    if (!format->image) {
        if (!render_wav(cmd.export_out, o.first, o.last, o.tempo, o.soundfont, error)) {
            fprintf(stderr, "fretpad: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (std::string(format->extension) == ".gtr" &&
        !gtr_holds(edited_song(), display == DISPLAY_STAFF)) {
        fprintf(stderr, "fretpad: %s would not hold the whole song: write a .fret\n",
                cmd.export_out.c_str());
        return 1;
    }
    if (!write_whole_file(cmd.export_out, format->image(o))) {
        fprintf(stderr, "fretpad: cannot write %s: %s\n", cmd.export_out.c_str(), strerror(errno));
        return 1;
    }
    for (const std::string &w : left_out)
        fprintf(stderr, "fretpad: %s: %s\n", cmd.export_out.c_str(), w.c_str());
    return 0;
}
