// Whether the window manager lets a top-level window stand where the
// platform placed it. Right after a map it is still framing the window,
// and the places the window passes through are its own, not the user's;
// a tiling window manager never lets the window stand where it was put.
// What the window manager does with the window is taken as the user's
// placement only once it has told the frame, or shown the window where it
// was placed; while it holds the window elsewhere, only a move that keeps
// the window's size is (a floating window dragged), never a tile.
#pragma once

#include "platform/core/monitor_placement.h"

namespace plat {

enum class PlacementHold {
    Framing,  // mapped; the window manager has told no frame yet
    Asking,   // framing took too long: placed once more, waiting again
    Free,     // framed: what the window manager does now is the user's
    Held,     // it keeps the window elsewhere (a tile): the placement stands
};

// The window manager showed the window's client area at seen; placed is
// where the platform has it, framed whether the window manager has told
// the frame since the map. take: seen is the user's placement.
struct HoldVerdict {
    PlacementHold next;
    bool take;
};
HoldVerdict windowSeen(PlacementHold hold, bool framed, const ScreenRect& placed,
                       const ScreenRect& seen);

// The wait of hold ran out with the window at seen: Framing asks once more
// (again: true), Asking gives up and holds.
struct HoldTimeout {
    PlacementHold next;
    bool again;
};
HoldTimeout waitOver(PlacementHold hold, const ScreenRect& placed, const ScreenRect& seen);

}  // namespace plat
