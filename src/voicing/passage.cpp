// The passage fingering: a dynamic program over the columns (Viterbi). A
// state is one of a column's candidate fingerings with the fret the hand's
// first finger is at; the cheapest path through the states is the fingering.
#include "voicing/passage.h"

#include "song/global.h"
#include "song/tuning.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace {

// Candidates kept per column: enough for every way a single note or a
// chord is played in practice, and a bound on the work.
constexpr size_t MAX_CANDIDATES = 16;
constexpr int OPEN_STRINGS_MAX = 8;
// A note left out costs more than any fingering of a passage could.
constexpr double SKIP_COST = 1e6;
// Steps of one column's search: far more than the six notes of a chord on
// six strings take (720 orders at most), and a bound for eight notes on
// eight strings or a column of more notes than strings.
constexpr long SEARCH_STEPS = 50000;

struct Candidate {
    std::vector<NotePlace> places; // per note, in the order given
    double cost = 0;               // its own cost, before the moves to it
    int lo = 0, hi = 0;            // lowest and highest fretted fret; lo 0: all open
    double mean_string = 0;        // where the column lies across the neck
};

struct ColumnCandidates {
    std::vector<Candidate> list;
    bool whole = true; // the first one plays every note within the limits
};

class CandidateSearch {
  public:
    CandidateSearch(const std::vector<int> &notes, const std::vector<int> &open,
                    const PassageWeights &w, const PassageLimits &lim)
        : notes_(notes), open_(open), w_(w), lim_(lim) {
        order_.resize(notes.size());
        std::iota(order_.begin(), order_.end(), 0);
        std::stable_sort(order_.begin(), order_.end(),
                         [&](int a, int b) { return notes[(size_t)a] < notes[(size_t)b]; });
        place_.assign(notes.size(), {});
    }

    // Every fingering within `reach` (or none), leaving notes out only
    // when `may_skip`.
    void run(int reach, bool may_skip) {
        reach_ = reach;
        may_skip_ = may_skip;
        used_ = 0;
        skipped_ = 0;
        steps_ = 0;
        visit(0, 0, 0);
    }

    std::vector<Candidate> found;

  private:
    void visit(size_t k, int lo, int hi) {
        if (++steps_ > SEARCH_STEPS) return;
        if (may_skip_ && best_skipped_ >= 0 && skipped_ > best_skipped_) return;
        if (k == order_.size()) {
            finish(lo, hi);
            return;
        }
        int i = order_[k];
        int p = notes_[(size_t)i];
        for (int s = 0; s < (int)open_.size(); s++) {
            if (used_ & (1u << s)) continue;
            int f = p - open_[(size_t)s];
            if (f < 0 || f > lim_.top_fret) continue;
            int nlo = lo, nhi = hi;
            if (f > 0) {
                nlo = lo == 0 ? f : std::min(lo, f);
                nhi = std::max(hi, f);
                if (nhi - nlo > reach_) continue;
            }
            used_ |= 1u << s;
            place_[(size_t)i] = {s, f};
            visit(k + 1, nlo, nhi);
            used_ &= ~(1u << s);
        }
        if (may_skip_) {
            place_[(size_t)i] = {};
            skipped_++;
            visit(k + 1, lo, hi);
            skipped_--;
        }
    }

    void finish(int lo, int hi) {
        if (may_skip_) {
            if (best_skipped_ < 0 || skipped_ < best_skipped_) {
                best_skipped_ = skipped_;
                found.clear();
            }
        }
        Candidate c;
        c.places = place_;
        c.lo = lo;
        c.hi = hi;
        double cost = SKIP_COST * skipped_;
        int strings = 0, sum = 0;
        for (const NotePlace &np : place_) {
            if (np.string < 0) continue;
            strings++;
            sum += np.string;
            if (np.fret == 0)
                cost += w_.open;
            else
                cost += w_.fret * std::max(0, np.fret - w_.free_frets);
        }
        if (lo > 0) cost += w_.stretch * std::max(0, hi - lo - (lim_.hand - 1));
        c.cost = cost;
        c.mean_string = strings ? (double)sum / strings : 0;
        found.push_back(std::move(c));
    }

    const std::vector<int> &notes_;
    const std::vector<int> &open_;
    const PassageWeights &w_;
    const PassageLimits &lim_;
    std::vector<int> order_;
    std::vector<NotePlace> place_;
    unsigned used_ = 0;
    int reach_ = 0;
    bool may_skip_ = false;
    int skipped_ = 0;
    int best_skipped_ = -1;
    long steps_ = 0;
};

