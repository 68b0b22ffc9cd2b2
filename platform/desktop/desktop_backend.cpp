// The desktop backend's own state, what ends it when the display goes
// away, and the choice of the backend for the run.
#include "platform/desktop/desktop_backend.h"

#include <cstdlib>

namespace plat {
namespace desk {
namespace {

bool g_displayGone = false;

}  // namespace

// The display went away: the session ends (the program saves), and X is
// never touched again. Xlib must not get control back from here.
int onDisplayLost(Display*) {
    static bool once = false;
    markDisplayGone();
    if (!once) {
        once = true;
        coreEndSession();
    }
    std::_Exit(0);
}

bool displayGone() { return g_displayGone; }
void markDisplayGone() { g_displayGone = true; }

}  // namespace desk

// With WEXA_PASS_REPORT set, the loop's passes are counted
// (counting_backend.cpp).
Backend& backend() {
    static Backend& chosen = std::getenv("WEXA_PASS_REPORT")
                                 ? desk::countingBackend()
                                 : static_cast<Backend&>(*new desk::DesktopBackend);
    return chosen;
}

}  // namespace plat
