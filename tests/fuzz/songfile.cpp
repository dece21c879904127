// Fuzzes the song-file reader: any bytes as NAME.gtr, also padded to the
// length of a whole song so the reading of full files is reached too.
#include "console/asm.h"
#include "console/backend.h"
#include "display/geometry.h"
#include "files/files.h"
#include "song/global.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The song in memory and its view.
struct Tables {
    Song song;
    short view;
    static Tables now() { return Tables{edited_song(), display}; }
    bool operator==(const Tables &o) const { return song == o.song && view == o.view; }
};

void load(const std::vector<uint8_t> &bytes) {
    Init_TAB();
    Init_test_chords();
    display = DISPLAY_TAB;
    Lyric[TEXT_CHARS - 1] = '#';
    Tables before = Tables::now();
    console_reset();
    console_push_byte('x'); // the key after a refusal
    try {
        load_song_data(bytes.data(), bytes.size(), "fuzz");
    } catch (const ProgramExit &) {
        abort(); // the key was there: nothing may end the program
    }
    bool whole = (bytes.size() >= TAB_SONG_BYTES && memcmp(bytes.data(), "tab", 3) == 0) ||
                 (bytes.size() >= STF_SONG_BYTES && memcmp(bytes.data(), "stf", 3) == 0);
    if (!whole) {
        if (!(Tables::now() == before)) abort(); // a refused file changes nothing
        return;
    }
    // A loaded song saves back to the bytes it came from, and is that
    // file's alone: nothing of the song before stays.
    std::vector<unsigned char> image = song_file_image();
    if (memcmp(image.data(), bytes.data(), image.size()) != 0) abort();
    if (Lyric[TEXT_CHARS - 1] != ' ') abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    load(bytes);
    if (size >= 3 && size < TAB_SONG_BYTES) {
        bytes.resize(TAB_SONG_BYTES, 0);
        load(bytes);
    }
    return 0;
}
