/*
 * Cuts each column of a pixel block into runs of one colour and turns them into rectangles. A run
 * that matches one in the column to its left widens that rectangle; otherwise it adds a new one to
 * its colour's list. The bytes to send are summed on the way, so a costly plan is given up early.
 */
#include "platform/desktop/desktop_fills.h"

#include <utility>

namespace plat {
namespace desk {

int FillPlan::colourOf(uint32_t word) {
    // A tick's columns hold two or three colours: a search is the quickest.
    for (int i = 0; i < used_; ++i)
        if (colours_[static_cast<size_t>(i)].word == word) return i;
    // Entries from used_ on are left from earlier plans and are reused before the vector grows.
    if (static_cast<size_t>(used_) == colours_.size()) colours_.emplace_back();
    ColourFills& c = colours_[static_cast<size_t>(used_)];
    c.word = word;
    c.rects.clear();
    bytes_ += kGcChangeBytes + kFillListBytes;
    return used_++;
}

bool FillPlan::make(const uint32_t* words, int count, int height, int top, int x, int wrap,
                    const ScreenScale& scale, long imageBytes) {
    used_ = 0;
    bytes_ = 0;
    last_.clear();
    const int n = scale.factor();
    int previous = -2;
    for (int i = 0; i < count; ++i) {
        // With x 98 and wrap 100, three columns land on 98, 99 and 0; the last starts new
        // rectangles.
        const int column = wrap > 0 ? (x + i) % wrap : x + i;
        // A run continues the previous column's only where the two lie side
        // by side on the screen.
        const bool besideLast = column == previous + 1;
        previous = column;
        runs_.clear();
        // Only moves forward, since both columns' runs are ordered by top.
        size_t l = 0;
        for (int y = 0; y < height;) {
            const uint32_t word = words[static_cast<size_t>(y) * static_cast<size_t>(count) + i];
            int end = y + 1;
            while (end < height &&
                   words[static_cast<size_t>(end) * static_cast<size_t>(count) + i] == word)
                ++end;
            Run run{y, end - y, 0, 0};
            while (besideLast && l < last_.size() && last_[l].top < y) ++l;
            if (besideLast && l < last_.size() && last_[l].top == y &&
                last_[l].height == run.height &&
                colours_[static_cast<size_t>(last_[l].colour)].word == word) {
                run.colour = last_[l].colour;
                run.rect = last_[l].rect;
                colours_[static_cast<size_t>(run.colour)]
                    .rects[static_cast<size_t>(run.rect)]
                    .width += n;
            } else {
                run.colour = colourOf(word);
                // Taken after colourOf, which may grow colours_ and move its entries.
                std::vector<FillRect>& rects = colours_[static_cast<size_t>(run.colour)].rects;
                run.rect = static_cast<int>(rects.size());
                rects.push_back({scale.toScreen(column), scale.toScreen(top + y), n,
                                 scale.toScreen(run.height)});
                bytes_ += kFillRectBytes;
                // Equal counts as too many: one rectangle costs 16 + 12 + 8 = 36 bytes, so an
                // imageBytes of 36 fails.
                if (bytes_ >= imageBytes) return false;
            }
            runs_.push_back(run);
            y = end;
        }
        std::swap(last_, runs_);
    }
    return true;
}

}  // namespace desk
}  // namespace plat
