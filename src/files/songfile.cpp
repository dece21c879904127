// The binary song file (.gtr) and the order in which Load_Input_File tries
// the song file and the imports.
#include "files/files.h"

#include "console/asm.h"
#include "console/message.h"
#include "console/regular_file.h"
#include "display/graph.h"
#include "files/safe_write.h"
#include "history/history.h"
#include "song/global.h"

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

// Fills a table from its file image; returns the bytes after it.
template <int W>
const unsigned char *read_table(short (&table)[NUM_COLUMNS][W], const unsigned char *p) {
    for (auto &col : table)
        for (short &v : col) {
            v = get_cell(p);
            p += 2;
        }
    return p;
}

void copy_text_in(const unsigned char *p) {
    memcpy(Lyric, p, SONG_TEXT_CHARS);
    memcpy(_7th, p + SONG_TEXT_CHARS, SONG_TEXT_CHARS);
}

bool is_tab_song(const unsigned char *data, size_t n) {
    return n >= TAB_SONG_BYTES && memcmp(data, "tab", 3) == 0;
}
bool is_stf_song(const unsigned char *data, size_t n) {
    return n >= STF_SONG_BYTES && memcmp(data, "stf", 3) == 0;
}

} // namespace

bool is_song_file(const unsigned char *data, size_t n) {
    return is_tab_song(data, n) || is_stf_song(data, n);
}

size_t song_file_image_into(unsigned char *out) {
    unsigned char *p = out;
    if (display == DISPLAY_STAFF) {
        memcpy(p, "stf", 3);
        p += 3;
        for (auto &col : test_chords)
            for (short v : col) p = put_cell(p, v);
    } else {
        memcpy(p, "tab", 3);
        p += 3;
        for (auto &col : TAB)
            for (short v : col) p = put_cell(p, v);
    }
    memcpy(p, Lyric, SONG_TEXT_CHARS);
    memcpy(p + SONG_TEXT_CHARS, _7th, SONG_TEXT_CHARS);
    return (size_t)(p - out) + 2 * SONG_TEXT_CHARS;
}

std::vector<unsigned char> song_file_image() {
    std::vector<unsigned char> out(TAB_SONG_BYTES);
    out.resize(song_file_image_into(out.data()));
    return out;
}

bool save_file(const char *name) {
    if (write_whole_file(name, song_file_image())) {
        history_mark_saved();
        return true;
    }
    message_wait(5, 23, "Error saving %s ", name);
    Setup_Page();
    return false;
}

namespace {

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

short load_song_data(const unsigned char *data, size_t n, const char *file_name) {
    // Checked whole before anything is copied: a short or foreign file
    // leaves the song in memory as it was.
    bool tab = is_tab_song(data, n);
    bool stf = is_stf_song(data, n);
    if (tab) {
        copy_text_in(read_table(TAB, data + 3));
        display = DISPLAY_TAB;
        return 0;
    }
    if (stf) {
        copy_text_in(read_table(test_chords, data + 3));
        display = DISPLAY_STAFF;
        return 0;
    }
    fil_name[0] = 0;
    message_wait(10, 22, "Error opening %s ", file_name);
    Setup_Page();
    return 0;
}

short Load_Input_File(const char *file_name, Loaded *kind, const char *only) {
    // A copy: callers pass fil_name, which a refused file empties.
    const std::string name = file_name;
    std::vector<unsigned char> bytes;
    auto text = [&] { return reinterpret_cast<const char *>(bytes.data()); };
    Loaded dummy;
    Loaded &found = kind ? *kind : dummy;
    found = Loaded::IMPORT;
    auto wanted = [&](const char *ext) { return !only || strcmp(only, ext) == 0; };
    const OpenKind &song_kind = OPEN_KINDS[0];
    FileCheck song = wanted(song_kind.extension)
                         ? read_whole_file(name + song_kind.extension, song_kind.limit, bytes)
                         : FileCheck::MISSING;
    // A FIFO, a device or a huge file under the song's name is no song.
    if (song == FileCheck::REFUSED) {
        found = Loaded::REFUSED;
        return load_song_data(nullptr, 0, name.c_str());
    }
    if (song == FileCheck::OK) {
        short r = load_song_data(bytes.data(), bytes.size(), name.c_str());
        found = is_song_file(bytes.data(), bytes.size()) ? Loaded::SONG : Loaded::REFUSED;
        return r;
    }
    // A file that is there but may not be read stops the search as a
    // refused one does, and says so.
    auto cannot_read = [&](const std::string &path) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || access(path.c_str(), R_OK) == 0)
            return false;
        int err = errno;
        found = Loaded::REFUSED;
        fil_name[0] = 0;
        message_wait(10, 22, "Cannot read %.40s: %s ", path.c_str(), strerror(err));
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
            fil_name[0] = 0;
            message_wait(10, 22, "%.60s ", import_refusal(r, path).c_str());
            Setup_Page();
            return 0;
        }
        return show_import(r, k.extension);
    }
    // A file of that name that cannot be read is not the typed name's to
    // take over: a save would overwrite it.
    found = Loaded::NOTHING;
    for (const OpenKind &k : OPEN_KINDS)
        if (exists(name + k.extension)) found = Loaded::REFUSED;
    fil_name[0] = 0;
    message_wait(10, 22, "Incompatible file type or file does not exist!!!!!!!!!!!");
    Setup_Page();
    return 0;
}
