// The search against a public chord book: every position of up to five
// notes, as a one-column song with the default weights. The counts describe
// the search; they are not targets.
#include "voicing_fixture.h"

#include <gtest/gtest-spi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Just enough JSON for the chord book: objects, arrays, numbers, strings,
// true, false, null.
struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    const Json *get(const std::string &key) const {
        auto it = fields.find(key);
        return it == fields.end() ? nullptr : &it->second;
    }
};

class JsonReader {
  public:
    explicit JsonReader(const std::string &s) : s_(s) {}

    bool parse(Json &out) {
        if (!value(out)) return false;
        skip();
        return pos_ == s_.size();
    }

  private:
    void skip() {
        while (pos_ < s_.size() && isspace((unsigned char)s_[pos_])) pos_++;
    }
    bool eat(char c) {
        skip();
        if (pos_ < s_.size() && s_[pos_] == c) {
            pos_++;
            return true;
        }
        return false;
    }
    bool word(const char *w) {
        size_t n = strlen(w);
        if (s_.compare(pos_, n, w) != 0) return false;
        pos_ += n;
        return true;
    }
    bool string(std::string &out) {
        if (!eat('"')) return false;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            if (s_[pos_] == '\\') {
                if (++pos_ >= s_.size()) return false;
                char e = s_[pos_];
                if (e == 'u') {
                    pos_ += 4; // names only: the code point does not matter here
                    out += '?';
                } else {
                    out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
                pos_++;
            } else {
                out += s_[pos_++];
            }
        }
        return eat('"');
    }
    bool value(Json &v) {
        skip();
        if (pos_ >= s_.size()) return false;
        char c = s_[pos_];
        if (c == '{') {
            pos_++;
            v.kind = Json::Object;
            if (eat('}')) return true;
            do {
                std::string key;
                Json item;
                if (!string(key) || !eat(':') || !value(item)) return false;
                v.fields.emplace(std::move(key), std::move(item));
            } while (eat(','));
            return eat('}');
        }
        if (c == '[') {
            pos_++;
            v.kind = Json::Array;
            if (eat(']')) return true;
            do {
                v.items.emplace_back();
                if (!value(v.items.back())) return false;
            } while (eat(','));
            return eat(']');
        }
        if (c == '"') {
            v.kind = Json::String;
            return string(v.text);
        }
        if (word("true")) {
            v.kind = Json::Bool;
            v.number = 1;
            return true;
        }
        if (word("false")) {
            v.kind = Json::Bool;
            return true;
        }
        if (word("null")) return true;
        char *end = nullptr;
        v.number = strtod(s_.c_str() + pos_, &end);
        if (end == s_.c_str() + pos_) return false;
        v.kind = Json::Number;
        pos_ = end - s_.c_str();
        return true;
    }

    const std::string &s_;
    size_t pos_ = 0;
};

struct Position {
    std::string name;
    int index;      // the position's place in its chord's list, 0 first
    short frets[6]; // real frets per string, NO_NOTE when muted
    std::vector<short> pitches;
    std::vector<short> book_pitches; // the book's own MIDI notes, less low E (40)
};

// The program's pitch 0 is the low E string open, MIDI note 40.
constexpr int LOW_E_MIDI = 40;

// Frets counted from baseFret (1 = baseFret itself); 0 is open, -1 muted.
bool read_position(const Json &pos, const std::string &name, int index, Position &out) {
    const Json *frets = pos.get("frets");
    const Json *base = pos.get("baseFret");
    if (!frets || frets->kind != Json::Array || frets->items.size() != 6) return false;
    int base_fret = base ? (int)base->number : 1;
    out.name = name;
    out.index = index;
    out.pitches.clear();
    out.book_pitches.clear();
    if (const Json *midi = pos.get("midi"))
        for (const Json &m : midi->items)
            out.book_pitches.push_back((short)(m.number - LOW_E_MIDI));
    std::sort(out.book_pitches.begin(), out.book_pitches.end());
    for (int s = 0; s < 6; s++) {
        int f = (int)frets->items[s].number;
        if (f < 0) {
            out.frets[s] = NO_NOTE;
            continue;
        }
        short real = (short)(f == 0 ? 0 : f + base_fret - 1);
        out.frets[s] = real;
        out.pitches.push_back((short)(real + open_pitch(s)));
    }
    std::sort(out.pitches.begin(), out.pitches.end());
    return true;
}

