// The gauge's picture kept on the server, in a pixmap used as a ring of
// columns: a graph that moved one column left only moves the ring's
// origin, so a tick sends only the rows of the new columns that differ
// from the old columns whose place they take. The window gets only the
// parts that differ from what it showed: put straight from the surface
// while they are small, else copied from the ring, each in at most two
// plain (non-overlapping) blocks. What differs comes from the drawing
// itself (the core compares while it copies), so no copy of the picture
// is kept or compared here. New columns go as rectangles of one colour
// each when that is fewer bytes than their pixels, as it is for the
// background with a stroke or a bar across it. At a scale above 1 the
// server's copy and what is sent hold each of the program's pixels as a
// square of screen pixels; the same areas are sent, only larger.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/events.h"
#include "platform/desktop/desktop_fills.h"
#include "platform/desktop/desktop_scale.h"
#include "platform/desktop/desktop_state.h"

namespace plat {
namespace desk {

class ServerPicture {
public:
    ~ServerPicture();
    // False when the display's pixels are not 0x00RRGGBB words; the
    // caller then draws through FLTK.
    static bool usable();
    // Brings the server's copy up to date with the window's surface, taking
    // the changes drawing noted on it; puts into areas (room for
    // PictureChanges::kMostAreas) the parts of the picture that differ from
    // what it held (all of a new one), and returns how many.
    int update(HWND hwnd, const Surface& s, PixelRect* areas);
    // Copies that part of the picture (in its pixels) onto a drawable (a
    // window), in place.
    void copyTo(Drawable target, PixelRect r);
    // Brings those parts of a window showing the picture up to date: put
    // straight from the surface when they are few pixels in all on the
    // screen, else copied from the server's copy. For the few pixels of a
    // usual tick a put costs the server less than a copy: its rows come
    // warm with the request, and it touches one drawable, not two. Past
    // the budget (at scale 1 a band of the picture's height fits) the copy
    // is cheaper for both: it sends nothing, and the program turns no
    // pixels into words.
    void show(Drawable target, const Surface& s, const PixelRect* areas, int count);
    static constexpr long kMostPutPixels = 4096;
    // The most screen pixels one put of a whole picture sends.
    static constexpr long kMostBandPixels = 16384;
    void forget();

private:
    // The ring's columns for the picture's columns x .. x + width - 1: one
    // or two runs, as (ring column, picture column, width).
    template <typename Run>
    void ringRuns(int x, int width, Run run) const;
    // The surface's given columns (or, with none given, count columns from
    // first), rows top to bottom, side by side into the ring from ring
    // column ringX on.
    void putColumns(const Surface& s, const int* columns, int first, int count, int top, int height,
                    int ringX);
    // The same, as rectangles of one colour each, when that sends fewer
    // bytes than their pixels; false when it would not (nothing sent).
    bool fillColumns(const Surface& s, const int* columns, int first, int count, int top,
                     int height, int ringX);
    // The same columns as the server's words in words_, at the scale,
    // wrapped in an image; release() lets it go.
    XImage* gather(const Surface& s, const int* columns, int first, int count, int top, int height);
    // One row of them, unscaled, into out.
    static void gatherRow(const Surface& s, const int* columns, int first, int count, int y,
                          uint32_t* out);
    static void release(XImage* image);
    // Clips r to the picture; false when nothing of it is left.
    bool clipToPicture(PixelRect* r) const;
    void putAll(const Surface& s);

    Pixmap ring_ = 0;
    // One for the ring, one for the window: a GC moved to another drawable
    // is made ready for it anew, which costs the server more than a small
    // put does.
    GC gc_ = 0, windowGc_ = 0;
    int width_ = 0, height_ = 0;   // the picture's, in its own pixels
    ScreenScale scale_;            // the ring's and the window's, to those
    int origin_ = 0;               // the ring's column of the picture's column 0
    std::vector<uint32_t> words_;  // what one request sends
    std::vector<uint32_t> row_;    // one row of it, before the scale
    std::vector<uint32_t> plain_;  // columns to fill, before the scale
    FillPlan fills_;
    std::vector<XRectangle> rects_;
};

}  // namespace desk
}  // namespace plat
