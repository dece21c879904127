// The search against a public chord book: every position of up to five
// notes, as a one-column song with the default weights. The counts describe
// the search; they are not targets.
#include "voicing_fixture.h"

#include "voicing/chord_names.h"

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
        for (auto col : test_chords)
            for (auto cell : col) cell = NO_NOTE;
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

// A chord name as (root, quality, bass), the spellings of a black key alike.
struct NameParts {
    int root = -1, bass = -1;
    std::string quality;
    bool operator==(const NameParts &) const = default;
};
NameParts name_parts(const std::string &name) {
    static const int LETTER[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    auto pc_at = [&](size_t &i) {
        int pc = LETTER[name[i] - 'A'];
        i++;
        if (i < name.size() && name[i] == '#')
            pc++, i++;
        else if (i < name.size() && name[i] == 'b')
            pc--, i++;
        return (pc + 12) % 12;
    };
    NameParts p;
    size_t i = 0;
    p.root = pc_at(i);
    size_t slash = name.find('/', i);
    p.quality = name.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
    p.bass = p.root;
    if (slash != std::string::npos) {
        size_t j = slash + 1;
        p.bass = pc_at(j);
    }
    return p;
}

// Every position of the book, named from its sounding notes: the book's
// name is the first offered for most, and among the first three for nearly
// all (the book calls many a shape chord-over-bass, Em/C, that reads as well
// as Cmaj7). The figures describe the namer; the floors keep it from sliding.
TEST(ChordNamesTest, TheBooksNamesAreOffered) {
    std::string path = shared_material("chords/guitar.json");
    if (path.empty()) GTEST_SKIP() << "no shared chord book";
    Json book;
    ASSERT_TRUE(JsonReader(read_file(path)).parse(book));
    const Json *chords = book.get("chords");
    ASSERT_TRUE(chords && chords->kind == Json::Object);
    int all = 0, first = 0, top3 = 0;
    std::map<std::string, int> missed;
    for (const auto &[key, list] : chords->fields)
        for (const Json &c : list.items) {
            std::string root = c.get("key")->text, suffix = c.get("suffix")->text;
            if (size_t k = root.find("sharp"); k != std::string::npos) root.replace(k, 5, "#");
            std::string quality = suffix == "major" ? "" : suffix == "minor" ? "m" : suffix;
            if (quality == "sus") quality = "sus4";
            if (quality.rfind("m/", 0) == 0) quality = "m" + quality.substr(1);
            NameParts want = name_parts(root + quality);
            for (const Json &pos : c.get("positions")->items) {
                std::vector<int> midi;
                for (const Json &m : pos.get("midi")->items) midi.push_back((int)m.number);
                std::vector<ChordName> names = name_chord(midi);
                all++;
                size_t at = names.size();
                for (size_t k = 0; k < names.size(); k++)
                    if (name_parts(names[k].name) == want) {
                        at = k;
                        break;
                    }
                first += at == 0;

                top3 += at < 3;
                if (at >= 3) missed[suffix]++;
            }
        }
    std::cout << "chord names: " << all << " positions, the book's name first for " << first
              << ", among the first three for " << top3 << "\n  missed by quality:";
    for (const auto &[q, n] : missed) std::cout << " " << q << " " << n;
    std::cout << "\n";
    ASSERT_GT(all, 3000);
    EXPECT_GE(first * 100, all * 70);
    EXPECT_GE(top3 * 100, all * 90);
}

// Readings a guitarist expects, spelled as chord sheets spell them.
TEST(ChordNamesTest, CommonShapesAndSpellings) {
    struct Case {
        std::vector<int> midi;
        std::string first;
        std::string also; // offered too ("" none to check)
    } cases[] = {
        {{45, 52, 57, 60, 64}, "Am", ""},       // open A minor
        {{40, 47, 52, 56, 59, 64}, "E", ""},    // open E
        {{45, 52, 55, 60, 64}, "Am7", "C6/A"},  // x02010
        {{47, 55, 62, 67}, "G/B", ""},          // first inversion
        {{42, 48, 52, 57}, "F#m7b5", "Gbm7b5"}, // 2x221x
        {{49, 56, 61, 64, 68}, "C#m", "Dbm"},   // barre at 4
        {{40, 47}, "E5", ""},                   // power chord
        {{48, 52, 58}, "C7", ""},               // shell voicing, no fifth
        {{50, 57, 62, 64}, "Dsus2", ""},        // xx0230
    };
    for (const Case &c : cases) {
        std::vector<ChordName> names = name_chord(c.midi);
        ASSERT_FALSE(names.empty()) << c.first;
        EXPECT_EQ(names[0].name, c.first);
        if (!c.also.empty()) {
            bool offered = false;
            for (const ChordName &n : names) offered = offered || n.name == c.also;
            EXPECT_TRUE(offered) << c.also << " for " << c.first;
        }
    }
    EXPECT_TRUE(name_chord({}).empty());
    EXPECT_TRUE(name_chord({60, 72}).empty()) << "an octave is no chord";
    EXPECT_TRUE(name_chord({60, 64}).empty()) << "nor a third";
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
