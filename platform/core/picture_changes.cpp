#include "platform/core/picture_changes.h"

#include <algorithm>
#include <cstring>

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
    : w_(width), h_(height), top_(height), bottom_(-1), left_(width), right_(-1), kept_(width - 1) {}

template <typename Pixel>
void PictureChangeFinder::row(int y, const Pixel* a, const Pixel* b) {
    if (w_ <= 0 || y < 0 || y >= h_) return;
    // In place: only the part of the row outside the box found so far is
    // searched, so once the box is wide a row costs one comparison.
    if (!same(a, b, w_)) {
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
        kept_ = std::min(kept_, 1 + firstDifference(a + 1, b + 2, kept_ - 1));
        if (a[0] != b[1]) firstColumn_ = true;
    }
}

template void PictureChangeFinder::row<uint8_t>(int, const uint8_t*, const uint8_t*);
template void PictureChangeFinder::row<uint32_t>(int, const uint32_t*, const uint32_t*);

PictureChanges PictureChangeFinder::result() const {
    PictureChanges changes;
    if (w_ <= 0 || h_ <= 0 || bottom_ < 0) return changes;   // unchanged
    changes.changed = {left_, top_, right_ - left_ + 1, bottom_ - top_ + 1};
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
