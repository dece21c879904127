// Fuzzes the .fret reader: any bytes either give a song that writes back to
// a text reading as the same song, or a fault with its line; never a crash.
// The song's LilyPond score (whatever its title, lyric and 7th line) holds
// no control character but its line ends and no byte outside UTF-8.
#include "formats/fret.h"
#include "formats/lilypond.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FretRead r = read_fret(reinterpret_cast<const char *>(data), size);
    if (!r.ok) {
        if (r.error.empty() || r.line < 0) abort();
        return 0;
    }
    if (r.song.used() > MAX_COLUMNS) abort();
    std::string again = fret_text(r.song, r.staff_view);
    FretRead back = read_fret(again.data(), again.size());
    if (!back.ok || !(back.song == r.song) || back.staff_view != r.staff_view) abort();
    static LEGEND legend[16] = {{"b1/2"}, {"b"},  {"pb"}, {"ub"}, {"r"},  {"~"},  {"/"}, {"h"},
                                {"p"},    {"()"}, {"pm"}, {"tr"}, {"<>"}, {"ah"}, {"x"}, {""}};
    LilyPondOptions o;
    o.legend = legend;
    o.last = r.song.size() - 1;
    std::vector<unsigned char> ly = lilypond_image(r.song, o);
    for (size_t i = 0; i < ly.size(); i++) {
        unsigned char c = ly[i];
        if ((c < 32 && c != '\n') || c == 127 || c == 0xC0 || c == 0xC1 || c > 0xF4) abort();
    }
    return 0;
}
