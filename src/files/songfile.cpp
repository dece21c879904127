// The binary song file (.gtr) and the order in which Load_Input_File tries
// the song file and the imports.
#include "display/geometry.h"
#include "files/files.h"

#include "console/asm.h"
#include "console/message.h"
#include "console/regular_file.h"
#include "display/graph.h"
#include "files/safe_write.h"
#include "formats/fret.h"
#include "session/session.h"
#include "song/global.h"
#include "voicing/transpose.h"

#include <algorithm>
#include <cstdio>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

unsigned char *put_cell(unsigned char *out, short v) {
    // Little-endian whatever the host: files move between machines.
    auto u = (unsigned short)v;
    *out++ = (unsigned char)(u & 0xFF);
    *out++ = (unsigned char)(u >> 8);
    return out;
}

short get_cell(const unsigned char *p) {
    return (short)(unsigned short)(p[0] | (p[1] << 8));
}

bool is_tab_song(const unsigned char *data, size_t n) {
    return n >= TAB_SONG_BYTES && memcmp(data, "tab", 3) == 0;
}
bool is_stf_song(const unsigned char *data, size_t n) {
    return n >= STF_SONG_BYTES && memcmp(data, "stf", 3) == 0;
}

// The tab a staff song file gives back: empty, with the bars the staff view
// marks on strings 0..4, and the opening bar a new song's tab starts with
// (on all six) where the staff has none of its own.
void tab_of_staff_column(int c, const Column &col, short *tab) {
    bool bar = col.is_staff_bar();
    for (int s = 0; s < 6; s++) tab[s] = (bar && s < 5) || (!bar && c == 0) ? BAR_MARK : NO_NOTE;
}

} // namespace

bool is_song_file(const unsigned char *data, size_t n) {
    return is_tab_song(data, n) || is_stf_song(data, n);
}

size_t gtr_image_into(const Song &song, bool staff, unsigned char *out) {
    unsigned char *p = out;
    memcpy(p, staff ? "stf" : "tab", 3);
    p += 3;
    for (int c = 0; c < NUM_COLUMNS; c++) {
        const Column &col = song.at(c);
        if (staff)
            for (short v : col.pitch) p = put_cell(p, v);
        else
            for (short v : col.tab) p = put_cell(p, v);
    }
    for (const bool lyric : {true, false})
        for (int i = 0; i < SONG_TEXT_CHARS; i++) {
            const Column &col = song.at(i / COLUMN_TEXT);
            const char *text = lyric ? col.lyric : col.seventh;
            *p++ = (unsigned char)text[i % COLUMN_TEXT];
        }
    return (size_t)(p - out);
}

bool gtr_holds(const Song &song, bool staff) {
    if (!(song.settings == SongSettings{})) return false;
    // One six-string guitar in standard tuning without capo; its name and
    // sound are not the song's music.
    if (!song.one_guitar() || !(song.track(0).tuning == Tuning{}) || song.track(0).capo != 0)
        return false;
    if (song.used() > NUM_COLUMNS) return false;
    if (song_has_marks(song)) return false; // repeats, sections and chord names need a .fret
    const Column &last = song.at(NUM_COLUMNS - 1);
    if (last.lyric[COLUMN_TEXT - 1] != ' ' || last.seventh[COLUMN_TEXT - 1] != ' ') return false;
    for (int c = 0; c < NUM_COLUMNS; c++) {
        const Column &col = song.at(c);
        // A .gtr column is its cells: a duration, tie or second voice is
        // the .fret's to keep.
        if (col.has_rhythm()) return false;
        if (col.kind() != col.cells_kind()) return false; // its cells would say otherwise
        if (staff) {
            // Empty, or the bars the staff view marks in the tab too.
            short tab[6];
            tab_of_staff_column(c, col, tab);
            bool none = std::all_of(col.tab, col.tab + 6, [](short v) { return v == NO_NOTE; });
            // The first column's tab: the staff's bar, or the tab's own
            // opening bar (a song begun in the tab view and barred in the staff).
            bool opening =
                c == 0 && std::all_of(col.tab, col.tab + 6, [](short v) { return v == BAR_MARK; });
            if (!none && !opening && memcmp(tab, col.tab, sizeof tab) != 0) return false;
        } else {
            // Pitches the tab sounds are not lost: Tools/Transpose gives them back.
            short pitch[5];
            tab_column_pitches(col.tab, pitch);
            bool none = std::all_of(col.pitch, col.pitch + 5, [](short v) { return v == NO_NOTE; });
            if (!none && memcmp(pitch, col.pitch, sizeof pitch) != 0) return false;
        }
    }
    return true;
}

