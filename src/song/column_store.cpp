// A track's columns in shared chunks (song.h, ColumnStore).
#include "song/song.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace {

static_assert(std::is_trivially_copyable_v<Column>, "columns move as bytes");

// Runs of columns from several places, laid end to end into new chunks.
struct Piece {
    const Column *cols;
    int count;
};

// out = the mask's bytes of src, the rest of keep's; len columns. Four
// columns are 176 bytes, eleven vectors of 16 with the same mask each time.
void blend(Column *out, const Column *keep, const Column *src, int len, const unsigned char *mask) {
    typedef unsigned char V __attribute__((vector_size(16)));
    constexpr int GROUP = 4, VECS = GROUP * (int)sizeof(Column) / 16;
    static_assert(GROUP * sizeof(Column) % 16 == 0, "four columns are whole vectors");
    unsigned char group[GROUP * sizeof(Column)];
    for (int i = 0; i < GROUP; i++) memcpy(group + i * sizeof(Column), mask, sizeof(Column));
    V m[VECS];
    memcpy(m, group, sizeof group);
    auto *o = reinterpret_cast<unsigned char *>(out);
    auto *k = reinterpret_cast<const unsigned char *>(keep);
    auto *s = reinterpret_cast<const unsigned char *>(src);
    int i = 0;
    for (; i + GROUP <= len; i += GROUP) {
        for (int w = 0; w < VECS; w++) {
            V a, b;
            memcpy(&a, s + 16 * w, 16);
            memcpy(&b, k + 16 * w, 16);
            a = (a & m[w]) | (b & ~m[w]);
            memcpy(o + 16 * w, &a, 16);
        }
        o += sizeof group;
        k += sizeof group;
        s += sizeof group;
    }
    for (size_t b = 0; b < (size_t)(len - i) * sizeof(Column); b++)
        o[b] = (unsigned char)((s[b] & group[b]) | (k[b] & ~group[b]));
}

// Chunks freed are kept for the next ones, up to a few megabytes: a move of
// some parts of every column makes the song's later chunks anew at each key,
// and handing them back to the system each time would cost a page fault for
// every 4 kB of them when they are made again.
class ChunkPool {
  public:
    static ChunkPool &get() {
        static ChunkPool pool;
        return pool;
    }
    void *take(size_t bytes) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (bytes == bytes_ && !free_.empty()) {
                void *p = free_.back();
                free_.pop_back();
                return p;
            }
        }
        return ::operator new(bytes);
    }
    void give(void *p, size_t bytes) noexcept {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (bytes_ == 0) bytes_ = bytes;
            if (bytes == bytes_ && free_.size() < KEPT) {
                try {
                    free_.push_back(p);
                    return;
                } catch (const std::bad_alloc &) {
                }
            }
        }
        ::operator delete(p);
    }

  private:
    ~ChunkPool() {
        for (void *p : free_) ::operator delete(p);
    }
    static constexpr size_t KEPT = 256; // 5.8 MB
    std::mutex lock_;
    std::vector<void *> free_;
    size_t bytes_ = 0;
};

template <class T> struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U> PoolAllocator(const PoolAllocator<U> &) {}
    T *allocate(size_t n) { return static_cast<T *>(ChunkPool::get().take(n * sizeof(T))); }
    void deallocate(T *p, size_t n) noexcept { ChunkPool::get().give(p, n * sizeof(T)); }
    template <class U> bool operator==(const PoolAllocator<U> &) const { return true; }
};

} // namespace

std::shared_ptr<ColumnStore::Chunk> ColumnStore::new_chunk() {
    return std::allocate_shared_for_overwrite<Chunk>(PoolAllocator<Chunk>{});
}

ColumnStore &ColumnStore::operator=(ColumnStore &&o) noexcept {
    if (this == &o) return *this;
    chunks_ = std::move(o.chunks_);
    starts_.swap(o.starts_);
    size_ = o.size_;
    hint_ = o.hint_;
    o.chunks_.clear();
    o.starts_.assign(1, 0);
    o.size_ = 0;
    o.hint_ = 0;
    return *this;
}

int ColumnStore::search(int i) const {
    int h = hint_;
    // A walk along the song, on or back, goes to the next chunk.
    if (h + 1 < chunks() && starts_[(size_t)h + 1] <= i && i < starts_[(size_t)h + 2])
        h++;
    else if (h > 0 && starts_[(size_t)h - 1] <= i && i < starts_[(size_t)h])
        h--;
    else
        h = (int)(std::upper_bound(starts_.begin(), starts_.end() - 1, i) - starts_.begin()) - 1;
    hint_ = h;
    return h;
}

Column *ColumnStore::own(int h) {
    ChunkPtr &c = chunks_[(size_t)h];
    if (c.use_count() > 1) {
        ChunkPtr mine = new_chunk();
        memcpy(mine->cols(), c->cols(), sizeof(Column) * (size_t)count(h));
        c = std::move(mine);
    }
    return c->cols();
}

