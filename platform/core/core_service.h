// What the core needs from every loop that can hold the program up: the
// queue's checks and waits, the message boxes, and a backend's own popup
// and drop-down loops. Each of them calls serveCore, the one place where
// the end of the session, the answer to a later copy and the ticks that a
// backend's loop owes the program are handled.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

enum class ServeFrom {
    // An empty message check: the queue hands out the ticks itself, and
    // the rendezvous is looked at every 20 ms.
    MessageCheck,
    // A wait woke for a signal or a later copy: answered at once; the wait
    // returns, and the queue hands out the ticks.
    Wake,
    // A backend's own loop (a popup menu or drop-down list held open): no
    // queue check runs, so the due ticks are dispatched to their windows
    // here and what they drew is presented.
    BackendLoop,
};
void serveCore(ServeFrom from);

// Milliseconds until the core must be served again by a loop that waits:
// the next timer's tick, or soon while a later copy's request is half
// read; -1 when nothing but a wake-up brings anything.
int msUntilCoreService(uint64_t now);

// The descriptors a wait must wake for: the pipe by which a SIGTERM or
// SIGHUP wakes it and the rendezvous socket (the absent ones left out).
// The first call makes the pipe.
std::vector<int> coreWakeDescriptors();
// Empties the signal pipe once it woke a wait.
void drainEndSessionWake(int fd);

// The end of the session, from a signal handler: only a flag and a byte
// written to the pipe, both safe there.
void requestEndSession();

}  // namespace plat