bool read_gtr(const unsigned char *data, size_t n, Song &song, bool &staff) {
    bool tab = is_tab_song(data, n);
    staff = is_stf_song(data, n);
    if (!tab && !staff) return false;
    song = Song();
    const unsigned char *p = data + 3;
    for (int c = 0; c < NUM_COLUMNS; c++) {
        Column *col = song.edit(c);
        short *cells = staff ? col->pitch : col->tab;
        for (int k = 0; k < (staff ? 5 : 6); k++, p += 2) cells[k] = get_cell(p);
        if (staff) tab_of_staff_column(c, *col, col->tab);
        col->kind_from_cells(); // a .gtr marks its bars and spaces in the cells
    }
    for (const bool lyric : {true, false})
        for (int i = 0; i < SONG_TEXT_CHARS; i++) {
            Column *col = song.edit(i / COLUMN_TEXT);
            char *text = lyric ? col->lyric : col->seventh;
            text[i % COLUMN_TEXT] = (char)*p++;
        }
    song.take_touched();
    return true;
}

size_t song_file_image_into(unsigned char *out) {
    return gtr_image_into(edited_song(), display == DISPLAY_STAFF, out);
}

std::vector<unsigned char> song_file_image() {
    std::vector<unsigned char> out(TAB_SONG_BYTES);
    out.resize(song_file_image_into(out.data()));
    return out;
}

bool save_file(const char *name) {
    std::string path = name;
    const Song &song = edited_song();
    bool staff = display == DISPLAY_STAFF;
    auto ends_with = [&](const char *ext) {
        size_t n = strlen(ext);
        return path.size() >= n && path.compare(path.size() - n, n, ext) == 0;
    };
    bool fret = ends_with(".fret");
    if (!fret && !gtr_holds(song, staff)) {
        // The .gtr would drop part of the song: say so, and offer the file
        // that holds all of it.
        if (ends_with(".gtr")) path.resize(path.size() - 4);
        path += ".fret";
        if (!Ask_fret_save(path)) {
            Setup_Page();
            return false;
        }
        fret = true;
    }
    // Another editor's save since ours (or since the open), and a file this
    // session never opened or saved, are not lost unasked.
    DiskCheck there = disk_check(path);
    if ((there == DiskCheck::CHANGED && !Ask_overwrite_changed(path)) ||
        (there == DiskCheck::OTHERS && !Ask_overwrite_other(path))) {
        Setup_Page();
        return false;
    }
    std::vector<unsigned char> bytes;
    if (fret) {
        std::string text = fret_text(song, staff);
        bytes.assign(text.begin(), text.end());
    } else {
        bytes = song_file_image();
    }
    std::string why;
    if (write_whole_file(path, bytes, &why)) {
        remember_written(path, bytes);
        edited_song().format = fret ? SongFormat::FRET : SongFormat::GTR;
        if (fret) snprintf(session().fil_name, sizeof session().fil_name, "%s", path.c_str());
        history_mark_saved();
        return true;
    }
    // The reason after the message, the name cut at its start to leave room.
    std::string shown = path.size() > 30 ? "..." + path.substr(path.size() - 27) : path;
    message_wait(5, bottom_row(23), "Error saving %s (%.28s)", shown.c_str(), why.c_str());
    Setup_Page();
    return false;
}

