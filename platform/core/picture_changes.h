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

struct PictureChanges {
    // To make a copy of `old` into `now`: first move the columns
    // 1 .. width - 1 one to the left,
    bool scroll = false;
    // then send these rectangles of `now`.
    int count = 0;
    PixelRect rects[2];
    // Where `now` differs from `old` in place: all a window showing `old`
    // needs of a full copy of `now` (empty when nothing changed).
    PixelRect changed{0, 0, 0, 0};
    // The same, closer: rectangles within `changed` that hold every pixel
    // that differs, each a run of columns with the rows that differ there.
    // A trace that jumps in a few places needs far less than its box.
    static constexpr int kMostAreas = 8;
    int areaCount = 0;
    PixelRect areas[kMostAreas];
};

// Takes the two pictures a row at a time, in any order; the rows are
// width pixels of one type (bytes or words).
class PictureChangeFinder {
public:
    PictureChangeFinder(int width, int height);
    template <typename Pixel>
    void row(int y, const Pixel* now, const Pixel* old);
    PictureChanges result() const;

    // Columns are followed in bands of this many for the areas.
    static constexpr int kBand = 64;

private:
    int w_, h_;
    int top_, bottom_, left_, right_;   // the box that differs in place
    std::vector<int> bandTop_, bandBottom_;   // rows that differ in each band
    int kept_;                          // columns 1 .. kept_ - 1 are old ones moved left
    bool firstColumn_ = false;          // column 0 differs from old column 1
};

extern template void PictureChangeFinder::row<uint8_t>(int, const uint8_t*, const uint8_t*);
extern template void PictureChangeFinder::row<uint32_t>(int, const uint32_t*, const uint32_t*);

// Both pictures are width x height pixels, row after row.
template <typename Pixel>
PictureChanges findPictureChanges(const Pixel* now, const Pixel* old, int width, int height) {
    PictureChangeFinder finder(width, height);
    for (int y = 0; y < height; ++y)
        finder.row(y, now + static_cast<long>(y) * width, old + static_cast<long>(y) * width);
    return finder.result();
}

}  // namespace plat
