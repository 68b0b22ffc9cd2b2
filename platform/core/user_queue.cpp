// The message queue.
#include "platform/core/internal.h"
#include "platform/core/user_state.h"
#include "platform/user.h"

namespace plat {
volatile std::sig_atomic_t g_endSessionRequested = 0;
}