class ChordBookTest : public VoicingTest {};

TEST_F(ChordBookTest, PositionsOfUpToFiveNotes) {
    std::string path = shared_material("chords/guitar.json");
    if (path.empty()) GTEST_SKIP() << "no shared chord book";
    std::string text = read_file(path);
    Json book;
    ASSERT_TRUE(JsonReader(text).parse(book)) << "cannot read " << path;
    const Json *chords = book.get("chords");
    ASSERT_TRUE(chords && chords->kind == Json::Object);

    std::vector<Position> positions;
    int all_positions = 0;
    for (const auto &[key, list] : chords->fields)
        for (const Json &c : list.items) {
            const Json *suffix = c.get("suffix");
            const Json *pos = c.get("positions");
            if (!pos) continue;
            for (size_t k = 0; k < pos->items.size(); k++) {
                Position one;
                if (!read_position(pos->items[k], key + (suffix ? suffix->text : ""), (int)k, one))
                    continue;
                // The book's notes are the frets' notes: the tuning and the
                // fret counting are read as the book means them.
                EXPECT_EQ(one.pitches, one.book_pitches) << one.name << " position " << k;
                all_positions++;
                if (!one.pitches.empty() && one.pitches.size() <= 5) positions.push_back(one);
            }
        }
    ASSERT_FALSE(positions.empty());

    // The first, open-position fingerings of the everyday chords: the
    // search, with the default weights, finds the book's own.
    const std::vector<std::string> everyday = {"Cmajor", "Amajor", "Aminor", "C7", "A7", "Dminor"};
    int everyday_seen = 0;

    int playable = 0, as_in_book = 0;
    for (const Position &p : positions) {
        Init_TAB();
        for (auto &col : test_chords)
            for (short &cell : col) cell = NO_NOTE;
        for (size_t i = 0; i < p.pitches.size(); i++) test_chords[0][i] = p.pitches[i];
        auto r = run_with(Script().key(13), [] { Transpose(1); });
        ASSERT_FALSE(r.script_ran_out) << p.name;
        bool any = false, same = true;
        for (int s = 0; s < 6; s++) {
            if (TAB[0][s] < 22) any = true;
            if (TAB[0][s] != p.frets[s]) same = false;
        }
        // Whatever it chose must sound the book's pitches.
        if (any) {
            std::vector<short> sounded;
            for (int s = 0; s < 6; s++)
                if (TAB[0][s] < 22) sounded.push_back((short)(TAB[0][s] + open_pitch(s)));
            std::sort(sounded.begin(), sounded.end());
            EXPECT_EQ(sounded, p.pitches) << p.name;
        }
        if (p.index == 0 && std::find(everyday.begin(), everyday.end(), p.name) != everyday.end()) {
            everyday_seen++;
            EXPECT_TRUE(same) << p.name
                              << ": the book's first position is not what the search chose";
        }
        playable += any;
        as_in_book += any && same;
    }
    std::cout << "chord book: " << all_positions << " positions, " << positions.size()
              << " of up to five notes; " << playable << " playable, " << as_in_book
              << " fingered as in the book\n";
    RecordProperty("positions", (int)positions.size());
    RecordProperty("playable", playable);
    RecordProperty("as_in_book", as_in_book);
    EXPECT_EQ(everyday_seen, (int)everyday.size()) << "the book no longer has them all";
    EXPECT_GT(playable, 0);
}

// The test command must not pass with fewer tests in a clone without
// ../shared: there, material that is missing fails the tests reading it.
TEST(SharedMaterialTest, MissingMaterialFailsWhereEveryTestDependencyIsRequired) {
    if (test_deps_required()) {
        EXPECT_NONFATAL_FAILURE(shared_material("no-such-material"), "no-such-material");
    } else {
        EXPECT_EQ(shared_material("no-such-material"), "");
    }
    if (!shared_dir().empty()) {
        EXPECT_EQ(shared_material("pcx"), shared_dir() + "/pcx");
    }
}

} // namespace