ColumnCandidates candidates(const std::vector<int> &notes, const std::vector<int> &open,
                            const PassageWeights &w, const PassageLimits &lim) {
    ColumnCandidates out;
    CandidateSearch search(notes, open, w, lim);
    // More notes than strings can never be played whole: straight to the
    // search that leaves notes out.
    if (notes.size() <= open.size()) {
        search.run(std::max(0, lim.reach), false);
        if (search.found.empty()) {
            // Beyond the reach: the stretch cost still weighs how far.
            out.whole = false;
            search.run(lim.top_fret, false);
        }
    }
    if (search.found.empty()) {
        out.whole = false;
        search.run(lim.top_fret, true);
    }
    std::vector<Candidate> &f = search.found;
    std::stable_sort(f.begin(), f.end(),
                     [](const Candidate &a, const Candidate &b) { return a.cost < b.cost; });
    if (f.size() <= MAX_CANDIDATES) {
        out.list = std::move(f);
        return out;
    }
    // The cheapest of each position first, so that a chord keeps its shape
    // up the neck however many cheaper ones there are near the nut; then the
    // cheapest of the rest.
    std::vector<bool> taken(f.size(), false);
    std::vector<int> positions;
    for (size_t i = 0; i < f.size() && out.list.size() < MAX_CANDIDATES; i++) {
        if (std::find(positions.begin(), positions.end(), f[i].lo) != positions.end()) continue;
        positions.push_back(f[i].lo);
        taken[i] = true;
        out.list.push_back(f[i]);
    }
    for (size_t i = 0; i < f.size() && out.list.size() < MAX_CANDIDATES; i++)
        if (!taken[i]) out.list.push_back(f[i]);
    std::stable_sort(out.list.begin(), out.list.end(),
                     [](const Candidate &a, const Candidate &b) { return a.cost < b.cost; });
    return out;
}

struct State {
    int cand;     // index into the column's candidates
    int hand;     // the first finger's fret; 0: not yet anywhere
    double total; // the cheapest passage ending in this state
    int back;     // the state of the previous sounding column, -1 at the start
};

// What the way back needs of a state once its column is done.
struct Trace {
    int back;
    int cand;
};

// The hand positions a candidate can be played from: the first finger at
// or below its lowest fret, the hand reaching its highest.
void hand_range(const Candidate &c, const PassageLimits &lim, int &from, int &to) {
    to = c.lo;
    from = std::max(1, c.hi - (lim.hand - 1));
    if (from > to) from = to; // a stretch: the first finger on the lowest
}

// The states of one column from those of the one before (none at the start).
void next_states(const std::vector<Candidate> &cands, const std::vector<State> &prev,
                 const std::vector<Candidate> &prev_cands, const PassageWeights &w,
                 const PassageLimits &lim, std::vector<State> &now) {
    now.clear();
    const double free_part = std::clamp(w.free_shift, 0, 100) / 100.0;
    for (int k = 0; k < (int)cands.size(); k++) {
        const Candidate &c = cands[(size_t)k];
        int from = 0, to = 0;
        if (c.lo > 0) hand_range(c, lim, from, to);
        if (prev.empty()) {
            for (int h = from; h <= to; h++) now.push_back({k, h, c.cost, -1});
            continue;
        }
        auto step = [&](const State &ps, int hand) {
            const Candidate &pc = prev_cands[(size_t)ps.cand];
            double cost = ps.total + c.cost;
            if (c.lo > 0 && ps.hand > 0 && hand != ps.hand) {
                double move = w.position + w.shift * std::abs(hand - ps.hand);
                // Open strings ringing give the hand time to move.
                cost += pc.lo == 0 ? move * free_part : move;
            }
            cost += w.cross * std::fabs(c.mean_string - pc.mean_string);
            return cost;
        };
        if (c.lo == 0) {
            // All open: the hand stays where it was, one state for each
            // place it can be.
            size_t first = now.size();
            for (int pi = 0; pi < (int)prev.size(); pi++) {
                const State &ps = prev[(size_t)pi];
                double cost = step(ps, ps.hand);
                auto same = std::find_if(now.begin() + (long)first, now.end(),
                                         [&](const State &st) { return st.hand == ps.hand; });
                if (same == now.end())
                    now.push_back({k, ps.hand, cost, pi});
                else if (cost < same->total) {
                    same->total = cost;
                    same->back = pi;
                }
            }
            continue;
        }
        for (int h = from; h <= to; h++) {
            State best{k, h, std::numeric_limits<double>::infinity(), -1};
            for (int pi = 0; pi < (int)prev.size(); pi++) {
                double cost = step(prev[(size_t)pi], h);
                if (cost < best.total) {
                    best.total = cost;
                    best.back = pi;
                }
            }
            now.push_back(best);
        }
    }
}

} // namespace

