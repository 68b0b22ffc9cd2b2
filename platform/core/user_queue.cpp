// The message queue: posted messages, the quit flag, and the paint and
// timer messages made only when nothing else waits.
#include <cstdlib>

#include "platform/core/core_service.h"
#include "platform/core/events.h"
#include "platform/core/user_state.h"

namespace plat {

volatile std::sig_atomic_t g_endSessionRequested = 0;

namespace {

// Both bounds zero means no filter, as in the Windows calls.
bool inRange(UINT message, UINT first, UINT last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool forFilter(HWND target, HWND filter) { return !filter || isDescendantOf(target, filter); }

MSG makeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, uint64_t now) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = static_cast<DWORD>(now);
    return m;
}

}  // namespace

// Without remove, nothing in the queue changes, so the same message can be returned again.
bool nextMessage(MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
    UserState& s = user();
    const uint64_t now = backend().nowMs();

    // Oldest first; messages the filters reject stay in place and keep their order.
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (!inRange(it->message, first, last)) continue;
        if (filter && !forFilter(it->hwnd, filter)) continue;
        *msg = *it;
        if (remove) s.posted.erase(it);
        return true;
    }
    // Held as a flag, so quit comes after each matching posted message. The window filter does not
    // apply to it, but the message range does.
    if (s.quitPending && inRange(WM_QUIT, first, last)) {
        *msg = makeMessage(0, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, now);
        if (remove) s.quitPending = false;
        return true;
    }
    if (inRange(WM_PAINT, first, last)) {
        // The remove flag has no effect here: the window stays in the set until it is validated.
        // Hidden windows are passed over but keep their place, so they are painted once visible.
        for (HWND hwnd : s.invalidWindows) {
            const Window* w = findWindow(hwnd);
            if (w && !w->destroying && reallyVisible(*w) && forFilter(hwnd, filter)) {
                *msg = makeMessage(hwnd, WM_PAINT, 0, 0, now);
                return true;
            }
        }
    }
    if (inRange(WM_TIMER, first, last)) {
        if (Timer* t = dueTimer(now, filter)) {
            *msg = makeMessage(t->hwnd, WM_TIMER, t->id, 0, now);
            // Counted from now and not from the old due time, so missed ticks are not made up: a
            // 100 ms timer due at 1000 and taken at 1250 is next due at 1350.
            if (remove) t->due = now + t->period;
            return true;
        }
    }
    return false;
}

void flushSurfaces() {
    UserState& s = user();
    if (!s.anySurfaceDrawn) return;
    s.anySurfaceDrawn = false;
    for (auto& entry : s.windows) {
        if (!entry.second.surfaceDirty) continue;
        entry.second.surfaceDirty = false;
        backend().windowSurfaceChanged(entry.first);
    }
}

void purgePosted(HWND hwnd) {
    auto& q = user().posted;
    for (auto it = q.begin(); it != q.end();) {
        // Erasing from a deque invalidates its iterators, so the walk goes on from the one erase
        // returns.
        it = it->hwnd == hwnd ? q.erase(it) : it + 1;
    }
}

void coreEndSession() {
    static bool ending = false;
    // A WM_ENDSESSION handler may itself check for messages and arrive here again; the second
    // entry must return and let the first finish.
    if (ending) return;
    ending = true;
    g_endSessionRequested = 0;
    backend().catchUp();
    // A copy, because handlers may destroy or reorder windows during the walk. Each handle is
    // looked up again before it is used.
    const std::vector<HWND> windows = user().zorder;
    for (HWND hwnd : windows) {
        const Window* w = findWindow(hwnd);
        if (w && !w->isMessageBox) SendMessage(hwnd, WM_ENDSESSION, TRUE, 0);
    }
    // Presents what the handlers drew before the backend closes.
    flushSurfaces();
    backend().close();
    // exit, not _exit: what is registered with atexit still gets written.
    std::exit(0);
}

}  // namespace plat

using namespace plat;

// Never waits. Unlike GetMessage it returns TRUE for the quit message too, so the caller must look
// at the message itself.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (g_endSessionRequested) coreEndSession();
    ++g_messageRetrievals;
    MSG scratch;
    if (!msg) msg = &scratch;
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    flushSurfaces();
    if (nextMessage(msg, hwnd, filterMin, filterMax, remove)) return TRUE;
    // What the display or a later copy brings now is taken at the next
    // check, so an empty pass looks at the queue once.
    backend().poll();
    serveCore(ServeFrom::MessageCheck);
    if (!(removeFlags & PM_NOYIELD)) backend().yield();
    // The signal may have come during the poll or the yield.
    if (g_endSessionRequested) coreEndSession();
    return FALSE;
}

// Looks once at what is already queued, then presents drawing, polls and looks again before it
// waits. Surfaces are thus presented when the queue runs dry, not after each message of a burst.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    MSG scratch;
    if (!msg) msg = &scratch;
    for (;;) {
        if (g_endSessionRequested) coreEndSession();
        ++g_messageRetrievals;
        if (nextMessage(msg, hwnd, filterMin, filterMax, true)) return msg->message != WM_QUIT;
        flushSurfaces();
        backend().poll();
        serveCore(ServeFrom::MessageCheck);
        if (nextMessage(msg, hwnd, filterMin, filterMax, true)) return msg->message != WM_QUIT;
        // The wait is bounded by the time until the core next needs service; after it the loop
        // starts over.
        backend().wait(msUntilCoreService(backend().nowMs()));
    }
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    const WORD key = msg->wParam;
    char c = 0;
    // Letters arrive as capitals and are lowered unless Shift was held: 'A' without Shift gives
    // 'a'. Digits ignore Shift, and keys outside these cases make no character.
    if (key >= 'A' && key <= 'Z') {
        c = static_cast<char>(keyWithShift(msg->lParam) ? key : key - 'A' + 'a');
    } else if (key >= '0' && key <= '9') {
        c = static_cast<char>(key);
    } else if (key == VK_SPACE || key == 0x0D || key == 0x08 || key == 0x1B || key == 0x09) {
        c = static_cast<char>(key);
    }
    if (!c) return FALSE;
    const UINT message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    // Put at the front so the character is handled before messages already waiting, right after
    // the key that made it.
    user().posted.push_front(
        makeMessage(msg->hwnd, message, static_cast<WPARAM>(c), msg->lParam, backend().nowMs()));
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    const Window* w = findWindow(msg->hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// A zero handle is accepted and queues a message that belongs to no window; a dead handle is
// refused.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !findWindow(hwnd)) return FALSE;
    user().posted.push_back(makeMessage(hwnd, message, wParam, lParam, backend().nowMs()));
    return TRUE;
}

// Calls the procedure directly, ahead of anything queued, and hands back its result. The window
// may be gone afterwards, so its record is not touched again.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const Window* w = findWindow(hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(hwnd, message, wParam, lParam);
}

// A second call before the quit message is taken replaces the exit code.
void PostQuitMessage(int exitCode) {
    user().quitPending = true;
    user().quitCode = exitCode;
}
