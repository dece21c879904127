// The command line: options for starting with a file, converting between
// formats and rendering sound, parsed without touching any global.
#include "editor/cmdline.h"

#include "formats/notes.h"
#include "song/global.h"
#include "song/tuning.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A whole decimal number in [lo, hi], or false.
bool parse_int(const std::string &s, int lo, int hi, int &out) {
    // Nine digits at most keep the value under 1,000,000,000, so neither strtol nor the cast to
    // int can overflow. Leading zeros count toward the nine.
    if (s.empty() || s.size() > 9) return false;
    // Digits only: strtol alone would also take leading blanks, a sign or trailing letters, so
    // "-1" and "12x" are refused here.
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    long v = strtol(s.c_str(), nullptr, 10);
    if (v < lo || v > hi) return false;
    // Written only on success, so a refused value leaves the caller's variable as it was.
    out = (int)v;
    return true;
}

// "3" or "1,3,4": track numbers from 1, in order and without repeats.
bool parse_track_list(const std::string &s, std::vector<int> &out) {
    // Emptied first and filled as the pieces parse, so after a false return it may hold the
    // numbers before the bad one.
    out.clear();
    size_t from = 0;
    while (true) {
        size_t comma = s.find(',', from);
        int n = 0;
        // Without a further comma the count is still larger than what remains, so substr takes the
        // rest. An empty piece, as in "1,,3" or "1,", fails in parse_int.
        if (!parse_int(s.substr(from, comma - from), 1, 256, n)) return false;
        out.push_back(n);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    // The sort has to come first, since unique drops only neighbours that are equal: "3,1,3"
    // becomes 1,3,3 and then 1,3.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

// Starts from a new CmdLine, so nothing parsed before the error reaches the caller along with it.
CmdLine usage_error(const std::string &why) {
    CmdLine c;
    c.action = CmdLine::USAGE_ERROR;
    c.error = why;
    return c;
}

} // namespace

// The ranges and presets are written out by hand here, while the error messages below build theirs
// from the constants. A change to CAPO_MAX, for one, has to be repeated in this text.
const char *usage_text() {
    return "usage: fretpad [FILE] [--track N[,N...]]\n"
           "       fretpad --export IN OUT [--tempo BPM] [--from COL] [--to COL]\n"
           "               [--soundfont PATH] [--click] [--count-in]\n"
           "               [--tuning NAME|E,A,D,G,B,E] [--capo N] [--grid 4|8|16|32]\n"
           "               [--track N[,N...]|all] [--mute N] [--solo N] [--paper a4|letter] "
           "[--utf8]\n"
           "               [--rhythm] [--diagrams]\n"
           "       fretpad --help | --version\n"
           "\n"
           "FILE is a song (NAME.fret, NAME.gtr) or an import (.tab, .stf, .asc, .txt,\n"
           ".gp5, .gp4, .gp3, .gp, .gpx, .xml, .musicxml, .mxl, .mid, .midi; --track N\n"
           "reads a score's track N, --track 1,3 tracks 1 and 3 of a .gp5, .gp4 or .gp3\n"
           "together; a part without tab is fingered for the guitar);\n"
           "a missing FILE starts an empty song under that name.\n"
           "--export converts IN (any file the editor opens) to OUT, chosen by its\n"
           "extension: .fret, .gtr, .txt, .mid, .musicxml, .pnt, .wav, .ly, .pdf\n"
           "(.ly a LilyPond score of staff and tab, .pdf that score engraved by\n"
           "lilypond on --paper a4 or letter; --utf8 writes a .pnt in UTF-8 with LF;\n"
           "--rhythm writes a .txt with its durations in a line over each system;\n"
           "--diagrams gives a .musicxml's chord names the diagram of their column).\n"
           "The export keeps the song's tuning, capo, tempo and grid; --tuning (a preset:\n"
           "standard, drop-d, double-drop-d, dadgad, open-d, open-g, open-e, open-c,\n"
           "half-step-down, whole-step-down; or six notes from the lowest string up),\n"
           "--capo (0 to 12), --tempo and --grid (a column a 1/4, 1/8, 1/16 or 1/32\n"
           "note) override them. A .wav takes --click (the metronome on every beat of\n"
           "the time signature, the first of a bar louder) and --count-in (a bar of\n"
           "clicks before the first column).\n"
           "A .mid, .musicxml and .wav hold every track of the song (a muted one left\n"
           "out of .mid and .wav), a .txt, .pnt, .ly and .pdf its active track; --track N takes\n"
           "track N alone, --track all writes every track in a .txt, one after another\n"
           "under its name, or in a .ly or .pdf score, and reads every track of a .gp5,\n"
           ".gp4 or .gp3; --track 1,3 takes tracks 1 and 3 as --track all takes them\n"
           "all; --mute N and\n"
           "--solo N (again for more tracks) leave track N out of a .mid or .wav, or\n"
           "play it alone.\n";
}

// Works in two passes: the loop takes options in any order and stops at the first bad one, then
// the checks after it decide which go together, once it is known whether --export was given. The
// arguments must come without the program's name, which would count as a FILE.
CmdLine parse_cmdline(const std::vector<std::string> &args) {
    CmdLine c;
    std::vector<std::string> plain;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        // Takes the next argument whatever it looks like and moves i past it, so the loop doesn't
        // read it again as an option. In "--tempo --click" the tempo's value is "--click", which
        // parse_int then refuses. False when the option is the last argument.
        auto value = [&](std::string &out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        // New for each argument, so it is still empty when value() finds nothing to take; the
        // --track branch relies on that.
        std::string v;
        if (a == "--help" || a == "-h") {
            // Returns at once: what follows is not looked at, though a bad option before it has
            // already ended the parse with an error.
            c.action = CmdLine::HELP;
            return c;
        } else if (a == "--version") {
            c.action = CmdLine::VERSION;
            return c;
        } else if (a == "--export") {
            c.action = CmdLine::EXPORT;
        } else if (a == "--tempo") {
            if (!value(v) || !parse_int(v, TEMPO_MIN, TEMPO_MAX, c.tempo))
                return usage_error("--tempo needs beats per minute from " +
                                   std::to_string(TEMPO_MIN) + " to " + std::to_string(TEMPO_MAX));
        } else if (a == "--tuning") {
            if (!value(v) || !parse_tuning(v, c.tuning))
                return usage_error("--tuning needs a preset (standard, drop-d, dadgad, ...) or six "
                                   "notes from the lowest string up, as E,A,D,G,B,E");
            c.has_tuning = true;
        } else if (a == "--capo") {
            if (!value(v) || !parse_int(v, 0, CAPO_MAX, c.capo))
                return usage_error("--capo needs a fret from 0 to " + std::to_string(CAPO_MAX));
        } else if (a == "--grid") {
            // The range only bounds the number; valid_grid then picks the allowed ones within it,
            // so 5 passes the first test and fails the second.
            if (!value(v) || !parse_int(v, 1, 32, c.grid) || !valid_grid(c.grid))
                return usage_error("--grid needs 4, 8, 16 or 32 (a column a quarter, an eighth, "
                                   "a sixteenth, a thirty-second)");
        } else if (a == "--track") {
            std::vector<int> numbers;
            // value() may run only once here, as each call uses up an argument. The next branch
            // therefore tests v itself, where empty means that no value came.
            if (value(v) && v == "all") {
                c.all_tracks = true;
                c.track = 0;
                c.tracks.clear();
            } else if (v.empty() || !parse_track_list(v, numbers)) {
                return usage_error(
                    "--track needs a track of the Guitar Pro file, from 1 (several as 1,3)");
            } else {
                // Each --track replaces the one before it, so "--track all --track 2" ends as
                // track 2 alone.
                c.all_tracks = false;
                // One track named (even twice) keeps meaning that track alone.
                c.track = numbers.size() == 1 ? numbers[0] : 0;
                // A single track goes in c.track with the list empty, several go in the list with
                // c.track 0: "2,2" gives track 2 and no list, "1,3" gives 0 and the list 1,3.
                c.tracks = numbers.size() == 1 ? std::vector<int>{} : numbers;
            }
        } else if (a == "--mute" || a == "--solo") {
            // Unlike --track these add up: "--mute 1 --mute 3" leaves both numbers in c.mute.
            int n = 0;
            if (!value(v) || !parse_int(v, 1, MAX_TRACKS, n))
                return usage_error(a + " needs a track of the song, from 1 to " +
                                   std::to_string(MAX_TRACKS));
            (a == "--mute" ? c.mute : c.solo).push_back(n);
        } else if (a == "--from") {
            if (!value(v) || !parse_int(v, 0, MAX_COLUMNS - 1, c.from_col))
                return usage_error("--from needs a song column from 0 to " +
                                   std::to_string(MAX_COLUMNS - 1));
        } else if (a == "--to") {
            if (!value(v) || !parse_int(v, 0, MAX_COLUMNS - 1, c.to_col))
                return usage_error("--to needs a song column from 0 to " +
                                   std::to_string(MAX_COLUMNS - 1));
        } else if (a == "--soundfont") {
            // An empty path is refused because an empty string is what the checks after the loop
            // read as "not given".
            if (!value(c.soundfont) || c.soundfont.empty())
                return usage_error("--soundfont needs a file");
        } else if (a == "--click") {
            c.click = true;
        } else if (a == "--count-in") {
            c.count_in = true;
        } else if (a == "--paper") {
            if (!value(c.paper) || (c.paper != "a4" && c.paper != "letter"))
                return usage_error("--paper needs a4 or letter");
        } else if (a == "--utf8") {
            c.utf8 = true;
        } else if (a == "--rhythm") {
            c.rhythm = true;
        } else if (a == "--diagrams") {
            c.diagrams = true;
        } else if (a == "--") {
            // Everything after "--" is a file name, even with a leading dash. The inner loop moves
            // the same i to the end, so the outer loop finishes too.
            for (i++; i < args.size(); i++) plain.push_back(args[i]);
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short to be an option and falls through to the file names.
            return usage_error("unknown option " + a);
        } else {
            plain.push_back(a);
        }
    }
    if (c.action == CmdLine::EXPORT) {
        if (plain.size() != 2) return usage_error("--export needs IN and OUT");
        c.export_in = plain[0];
        c.export_out = plain[1];
        // A negative column means the option was not given, so the order is checked only when both
        // were. Equal columns pass: "--from 8 --to 8" is accepted, "--from 8 --to 4" is not.
        if (c.from_col >= 0 && c.to_col >= 0 && c.to_col < c.from_col)
            return usage_error("--to comes before --from");
        return c;
    }
    if (plain.size() > 1) return usage_error("only one FILE can be opened");
    // From here on there is no --export, and its options are refused rather than silently ignored.
    // Whether one was given is read from its value having left the unset one: 0 for the tempo,
    // negative for columns, empty for text.
    if (c.tempo || c.from_col >= 0 || c.to_col >= 0 || !c.soundfont.empty())
        return usage_error("--tempo, --from, --to and --soundfont go with --export");
    if (c.click || c.count_in) return usage_error("--click and --count-in go with --export");
    // Only "all" is refused: --track with numbers also works when opening a file.
    if (c.all_tracks || !c.mute.empty() || !c.solo.empty())
        return usage_error("--track all, --mute and --solo go with --export");
    // Compared with >= 0 because capo 0 is a real choice and must count as given.
    if (c.has_tuning || c.capo >= 0 || c.grid >= 0)
        return usage_error("--tuning, --capo and --grid go with --export");
    if (!c.paper.empty() || c.utf8) return usage_error("--paper and --utf8 go with --export");
    if (c.rhythm) return usage_error("--rhythm goes with --export");
    if (c.diagrams) return usage_error("--diagrams goes with --export");
    if (!plain.empty()) c.file = plain[0];
    return c;
}

std::string escape_controls(const std::string &text) {
    std::string out;
    for (char ch : text) {
        // As a signed char, a byte from 128 up would be negative and pass the c < 32 test below;
        // unsigned, the bytes of UTF-8 letters go through unchanged.
        auto c = (unsigned char)ch;
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 32 || c == 127) {
            // Five bytes hold the backslash, the x, two hex digits and the closing zero. Two
            // digits are enough, as c is at most 127 here: 27 becomes \x1b.
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}
