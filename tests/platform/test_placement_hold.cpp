// Whether what the window manager does with a freshly mapped window is the
// user's placement: a window manager's framing and its tiles never are,
// a move of a floating window always is.
#include <gtest/gtest.h>

#include "platform/core/placement_hold.h"

namespace plat {
// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the enum's
// own namespace; without it a failed EXPECT_EQ on a hold would not show the state's name.
void PrintTo(PlacementHold h, std::ostream* out) {
    // Indexed by the enumerator's numeric value: the names must keep the enum's order, and a new
    // state needs its entry here or the lookup runs past the end.
    const char* names[] = {"Framing", "Asking", "Free", "Held"};
    *out << names[static_cast<int>(h)];
}
}  // namespace plat

namespace {

using plat::PlacementHold;
using plat::ScreenRect;

// Turns a size into edges: At(100, 119, 200, 81) becomes left 100, top 119, right 300, bottom 200.
ScreenRect At(int x, int y, int w, int h) { return ScreenRect{x, y, x + w, y + h}; }

// The rectangle asked for in every row of both tables; a row's seen differs from it in place, in
// size or in both.
const ScreenRect kPlaced = At(100, 119, 200, 81);

// Each row sets its own starting state, so nothing carries over between rows. From Free, a change
// of place or size alone is taken. From Held the size decides: 510 x 728 is a tile and is refused,
// while 200 x 81 at (412, 343) keeps the placed size and is taken.
TEST(PlacementHold, WhatTheWindowManagerShows) {
    struct Case {
        const char* name;
        PlacementHold hold;
        // Settles the Framing rows whatever the place: false stays Framing even at kPlaced, true
        // gives Free even at (86, 29).
        bool framed;
        ScreenRect seen;
        PlacementHold next;
        // Whether seen becomes the user's placement; the rows that expect it leave the state as it
        // was.
        bool take;
    };
    const Case cases[] = {
        // mutter 48 moves the window about while its frames client draws.
        {"framing, not yet framed, elsewhere: passing", PlacementHold::Framing, false,
         At(0, 39, 200, 81), PlacementHold::Framing, false},
        {"framing, not yet framed, where placed: may still pass", PlacementHold::Framing, false,
         kPlaced, PlacementHold::Framing, false},
        {"framing, the frame told: free, the place still the framing's", PlacementHold::Framing,
         true, At(86, 29, 200, 120), PlacementHold::Free, false},
        {"framing, framed, where placed: free", PlacementHold::Framing, true, kPlaced,
         PlacementHold::Free, false},
        {"asked again, shown where placed: free", PlacementHold::Asking, true, kPlaced,
         PlacementHold::Free, false},
        {"asked again, a tile: not taken", PlacementHold::Asking, false, At(2, 18, 1020, 728),
         PlacementHold::Asking, false},
        {"free, moved: the user's", PlacementHold::Free, true, At(300, 119, 200, 81),
         PlacementHold::Free, true},
        {"free, sized: the user's", PlacementHold::Free, true, At(100, 119, 150, 60),
         PlacementHold::Free, true},
        {"free, where placed: nothing new", PlacementHold::Free, true, kPlaced, PlacementHold::Free,
         false},
        {"held, another tile: not taken", PlacementHold::Held, false, At(2, 18, 510, 728),
         PlacementHold::Held, false},
        {"held, floated and moved at its size: the user's", PlacementHold::Held, false,
         At(412, 343, 200, 81), PlacementHold::Held, true},
        {"held, where placed: nothing new", PlacementHold::Held, false, kPlaced,
         PlacementHold::Held, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const plat::HoldVerdict v = plat::windowSeen(c.hold, c.framed, kPlaced, c.seen);
        EXPECT_EQ(v.next, c.next);
        EXPECT_EQ(v.take, c.take);
    }
}

// No frame flag here: the state and whether seen equals kPlaced decide. A window that stays
// elsewhere goes from Framing to Asking with again set, then from Asking to Held without it, so
// the placement is asked for once more and no further.
TEST(PlacementHold, TheWaitRunsOut) {
    struct Case {
        const char* name;
        PlacementHold hold;
        ScreenRect seen;
        PlacementHold next;
        bool again;
    };
    const Case cases[] = {
        {"framed where placed, told nothing: free", PlacementHold::Framing, kPlaced,
         PlacementHold::Free, false},
        {"still elsewhere: asked once more", PlacementHold::Framing, At(2, 18, 1020, 728),
         PlacementHold::Asking, true},
        {"elsewhere after the second asking: held", PlacementHold::Asking, At(2, 18, 1020, 728),
         PlacementHold::Held, false},
        {"there after the second asking: free", PlacementHold::Asking, kPlaced, PlacementHold::Free,
         false},
        {"free: stays free", PlacementHold::Free, At(5, 5, 200, 81), PlacementHold::Free, false},
        {"held: stays held", PlacementHold::Held, At(2, 18, 1020, 728), PlacementHold::Held, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const plat::HoldTimeout t = plat::waitOver(c.hold, kPlaced, c.seen);
        EXPECT_EQ(t.next, c.next);
        EXPECT_EQ(t.again, c.again);
    }
}

}  // namespace
