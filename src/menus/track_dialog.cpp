// The list File/open shows for a Guitar Pro file with more than one track
// the song can hold: one row a track, in the style of the preference
// dialogs; Space marks the tracks to open together.
#include "console/asm.h"
#include "console/cp437.h"
#include "display/form.h"
#include "menus/menus.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr short LEFT = 17, RIGHT = 63, TOP = 2;
constexpr short FIRST_ROW = 5;
constexpr short ROWS = 14; // rows 5..18: a longer list scrolls
constexpr short TEXT_COL = 22, LAST_INSIDE = RIGHT - 1;
constexpr short MARKER_COL = TEXT_COL - 2;

// A track's name in the page's characters: UTF-8 decoded, a character the
// page has no glyph for shown as '?'.
std::string page_text(const std::string &utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        auto c = (unsigned char)utf8[i];
        char32_t cp = c;
        size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (len > 1 && i + len <= utf8.size()) {
            cp = c & (0x3F >> (len - 1));
            for (size_t k = 1; k < len; k++) cp = cp << 6 | ((unsigned char)utf8[i + k] & 0x3F);
        } else if (c >= 0x80) {
            len = 1;
            cp = '?';
        }
        i += len;
        int code = cp < 0x80 ? (int)cp : cp437_from_unicode(cp);
        out += code > 0 ? (char)code : '?';
    }
    return out;
}

constexpr unsigned char MARK = 0xFB; // CP437's check mark

// "  1  Lead                          6 strings", "v 3  Drums  drums": a
// marked track checked before its number.
void show_row(const GuitarProTrack &t, bool marked, short row) {
    const size_t width = LAST_INSIDE - TEXT_COL + 1;
    std::string text;
    if (t.number < 0) {
        text = "     " + t.name;
    } else {
        char number[16];
        snprintf(number, sizeof number, "%3d  ", t.number);
        text = number;
        if (marked) text[0] = (char)MARK;
        std::string strings = t.percussion ? "drums" : std::to_string(t.strings) + " strings";
        const size_t room = width - text.size() - strings.size() - 1;
        std::string name = page_text(t.name).substr(0, room);
        text += name + std::string(room - name.size() + 1, ' ') + strings;
    }
    for (size_t k = 0; k < width; k++)
        form_char(TEXT_COL + (short)k, row, k < text.size() ? (unsigned char)text[k] : ' ',
                  ATTR_FORM);
}

} // namespace

std::vector<int> choose_guitar_pro_track(const std::vector<GuitarProTrack> &tracks, bool several) {
    if (tracks.empty()) return {};
    const short shown = (short)std::min<size_t>(tracks.size(), ROWS);
    const short last = FIRST_ROW + shown - 1;
    const FormMarker marker{MARKER_COL, FIRST_ROW, last, FIRST_ROW, last};
    size_t top = 0; // the track on the first row
    std::vector<bool> marked(tracks.size(), false);

    HideMouse();
    form_frame(LEFT, RIGHT, TOP, last + 3, 33, "Open Which Track");
    if (several)
        form_text(24, last + 2, "Space Marks  Return Opens Tracks", ATTR_YELLOW);
    else
        form_text(31, last + 2, "Return Opens Track", ATTR_YELLOW);
    auto show_rows = [&] {
        for (short r = 0; r < shown; r++) {
            size_t i = top + (size_t)r;
            show_row(tracks[i], marked[i], FIRST_ROW + r);
        }
    };
    show_rows();
    MakeMouse();

    short pos = FIRST_ROW;
    while (true) {
        ushort key = form_poll(marker, pos);
        const size_t at = top + (size_t)(pos - FIRST_ROW);
        if (key == KEY_ESC) return {};
        if (key == KEY_ENTER) {
            // The marked tracks in the list's order, else the one under the marker.
            std::vector<int> chosen;
            for (size_t i = 0; i < tracks.size(); i++)
                if (marked[i]) chosen.push_back(tracks[i].number);
            if (chosen.empty()) chosen.push_back(tracks[at].number);
            return chosen;
        }
        if (key == ' ' && several && tracks[at].number > 0) {
            marked[at] = !marked[at];
            show_rows();
            continue;
        }
        // Past the rows shown the list scrolls; at either end it wraps.
        if (key == KEY_UP && pos == FIRST_ROW && top > 0) {
            top--;
            show_rows();
        } else if (key == KEY_DOWN && pos == last && top + (size_t)shown < tracks.size()) {
            top++;
            show_rows();
        } else if (key == KEY_UP && pos == FIRST_ROW) {
            form_move(marker, pos, key);
            top = tracks.size() - (size_t)shown;
            show_rows();
        } else if (key == KEY_DOWN && pos == last) {
            form_move(marker, pos, key);
            top = 0;
            show_rows();
        } else {
            form_move(marker, pos, key);
        }
    }
}
