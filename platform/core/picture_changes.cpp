#include "platform/core/picture_changes.h"

#include <algorithm>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {

namespace {

// Rows are compared a block at a time with memcmp, which is much faster
// than a loop of pixels; only the block that differs is searched pixel by pixel.
constexpr int kBlock = 32;

template <typename Pixel>
bool same(const Pixel* a, const Pixel* b, int n) {
    return n <= 0 || std::memcmp(a, b, static_cast<size_t>(n) * sizeof *a) == 0;
}

// The first index in [0, n) where a and b differ, n if none.
template <typename Pixel>
int firstDifference(const Pixel* a, const Pixel* b, int n) {
    if (same(a, b, n)) return n;
    for (int i = 0; i < n; i += kBlock) {
        const int end = std::min(n, i + kBlock);
        if (same(a + i, b + i, end - i)) continue;
        for (int j = i; j < end; ++j)
            if (a[j] != b[j]) return j;
    }
    return n;
}

// The bands of two rows that differ, a bit each, band 0 the lowest.
template <typename Pixel>
uint64_t comparedBands(const Pixel* a, const Pixel* b, int w, int band) {
    uint64_t bits = 0;
    for (int i = 0, x = 0; x < w; ++i, x += band)
        if (!same(a + x, b + x, std::min(band, w - x))) bits |= uint64_t{1} << i;
    return bits;
}

template <typename Pixel>
uint64_t differingBands(const Pixel* a, const Pixel* b, int w, int band) {
    return comparedBands(a, b, w, band);
}

#if defined(__SSE2__)
// Bands of 16 bytes, n of them (up to 16) with no branch: each band's
// difference (xor) is folded to one byte by saturating packs, which keep
// a word nonzero exactly when either of its bytes was, so byte i of the
// last pack is nonzero when band i differs. The last band may be short:
// it is the 16 bytes ending at w, less those of the band before; they lie
// in the row (w may be less than 16 when the row goes on to the left of a).
template <int N>
uint64_t sixteenBands(const uint8_t* a, const uint8_t* b, int w) {
    auto load = [](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    __m128i v[16];
    for (int i = 0; i + 1 < N; ++i) v[i] = _mm_xor_si128(load(a + 16 * i), load(b + 16 * i));
    const int at = w - 16;
    const __m128i own =
        _mm_cmpgt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                       _mm_set1_epi8(static_cast<char>(16 * (N - 1) - at - 1)));
    v[N - 1] = _mm_and_si128(own, _mm_xor_si128(load(a + at), load(b + at)));
    for (int i = N; i < 16; ++i) v[i] = _mm_setzero_si128();
    for (int k = 0; k < 8; ++k) v[k] = _mm_packs_epi16(v[2 * k], v[2 * k + 1]);
    for (int k = 0; k < 4; ++k) v[k] = _mm_packs_epi16(v[2 * k], v[2 * k + 1]);
    for (int k = 0; k < 2; ++k) v[k] = _mm_packs_epi16(v[2 * k], v[2 * k + 1]);
    v[0] = _mm_packs_epi16(v[0], v[1]);
    return static_cast<uint64_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(v[0], _mm_setzero_si128())) &
                                 0xFFFF);
}

template <int... N>
uint64_t sixteenBands(const uint8_t* a, const uint8_t* b, int w, std::integer_sequence<int, N...>) {
    using Bands = uint64_t (*)(const uint8_t*, const uint8_t*, int);
    static constexpr Bands byCount[] = {sixteenBands<N + 1>...};
    return byCount[(w + 15) / 16 - 1](a, b, w);
}

template <>
uint64_t differingBands<uint8_t>(const uint8_t* a, const uint8_t* b, int w, int band) {
    if (band != 16 || w < 16) return comparedBands(a, b, w, band);
    uint64_t bits = 0;
    for (int first = 0; first < w; first += 256)
        bits |= sixteenBands(a + first, b + first, std::min(256, w - first),
                             std::make_integer_sequence<int, 16>{})
                << (first / 16);
    return bits;
}
#endif

