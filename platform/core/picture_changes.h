// What a window showing `old` must be sent to show `now`: the gauge's
// picture usually moves one column left and gains a column at the right,
// so a scroll by the server and two thin strips beat sending the picture.
// The drawing finds this row by row while it copies a picture over the old
// one, so the rows are read once, when they are in the cache anyway.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

struct PixelRect {
    int x, y, width, height;
};

// What a rectangle costs the server, in pixels copied: each request and
// each row it touches count as well as its pixels (a row is a page and a
// cache line that a once-a-second client finds cold), so a tall narrow
// strip costs about as much as a wide one. A pixel sent costs more than
// one copied: it crosses the socket first.
constexpr long kRectCost = 1024;
constexpr long kRowCost = 128;
constexpr long kSentPixelCost = 4;
inline long copyCost(const PixelRect& r) {
    return kRectCost + static_cast<long>(r.height) * (kRowCost + r.width);
}
inline long sendCost(const PixelRect& r) {
    return kRectCost + static_cast<long>(r.height) * (kRowCost + kSentPixelCost * r.width);
}

struct PictureChanges {
    // To make a copy of `old` into `now`: first turn the columns one to the
    // left, old column 0 coming round to the last (a ring of columns),
    bool scroll = false;
    // then send these rectangles of `now`: with a turn, the columns drawn
    // anew, each with just the rows that differ from what the turn left.
    int count = 0;
    PixelRect rects[2];
    // Where `now` differs from `old` in place: all a window showing `old`
    // needs of a full copy of `now` (empty when nothing changed).
    PixelRect changed{0, 0, 0, 0};
    // The same, closer: rectangles within `changed` that hold every pixel
    // that differs, each a run of columns with the rows that differ there.
    // A trace that jumps in a few places needs far less than its box.
    static constexpr int kMostAreas = 16;
    int areaCount = 0;
    PixelRect areas[kMostAreas];
};

// Takes the two pictures a row at a time, in any order; the rows are
// width pixels of one type (bytes or words).
class PictureChangeFinder {
public:
    PictureChangeFinder(int width, int height);
    // Whether the row differs in place.
    template <typename Pixel>
    bool row(int y, const Pixel* now, const Pixel* old);
    PictureChanges result() const;

    // Columns are followed in bands this wide for the areas (wider on a
    // picture of more than 64 bands, so a row's bands fit in one word).
    static constexpr int kBand = 16;
    static constexpr int kMostBands = 64;

private:
    int w_, h_;
    int band_;                         // columns in a band
    int top_, bottom_, left_, right_;  // the box that differs in place
    std::vector<uint64_t> rowBands_;   // each row's bands that differ, a bit each
    uint64_t bands_ = 0;               // every band that differs in some row
    int kept_;                         // columns 1 .. kept_ - 1 are old ones moved left
    // Rows where a column drawn anew differs from what the turn leaves
    // there: the last (old column 0) and column 0 (old column 1).
    int lastTop_, lastBottom_, firstTop_, firstBottom_;
};

extern template bool PictureChangeFinder::row<uint8_t>(int, const uint8_t*, const uint8_t*);
extern template bool PictureChangeFinder::row<uint32_t>(int, const uint32_t*, const uint32_t*);

// Both pictures are width x height pixels, row after row.
template <typename Pixel>
PictureChanges findPictureChanges(const Pixel* now, const Pixel* old, int width, int height) {
    PictureChangeFinder finder(width, height);
    for (int y = 0; y < height; ++y)
        finder.row(y, now + static_cast<long>(y) * width, old + static_cast<long>(y) * width);
    return finder.result();
}

}  // namespace plat