PassageFingering finger_passage(const std::vector<std::vector<int>> &columns,
                                const std::vector<int> &open_strings, const PassageWeights &w,
                                const PassageLimits &limits) {
    PassageFingering out;
    out.notes.resize(columns.size());
    std::vector<int> open(open_strings.begin(),
                          open_strings.begin() +
                              std::min<size_t>(open_strings.size(), OPEN_STRINGS_MAX));
    PassageLimits lim = limits;
    lim.hand = std::max(1, lim.hand);

    // Of every sounding column: where it is, where its states' traces and
    // its candidates' places start (candidate k's string and fret pairs
    // lie at 2 * k * notes). Only the column before keeps its whole states.
    struct Done {
        int column;
        size_t traces, places;
    };
    std::vector<Done> done;
    std::vector<Trace> traces;
    std::vector<signed char> places; // string and fret of each note, -1 -1 when left out
    std::vector<Candidate> prev_cands;
    std::vector<State> prev, now;

    for (size_t ci = 0; ci < columns.size(); ci++) {
        out.notes[ci].assign(columns[ci].size(), NotePlace{});
        if (columns[ci].empty()) continue;
        ColumnCandidates cc = candidates(columns[ci], open, w, lim);
        if (!cc.whole) out.unplayable.push_back((int)ci);
        if (cc.list.empty()) continue; // no string at all: nothing to place
        next_states(cc.list, prev, prev_cands, w, lim, now);
        done.push_back({(int)ci, traces.size(), places.size()});
        for (const State &st : now) traces.push_back({st.back, st.cand});
        for (const Candidate &c : cc.list)
            for (NotePlace np : c.places) {
                places.push_back((signed char)np.string);
                places.push_back((signed char)np.fret);
            }
        prev.swap(now);
        prev_cands = std::move(cc.list);
    }
    if (done.empty()) return out;

    // Back from the cheapest last state.
    int at =
        (int)(std::min_element(prev.begin(), prev.end(),
                               [](const State &a, const State &b) { return a.total < b.total; }) -
              prev.begin());
    for (size_t i = done.size(); i-- > 0;) {
        const Trace &t = traces[done[i].traces + (size_t)at];
        std::vector<NotePlace> &dst = out.notes[(size_t)done[i].column];
        const signed char *src = places.data() + done[i].places + 2 * (size_t)t.cand * dst.size();
        for (NotePlace &np : dst) {
            np = {src[0], src[1]};
            src += 2;
        }
        at = t.back;
    }
    return out;
}

PassageLimits search_limits() {
    PassageLimits lim;
    // SEARCH6 bounds how far a chord's frets lie from its lowest: the hand.
    if (SEARCH6 >= 1 && SEARCH6 <= lim.reach + 1) lim.hand = SEARCH6;
    return lim;
}

std::vector<int> finger_song(Song &song, int first, int end, bool from_tab, const PassageWeights &w,
                             const PassageLimits &limits) {
    first = std::max(first, 0);
    end = std::min(end, song.size());
    const int strings = song.track().strings();
    std::vector<int> open((size_t)strings);
    for (int s = 0; s < strings; s++) open[(size_t)s] = open_string_pitch(song.track(), s);
    std::vector<std::vector<int>> columns;
    for (int c = first; c < end; c++) {
        const Column &col = song.at(c);
        std::vector<int> pitches;
        if (from_tab) {
            for (int s = 0; s < strings; s++)
                if (is_fret(col.fret(s))) pitches.push_back(col.fret(s) + open[(size_t)s]);
        } else {
            for (short p : col.pitch)
                if (p < BAR_REMOVED) pitches.push_back(p);
        }
        columns.push_back(std::move(pitches));
    }
    PassageFingering f = finger_passage(columns, open, w, limits);
    std::vector<int> unplayable;
    for (int u : f.unplayable) unplayable.push_back(first + u);
    for (int c = first; c < end; c++) {
        const std::vector<int> &pitches = columns[(size_t)(c - first)];
        if (pitches.empty()) {
            if (from_tab) continue;
            // As Staff-->Tab brings a column without notes over: its marks
            // (a bar, a space) or nothing.
            Column *e = song.edit(c);
            for (int s = 0; s < 5; s++) e->tab[s] = e->pitch[s];
            e->tab[5] = e->pitch[4];
            for (int s = 6; s < strings; s++) e->set_fret(s, e->pitch[4]);
            e->kind_from_cells();
            continue;
        }
        Column *e = song.edit(c);
        for (int s = 0; s < std::max(strings, 6); s++) e->set_fret(s, NO_NOTE);
        for (const NotePlace &np : f.notes[(size_t)(c - first)])
            if (np.string >= 0) e->set_fret(np.string, (short)np.fret);
        e->kind_from_cells();
    }
    return unplayable;
}

std::vector<int> finger_staff_song(Song &song, int first, int end) {
    return finger_song(song, first, end, false, read_passage_weights().weights, search_limits());
}