// The last index in [0, n) where a and b differ, -1 if none.
template <typename Pixel>
int lastDifference(const Pixel* a, const Pixel* b, int n) {
    for (int end = n; end > 0; end -= kBlock) {
        const int i = std::max(0, end - kBlock);
        if (same(a + i, b + i, end - i)) continue;
        for (int j = end - 1; j >= i; --j)
            if (a[j] != b[j]) return j;
    }
    return -1;
}

// The first and the last index in [from, from + n) of a row w pixels long
// where a and b differ (n at most a band); from + n, or from - 1, if none.
template <typename Pixel>
int firstInBand(const Pixel* a, const Pixel* b, int from, int n, int) {
    return from + firstDifference(a + from, b + from, n);
}

template <typename Pixel>
int lastInBand(const Pixel* a, const Pixel* b, int from, int n, int) {
    return from + lastDifference(a + from, b + from, n);
}

#if defined(__SSE2__)
// Bytes: one compare of the 16 that start (or end) the range, where they
// lie in the row, in place of a search byte by byte.
uint32_t differingBytes(const uint8_t* a, const uint8_t* b) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
}

template <>
int firstInBand<uint8_t>(const uint8_t* a, const uint8_t* b, int from, int n, int w) {
    if (n > 16 || from + 16 > w) return from + firstDifference(a + from, b + from, n);
    const uint32_t bits = differingBytes(a + from, b + from) & ((1u << n) - 1);
    return bits ? from + __builtin_ctz(bits) : from + n;
}

template <>
int lastInBand<uint8_t>(const uint8_t* a, const uint8_t* b, int from, int n, int) {
    const int at = from + n - 16;
    if (n > 16 || at < 0) return from + lastDifference(a + from, b + from, n);
    const uint32_t bits = differingBytes(a + at, b + at) & (0xFFFFu << (16 - n)) & 0xFFFFu;
    return bits ? at + 31 - __builtin_clz(bits) : from - 1;
}
#endif

}  // namespace

PictureChangeFinder::PictureChangeFinder(int width, int height)
    : w_(width),
      h_(height),
      top_(height),
      bottom_(-1),
      left_(width),
      right_(-1),
      kept_(width - 1),
      lastTop_(height),
      lastBottom_(-1),
      firstTop_(height),
      firstBottom_(-1) {
    // Bands of 16, or wider ones so that a row's bands fit in one word.
    const int most = kBand * kMostBands;
    band_ = width > most ? kBand * ((width + most - 1) / most) : kBand;
    rowBands_.assign(static_cast<size_t>(std::max(0, height)), 0);
}

template <typename Pixel>
bool PictureChangeFinder::row(int y, const Pixel* a, const Pixel* b) {
    if (w_ <= 0 || y < 0 || y >= h_) return false;
    // In place, band by band; the box's edges are searched only in the
    // row's first and last bands that differ, and there only outside the
    // box found so far, so once it is wide a row costs no more.
    const uint64_t bands = differingBands(a, b, w_, band_);
    rowBands_[static_cast<size_t>(y)] = bands;
    if (bands) {
        bands_ |= bands;
        top_ = std::min(top_, y);
        bottom_ = std::max(bottom_, y);
        const int first = __builtin_ctzll(bands) * band_;
        if (first < left_) {
            const int end = std::min(left_, first + band_);
            left_ = std::min(left_, firstInBand(a, b, first, end - first, w_));
        }
        const int lastBand = (63 - __builtin_clzll(bands)) * band_;
        const int last = std::max(lastBand, right_ + 1), end = std::min(w_, lastBand + band_);
        if (last < end) right_ = std::max(right_, lastInBand(a, b, last, end - last, w_));
    }
    // Turned one column left: columns 1 .. kept - 1 are the old ones moved.
    // Column 0 is compared on its own, since a line graph's leftmost
    // column is drawn differently (its stroke toward a sample off the
    // picture), and would otherwise spoil the turn every time.
    if (kept_ > 1) {
        if (!same(a + 1, b + 2, kept_ - 1))
            kept_ = std::min(kept_, 1 + firstDifference(a + 1, b + 2, kept_ - 1));
        if (a[0] != b[1]) {
            firstTop_ = std::min(firstTop_, y);
            firstBottom_ = std::max(firstBottom_, y);
        }
        if (a[w_ - 1] != b[0]) {
            lastTop_ = std::min(lastTop_, y);
            lastBottom_ = std::max(lastBottom_, y);
        }
    }
    return bands != 0;
}

