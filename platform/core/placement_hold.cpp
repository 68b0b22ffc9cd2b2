// Whether the window manager lets a window stand where it is placed (see
// the header).
#include "platform/core/placement_hold.h"

namespace plat {

HoldVerdict windowSeen(PlacementHold hold, bool framed, const ScreenRect& placed,
                       const ScreenRect& seen) {
    switch (hold) {
    case PlacementHold::Free: return {PlacementHold::Free, !(seen == placed)};
    case PlacementHold::Framing:
    case PlacementHold::Asking:
        // Once the frame is told, what comes next is the user's; before,
        // the place may still be a passing one.
        return {framed ? PlacementHold::Free : hold, false};
    case PlacementHold::Held: {
        // A floating window moved is the user's; a tile's size is the
        // window manager's. Held it stays: the next tile is no move either.
        const bool sameSize = seen.width() == placed.width() && seen.height() == placed.height();
        return {PlacementHold::Held, sameSize && !(seen == placed)};
    }
    }
    return {hold, false};
}

HoldTimeout waitOver(PlacementHold hold, const ScreenRect& placed, const ScreenRect& seen) {
    if (seen == placed) return {PlacementHold::Free, false};
    switch (hold) {
    case PlacementHold::Framing: return {PlacementHold::Asking, true};
    case PlacementHold::Asking: return {PlacementHold::Held, false};
    default: return {hold, false};
    }
}

}  // namespace plat
