// The command-line conversion and its table of output formats.
#include "editor/export.h"
#include "display/geometry.h"
#include "session/session.h"

#include "console/asm.h"
#include "console/backend.h"
#include "console/headless.h"
#include "console/message.h"
#include "console/regular_file.h"
#include "display/graph.h"
#include "files/files.h"
#include "formats/effects.h"
#include "formats/fret.h"
#include "formats/lilypond.h"
#include "formats/lilypond_pdf.h"
#include "formats/midi.h"
#include "formats/musicxml.h"
#include "formats/notes.h"
#include "formats/webtab.h"
#include "play/wav.h"
#include "print/print.h"
#include "song/columns.h"
#include "song/global.h"
#include "voicing/passage.h"
#include "voicing/transpose.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <sys/stat.h>

namespace {

std::vector<unsigned char> gtr_image(const Song &song, const ExportOptions &o) {
    std::vector<unsigned char> out(TAB_SONG_BYTES);
    out.resize(gtr_image_into(song, o.staff, out.data()));
    return out;
}

std::vector<unsigned char> fret_image(const Song &song, const ExportOptions &o) {
    std::string text = fret_text(song, o.staff);
    return std::vector<unsigned char>(text.begin(), text.end());
}

std::vector<unsigned char> txt_image(const Song &song, const ExportOptions &o) {
    if (o.all_tracks) return web_tab_tracks_image(song, o.first, o.last, o.width, {}, o.rhythm);
    return web_tab_image(song, o.first, o.last, o.width, o.rhythm);
}

std::vector<unsigned char> mid_image(const Song &song, const ExportOptions &o) {
    return midi_file_image(song, o.legend, o.tempo, o.first, o.last);
}

std::vector<unsigned char> musicxml_file_image(const Song &song, const ExportOptions &o) {
    int unwritten = 0;
    std::vector<unsigned char> bytes =
        musicxml_image(song, o.legend, o.tempo, o.first, o.last, &unwritten, {}, o.diagrams);
    if (unwritten && o.warnings) o.warnings->push_back(musicxml_unwritten_message(unwritten));
    return bytes;
}

std::vector<unsigned char> pnt_image(const Song &song, const ExportOptions &o) {
    // The print dialog's fields: no title block, the 7th line, no legend.
    LEGEND1 sets[5] = {};
    sets[3].aid[0] = 'y';
    sets[4].aid[0] = 'n';
    std::vector<unsigned char> bytes = printout_image(song, sets, o.legend);
    return o.utf8 ? printout_utf8(bytes) : bytes;
}

std::vector<unsigned char> ly_image(const Song &song, const ExportOptions &o) {
    LilyPondOptions l;
    l.legend = o.legend;
    l.tempo = o.tempo;
    l.first = o.first;
    l.last = o.last;
    l.paper = o.paper;
    if (o.all_tracks) l.tracks = all_tracks(song);
    int unwritten = 0;
    std::vector<unsigned char> bytes = lilypond_image(song, l, &unwritten);
    if (unwritten && o.warnings) o.warnings->push_back(lilypond_unwritten_message(unwritten));
    return bytes;
}

// The score engraved; empty, with `error` set, when it could not be.
std::vector<unsigned char> pdf_image(const Song &song, const ExportOptions &o, std::string &error) {
    std::vector<unsigned char> pdf;
    std::vector<std::string> engraver;
    if (!lilypond_pdf(ly_image(song, o), pdf, error, &engraver)) return {};
    if (!engraver.empty() && o.warnings)
        o.warnings->push_back("LilyPond: " + std::to_string(engraver.size()) +
                              (engraver.size() == 1 ? " warning: " : " warnings, the first: ") +
                              engraver[0]);
    return pdf;
}

// Every output the command line writes. Sound and the PDF (no image: the
// synthesizer, or lilypond, makes them) come last.
const ExportFormat FORMATS[] = {
    {".gtr", gtr_image, true, false},
    {".fret", fret_image, true, false},
    {".txt", txt_image, false, true},
    {".mid", mid_image, false, true},
    {".musicxml", musicxml_file_image, false, true},
    {".pnt", pnt_image, false, false},
    {".ly", ly_image, false, true},
    {".wav", nullptr, false, true},
    {".pdf", nullptr, false, true},
};

// A staff song has no tab until it is fingered: the formats made from the
// tab get one from the passage fingering (voicing/passage.h), with the
// weights of passage.prf and the hand span of search.prf (whose fatal
// message, should it be missing, goes to a screen no one sees). Chords it
// cannot finger stay silent, and are counted.
bool finger_staff_quietly(std::string &error, std::vector<std::string> &warnings) {
    int extent = song_extent();
    if (extent == 0) return true;
    HeadlessBackend quiet{Script()};
    set_backend(&quiet);
    bool ok = true;
    try {
        Get_Pref();
    } catch (const ProgramExit &) {
        ok = false;
    }
    set_backend(nullptr);
    if (!ok) {
        error = "a staff song is fingered with the weights in search.prf, and there is none here";
        return false;
    }
    display = DISPLAY_TAB;
    finger_staff_song(edited_song(), 0, extent);
    int silent = 0;
    const Song &song = edited_song();
    for (int c = 0; c < extent; c++) {
        bool notes = false, frets = false;
        for (short p : song.at(c).pitch) notes = notes || p < BAR_REMOVED;
        for (short f : song.at(c).tab) frets = frets || is_fret(f);
        if (notes && !frets) silent++;
    }
    if (silent)
        warnings.push_back(std::to_string(silent) + " staff chords have no fingering: left silent");
    return true;
}

std::string extension_of(const std::string &path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "songs.d/tune" has no extension, while
    // "songs.d/Tune.MID" gives ".mid".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    // tolower is undefined for negative values other than EOF, which a plain char above 127 may
    // be; hence the cast.
    for (char &c : ext) c = (char)tolower((unsigned char)c);
    return ext;
}

} // namespace

