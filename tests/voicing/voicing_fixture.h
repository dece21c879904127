// Shared set-up for the voicing tests: empty tables, the default weights
// read from the fixture folder's search.prf (8 0 4 2 4).
#pragma once

#include "menus/menus.h" // Transpose: the conversion as the Tools menu runs it, messages and all
#include "support/harness.h"
#include "voicing/transpose.h"

#include <initializer_list>

class VoicingTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        Init_TAB();
        for (auto col : test_chords)
            for (auto cell : col) cell = NO_NOTE;
        Get_Pref();
    }

    static void set_pitches(int col, std::initializer_list<short> pitches) {
        int i = 0;
        for (short p : pitches) test_chords[col][i++] = p;
        for (; i < 5; i++) test_chords[col][i] = NO_NOTE;
    }

    // Frets per string 0..5; -1 leaves the string empty.
    static void set_frets(int col, std::initializer_list<short> frets) {
        int s = 0;
        for (short f : frets) TAB[col][s++] = f < 0 ? NO_NOTE : f;
        for (; s < 6; s++) TAB[col][s] = NO_NOTE;
    }

    static std::vector<short> tab_column(int col) { return TAB[col].values(); }
    static std::vector<short> pitch_column(int col) { return test_chords[col].values(); }
};

constexpr short X = NO_NOTE;
