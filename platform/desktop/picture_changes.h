// What a window showing `old` must be sent to show `now`: the gauge's
// picture usually moves one column left and gains a column at the right,
// so a scroll by the server and two thin strips beat sending the picture.
// No X in here, so it is tested without a display.
#pragma once

#include <cstdint>

namespace plat {
namespace desk {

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
};

// Both pictures are width x height words, row after row.
PictureChanges findPictureChanges(const uint32_t* now, const uint32_t* old, int width, int height);

}  // namespace desk
}  // namespace plat