template bool PictureChangeFinder::row<uint8_t>(int, const uint8_t*, const uint8_t*);
template bool PictureChangeFinder::row<uint32_t>(int, const uint32_t*, const uint32_t*);

PictureChanges PictureChangeFinder::result() const {
    PictureChanges changes;
    if (w_ <= 0 || h_ <= 0 || bottom_ < 0) return changes;  // unchanged
    changes.changed = {left_, top_, right_ - left_ + 1, bottom_ - top_ + 1};
    // Each band's first and last rows, from the rows' bits: a row is
    // looked at only until every band has been seen from that side.
    int bandTop[kMostBands], bandBottom[kMostBands];
    uint64_t seen = 0;
    for (int y = top_; y <= bottom_ && seen != bands_; ++y) {
        uint64_t fresh = rowBands_[static_cast<size_t>(y)] & ~seen;
        seen |= fresh;
        for (; fresh; fresh &= fresh - 1) bandTop[__builtin_ctzll(fresh)] = y;
    }
    seen = 0;
    for (int y = bottom_; y >= top_ && seen != bands_; --y) {
        uint64_t fresh = rowBands_[static_cast<size_t>(y)] & ~seen;
        seen |= fresh;
        for (; fresh; fresh &= fresh - 1) bandBottom[__builtin_ctzll(fresh)] = y;
    }
    // Bands go together when one rectangle costs the server no more than
    // two, or when there is no room left for another.
    for (uint64_t left = bands_; left; left &= left - 1) {
        const int band = __builtin_ctzll(left);
        const int x = std::max(left_, band * band_);
        const int right = std::min(right_ + 1, (band + 1) * band_);
        const PixelRect next{x, bandTop[band], right - x, bandBottom[band] - bandTop[band] + 1};
        if (changes.areaCount > 0) {
            PixelRect& last = changes.areas[changes.areaCount - 1];
            const int top = std::min(last.y, next.y);
            const int bottom = std::max(last.y + last.height, next.y + next.height);
            const PixelRect merged{last.x, top, next.x + next.width - last.x, bottom - top};
            if (copyCost(merged) <= copyCost(last) + copyCost(next) ||
                changes.areaCount == PictureChanges::kMostAreas) {
                last = merged;
                continue;
            }
        }
        changes.areas[changes.areaCount++] = next;
    }
    // After a turn, only the columns drawn anew are sent, each with the
    // rows that differ from what the turn left there.
    if (w_ >= 3 && kept_ > 1) {
        PictureChanges turned = changes;
        turned.scroll = true;
        if (firstBottom_ >= 0)
            turned.rects[turned.count++] = {0, firstTop_, 1, firstBottom_ - firstTop_ + 1};
        if (kept_ < w_ - 1) turned.rects[turned.count++] = {kept_, 0, w_ - kept_, h_};
        else if (lastBottom_ >= 0)
            turned.rects[turned.count++] = {w_ - 1, lastTop_, 1, lastBottom_ - lastTop_ + 1};
        long cost = 0;
        for (int i = 0; i < turned.count; ++i) cost += sendCost(turned.rects[i]);
        if (cost < sendCost(changes.changed)) return turned;
    }
    changes.rects[changes.count++] = changes.changed;
    return changes;
}

}  // namespace plat
