#include "platform/core/picture_changes.h"

#include <algorithm>
#include <cstring>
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

// Whether a band of two rows is the same. A whole band of bytes is four
// SSE2 compares and one branch, with no call.
template <typename Pixel>
bool sameBand(const Pixel* a, const Pixel* b, int n) {
    return same(a, b, n);
}

#if defined(__SSE2__)
template <>
bool sameBand<uint8_t>(const uint8_t* a, const uint8_t* b, int n) {
    auto eq = [&](int i) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
    };
    if (n == 64) {
        const __m128i all = _mm_and_si128(_mm_and_si128(eq(0), eq(16)), _mm_and_si128(eq(32), eq(48)));
        return _mm_movemask_epi8(all) == 0xFFFF;
    }
    int i = 0;
    for (; i + 16 <= n; i += 16)
        if (_mm_movemask_epi8(eq(i)) != 0xFFFF) return false;
    for (; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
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

}  // namespace

PictureChangeFinder::PictureChangeFinder(int width, int height)
    : w_(width), h_(height), top_(height), bottom_(-1), left_(width), right_(-1), kept_(width - 1) {
    const int bands = width > 0 ? (width + kBand - 1) / kBand : 0;
    bandTop_.assign(static_cast<size_t>(bands), height);
    bandBottom_.assign(static_cast<size_t>(bands), -1);
}


template <typename Pixel>
void PictureChangeFinder::row(int y, const Pixel* a, const Pixel* b) {
    if (w_ <= 0 || y < 0 || y >= h_) return;
    // In place, band by band, for the rows each band needs; the box's
    // edges are searched only outside the box found so far, so once it is
    // wide a row costs no more.
    bool differs = false;
    for (int band = 0, x = 0; x < w_; ++band, x += kBand) {
        if (sameBand(a + x, b + x, std::min(kBand, w_ - x))) continue;
        differs = true;
        int& bandTop = bandTop_[static_cast<size_t>(band)];
        int& bandBottom = bandBottom_[static_cast<size_t>(band)];
        bandTop = std::min(bandTop, y);
        bandBottom = std::max(bandBottom, y);
    }
    if (differs) {
        top_ = std::min(top_, y);
        bottom_ = std::max(bottom_, y);
        if (left_ > 0) left_ = std::min(left_, firstDifference(a, b, left_));
        if (right_ < w_ - 1)
            right_ = std::max(right_, right_ + 1 + lastDifference(a + right_ + 1, b + right_ + 1, w_ - right_ - 1));
    }
    // Moved one column left: columns 1 .. kept - 1 are the old ones moved.
    // Column 0 is compared on its own, since a line graph's leftmost
    // column is drawn differently (its stroke toward a sample off the
    // picture), and would otherwise spoil the scroll every time.
    if (kept_ > 1) {
        if (!same(a + 1, b + 2, kept_ - 1)) kept_ = std::min(kept_, 1 + firstDifference(a + 1, b + 2, kept_ - 1));
        if (a[0] != b[1]) firstColumn_ = true;
    }
}

template void PictureChangeFinder::row<uint8_t>(int, const uint8_t*, const uint8_t*);
template void PictureChangeFinder::row<uint32_t>(int, const uint32_t*, const uint32_t*);

PictureChanges PictureChangeFinder::result() const {
    PictureChanges changes;
    if (w_ <= 0 || h_ <= 0 || bottom_ < 0) return changes;   // unchanged
    changes.changed = {left_, top_, right_ - left_ + 1, bottom_ - top_ + 1};
    // Neighbouring bands go together unless that copies many more pixels
    // than apart: each rectangle costs the server about as much as this.
    constexpr long kRectCost = 2048;
    for (size_t band = 0; band < bandTop_.size(); ++band) {
        if (bandBottom_[band] < 0) continue;
        const int x = std::max(left_, static_cast<int>(band) * kBand);
        const int right = std::min(right_ + 1, static_cast<int>(band + 1) * kBand);
        const PixelRect next{x, bandTop_[band], right - x, bandBottom_[band] - bandTop_[band] + 1};
        if (changes.areaCount > 0) {
            PixelRect& last = changes.areas[changes.areaCount - 1];
            const int top = std::min(last.y, next.y);
            const int bottom = std::max(last.y + last.height, next.y + next.height);
            const PixelRect merged{last.x, top, next.x + next.width - last.x, bottom - top};
            const long apart = static_cast<long>(last.width) * last.height + static_cast<long>(next.width) * next.height;
            const bool adjacent = last.x + last.width == next.x;
            if ((adjacent && static_cast<long>(merged.width) * merged.height <= apart + kRectCost) ||
                changes.areaCount == PictureChanges::kMostAreas) {
                last = merged;
                continue;
            }
        }
        changes.areas[changes.areaCount++] = next;
    }
    const long inPlace = static_cast<long>(changes.changed.width) * changes.changed.height;
    const long scrolled =
        w_ >= 3 && kept_ > 1 ? static_cast<long>(w_ - kept_) * h_ + (firstColumn_ ? h_ : 0) : -1;
    if (scrolled > 0 && scrolled < inPlace) {
        changes.scroll = true;
        if (firstColumn_) changes.rects[changes.count++] = {0, 0, 1, h_};
        changes.rects[changes.count++] = {kept_, 0, w_ - kept_, h_};
    } else {
        changes.rects[changes.count++] = changes.changed;
    }
    return changes;
}

}  // namespace plat
