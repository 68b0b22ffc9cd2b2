// Serving the core from every loop that can hold the program up, so that
// ticks, the end of the session and a later copy are never left waiting
// behind a menu, a list or a box.
#include "platform/core/core_service.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>

#include "platform/core/events.h"
#include "platform/core/instance_rendezvous.h"
#include "platform/core/user_state.h"

namespace plat {
namespace {

// While a later copy's request is half read, the loop looks again this often.
constexpr int kPendingRequestMs = 20;

// The signal pipe, made before the handlers are installed; the handler
// only writes to it.
int g_wakeRead = -1;
int g_wakeWrite = -1;

// Every tick that is due now, each timer once, so a tick that takes
// longer than its period cannot keep the loop from the user for ever.
void dispatchDueTicks() {
    const size_t timers = user().timers.size();
    MSG msg;
    for (size_t i = 0; i < timers; ++i) {
        if (!nextMessage(&msg, 0, WM_TIMER, WM_TIMER, true)) break;
        // A tick ends the readings shared by the previous one.
        ++g_messageRetrievals;
        DispatchMessage(&msg);
        if (g_endSessionRequested) return;
    }
    flushSurfaces();
}

}  // namespace

void serveCore(ServeFrom from) {
    if (g_endSessionRequested) coreEndSession();
    if (from == ServeFrom::MessageCheck) {
        rendezvous::serve();
    } else {
        rendezvous::serveNow();
    }
    if (from == ServeFrom::BackendLoop) dispatchDueTicks();
    if (g_endSessionRequested) coreEndSession();
}

int msUntilCoreService(uint64_t now) {
    int ms = msUntilNextTimer(now);
    if (rendezvous::requestsPending() && (ms < 0 || ms > kPendingRequestMs)) ms = kPendingRequestMs;
    return ms;
}

std::vector<int> coreWakeDescriptors() {
    if (g_wakeRead < 0) {
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            g_wakeWrite = fds[1];
            g_wakeRead = fds[0];
        }
    }
    std::vector<int> out;
    if (g_wakeRead >= 0) out.push_back(g_wakeRead);
    const int listening = rendezvous::listeningDescriptor();
    if (listening >= 0) out.push_back(listening);
    return out;
}

void drainEndSessionWake(int fd) {
    if (fd != g_wakeRead) return;
    char buffer[64];
    while (read(fd, buffer, sizeof buffer) > 0) {}
}

void requestEndSession() {
    g_endSessionRequested = 1;
    const int fd = g_wakeWrite;
    if (fd >= 0) {
        const int saved = errno;
        const char byte = 1;
        // A full pipe already holds a wake-up.
        (void)!write(fd, &byte, 1);
        errno = saved;
    }
}

}  // namespace plat