Column &ColumnStore::write(int i) {
    int h = find(i);
    return own(h)[i - starts_[(size_t)h]];
}

// Chunks first..last-1 give way to `with`, of counts[] columns each. The
// room is made first; what follows cannot fail.
void ColumnStore::splice(int first, int last, std::vector<ChunkPtr> &with,
                         const std::vector<int> &counts) {
    size_t m = with.size();
    chunks_.reserve(chunks_.size() - (size_t)(last - first) + m);
    starts_.reserve(starts_.size() - (size_t)(last - first) + m);
    int base = starts_[(size_t)first];
    int delta = -(starts_[(size_t)last] - base);
    for (int c : counts) delta += c;
    chunks_.erase(chunks_.begin() + first, chunks_.begin() + last);
    chunks_.insert(chunks_.begin() + first, std::make_move_iterator(with.begin()),
                   std::make_move_iterator(with.end()));
    starts_.erase(starts_.begin() + first + 1, starts_.begin() + last + 1);
    std::vector<int>::iterator at = starts_.begin() + first + 1;
    for (int c : counts) {
        base += c;
        at = starts_.insert(at, base) + 1;
    }
    for (; at != starts_.end(); ++at) *at += delta;
    size_ += delta;
    hint_ = std::clamp(first, 0, std::max(chunks() - 1, 0));
}

void ColumnStore::replace(int first, int count_out, const Column *cols, int k) {
    if (count_out == 0 && k == 0) return;
    // The chunks the change falls in, h1..h2, and the columns of theirs
    // before it (left) and after it (right).
    int h1 = 0, h2 = 0, left = 0, right = 0;
    if (!chunks_.empty()) {
        h1 = first < size_ ? find(first) : chunks() - 1;
        left = first - starts_[(size_t)h1];
        h2 = count_out > 0 ? find(first + count_out - 1) : h1;
        right = starts_[(size_t)h2 + 1] - (first + count_out);
    }
    int total = left + k + right;
    if (!chunks_.empty() && h1 == h2 && total >= 1 && total <= CHUNK) {
        // Within one chunk: its later columns move, no other chunk changes.
        Column *c = own(h1);
        memmove(c + left + k, c + left + count_out, sizeof(Column) * (size_t)right);
        if (k) memcpy(c + left, cols, sizeof(Column) * (size_t)k);
        for (size_t j = (size_t)h1 + 1; j < starts_.size(); j++) starts_[j] += k - count_out;
        size_ += k - count_out;
    } else {
        // The columns around the change and the new ones laid end to end
        // into as few chunks as hold them, evenly filled.
        int m = (total + CHUNK - 1) / CHUNK;
        std::vector<ChunkPtr> made;
        std::vector<int> counts;
        made.reserve((size_t)m);
        counts.reserve((size_t)m);
        const Column *c1 = chunks_.empty() ? nullptr : chunks_[(size_t)h1]->cols();
        const Column *c2 = chunks_.empty() ? nullptr : chunks_[(size_t)h2]->cols();
        Piece pieces[3] = {{c1, left}, {cols, k}, {c2 ? c2 + (count(h2) - right) : nullptr, right}};
        int piece = 0, from = 0;
        for (int i = 0; i < m; i++) {
            int n = total / m + (i < total % m ? 1 : 0);
            ChunkPtr ch = new_chunk();
            for (int filled = 0; filled < n;) {
                while (from == pieces[piece].count) {
                    piece++;
                    from = 0;
                }
                int take = std::min(n - filled, pieces[piece].count - from);
                memcpy(ch->cols() + filled, pieces[piece].cols + from,
                       sizeof(Column) * (size_t)take);
                filled += take;
                from += take;
            }
            made.push_back(std::move(ch));
            counts.push_back(n);
        }
        if (chunks_.empty())
            splice(0, 0, made, counts);
        else
            splice(h1, h2 + 1, made, counts);
    }
    if (k < count_out && size_ > 0) merge_small(find(std::min(first, size_ - 1)));
}

// A chunk left small by a take out joins a neighbour it fits with, so the
// chunks stay few. Only a help: without the memory for it nothing changes.
void ColumnStore::merge_small(int h) {
    if (count(h) >= CHUNK / 4) return;
    int with = -1;
    if (h + 1 < chunks() && count(h) + count(h + 1) <= CHUNK)
        with = h + 1;
    else if (h > 0 && count(h - 1) + count(h) <= CHUNK)
        with = h - 1;
    if (with < 0) return;
    int a = std::min(h, with), b = std::max(h, with);
    try {
        ChunkPtr ch = new_chunk();
        memcpy(ch->cols(), chunks_[(size_t)a]->cols(), sizeof(Column) * (size_t)count(a));
        memcpy(ch->cols() + count(a), chunks_[(size_t)b]->cols(),
               sizeof(Column) * (size_t)count(b));
        std::vector<ChunkPtr> made{std::move(ch)};
        std::vector<int> counts{count(a) + count(b)};
        splice(a, b + 1, made, counts);
    } catch (const std::bad_alloc &) {
    }
}