namespace {

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

int load_song_data(const unsigned char *data, size_t n, const char *file_name) {
    // Checked whole before anything is copied: a short or foreign file
    // leaves the song in memory as it was.
    Song song;
    bool staff = false;
    if (read_gtr(data, n, song, staff)) {
        song.format = SongFormat::GTR;
        edited_song() = std::move(song);
        display = staff ? DISPLAY_STAFF : DISPLAY_TAB;
        return 0;
    }
    message_wait(10, bottom_row(22), "Error opening %s ", file_name);
    Setup_Page();
    return 0;
}

int load_fret_data(const char *data, size_t n, const char *file_name) {
    FretRead r = read_fret(data, n);
    if (!r.ok) {
        std::string why =
            std::string(file_name) + ".fret line " + std::to_string(r.line) + ": " + r.error;
        message_wait(5, bottom_row(22), "%.68s", why.c_str());
        Setup_Page();
        return -1;
    }
    r.song.format = SongFormat::FRET;
    edited_song() = std::move(r.song);
    display = r.staff_view ? DISPLAY_STAFF : DISPLAY_TAB;
    return 0;
}

int Load_Input_File(const char *file_name, Loaded *kind, const char *only) {
    // A copy: callers pass fil_name, which a refused file empties.
    const std::string name = file_name;
    std::vector<unsigned char> bytes;
    auto text = [&] { return reinterpret_cast<const char *>(bytes.data()); };
    Loaded dummy;
    Loaded &found = kind ? *kind : dummy;
    found = Loaded::IMPORT;
    auto wanted = [&](const char *ext) { return !only || strcmp(only, ext) == 0; };
    // The native song file first: what a .gtr beside it cannot hold.
    if (wanted(".fret")) {
        FileCheck got = read_whole_file(name + ".fret", FRET_FILE_LIMIT, bytes);
        if (got != FileCheck::MISSING) {
            found = Loaded::REFUSED;
            if (got == FileCheck::REFUSED) {
                message_wait(10, bottom_row(22), "Error opening %s ", (name + ".fret").c_str());
                Setup_Page();
                return 0;
            }
            if (load_fret_data(text(), bytes.size(), name.c_str()) < 0) return 0;
            found = Loaded::SONG;
            return 0;
        }
    }
    const OpenKind &song_kind = OPEN_KINDS[1];
    FileCheck song = wanted(song_kind.extension)
                         ? read_whole_file(name + song_kind.extension, song_kind.limit, bytes)
                         : FileCheck::MISSING;
    // A FIFO, a device or a huge file under the song's name is no song.
    if (song == FileCheck::REFUSED) {
        found = Loaded::REFUSED;
        session().fil_name[0] = 0;
        return load_song_data(nullptr, 0, name.c_str());
    }
    if (song == FileCheck::OK) {
        found = is_song_file(bytes.data(), bytes.size()) ? Loaded::SONG : Loaded::REFUSED;
        if (found == Loaded::REFUSED) session().fil_name[0] = 0;
        return load_song_data(bytes.data(), bytes.size(), name.c_str());
    }
    // A file that is there but may not be read stops the search as a
    // refused one does, and says so.
    auto cannot_read = [&](const std::string &path) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || access(path.c_str(), R_OK) == 0)
            return false;
        int err = errno;
        found = Loaded::REFUSED;
        session().fil_name[0] = 0;
        message_wait(10, bottom_row(22), "Cannot read %.40s: %s ", path.c_str(), strerror(err));
        Setup_Page();
        return true;
    };
    if (wanted(song_kind.extension) && cannot_read(name + song_kind.extension)) return 0;
    for (const OpenKind &k : OPEN_KINDS) {
        if (!k.read || !wanted(k.extension)) continue;
        // A refused import is not passed over for the next kind.
        std::string path = name + k.extension;
        FileCheck got = read_whole_file(path, k.limit, bytes);
        if (got == FileCheck::REFUSED) break;
        if (got == FileCheck::MISSING) {
            if (cannot_read(path)) return 0;
            continue;
        }
        ImportReport r = k.read(text(), bytes.size());
        if (r.no_tab) {
            // The song stays as it was, and so does its name.
            found = Loaded::REFUSED;
            session().fil_name[0] = 0;
            if (!r.cancelled)
                message_wait(10, bottom_row(22), "%.60s ", import_refusal(r, path).c_str());
            Setup_Page();
            return 0;
        }
        edited_song().format = SongFormat::IMPORT;
        return show_import(r, k.extension);
    }
    // A file of that name that cannot be read is not the typed name's to
    // take over: a save would overwrite it.
    found = Loaded::NOTHING;
    for (const OpenKind &k : OPEN_KINDS)
        if (exists(name + k.extension)) found = Loaded::REFUSED;
    session().fil_name[0] = 0;
    message_wait(10, bottom_row(22), "Incompatible file type or file does not exist!!!!!!!!!!!");
    Setup_Page();
    return 0;
}
