// Timers: a finite table, as on the original platform, so running out of
// timers is a path the program can meet.
#include <algorithm>
#include <climits>

#include "platform/core/user_state.h"

namespace plat {

void killWindowTimers(HWND hwnd) {
    auto& t = user().timers;
    t.erase(std::remove_if(t.begin(), t.end(), [hwnd](const Timer& x) { return x.hwnd == hwnd; }),
            t.end());
}

Timer* dueTimer(uint64_t now, HWND filter) {
    Timer* best = nullptr;
    for (Timer& t : user().timers) {
        if (t.due > now) continue;
        if (filter && !(t.hwnd && isDescendantOf(t.hwnd, filter))) continue;
        if (!best || t.due < best->due) best = &t;
    }
    return best;
}

int msUntilNextTimer(uint64_t now) {
    int64_t best = -1;
    for (const Timer& t : user().timers) {
        const int64_t left = t.due <= now ? 0 : static_cast<int64_t>(t.due - now);
        if (best < 0 || left < best) best = left;
    }
    return best > INT_MAX ? INT_MAX : static_cast<int>(best);
}

}  // namespace plat

using namespace plat;

// Callbacks are not offered: ticks always arrive as WM_TIMER.
UINT SetTimer(HWND hwnd, UINT id, UINT milliseconds, TIMERPROC) {
    UserState& s = user();
    if (hwnd && !findWindow(hwnd)) return 0;
    const uint64_t now = backend().nowMs();
    // A zero period would make a timer due at every check.
    const UINT period = milliseconds ? milliseconds : 1;
    if (hwnd) {
        for (Timer& t : s.timers) {
            if (t.hwnd == hwnd && t.id == id) {
                t.period = period;
                t.due = now + period;
                return id ? id : 1;
            }
        }
    }
    if (static_cast<int>(s.timers.size()) >= s.timerLimit) return 0;
    if (!hwnd) {
        // A window-less timer gets an id of its own.
        auto used = [&s](UINT candidate) {
            return std::any_of(s.timers.begin(), s.timers.end(), [candidate](const Timer& t) {
                return t.hwnd == 0 && t.id == candidate;
            });
        };
        do {
            id = s.nextThreadTimerId++;
        } while (id == 0 || used(id));
    }
    Timer t;
    t.hwnd = hwnd;
    t.id = id;
    t.period = period;
    t.due = now + period;
    s.timers.push_back(t);
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id) {
    auto& timers = user().timers;
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if (it->hwnd == hwnd && it->id == id) {
            timers.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}
