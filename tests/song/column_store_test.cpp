// A track's column store against a plain vector of columns: every kind of
// change, over many chunks and across their bounds, and copies taken on the
// way that must not see the changes made after them.
#include "song/song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A column no other column of the test is alike: its number in its bytes.
Column numbered(int n) {
    Column c = blank_column();
    c.tab[0] = (short)(n & 0x7fff);
    c.tab[1] = (short)(n >> 15);
    c.pitch[0] = (short)(n % 1000);
    c.lyric[0] = (char)('a' + n % 26);
    c.mark = (unsigned short)(n % 7);
    return c;
}

void expect_same(const ColumnStore &store, const std::vector<Column> &model,
                 const std::string &what) {
    ASSERT_EQ(store.size(), (int)model.size()) << what;
    for (int i = 0; i < store.size(); i++)
        ASSERT_EQ(memcmp(&store[i], &model[(size_t)i], sizeof(Column)), 0)
            << what << ", column " << i;
    // Backwards too: a walk back goes through the chunks the other way.
    for (int i = store.size() - 1; i >= 0; i -= 37)
        ASSERT_EQ(memcmp(&store[i], &model[(size_t)i], sizeof(Column)), 0) << what;
}

// The model's move of the masked bytes, column by column from a copy.
void model_move(std::vector<Column> &m, int from, int to, int by, const unsigned char *mask) {
    const std::vector<Column> old = m;
    for (int j = from; j < to; j++) {
        auto *out = reinterpret_cast<unsigned char *>(&m[(size_t)(j + by)]);
        auto *src = reinterpret_cast<const unsigned char *>(&old[(size_t)j]);
        for (size_t b = 0; b < sizeof(Column); b++)
            out[b] = (unsigned char)((src[b] & mask[b]) | (out[b] & ~mask[b]));
    }
}

} // namespace

TEST(ColumnStoreTest, EveryChangeMatchesAVectorAndCopiesKeepTheirColumns) {
    std::mt19937 rng(20240601);
    auto below = [&](int n) { return n > 0 ? (int)(rng() % (unsigned)n) : 0; };
    // Counts that fall inside a chunk, fill one, and span several.
    const int sizes[] = {1,
                         2,
                         3,
                         7,
                         100,
                         ColumnStore::CHUNK - 1,
                         ColumnStore::CHUNK,
                         ColumnStore::CHUNK + 1,
                         3 * ColumnStore::CHUNK + 5};
    auto some = [&] { return sizes[below((int)(sizeof sizes / sizeof sizes[0]))]; };
    unsigned char mask[sizeof(Column)];
    for (size_t b = 0; b < sizeof mask; b++) mask[b] = b % 3 ? 0xff : 0x00;

    ColumnStore store;
    std::vector<Column> model;
    std::vector<std::pair<ColumnStore, std::vector<Column>>> copies;
    int next = 0;
    for (int step = 0; step < 3000; step++) {
        int op = below(8);
        int n = (int)model.size();
        std::string what = "step " + std::to_string(step) + " op " + std::to_string(op);
        if (op == 0 || n == 0) { // put in
            int at = below(n + 1), k = some();
            std::vector<Column> cols;
            for (int i = 0; i < k; i++) cols.push_back(numbered(next++));
            store.replace(at, 0, cols.data(), k);
            model.insert(model.begin() + at, cols.begin(), cols.end());
        } else if (op == 1) { // take out
            int first = below(n), count = std::min(some(), n - first);
            store.replace(first, count, nullptr, 0);
            model.erase(model.begin() + first, model.begin() + first + count);
        } else if (op == 2) { // both
            int first = below(n), count = std::min(some(), n - first), k = some();
            std::vector<Column> cols;
            for (int i = 0; i < k; i++) cols.push_back(numbered(next++));
            store.replace(first, count, cols.data(), k);
            model.erase(model.begin() + first, model.begin() + first + count);
            model.insert(model.begin() + first, cols.begin(), cols.end());
        } else if (op == 3) { // written over
            int first = below(n), k = std::min(some(), n - first);
            std::vector<Column> cols;
            for (int i = 0; i < k; i++) cols.push_back(numbered(next++));
            store.overwrite(first, cols.data(), k);
            std::copy(cols.begin(), cols.end(), model.begin() + first);
        } else if (op == 4) { // one column written
            int i = below(n);
            store.write(i) = numbered(next);
            model[(size_t)i] = numbered(next++);
        } else if (op == 5) { // longer or shorter
            int to = below(2) ? n + some() : below(n + 1);
            Column fill = numbered(next++);
            store.resize(to, fill);
            model.resize((size_t)to, fill);
        } else if (op == 6) { // some bytes moved on or back
            int by = below(2) ? some() : -some();
            int from = std::max(0, -by) + below(n), to = from + some();
            to = std::min(to, by > 0 ? n - by : n);
            if (from >= to) continue;
            store.move_bytes(from, to, by, mask);
            model_move(model, from, to, by, mask);
        } else if (copies.size() < 6) {
            copies.emplace_back(store, model);
        } else {
            copies.erase(copies.begin() + below((int)copies.size()));
        }
        // Kept short: the store's changes are local, a long song only hides them.
        if (model.size() > 6000) {
            store.resize(3000, blank_column());
            model.resize(3000);
        }
        expect_same(store, model, what);
        if (HasFatalFailure()) return;
        for (const auto &[copy, kept] : copies) {
            expect_same(copy, kept, what + ", a copy");
            if (HasFatalFailure()) return;
        }
    }
}

TEST(ColumnStoreTest, FirstDifferenceFindsTheColumnWhereverTheChunksFall) {
    ColumnStore a;
    std::vector<Column> cols;
    for (int i = 0; i < 3000; i++) cols.push_back(numbered(i));
    a.replace(0, 0, cols.data(), (int)cols.size());
    // b holds the same columns in chunks cut elsewhere.
    ColumnStore b;
    for (int i = 0; i < 3000; i += 100) b.replace(i, 0, cols.data() + i, 100);
    ColumnStore shared = a;
    struct Case {
        int changed; // -1: none
        int lo, hi, expected;
    } cases[] = {
        {-1, 0, 3000, 3000},     {0, 0, 3000, 0},       {511, 0, 3000, 511},
        {512, 0, 3000, 512},     {2999, 0, 3000, 2999}, {1500, 1501, 3000, 3000},
        {1500, 700, 1500, 1500},
    };
    for (const Case &c : cases) {
        ColumnStore x = b, y = shared;
        if (c.changed >= 0) {
            x.write(c.changed).tab[5] = 9;
            y.write(c.changed).tab[5] = 9;
        }
        EXPECT_EQ(a.first_difference(x, c.lo, c.hi), c.expected) << c.changed;
        EXPECT_EQ(a.first_difference(y, c.lo, c.hi), c.expected) << c.changed << " shared";
    }
    EXPECT_EQ(a.first_difference(shared, 0, 3000), 3000) << "a copy is the same columns";
}
