// Pasted text: typed on a text row, read as a web tab on the tab's strings.
#include "editor/paste.h"

#include "console/message.h"
#include "console/term_input.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "editor/navigate.h"
#include "files/files.h"
#include "formats/effects.h"
#include "formats/musicxml_read.h"
#include "formats/score_song.h"
#include "formats/webtab.h"
#include "song/columns.h"
#include "song/global.h"
#include "song/tuning.h"

#include <algorithm>

namespace {

// All of it in one go, however long the paste: only what the row has room
// for is converted, each glyph one cell written, and the screen goes out
// once after the action.
void type_pasted(const std::string &text) {
    if (x_cor > text_last_col()) return; // typed to its end: no room
    std::string glyphs = paste_glyphs(text, (size_t)(text_last_col() - x_cor + 1));
    bool seventh = display == DISPLAY_TAB && is_tab_7th_row(y_cor);
    for (unsigned char code : glyphs) {
        short was = x_cor;
        if (seventh)
            Input_7th(code);
        else
            InputLyric(code, display);
        if (x_cor != was + 1) break; // past the page's text: nothing more goes
    }
}

void refuse(const char *why) {
    message_wait(6, bottom_row(23), "%s", why);
    Setup_Page();
}

// Terminals paste a line break as CR (the Enter key's byte): the lines of
// the tab as a file has them.
std::string with_line_feeds(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (size_t k = 0; k < text.size(); k++) {
        if (text[k] != '\r') {
            out.push_back(text[k]);
            continue;
        }
        out.push_back('\n');
        if (k + 1 < text.size() && text[k + 1] == '\n') k++;
    }
    return out;
}

bool is_bar(const Column &c) {
    return c.is_bar();
}

// Whether every run of line feeds is of even length: a file's CR LF as a
// terminal sends it (CR CR), and not a tab with blank lines.
bool every_break_doubled(const std::string &text) {
    bool any = false;
    for (size_t k = 0; k < text.size();) {
        if (text[k] != '\n') {
            k++;
            continue;
        }
        size_t run = text.find_first_not_of('\n', k);
        if (run == std::string::npos) run = text.size();
        if ((run - k) % 2) return false;
        any = true;
        k = run;
    }
    return any;
}

// Each pair of line feeds as one.
std::string one_break_per_pair(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (size_t k = 0; k < text.size(); k++) {
        out.push_back(text[k]);
        if (text[k] == '\n' && k + 1 < text.size() && text[k + 1] == '\n') k++;
    }
    return out;
}

void paste_tab(const Pasted &pasted) {
    if (pasted.cut) return refuse("The pasted text is too long!");
    LEGEND slots[16];
    read_top_symbols(slots);
    const std::string text = with_line_feeds(pasted.text);
    WebTab tab = read_web_tab(text.data(), text.size(), slots);
    // A terminal turns a pasted CR LF into CR CR: where every break is
    // doubled, read as one break too, the reading that finds more systems
    // winning.
    if (every_break_doubled(text)) {
        std::string single = one_break_per_pair(text);
        WebTab other = read_web_tab(single.data(), single.size(), slots);
        if (other.systems > tab.systems) tab = std::move(other);
    }
    if (tab.systems == 0) return refuse("The pasted text is no tab!");
    std::vector<Column> cols = tab.cols;
    int at = column_under_cursor();
    // The song's opening bar stays its opening bar, and a pasted closing
    // bar beside a bar already there would make an empty measure.
    const Song &song = edited_song();
    if (at == 0 && is_bar(song.at(0))) at = 1;
    if (!cols.empty() && is_bar(cols.back()) && is_bar(song.at(at))) cols.pop_back();
    // A tab that ran past the longest song is refused whole, as a paste
    // that would make the song too long is.
    if (tab.truncated || !insert_columns(at, cols)) return refuse("Not enough room to paste!");
    if (int symbolless = web_tab_symbolless(tab)) {
        message_wait(10, bottom_row(22), "%s ", marks_dropped_message(symbolless).c_str());
        Setup_Page(); // the message ran over the file name's row
    }
    std::string summary = web_tab_summary(tab, "Pasted");
    if (!summary.empty()) set_border_note("%s", summary.c_str());
    Setup_Page();
}

// XML whose root is a MusicXML score: a tab that happens to open with a '<'
// is still read as a tab.
bool is_musicxml_text(const std::string &text) {
    if (!looks_like_musicxml(reinterpret_cast<const unsigned char *>(text.data()), text.size()))
        return false;
    std::string head = text.substr(0, 64 * 1024);
    return head.find("<score-partwise") != std::string::npos ||
           head.find("<score-timewise") != std::string::npos;
}

// A MusicXML score pasted on the tab: its first six-string track (else its
// first part without tab) as File/open takes it, its columns opened at the
// cursor's column on this song's strings. A part without tab, or a tab of
// other strings, is fingered for them as a passage.
void paste_score(const std::string &text) {
    auto refuse_why = [](const std::string &why) {
        std::string line = "The pasted MusicXML: " + why;
        message_wait(6, bottom_row(23), "%.70s", line.c_str());
        Setup_Page();
    };
    ScoreRead read =
        read_musicxml(reinterpret_cast<const unsigned char *>(text.data()), text.size());
    if (!read.ok) return refuse_why(read.error);
    LEGEND slots[16];
    read_top_symbols(slots);
    ScoreImport g = score_song(read, slots, 0, true);
    if (!g.ok) return refuse_why(g.error);
    const Instrument &set = edited_song().track();
    const Instrument &own = g.song.track();
    bool same_strings = own.tuning == set.tuning && own.capo == set.capo;
    if (g.parts.empty() && !same_strings) {
        // Its sounding notes, from the strings it was written for.
        ScorePart part;
        part.columns.assign((size_t)g.song.used(), {});
        for (int c = 0; c < g.song.used(); c++) {
            const Column &col = g.song.at(c);
            for (int s = 0; s < own.strings(); s++)
                if (is_fret(col.fret(s)))
                    part.columns[(size_t)c].push_back({sounding_note(own, s, col.fret(s)),
                                                       (col.held >> s & 1) != 0,
                                                       (col.tie >> s & 1) != 0});
        }
        g.parts.push_back(std::move(part));
    }
    finger_part(g, set.tuning.notes, set.capo);
    std::vector<Column> cols;
    for (int c = 0; c < g.song.used(); c++) cols.push_back(g.song.at(c));
    int at = column_under_cursor();
    const Song &song = edited_song();
    if (at == 0 && is_bar(song.at(0))) at = 1;
    if (!cols.empty() && is_bar(cols.back()) && is_bar(song.at(at))) cols.pop_back();
    if (g.truncated || !insert_columns(at, cols)) return refuse("Not enough room to paste!");
    set_border_note("Pasted %s", score_summary(g).c_str());
    Setup_Page();
}

} // namespace

void paste_text(const Pasted &pasted) {
    if (pasted.text.empty() && !pasted.cut) return; // nothing came: nothing to say
    if (is_text_row(y_cor)) {
        type_pasted(pasted.text);
        return;
    }
    if (display != DISPLAY_TAB) return refuse("Paste a tab in the tab view!");
    if (!pasted.cut && is_musicxml_text(pasted.text)) return paste_score(pasted.text);
    paste_tab(pasted);
}
