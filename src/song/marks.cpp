// The table of marks: entries in chunks that never move, so a number given
// out reads without a lock while new ones are added.
#include "song/marks.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// Gives each distinct set of marks a small number and turns the number back into the marks, and
// converts ending masks and jumps to and from text. mark_number hashes the marks and looks for an
// equal entry under the table's lock, storing a new one if there is none; mark_entry follows a
// number back without the lock. That works because an entry is complete before count rises to
// cover it, and its chunk is never replaced. The text helpers share no state with the table.
constexpr int CHUNK = 256;
constexpr int MAX_NUMBER = 65535;

struct Table {
    // The array has 65535 / 256 + 1 = 256 pointers and never grows. Number 300 is slot 44 of chunk
    // 1; slot 0 of chunk 0 stays unused, since numbers start at 1.
    std::unique_ptr<ColumnMarks[]> chunks[MAX_NUMBER / CHUNK + 1];
    std::atomic<int> count{0}; // numbers 1..count are given out
    std::mutex lock;
    // A multimap, because different marks can share a hash. Used only under lock.
    std::unordered_multimap<size_t, int> by_hash;
};

Table &table() {
    static Table *t = new Table; // never destroyed: columns outlive statics at exit
    return *t;
}

size_t hash_of(const ColumnMarks &m) {
    size_t h = std::hash<std::string>{}(m.section) * 31 + std::hash<std::string>{}(m.chord);
    auto mix = [&](size_t v) { h = h * 1000003u ^ v; };
    mix((size_t)m.repeat_open);
    mix((size_t)m.repeat_close);
    mix((size_t)m.endings);
    mix((size_t)m.tempo);
    mix((size_t)m.beats * 64 + (size_t)m.beat_type);
    mix((size_t)m.segno | (size_t)m.coda << 1 | (size_t)m.fine << 2 | (size_t)m.to_coda << 3);
    mix((size_t)m.jump);
    return h;
}

// The number must be within 1..count: beyond it the chunk may not be allocated yet.
const ColumnMarks &slot(Table &t, int number) {
    return t.chunks[number / CHUNK][number % CHUNK];
}

} // namespace

bool ColumnMarks::structure() const {
    ColumnMarks m = *this;
    m.chord.clear();
    return !m.empty();
}

int mark_number(const ColumnMarks &m) {
    if (m.empty()) return 0;
    Table &t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    size_t h = hash_of(m);
    auto [lo, hi] = t.by_hash.equal_range(h);
    // The hash only narrows the search; full equality decides.
    for (auto it = lo; it != hi; ++it)
        if (slot(t, it->second) == m) return it->second;
    int n = t.count.load() + 1;
    // Checked after the search, so marks already stored still get their number when the table is
    // full.
    if (n > MAX_NUMBER) return -1;
    auto &chunk = t.chunks[n / CHUNK];
    if (!chunk) chunk = std::make_unique<ColumnMarks[]>(CHUNK);
    chunk[n % CHUNK] = m;
    t.by_hash.emplace(h, n);
    t.count.store(n); // published once the entry is whole
    return n;
}

const ColumnMarks &mark_entry(unsigned short number) {
    static const ColumnMarks none;
    Table &t = table();
    // This load pairs with the store in mark_number: a reader that sees the new count also sees
    // the chunk pointer and entry written before it.
    if (number == 0 || number > t.count.load()) return none;
    return slot(t, number);
}

std::string endings_text(uint32_t endings) {
    std::string out;
    for (int i = 0; i < ENDING_MAX;) {
        if (!(endings >> i & 1)) {
            i++;
            continue;
        }
        // j runs to the last bit of an unbroken run. Mask 0b10111 gives the run 0..2, written
        // "1.-3.", then bit 4 alone, so "1.-3.,5."; a run of just two is written with a comma,
        // "1.,2.".
        int j = i;
        while (j + 1 < ENDING_MAX && (endings >> (j + 1) & 1)) j++;
        if (!out.empty()) out += ",";
        out += std::to_string(i + 1) + ".";
        if (j > i) out += (j == i + 1 ? "," : "-") + std::to_string(j + 1) + ".";
        i = j + 1;
    }
    return out;
}

bool parse_endings(const std::string &text, uint32_t &endings) {
    uint32_t mask = 0;
    size_t i = 0;
    // Reads at most three digits, so v cannot overflow, and moves i past them and one optional
    // dot.
    auto number = [&](int &v) {
        v = 0;
        size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - from < 3)
            v = v * 10 + (text[i++] - '0');
        if (i < text.size() && text[i] == '.') i++;
        return i > from && v >= 1 && v <= ENDING_MAX;
    };
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') i++;
        if (i == text.size()) break;
        int a, b;
        if (!number(a)) return false;
        b = a;
        if (i < text.size() && text[i] == '-') {
            i++;
            if (!number(b) || b < a) return false;
        }
        for (int k = a; k <= b; k++) mask |= 1u << (k - 1);
        while (i < text.size() && text[i] == ' ') i++;
        if (i < text.size()) {
            if (text[i] != ',') return false;
            i++;
        }
    }
    // Empty or blank text sets no bit and is refused. The caller's mask is written only on
    // success.
    if (!mask) return false;
    endings = mask;
    return true;
}

namespace {
struct JumpName {
    Jump jump;
    const char *text, *word;
};
// NONE has no row, so both lookups fall through to "" for it.
constexpr JumpName JUMPS[] = {
    {Jump::DA_CAPO, "D.C.", "dc"},
    {Jump::DAL_SEGNO, "D.S.", "ds"},
    {Jump::DA_CAPO_AL_FINE, "D.C. al Fine", "dc-fine"},
    {Jump::DA_CAPO_AL_CODA, "D.C. al Coda", "dc-coda"},
    {Jump::DAL_SEGNO_AL_FINE, "D.S. al Fine", "ds-fine"},
    {Jump::DAL_SEGNO_AL_CODA, "D.S. al Coda", "ds-coda"},
};
} // namespace

const char *jump_text(Jump j) {
    for (const JumpName &n : JUMPS)
        if (n.jump == j) return n.text;
    return "";
}

const char *jump_word(Jump j) {
    for (const JumpName &n : JUMPS)
        if (n.jump == j) return n.word;
    return "";
}

bool jump_from_word(const std::string &w, Jump &j) {
    for (const JumpName &n : JUMPS)
        if (w == n.word) {
            j = n.jump;
            return true;
        }
    return false;
}