void ColumnStore::overwrite(int first, const Column *cols, int k) {
    // Every chunk made its own first: then the writes cannot fail.
    for (int h = k > 0 ? find(first) : 0, end = first + k;
         k > 0 && h < chunks() && starts_[(size_t)h] < end; h++)
        own(h);
    for (int done = 0; done < k;) {
        int h = find(first + done);
        int at = first + done - starts_[(size_t)h];
        int take = std::min(k - done, count(h) - at);
        memcpy(chunks_[(size_t)h]->cols() + at, cols + done, sizeof(Column) * (size_t)take);
        done += take;
    }
}

void ColumnStore::assign(int n, const Column &fill) {
    ColumnStore fresh;
    fresh.resize(n, fill);
    *this = std::move(fresh);
}

void ColumnStore::resize(int n, const Column &fill) {
    if (n < size_) {
        // The chunks keep their bytes; only the count of the last one shrinks.
        int h = n > 0 ? find(n - 1) : 0;
        int keep = n > 0 ? h + 1 : 0;
        chunks_.resize((size_t)keep);
        starts_.resize((size_t)keep + 1);
        starts_[(size_t)keep] = n;
        size_ = n;
        hint_ = std::clamp(hint_, 0, std::max(keep - 1, 0));
        return;
    }
    if (n == size_) return;
    // The last chunk filled up, then new full ones.
    int last = chunks() - 1;
    int room = last >= 0 ? CHUNK - count(last) : 0;
    int more = n - size_ - std::min(room, n - size_);
    std::vector<ChunkPtr> made;
    made.reserve((size_t)((more + CHUNK - 1) / CHUNK));
    for (int left = more; left > 0; left -= CHUNK) {
        made.push_back(new_chunk());
        std::uninitialized_fill_n(made.back()->cols(), std::min(left, CHUNK), fill);
    }
    chunks_.reserve(chunks_.size() + made.size());
    starts_.reserve(starts_.size() + made.size());
    if (room > 0 && n > size_) {
        Column *c = own(last);
        int add = std::min(room, n - size_);
        std::uninitialized_fill_n(c + count(last), add, fill);
        size_ += add;
        starts_[(size_t)last + 1] = size_;
    }
    for (size_t i = 0; i < made.size(); i++) {
        int add = std::min(n - size_, CHUNK);
        chunks_.push_back(std::move(made[i]));
        size_ += add;
        starts_.push_back(size_);
    }
}

void ColumnStore::move_bytes(int from, int to, int by, const unsigned char *mask) {
    int lo = from + by, hi = to + by; // the columns written
    if (lo >= hi) return;
    int h_lo = find(lo), h_hi = find(hi - 1);
    // New chunks for those written, made from the old ones, which stay as
    // they were until the end: a column's bytes come from the old song.
    std::vector<ChunkPtr> made;
    made.reserve((size_t)(h_hi - h_lo + 1));
    for (int h = h_lo; h <= h_hi; h++) {
        ChunkPtr ch = new_chunk();
        const Column *old = chunks_[(size_t)h]->cols();
        int s = starts_[(size_t)h], n = count(h);
        int a = std::max(lo, s) - s, b = std::min(hi, s + n) - s;
        memcpy(ch->cols(), old, sizeof(Column) * (size_t)a);
        memcpy(ch->cols() + b, old + b, sizeof(Column) * (size_t)(n - b));
        for (int done = a; done < b;) {
            int src = s + done - by;
            int g = find(src);
            int take = std::min(b - done, starts_[(size_t)g + 1] - src);
            blend(ch->cols() + done, old + done,
                  chunks_[(size_t)g]->cols() + (src - starts_[(size_t)g]), take, mask);
            done += take;
        }
        made.push_back(std::move(ch));
    }
    for (int h = h_lo; h <= h_hi; h++) chunks_[(size_t)h] = std::move(made[(size_t)(h - h_lo)]);
}

int ColumnStore::first_difference(const ColumnStore &o, int lo, int hi) const {
    while (lo < hi) {
        int a = find(lo), b = o.find(lo);
        int len = std::min({hi, starts_[(size_t)a + 1], o.starts_[(size_t)b + 1]}) - lo;
        const Column *pa = chunks_[(size_t)a]->cols() + (lo - starts_[(size_t)a]);
        const Column *pb = o.chunks_[(size_t)b]->cols() + (lo - o.starts_[(size_t)b]);
        // Shared columns are the same without a look.
        if (pa != pb && memcmp(pa, pb, sizeof(Column) * (size_t)len) != 0) {
            int i = 0;
            while (memcmp(pa + i, pb + i, sizeof(Column)) == 0) i++;
            return lo + i;
        }
        lo += len;
    }
    return hi;
}
