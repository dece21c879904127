// The song value.
#include "song/song.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <numeric>

namespace {

// A zero byte and a space both count as blank, so a text field never written and one filled with
// spaces give the same answer.
bool text_blank(char ch) {
    return ch == ' ' || ch == '\0';
}

// PartsMask below is built by copying members between columns filled byte by byte, so each byte
// must belong to some member. A member added to Column changes this size and needs a place in
// copy_parts too.
static_assert(sizeof(Column) == 44, "a column's bytes are its members: no padding");

// What columns are filled with when a track grows, and what Track::at returns for a position
// outside the track.
constexpr Column BLANK = blank_column();

// One column's parts, as a move takes them along.
void copy_parts(const Column &from, Column &to, unsigned char parts) {
    // A member left out of these four branches would stay behind when only some parts move, and
    // would be missing from PartsMask, which is derived from this function.
    if (parts & PART_TAB) {
        memcpy(to.tab, from.tab, sizeof to.tab);
        memcpy(to.tab_high, from.tab_high, sizeof to.tab_high);
        to.mark = from.mark; // a bar's repeat or a chord name goes with the tab
        // and so does the rhythm the notes are written in
        to.duration = from.duration;
        to.hold = from.hold;
        to.held = from.held;
        to.tie = from.tie;
        to.ring = from.ring;
        to.kind_ = from.kind_; // a bar or a space is the tab's
    }
    if (parts & PART_PITCH) memcpy(to.pitch, from.pitch, sizeof to.pitch);
    if (parts & PART_LYRIC) memcpy(to.lyric, from.lyric, sizeof to.lyric);
    if (parts & PART_SEVENTH) memcpy(to.seventh, from.seventh, sizeof to.seventh);
}

// The parts are laid over a blank column first, so whatever the column holds in its other parts
// cannot affect the answer.
bool parts_blank(const Column &c, unsigned char parts) {
    return column_is_blank(column_parts(c, parts));
}

// The bytes of a column that belong to the parts: what a move of them
// takes along.
struct PartsMask {
    unsigned char bytes[sizeof(Column)];
    // Copies the parts from a column of 0xff bytes into one of zero bytes: what copy_parts took
    // reads 0xff, the rest 0. The mask therefore follows copy_parts without a second list of
    // members to keep in step.
    explicit PartsMask(unsigned char parts) {
        Column none, all;
        memset(static_cast<void *>(&none), 0, sizeof none);
        memset(static_cast<void *>(&all), 0xff, sizeof all);
        copy_parts(all, none, parts);
        memcpy(bytes, &none, sizeof bytes);
    }
};

// The parts of columns from..to-1 move on (by > 0) or back (by < 0) by
// `by` columns; what the move leaves behind is the caller's to fill.
void shift_parts(ColumnStore &cols, int from, int to, int by, unsigned char parts) {
    // One mask for each combination of part bits, in the order of their value, built on the first
    // call. The sixteen entries must match PART_ALL + 1, so a new part bit needs more of them.
    static const PartsMask masks[PART_ALL + 1] = {
        PartsMask(0),  PartsMask(1),  PartsMask(2),  PartsMask(3), PartsMask(4),  PartsMask(5),
        PartsMask(6),  PartsMask(7),  PartsMask(8),  PartsMask(9), PartsMask(10), PartsMask(11),
        PartsMask(12), PartsMask(13), PartsMask(14), PartsMask(15)};
    cols.move_bytes(from, to, by, masks[parts & PART_ALL].bytes);
}

} // namespace

// A bar line, a space or a column with only a mark or a rhythm is not blank even without a note,
// so such a column at the end still counts in Track::used.
bool column_is_blank(const Column &c) {
    if (c.has_rhythm()) return false;
    for (short v : c.tab)
        if (v != NO_NOTE) return false;
    for (signed char v : c.tab_high)
        if (v != NO_NOTE) return false;
    for (short v : c.pitch)
        if (v != NO_NOTE) return false;
    for (int i = 0; i < COLUMN_TEXT; i++)
        if (!text_blank(c.lyric[i]) || !text_blank(c.seventh[i])) return false;
    return c.mark == 0 && c.kind() == ColumnKind::Notes;
}

Column column_parts(const Column &c, unsigned char parts) {
    Column only = BLANK;
    copy_parts(c, only, parts);
    return only;
}