const ExportFormat *export_format_for(const std::string &path) {
    std::string ext = extension_of(path);
    // The loop goes by reference because the address returned must be that of the table's own row,
    // which lasts for the whole run.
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
        return true;
    }
    if (!kind->read) {
        if (!is_song_file(bytes.data(), bytes.size())) {
            error = path + ": not a song file";
            return false;
        }
        load_song_data(bytes.data(), bytes.size(), path.c_str());
        return true;
    }
    ImportReport r = kind->read(text, bytes.size());
    if (r.no_tab) {
        error = import_refusal(r, path);
        return false;
    }
    if (r.did_not_fit) {
        // A cut song is no conversion of the file: nothing is written.
        error = path + ": Maximum amount of memory reached!!!!";
        return false;
    }
    if (r.dropped) warnings.push_back(path + ": " + marks_dropped_message(r.dropped));
    if (!r.skipped.empty()) warnings.push_back(path + ": " + r.skipped);
    return true;
}

namespace {

void say(const std::string &line) {
    fprintf(stderr, "fretpad: %s\n", escape_controls(line).c_str());
}

bool same_file(const std::string &a, const std::string &b) {
    struct stat sa, sb;
    // Device and inode are compared rather than names, so "a.fret", "./a.fret" and a link to it
    // all match. If OUT does not exist yet, stat fails and the answer is false.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

int convert(const CmdLine &cmd) {
    const ExportFormat *format = export_format_for(cmd.export_out);
    if (!format) {
        std::string known;
        for (const ExportFormat &f : FORMATS)
            known += std::string(known.empty() ? "" : " ") + f.extension;
        say(cmd.export_out + ": unknown output type (known: " + known + ")");
        return 1;
    }
    if ((cmd.click || cmd.count_in) && format->image) {
        fprintf(stderr, "fretpad: --click and --count-in go with a .wav OUT\n%s", usage_text());
        return 2;
    }
    if (cmd.utf8 && std::string(format->extension) != ".pnt") {
        fprintf(stderr, "fretpad: --utf8 is for a .pnt printout\n%s", usage_text());
        return 2;
    }
    if (cmd.rhythm && std::string(format->extension) != ".txt") {
        fprintf(stderr, "fretpad: --rhythm is for a .txt web tab\n%s", usage_text());
        return 2;
    }
    if (cmd.diagrams && std::string(format->extension) != ".musicxml") {
        fprintf(stderr, "fretpad: --diagrams is for a .musicxml score\n%s", usage_text());
        return 2;
    }
    // Writing OUT would replace IN before it was ever read whole again.
    if (same_file(cmd.export_in, cmd.export_out)) {
        say(cmd.export_in + " and " + cmd.export_out + " are the same file");
        return 1;
    }
    console_reset();
    reset_program_state();
    Init_TAB();
    Init_test_chords();
    guitar_pro_track = cmd.track;
    guitar_pro_all_tracks = cmd.all_tracks;
    guitar_pro_track_set = cmd.tracks;
    // A part without tab is fingered on the strings it is exported for.
    part_strings = Instrument();
    if (cmd.has_tuning) std::copy(cmd.tuning, cmd.tuning + 6, part_strings.tuning.notes);
    if (cmd.capo >= 0) part_strings.capo = cmd.capo;
    std::string error;
    std::vector<std::string> warnings;
    if (!load_song_quietly(cmd.export_in, error, warnings)) {
        say(error);
        return 1;
    }
    // The song's settings, as the command line overrides them: a staff song
    // is fingered on the strings it is exported for.
    SongSettings &set = edited_song().settings;
    if (cmd.has_tuning) std::copy(cmd.tuning, cmd.tuning + 6, edited_song().track().tuning.notes);
    if (cmd.capo >= 0) edited_song().track().capo = cmd.capo;
    if (cmd.tempo) set.tempo = cmd.tempo;
    if (cmd.grid >= 0) set.grid = cmd.grid;
    // One place for every format made from the tab: a staff song is
    // fingered before any of them is written.
    if (!format->whole_song && display == DISPLAY_STAFF && !finger_staff_quietly(error, warnings)) {
        say(error);
        return 1;
    }
    for (const std::string &w : warnings) say(w);

    // The tracks asked for: --track N alone (of a song of tracks; a score
    // file's import took it already), --mute and --solo on the rest.
    Song chosen;
    const Song *from = &edited_song();
    const int tracks = from->track_count();
    const std::string ext = format->extension;
    // A score file's import took --track N already: its song is that track.
    const bool imported = from->format == SongFormat::IMPORT;
    std::vector<int> asked = cmd.mute;
    asked.insert(asked.end(), cmd.solo.begin(), cmd.solo.end());
    if (cmd.track > 0 && !imported) asked.push_back(cmd.track);
    if (!imported) asked.insert(asked.end(), cmd.tracks.begin(), cmd.tracks.end());
    for (int n : asked)
        if (n > tracks) {
            say(cmd.export_in + ": there is no track " + std::to_string(n) + " (the song has " +
                std::to_string(tracks) + ")");
            return 1;
        }
    if (cmd.track > 0 && !imported) {
        chosen = track_song(*from, cmd.track - 1);
        chosen.track().mute = chosen.track().solo = false; // asked for by name
        from = &chosen;
    } else if (!cmd.tracks.empty() && !imported) {
        // --track 1,3: those tracks of the song, in its order.
        std::vector<Track> kept;
        for (int n : cmd.tracks) kept.push_back(from->track(n - 1));
        chosen.settings = from->settings;
        chosen.format = from->format;
        chosen.set_tracks(kept);
        chosen.take_layout_changed();
        for (int t = 0; t < chosen.track_count(); t++) chosen.track(t).take_touched();
        from = &chosen;
    } else if (!cmd.mute.empty() || !cmd.solo.empty()) {
        chosen = *from;
        for (int n : cmd.mute) chosen.track(n - 1).mute = true;
        for (int n : cmd.solo) chosen.track(n - 1).solo = true;
        from = &chosen;
    }
    // Tracks chosen by number are written as --track all writes them.
    const bool several = cmd.all_tracks || !cmd.tracks.empty();
    if (several && ext == ".pnt") {
        say(cmd.export_out + ": it holds one track: --track N, or a .txt, .ly or .pdf of them all");
        return 1;
    }
    const Song &song = *from;
    ExportOptions o;
    o.tempo = set.tempo;
    o.staff = display == DISPLAY_STAFF;
    o.all_tracks = several;
    // A web tab or printout of the active track ends with it; the other
    // formats with the last column of any track.
    const bool one_track =
        ((ext == ".txt" || ext == ".ly" || ext == ".pdf") && !several) || ext == ".pnt";
    int song_last = one_track ? last_tab_column(song) : last_tracks_column(song, all_tracks(song));
    o.first = cmd.from_col >= 0 ? cmd.from_col : 0;
    o.last = cmd.to_col >= 0 ? cmd.to_col : song_last;
    // Columns asked for that the song does not have would make an empty file.
    if (format->ranged && cmd.from_col > song_last) {
        fprintf(stderr, "fretpad: --from %d is past the song's last column (%d)\n%s", cmd.from_col,
                song_last, usage_text());
        return 2;
    }
    o.soundfont = cmd.soundfont;
    read_top_symbols(o.legend);
    std::vector<std::string> left_out;
    o.warnings = &left_out;
    o.paper = cmd.paper == "letter" ? PaperSize::LETTER : PaperSize::A4;
    o.utf8 = cmd.utf8;
    o.rhythm = cmd.rhythm;
    o.diagrams = cmd.diagrams;
    if (std::string(format->extension) == ".pdf") {
        // Nothing to engrave with: said before any work, with a status
        // of its own.
        if (lilypond_program().empty()) {
            say("cannot write " + cmd.export_out + ": " + lilypond_missing_message());
            return 3;
        }
        std::vector<unsigned char> pdf = pdf_image(song, o, error);
        std::string why;
        if (pdf.empty()) {
            say("cannot write " + cmd.export_out + ": " + error);
            return 1;
        }
        if (!write_whole_file(cmd.export_out, pdf, &why)) {
            say("cannot write " + cmd.export_out + ": " + why);
            return 1;
        }
        for (const std::string &w : left_out) say(cmd.export_out + ": " + w);
        return 0;
    }
    if (!format->image) {
        RenderExtras extras;
        extras.click = cmd.click;
        extras.count_in = cmd.count_in;
        if (!render_wav(cmd.export_out, song, o.legend, false, o.first, o.last, o.tempo,
                        o.soundfont, error, extras)) {
            say(error);
            return 1;
        }
        return 0;
    }
    if (std::string(format->extension) == ".gtr" && !gtr_holds(song, o.staff)) {
        say(cmd.export_out + " would not hold the whole song: write a .fret");
        return 1;
    }
    std::string why;
    if (!write_whole_file(cmd.export_out, format->image(song, o), &why)) {
        say("cannot write " + cmd.export_out + ": " + why);
        return 1;
    }
    for (const std::string &w : left_out)
        fprintf(stderr, "fretpad: %s: %s\n", cmd.export_out.c_str(), w.c_str());
    return 0;
}

// A fatal message of the program as one line: the terminal it was made
// for is not there.
std::string one_line(std::string text) {
    // Each newline becomes "; ", so "a\nb" reads "a; b". The loop ends because the replacement
    // holds no newline.
    for (size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, "; ");
    return text;
}

} // namespace

int run_export(const CmdLine &cmd) {
    // Whatever stops the conversion ends in one line and status 1, never
    // in an abort.
    try {
        return convert(cmd);
    } catch (const ProgramExit &) {
        std::string why = ExitMessage();
        say(cmd.export_in + ": " +
            (why.empty() ? std::string("the conversion stopped") : one_line(why)));
    } catch (const std::exception &e) {
        say(cmd.export_in + ": " + e.what());
    }
    // An exception that passes through finger_staff_quietly skips the reset there, so the pointer
    // to its local backend is cleared here.
    set_backend(nullptr);
    return 1;
}

namespace {

// The keys of Alt+E's formats.
struct ExportKey {
    char key;
    const char *extension;
};
const ExportKey EXPORT_KEYS[] = {
    {'t', ".txt"}, {'m', ".mid"}, {'x', ".musicxml"}, {'w', ".wav"},
    {'p', ".pnt"}, {'l', ".ly"},  {'d', ".pdf"},
};

void ask(const std::string &question) {
    prompt_box((int)question.size());
    SetCursorPos(9, 6, 0);
    con_printf("%s", question.c_str());
}

} // namespace

void Export_song() {
    char temp[15];
    if (read_name(temp) == KEY_ESC) return;
    prompt_box();
    if (!temp[0]) {
        // Nothing typed would make a hidden ".mid" of no name.
        message_wait(9, 6, "No file name specified!!!");
        return;
    }
    ask("txt mid xml wav pnt ly pdf?(t/m/x/w/p/l/d)");
    ushort k = GetKey();
    const ExportFormat *format = nullptr;
    std::string name = temp;
    for (const ExportKey &e : EXPORT_KEYS)
        if (k == (ushort)e.key || k == (ushort)toupper(e.key)) {
            name += e.extension;
            format = export_format_for(name);
        }
    if (!format) return;
    struct stat st;
    if (lstat(name.c_str(), &st) == 0) {
        ask(name + " exists. Overwrite?(y/n)");
        k = GetKey();
        if (k != 'y' && k != 'Y') return;
    }
    // From the staff view the formats made from the tab take a copy of the
    // song fingered as a passage; the song itself keeps its tab.
    Song fingered;
    bool from_staff = display == DISPLAY_STAFF && format->image;
    if (from_staff) {
        fingered = edited_song();
        finger_staff_song(fingered, 0, song_extent());
    }
    const Song &song = from_staff ? fingered : edited_song();
    ExportOptions o;
    o.tempo = 0; // the song's
    o.first = 0;
    // The web tab and printout are of the active track, the rest of the
    // whole song.
    const std::string ext = format->extension;
    const bool whole = ext == ".mid" || ext == ".musicxml" || ext == ".wav";
    o.last = whole ? last_tracks_column(song, all_tracks(song)) : last_tab_column(song);
    o.staff = display == DISPLAY_STAFF;
    o.width = SCREEN_COLS; // the window's
    read_top_symbols(o.legend);
    std::vector<std::string> left_out;
    o.warnings = &left_out;
    std::string error;
    if (std::string(format->extension) == ".pdf") {
        std::vector<unsigned char> pdf = pdf_image(song, o, error);
        if (pdf.empty()) {
            message_wait(5, bottom_row(23), "%.66s ", error.c_str());
            return;
        }
        if (!write_whole_file(name, pdf)) {
            message_wait(5, bottom_row(23), "Error saving %s ", name.c_str());
            return;
        }
    } else if (!format->image) {
        if (!render_wav(name, song, o.legend, o.staff, o.first, o.last, o.tempo, "", error)) {
            message_wait(5, bottom_row(23), "%.66s ", error.c_str());
            return;
        }
    } else if (std::string why; !write_whole_file(name, format->image(song, o), &why)) {
        // As File/save says it: the reason after the name.
        message_wait(5, bottom_row(23), "Error saving %s (%.28s)", name.c_str(), why.c_str());
        return;
    }
    for (const std::string &w : left_out) message_wait(5, bottom_row(23), "%.66s", w.c_str());
    set_border_note("Wrote %s", name.c_str());
}
