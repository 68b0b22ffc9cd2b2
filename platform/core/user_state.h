// State shared by the windowing core's own files (not by other pieces).
#pragma once

#include <csignal>

namespace plat {

// Set by the entry's SIGTERM/SIGHUP handler; the empty PeekMessage ends
// the session when it sees it, since a handler may do nothing else.
extern volatile std::sig_atomic_t g_endSessionRequested;

void pointersReset();

}  // namespace plat