// Cross-multiplied and reduced at each step, so the sum is exact and the terms stay small over a
// long bar. 1/3 + 1/6 gives 9/18, then 1/2. The numerator must be worked out first, as it needs
// the old denominator.
TickSpan &TickSpan::operator+=(const TickSpan &o) {
    num = num * o.den + o.num * den;
    den *= o.den;
    int64_t g = std::gcd(num < 0 ? -num : num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    return *this;
}

TickSpan Duration::span() const {
    // An unset duration lasts nothing, and returning here avoids a division by zero below.
    if (!value) return {0, 1};
    // A dot adds half of what it follows: d dots make (2^(d+1) - 1) / 2^d.
    int64_t num = (int64_t)TICKS_PER_WHOLE * ((2 << dots) - 1) * tuplet_d;
    // A dotted eighth in a 3:2 tuplet has num = ticks * 3 * 2 and den = 8 * 2 * 3, which reduces
    // to ticks / 8: as long as a plain eighth.
    int64_t den = (int64_t)value * (1 << dots) * tuplet_n;
    int64_t g = std::gcd(num, den);
    return {num / g, den / g};
}

bool Duration::valid() const {
    // Unset has one form only: no dots and a 1:1 tuplet.
    if (value == 0) return dots == 0 && tuplet_n == 1 && tuplet_d == 1;
    // A power of two shares no bit with the number below it: 16 & 15 is 0, while 48 & 47 is 32.
    bool power = value <= 64 && (value & (value - 1)) == 0;
    return power && dots <= 2 && tuplet_n >= 1 && tuplet_d >= 1;
}

// Tries plain, dotted and double dotted values from the whole to the 64th and takes an exact match
// only. No two of them last equally long, so the order does not matter. Tuplets are not tried; a
// length that fits none gives an unset duration.
Duration duration_of_ticks(Tick ticks) {
    for (int v = 1; v <= 64; v *= 2)
        for (int dots = 0; dots <= 2; dots++) {
            Duration d{(unsigned char)v, (unsigned char)dots, 1, 1};
            TickSpan s = d.span();
            if (s.den == 1 && s.num == ticks) return d;
        }
    return {};
}

std::string duration_text(const Duration &d) {
    if (!d.is_set()) return "-";
    std::string s = std::to_string(d.value) + std::string(d.dots, '.');
    if (d.tuplet()) s += " " + std::to_string(d.tuplet_n) + ":" + std::to_string(d.tuplet_d);
    return s;
}

// Reads back the two words duration_text writes, such as "8." and "3:2"; an empty tuplet means
// 1:1. The "-" of an unset duration is refused, and `out` is written only on success.
bool parse_duration(const std::string &value_and_dots, const std::string &tuplet, Duration &out) {
    size_t n = 0;
    int v = 0;
    // Two digits at most: in "128" the 8 is left over and fails the test for dots below.
    while (n < value_and_dots.size() && n < 2 && isdigit((unsigned char)value_and_dots[n]))
        v = v * 10 + (value_and_dots[n++] - '0');
    if (n == 0) return false;
    size_t dots = value_and_dots.size() - n;
    if (value_and_dots.find_first_not_of('.', n) != std::string::npos || dots > 2) return false;
    Duration d{(unsigned char)v, (unsigned char)dots, 1, 1};
    if (!tuplet.empty()) {
        size_t colon = tuplet.find(':');
        // One colon with one to three digits on each side, so std::stoi always gets a number it
        // can hold; the range test after it then refuses the likes of 300:2.
        if (colon == std::string::npos || colon == 0 || colon + 1 == tuplet.size() || colon > 3 ||
            tuplet.size() - colon - 1 > 3 ||
            tuplet.find_first_not_of("0123456789:") != std::string::npos ||
            tuplet.find(':', colon + 1) != std::string::npos)
            return false;
        int a = std::stoi(tuplet.substr(0, colon)), b = std::stoi(tuplet.substr(colon + 1));
        if (a < 1 || a > 255 || b < 1 || b > 255) return false;
        d.tuplet_n = (unsigned char)a;
        d.tuplet_d = (unsigned char)b;
    }
    // "0" passes valid() as the unset form, so is_set() has to be asked as well.
    if (!d.valid() || !d.is_set()) return false;
    out = d;
    return true;
}

// Keeps one range from the lowest to the highest column, end not included: 3..5 and 10..11 become
// 3..11, with the untouched columns between. A plain add ends the claim that a single shift
// explains the change; note_shift sets it again after its own add.
void Touched::add(int a, int b) {
    if (a >= b) return;
    only_shift = false;
    if (lo < 0) {
        lo = a;
        hi = b;
        return;
    }
    lo = std::min(lo, a);
    hi = std::max(hi, b);
}

void Touched::add(const Touched &t) {
    // Taken whole when nothing was recorded here yet, so a single shift survives; merging into an
    // earlier record loses it through add.
    if (lo < 0 && t.lo >= 0) {
        *this = t;
        return;
    }
    if (t.lo >= 0) add(t.lo, t.hi);
    moved = moved || t.moved;
}

Track::Track() {
    cols_.assign(NUM_COLUMNS, BLANK);
    changed();
}

// Walks the ring of edits back from the newest, each one's `before` having to be the next one's
// `after`, until it reaches `since`. Changes other than edit() take a new version without an
// entry, which breaks the chain and gives false, as do more than EDITS_KEPT edits. The columns
// come newest first and may repeat; on false the list is incomplete.
bool Track::edits_since(uint64_t since, std::vector<int> &cols) const {
    cols.clear();
    uint64_t v = version_;
    for (int k = 0; k < EDITS_KEPT && v != since; k++) {
        const Edit &e = edits_[(edits_next_ - 1 - k + EDITS_KEPT) % EDITS_KEPT];
        if (e.after != v || e.after == 0) return false; // something else came between
        cols.push_back(e.col);
        v = e.before;
    }
    return v == since;
}

bool ColumnWatch::any(const Track &t) {
    if (version_ == t.version()) return has_;
    // Version 0 marks a watch that has not looked at a track yet, so it needs the full walk.
    bool known = version_ != 0 && t.edits_since(version_, cols_);
    if (known) {
        // The witness is the column that proved the answer true. While it still passes the test,
        // other edits cannot make the answer false; while the answer is false, only an edited
        // column can make it true.
        bool witness_written = false;
        for (int c : cols_) {
            if (c == witness_) witness_written = true;
            if (!has_ && test_(t.at(c))) {
                has_ = true;
                witness_ = c;
            }
        }
        // The witness no longer passes, but some other column may, so the whole track is walked
        // again.
        if (witness_written && !test_(t.at(witness_))) known = false;
    }
    if (!known) {
        has_ = false;
        witness_ = -1;
        for (int c = 0, n = t.used(); c < n && !has_; c++)
            if (test_(t.at(c))) {
                has_ = true;
                witness_ = c;
            }
    }
    version_ = t.version();
    return has_;
}

// One counter for all tracks, so no two changes get the same version, even in different tracks,
// and a watch cannot take one track's change for another's. It hands out 1 first, leaving 0 free
// for "none".
void Track::changed() {
    static std::atomic<uint64_t> last{0};
    version_ = ++last;
}

// Goes through a copy and the move below, so the touched range and version are kept up in one
// place.
Track &Track::operator=(const Track &o) {
    if (this != &o) *this = Track(o);
    return *this;
}

Track &Track::operator=(Track &&o) {
    if (this == &o) return *this;
    // The old length is needed after the columns are replaced: if the new track is shorter, the
    // columns that vanished must count as touched too. This track keeps its own touched record and
    // adds to it, rather than taking the other's.
    int old = size();
    cols_ = std::move(o.cols_);
    instrument() = std::move(o.instrument());
    used_ = o.used_;
    unsure_from_ = o.unsure_from_;
    touched_.add(0, std::max(old, size()));
    touched_.moved = true;
    changed();
    return *this;
}

// Reading outside the track is allowed and gives a blank column, so callers can look past the end
// without a check.
const Column &Track::at(int col) const {
    if (col < 0 || col >= size()) return BLANK;
    return cols_[col];
}

// Hands out a column to write, growing the track up to it; null outside 0..MAX_COLUMNS-1. The edit
// is recorded before the caller writes, so the write must be done before used() or a watch is
// asked again, or they will settle on the old contents.
Column *Track::edit(int col) {
    if (col < 0 || col >= MAX_COLUMNS) return nullptr;
    if (col >= size()) cols_.resize(col + 1, BLANK);
    Column *c = &cols_.write(col);
    touched_.add(col, col + 1);
    // The version before and after are stored as a pair, which lets edits_since link this edit to
    // its neighbours.
    const uint64_t before = version_;
    changed();
    edits_[edits_next_] = {before, version_, col};
    edits_next_ = (edits_next_ + 1) % EDITS_KEPT;
    // A column before the last used one cannot change where the song ends.
    if (col >= used_ - 1) unsure_from_ = std::max(unsure_from_, col);
    return c;
}

// Makes the next used() search back from the very last column, for changes that may have moved the
// end anywhere.
void Track::forget_used() {
    used_ = size();
    unsure_from_ = size() - 1;
}

int Track::used() const {
    // -1 means used_ is right as it stands. Otherwise the search back over blank columns runs once
    // and its result is kept until a later change puts the end in doubt.
    if (unsure_from_ >= 0) {
        // Past both the old end and every column written since, all is blank.
        int c = std::min(std::max(unsure_from_ + 1, used_), size());
        while (c > 0 && column_is_blank(cols_[c - 1])) c--;
        used_ = c;
        unsure_from_ = -1;
    }
    return used_;
}

// The columns to show: the first page at least; for a song that runs past it, a spare line after
// the last used column, rounded up to whole lines and held to MAX_COLUMNS.
int Track::extent() const {
    int n = size();
    int u = used();
    if (u > NUM_COLUMNS) n = std::max(n, u + LINE_COLUMNS);
    if (n <= NUM_COLUMNS) return NUM_COLUMNS;
    int lines = (n + LINE_COLUMNS - 1) / LINE_COLUMNS;
    return std::min(lines * LINE_COLUMNS, MAX_COLUMNS);
}

// A move that is the first change since take_touched is kept as one.
void Track::note_shift(int at, int count, unsigned char parts) {
    changed();
    // Must be read before the add below fills the range. An erase may also follow writes that all
    // lie inside what it removes: with columns 5..7 written and then 3 erased at 5, the touched
    // range 5..8 fits, and the whole is still one shift.
    bool first = touched_.lo < 0;
    // Columns written before an erase of them, and nothing else.
    bool looked =
        !first && !touched_.moved && count < 0 && touched_.lo >= at && touched_.hi <= at - count;
    touched_.add(at, size());
    touched_.moved = true;
    if (first || looked) {
        touched_.shift = {at, count, parts, looked};
        touched_.only_shift = true;
    }
    forget_used();
}

// False means the result would not fit in MAX_COLUMNS or `at` is out of range; the track is then
// unchanged, as the checks come before the first write.
bool Track::insert(int at, const std::vector<Column> &cols, unsigned char parts) {
    if (cols.empty()) return true;
    if (at < 0 || at > MAX_COLUMNS) return false;
    int k = (int)cols.size();
    if (parts != PART_ALL) {
        // Columns whose moving parts are blank drop off the end, as on a
        // page of fixed length; the track grows by the others.
        int n = size(), drop = 0;
        if (at < n)
            while (drop < k && drop < n - at && parts_blank(cols_[n - 1 - drop], parts)) drop++;
        // With 100 columns, 3 to insert and the last 2 blank in the moving parts, drop is 2 and
        // the track grows to 101. Columns at..97 then move on by 3, the last landing on 100.
        int grown = at < n ? n + k - drop : at + k;
        if (grown > MAX_COLUMNS) return false;
        if (grown > n) cols_.resize(grown, BLANK);
        // The old parts must move out of the way before the new ones are written into the gap.
        if (at < n) shift_parts(cols_, at, grown - k, k, parts);
        for (int i = 0; i < k; i++) copy_parts(cols[(size_t)i], cols_.write(at + i), parts);
        note_shift(at, k, parts);
        return true;
    }
    // Only used columns count against the limit; the blank tail is given up instead.
    int end = std::max(used(), at);
    if ((long long)end + (long long)k > MAX_COLUMNS) return false;
    if (at > size()) cols_.resize(at, BLANK);
    cols_.replace(at, 0, cols.data(), k);
    // Blank columns the insert pushed past the page are not the song's.
    int keep = std::max(NUM_COLUMNS, end + k);
    if (size() > keep) cols_.resize(keep, BLANK);
    note_shift(at, k, parts);
    return true;
}

void Track::erase(int first, int count, unsigned char parts) {
    if (first < 0 || first >= size() || count <= 0) return;
    count = std::min(count, size() - first);
    // The track keeps its length: the parts behind the gap move back and the last `count` columns
    // are blanked in those parts, while the other parts stay where they are.
    if (parts != PART_ALL) {
        int n = size();
        shift_parts(cols_, first + count, n, -count, parts);
        for (int j = n - count; j < n; j++) copy_parts(BLANK, cols_.write(j), parts);
    } else {
        cols_.replace(first, count, nullptr, 0);
        // A track never gets shorter than the first page.
        if (size() < NUM_COLUMNS) cols_.resize(NUM_COLUMNS, BLANK);
    }
    note_shift(first, -count, parts);
}

void Track::replace(int first, int count, const std::vector<Column> &cols) {
    if (first < 0 || count < 0) return;
    if (first + count > size()) cols_.resize(first + count, BLANK);
    changed();
    // As many columns in as out: nothing moves, so only these columns are touched, and the end of
    // the song is in doubt only if the range reaches it. Any other count shifts all that follows.
    if ((int)cols.size() == count) {
        cols_.overwrite(first, cols.data(), count);
        touched_.add(first, first + count);
        if (first + count >= used_) unsure_from_ = std::max(unsure_from_, first + count - 1);
        return;
    }
    cols_.replace(first, count, cols.data(), (int)cols.size());
    if (size() < NUM_COLUMNS) cols_.resize(NUM_COLUMNS, BLANK);
    touched_.add(first, size());
    touched_.moved = true;
    forget_used();
}

// Gives `count` columns whatever the track's length, those outside it blank.
std::vector<Column> Track::slice(int first, int count) const {
    std::vector<Column> out;
    if (count <= 0) return out;
    out.reserve((size_t)count);
    for (long long c = first; c < (long long)first + count; c++) out.push_back(at((int)c));
    return out;
}

void Track::clear() {
    changed();
    int old = size();
    cols_.assign(NUM_COLUMNS, BLANK);
    touched_.add(0, std::max(old, NUM_COLUMNS));
    touched_.moved = true;
    // The end is known here, so no search is left for used().
    used_ = 0;
    unsure_from_ = -1;
}

// Emptying the record lets the next insert or erase count as a first change again, which
// note_shift can keep as a single shift.
Touched Track::take_touched() {
    Touched t = touched_;
    touched_ = Touched{};
    return t;
}

bool Track::same_columns(const Track &o, int lo, int hi) const {
    lo = std::max(lo, 0);
    // Both hold lo..common-1; past that, one of them is blank.
    int common = std::min({hi, size(), o.size()});
    // first_difference giving back `common` means no difference was found in the shared columns.
    if (lo < common && cols_.first_difference(o.cols_, lo, common) != common) return false;
    for (int c = std::max(lo, common); c < hi && c < std::max(size(), o.size()); c++)
        if (!(at(c) == o.at(c))) return false;
    return true;
}

// Blank columns after the last used one make no difference, nor do versions and touched ranges.
bool Track::operator==(const Track &o) const {
    if (!(instrument() == o.instrument())) return false;
    int n = used();
    if (n != o.used()) return false;
    return same_columns(o, 0, n);
}

// A song has at least one track: set_tracks ignores an empty list and remove_track refuses the
// last one.
Song::Song() : tracks_(1) {}

Song &Song::operator=(const Song &o) {
    if (this != &o) *this = Song(o);
    return *this;
}

Song &Song::operator=(Song &&o) {
    if (this == &o) return *this;
    // Only ever set here, so a layout change not yet taken is not lost by a later assignment.
    if (o.track_count() != track_count()) layout_changed_ = true;
    if (o.track_count() == track_count()) {
        // Track by track, so each counts as touched all over.
        for (int i = 0; i < track_count(); i++)
            tracks_[(size_t)i] = std::move(o.tracks_[(size_t)i]);
    } else {
        tracks_ = std::move(o.tracks_);
    }
    settings = std::move(o.settings);
    format = o.format;
    // The other song's active track is taken over, held to the tracks there are.
    active_ = std::min(o.active_, track_count() - 1);
    return *this;
}

void Song::set_active(int i) {
    active_ = std::clamp(i, 0, track_count() - 1);
}

void Song::set_tracks(std::vector<Track> t) {
    if (t.empty()) return;
    tracks_ = std::move(t);
    active_ = std::min(active_, track_count() - 1);
    layout_changed_ = true;
}

bool Song::add_track(const Track &t, int at) {
    if (track_count() >= MAX_TRACKS) return false;
    if (at < 0 || at > track_count()) at = track_count();
    tracks_.insert(tracks_.begin() + at, t);
    // The same track stays active although its index moves: with track 1 active, an insert at 1
    // makes it 2.
    if (active_ >= at && track_count() > 1) active_++;
    layout_changed_ = true;
    return true;
}

bool Song::remove_track(int i) {
    if (track_count() <= 1 || i < 0 || i >= track_count()) return false;
    tracks_.erase(tracks_.begin() + i);
    // Removing a track before the active one lowers the index to follow it. Removing the active
    // one makes the next track active, or the previous when it was the last.
    if (active_ > i || active_ >= track_count()) active_ = std::max(active_ - 1, 0);
    layout_changed_ = true;
    return true;
}

bool Song::take_layout_changed() {
    bool was = layout_changed_;
    layout_changed_ = false;
    return was;
}

bool Song::one_guitar() const {
    return track_count() == 1 && track(0).strings() == 6 && !track(0).percussion;
}

void Song::clear() {
    for (Track &t : tracks_) t.clear();
}

// Takes the active track's record only; the others keep theirs, which others_touched reports.
Touched Song::take_touched() {
    return track().take_touched();
}

bool Song::others_touched() const {
    for (int i = 0; i < track_count(); i++)
        if (i != active_ && tracks_[(size_t)i].touched().lo >= 0) return true;
    return false;
}

// The format and the active track are not compared.
bool Song::operator==(const Song &o) const {
    return settings == o.settings && tracks_ == o.tracks_;
}

ColumnMarks song_marks(const Song &song, int track, int col) {
    if (track < 0 || track >= song.track_count() || col < 0) return {};
    const Track &own = song.track(track);
    const bool bar = own.at(col).is_bar();
    // -1 stands for the track itself, which is asked first; the others follow in order. The first
    // column with structure marks wins whole: marks of several tracks are not merged.
    for (int i = -1; i < song.track_count(); i++) {
        if (i == track) continue;
        const Track &t = i < 0 ? own : song.track(i);
        // Most columns have no mark: passed without a look at the table.
        if (col >= t.size() || !t.at(col).mark) continue;
        // Another track's marks apply only when both columns are bar lines or neither is, as the
        // same column number may otherwise be a different place in the music.
        if (i >= 0 && t.at(col).is_bar() != bar) continue;
        const ColumnMarks &m = t.at(col).marks();
        if (!m.structure()) continue;
        ColumnMarks out = m;
        // A chord name belongs to its own track and is not shared with the structure marks.
        out.chord.clear();
        return out;
    }
    return {};
}

ColumnMarks song_marks(const Song &song, int col) {
    return song_marks(song, song.active(), col);
}

// Merges the marks of columns from..to, `to` included. Flags and endings add up and the highest
// repeat count is kept; the first section and jump found win, but the last tempo and time
// signature do, being those in force at the end.
ColumnMarks marks_between(const Song &song, int track, int from, int to) {
    ColumnMarks out;
    if (track < 0 || track >= song.track_count()) return out;
    for (int c = std::max(from, 0); c <= to && c < song.track(track).size(); c++) {
        ColumnMarks m = song_marks(song, track, c);
        if (!m.structure()) continue;
        out.repeat_open = out.repeat_open || m.repeat_open;
        out.repeat_close = std::max(out.repeat_close, m.repeat_close);
        out.endings |= m.endings;
        if (out.section.empty()) out.section = m.section;
        if (m.tempo) out.tempo = m.tempo;
        if (m.beats > 0 && m.beat_type > 0) {
            out.beats = m.beats;
            out.beat_type = m.beat_type;
        }
        out.segno = out.segno || m.segno;
        out.coda = out.coda || m.coda;
        out.fine = out.fine || m.fine;
        out.to_coda = out.to_coda || m.to_coda;
        if (out.jump == Jump::NONE) out.jump = m.jump;
    }
    return out;
}

// A chord name alone counts too, since the mark is only tested for being there. Stopping at used()
// misses none, as a column with a mark is not blank.
bool song_has_marks(const Song &song) {
    for (const Track &t : song.tracks())
        for (int c = 0, n = t.used(); c < n; c++)
            if (t.at(c).mark) return true;
    return false;
}
