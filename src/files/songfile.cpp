// The binary song file (.gtr) and the order in which Load_Input_File tries
// the song file and the imports.
#include "files/files.h"

#include "console/asm.h"
#include "console/regular_file.h"
#include "display/graph.h"
#include "editor/tool.h"
#include "files/safe_write.h"
#include "song/global.h"

#include <cstring>

namespace {

void put_cell(std::vector<unsigned char> &out, short v) {
    // Little-endian whatever the host: files move between machines.
    auto u = (unsigned short)v;
    out.push_back((unsigned char)(u & 0xFF));
    out.push_back((unsigned char)(u >> 8));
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

} // namespace

std::vector<unsigned char> song_file_image() {
    std::vector<unsigned char> out;
    if (display == DISPLAY_STAFF) {
        out.reserve(STF_SONG_BYTES);
        out.insert(out.end(), {'s', 't', 'f'});
        for (auto &col : test_chords)
            for (short v : col) put_cell(out, v);
    } else {
        out.reserve(TAB_SONG_BYTES);
        out.insert(out.end(), {'t', 'a', 'b'});
        for (auto &col : TAB)
            for (short v : col) put_cell(out, v);
    }
    out.insert(out.end(), Lyric, Lyric + SONG_TEXT_CHARS);
    out.insert(out.end(), _7th, _7th + SONG_TEXT_CHARS);
    return out;
}

void save_file(const char *name) {
    if (write_whole_file(name, song_file_image())) return;
    SetCursorPos(5, 23, 0);
    con_printf("Error saving %s ", name);
    wait_in();
    Setup_Page();
}

short load_song_data(const unsigned char *data, size_t n, const char *file_name) {
    // Checked whole before anything is copied: a short or foreign file
    // leaves the song in memory as it was.
    bool tab = n >= TAB_SONG_BYTES && memcmp(data, "tab", 3) == 0;
    bool stf = n >= STF_SONG_BYTES && memcmp(data, "stf", 3) == 0;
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
    SetCursorPos(10, 22, 0);
    con_printf("Error opening %s ", file_name);
    fil_name[0] = 0;
    wait_in();
    Setup_Page();
    return 0;
}

short Load_Input_File(const char *file_name) {
    // A copy: callers pass fil_name, which a refused file empties.
    const std::string name = file_name;
    std::vector<unsigned char> bytes;
    auto text = [&] { return reinterpret_cast<const char *>(bytes.data()); };
    FileCheck song = read_whole_file(name + ".gtr", SONG_FILE_LIMIT, bytes);
    // A FIFO, a device or a huge file under the song's name is no song.
    if (song == FileCheck::REFUSED) return load_song_data(nullptr, 0, name.c_str());
    if (song == FileCheck::OK) return load_song_data(bytes.data(), bytes.size(), name.c_str());
    const char *const imports[] = {".tab", ".stf", ".asc"};
    const size_t limits[] = {NUMERIC_LIST_LIMIT, NUMERIC_LIST_LIMIT, ASCII_TAB_LIMIT};
    for (int i = 0; i < 3; i++) {
        // A refused import is not passed over for the next kind.
        FileCheck got = read_whole_file(name + imports[i], limits[i], bytes);
        if (got == FileCheck::REFUSED) break;
        if (got == FileCheck::MISSING) continue;
        if (i == 0) return import_tab_list(text(), bytes.size());
        if (i == 1) return import_staff_list(text(), bytes.size());
        return import_ascii(text(), bytes.size());
    }
    SetCursorPos(10, 22, 0);
    con_printf("Incompatible file type or file does not exist!!!!!!!!!!!");
    fil_name[0] = 0;
    wait_in();
    Setup_Page();
    return 0;
}
