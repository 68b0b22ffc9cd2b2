#include "platform/desktop/picture_changes.h"

#include <algorithm>
#include <cstring>

namespace plat {
namespace desk {

namespace {

// Rows are compared a block at a time with memcmp, which is much faster
// than a loop of words; only the block that differs is searched word by word.
constexpr int kBlock = 16;

bool same(const uint32_t* a, const uint32_t* b, int n) {
    return n <= 0 || std::memcmp(a, b, static_cast<size_t>(n) * sizeof *a) == 0;
}

// The first index in [0, n) where a and b differ, n if none.
int firstDifference(const uint32_t* a, const uint32_t* b, int n) {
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
int lastDifference(const uint32_t* a, const uint32_t* b, int n) {
    for (int end = n; end > 0; end -= kBlock) {
        const int i = std::max(0, end - kBlock);
        if (same(a + i, b + i, end - i)) continue;
        for (int j = end - 1; j >= i; --j)
            if (a[j] != b[j]) return j;
    }
    return -1;
}

}  // namespace

PictureChanges findPictureChanges(const uint32_t* now, const uint32_t* old, int w, int h) {
    PictureChanges changes;
    if (w <= 0 || h <= 0) return changes;

    // In place: the extent of the pixels that differ.
    int top = 0, bottom = h - 1;
    while (top < h && same(now + static_cast<size_t>(top) * w, old + static_cast<size_t>(top) * w, w)) ++top;
    if (top == h) return changes;   // unchanged
    while (same(now + static_cast<size_t>(bottom) * w, old + static_cast<size_t>(bottom) * w, w)) --bottom;
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const uint32_t* a = now + static_cast<size_t>(y) * w;
        const uint32_t* b = old + static_cast<size_t>(y) * w;
        left = std::min(left, firstDifference(a, b, left));
        if (left < w)
            right = std::max(right, right + 1 + lastDifference(a + right + 1, b + right + 1, w - right - 1));
    }
    changes.changed = {left, top, right - left + 1, bottom - top + 1};
    const long inPlace = static_cast<long>(changes.changed.width) * changes.changed.height;

    // Moved one column left: columns 1 .. kept - 1 are the old ones moved.
    // Column 0 is compared on its own, since a line graph's leftmost
    // column is drawn differently (its stroke toward a sample off the
    // picture), and would otherwise spoil the scroll every time.
    int kept = w - 1;
    bool firstColumn = false;
    for (int y = 0; y < h && kept > 1; ++y) {
        const uint32_t* a = now + static_cast<size_t>(y) * w;
        const uint32_t* b = old + static_cast<size_t>(y) * w;
        kept = std::min(kept, 1 + firstDifference(a + 1, b + 2, kept - 1));
        if (a[0] != b[1]) firstColumn = true;
    }
    const long scrolled = w >= 3 && kept > 1 ? static_cast<long>(w - kept) * h + (firstColumn ? h : 0) : -1;

    if (scrolled > 0 && scrolled < inPlace) {
        changes.scroll = true;
        if (firstColumn) changes.rects[changes.count++] = {0, 0, 1, h};
        changes.rects[changes.count++] = {kept, 0, w - kept, h};
    } else {
        changes.rects[changes.count++] = changes.changed;
    }
    return changes;
}

}  // namespace desk
}  // namespace plat
