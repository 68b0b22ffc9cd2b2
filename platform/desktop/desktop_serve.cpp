// The core served from inside FLTK: the popup and drop-down loops that
// FLTK runs by itself, and the backend's own waits. A timeout wakes them
// for the next tick, and the signal pipe and the rendezvous socket wake
// them at once.
#include <FL/Fl_Menu_Window.H>

#include <vector>

#include "platform/core/core_service.h"
#include "platform/core/monotonic_clock.h"
#include "platform/desktop/desktop_state.h"

namespace plat {
namespace desk {
namespace {

// The loops running now, innermost last: the innermost says whether ticks
// are dispatched here (a popup) or left to the queue (a wait).
std::vector<ServeFrom>& loops() {
    static std::vector<ServeFrom> running;
    return running;
}

void onServiceTimeout(void*);

void arm() {
    Fl::remove_timeout(onServiceTimeout);
    if (loops().empty() || displayGone()) return;
    const int ms = msUntilCoreService(monotonicMs());
    // A tick due now in a wait is the queue's to hand out once the wait
    // returns: a timeout at once would be run again and again inside
    // FLTK's wait, which would never return.
    if (ms > 0 || (ms == 0 && loops().back() == ServeFrom::BackendLoop))
        Fl::add_timeout(ms / 1000.0, onServiceTimeout);
}

void serveHere() {
    serveCore(loops().empty() ? ServeFrom::Wake : loops().back());
    arm();
}

void onServiceTimeout(void*) { serveHere(); }

void onWake(int fd, void*) {
    drainEndSessionWake(fd);
    serveHere();
}

}  // namespace

void watchCoreWakeDescriptors() {
    for (int fd : coreWakeDescriptors()) Fl::add_fd(fd, FL_READ, onWake);
}

ServingLoop::ServingLoop(ServeFrom from) {
    loops().push_back(from);
    arm();
}

ServingLoop::~ServingLoop() {
    loops().pop_back();
    arm();
}

void closeOpenPopups() {
    bool inPopup = false;
    for (ServeFrom from : loops()) inPopup = inPopup || from == ServeFrom::BackendLoop;
    Fl_Window* grab = Fl::grab();
    if (!inPopup || !grab || displayGone()) return;
    // Escape ends FLTK's menu loop with nothing chosen once it gets control
    // back, and hides its windows now.
    const int key = Fl::e_keysym;
    Fl::e_keysym = FL_Escape;
    Fl::handle(FL_KEYBOARD, grab);
    Fl::e_keysym = key;
    // Without the grab, the pointer and the keys reach other windows.
    Fl::grab(nullptr);
}

}  // namespace desk
}  // namespace plat
