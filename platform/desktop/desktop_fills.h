// A tick's new columns of the gauge's picture are mostly the background
// with a stroke or a bar across them. Sent as rectangles of one colour
// each they take a few dozen bytes where their pixels take kilobytes (two
// columns of the largest picture at scale 2: 6 KB, over a page of the
// socket's buffer), and the server fills them without reading an image.
// No X in here, so the plan is tested alone.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/desktop/desktop_scale.h"

namespace plat {
namespace desk {

// In screen pixels.
struct FillRect {
    int x, y, width, height;
};

struct ColourFills {
    uint32_t word;  // the server's pixel, 0x00RRGGBB
    std::vector<FillRect> rects;
};

// The bytes of the requests: a change of the fill colour, a list of
// rectangles, an image's header and its words.
constexpr long kGcChangeBytes = 16;
constexpr long kFillListBytes = 12;
constexpr long kFillRectBytes = 8;
constexpr long kImageBytes = 24;

class FillPlan {
public:
    // Columns of words, row by row (column i of a row at words[i], the next
    // row count words on), top of them at picture row top; column i lands
    // on picture column (x + i) % wrap. Each run of one colour down a
    // column becomes a rectangle at the scale, one run as wide as the
    // neighbouring columns that have it too. False, and the plan left
    // unfinished, once it would send more bytes than the image (imageBytes).
    bool make(const uint32_t* words, int count, int height, int top, int x, int wrap,
              const ScreenScale& scale, long imageBytes);
    // The colours used, each with its rectangles.
    int colourCount() const { return used_; }
    const ColourFills& colour(int i) const { return colours_[static_cast<size_t>(i)]; }
    long bytes() const { return bytes_; }

private:
    struct Run {
        int top, height, colour, rect;
    };
    int colourOf(uint32_t word);
    std::vector<ColourFills> colours_;  // kept between plans, with their room
    int used_ = 0;
    long bytes_ = 0;
    std::vector<Run> last_, runs_;  // the previous column's runs and this one's
};

}  // namespace desk
}  // namespace plat
