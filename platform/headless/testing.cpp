// The test controls of the headless backend that concern the windowing
// core, the clock and the loop.
#include "platform/core/events.h"
#include "platform/core/test_hooks.h"
#include "platform/core/user_state.h"
#include "platform/headless/headless_state.h"

using plat::headless;
using plat::user;

namespace plat_test {

void Reset() {
    // Assigning over the one static object drops hooks, records, popup flags and work areas
    // together, and references from headless() stay valid.
    headless() = plat::HeadlessState{};
    plat::userReset();
    plat::gdiReset();
    plat::sysinfoReset();
    plat::profileReset();
}

void SetClockMs(uint64_t ms) { headless().clockMs = ms; }
void AdvanceClockMs(uint64_t ms) { headless().clockMs += ms; }
uint64_t ClockMs() { return headless().clockMs; }

void SetScreenSize(int width, int height) {
    headless().screenWidth = width;
    headless().screenHeight = height;
}

void SetWorkAreas(const std::vector<WorkArea>& areas) {
    // Cleared first, so a call replaces the earlier list; an empty one makes the backend fall back
    // to Backend::workAreas().
    headless().workAreas.clear();
    for (const WorkArea& a : areas)
        headless().workAreas.push_back(plat::ScreenRect{a.left, a.top, a.right, a.bottom});
}

void ChangeWorkAreas(const std::vector<WorkArea>& areas) {
    // Stored before the core is told, so workAreas() already answers with the new list if the core
    // asks.
    SetWorkAreas(areas);
    plat::coreWorkAreasChanged();
}

void SetFrameExtents(int left, int right, int top, int bottom) {
    headless().frame = plat::FrameExtents{left, right, top, bottom};
}

void ReportFrameExtents(HWND hwnd, int left, int right, int top, int bottom,
                        const RECT* clientNow) {
    // A copy, not a reference: the next line overwrites the frame, and the core is handed the old
    // extents while frameExtents() already reports the new ones.
    const plat::FrameExtents before = headless().frame;
    SetFrameExtents(left, right, top, bottom);
    plat::coreFrameChanged(hwnd, before, clientNow);
}

void SetIdleHook(std::function<void()> hook) { headless().idleHook = std::move(hook); }
void SetModalHook(std::function<void(HWND box)> hook) { headless().modalHook = std::move(hook); }
void DismissMessageBox(HWND box, int result) { plat::coreMessageBoxDismissed(box, result); }

const std::vector<MessageBoxRecord>& MessageBoxes() { return headless().boxes; }
const std::vector<UINT>& Beeps() { return headless().beeps; }
const std::vector<HWND>& Presentations() { return headless().presentations; }

int PumpMessages() {
    // A window that never validates would paint for ever; stop somewhere.
    constexpr int kLimit = 1000000;
    int count = 0;
    MSG msg;
    // Looks without removing, so WM_QUIT stays queued and uncounted; the second call takes the
    // message out before it is dispatched.
    while (count < kLimit && plat::nextMessage(&msg, 0, 0, 0, false)) {
        if (msg.message == WM_QUIT) break;
        plat::nextMessage(&msg, 0, 0, 0, true);
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        ++count;
    }
    // Also reached after WM_QUIT or the limit, so what was drawn until then is presented.
    plat::flushSurfaces();
    return count;
}

bool QuitPosted(int* exitCode) {
    // Without a pending quit the caller's exitCode keeps its value.
    if (exitCode && user().quitPending) *exitCode = user().quitCode;
    return user().quitPending;
}

void SetTimerLimit(int count) { user().timerLimit = count; }
int TimerCount() { return static_cast<int>(user().timers.size()); }

int TimerPeriod(HWND hwnd, UINT id) {
    for (const plat::Timer& t : user().timers) {
        if (t.hwnd == hwnd && t.id == id) return t.period;
    }
    return -1;
}

bool IsTopmost(HWND hwnd) {
    const plat::Window* w = plat::findWindow(hwnd);
    return w && w->topmost;
}

int ActivationCount(HWND hwnd) {
    const plat::Window* w = plat::findWindow(hwnd);
    return w ? w->activations : 0;
}

int WindowCount() { return static_cast<int>(user().windows.size()); }
int MenuCount() { return static_cast<int>(user().menus.size()); }

void UserPlaceWindow(HWND hwnd, int left, int top, int width, int height) {
    RECT r;
    r.left = static_cast<int16_t>(left);
    r.top = static_cast<int16_t>(top);
    // The edge is summed in int, then cut to 16 bits: left 100 and width 200 give 300, but a sum
    // above 32767 does not fit.
    r.right = static_cast<int16_t>(left + width);
    r.bottom = static_cast<int16_t>(top + height);
    plat::coreUserPlacedWindow(hwnd, r);
}

void ChooseFromNextPopup(UINT commandId) {
    // trackPopupMenu() clears this flag, so a choice serves one popup, and command id 0 needs no
    // special meaning here.
    headless().popupChoiceSet = true;
    headless().popupChoice = commandId;
}

// holdPopup() moves the hook out before its loop, so it holds a single menu or list, whichever
// opens first.
void HoldNextPopup(std::function<bool()> hook) { headless().popupHold = std::move(hook); }
bool PopupOpen() { return headless().popupOpen; }
Presented LastPresented(HWND hwnd) {
    auto it = headless().presented.find(hwnd);
    // The entry goes when the window is destroyed; from then on the result is a default one, with
    // presented false.
    return it == headless().presented.end() ? Presented{} : it->second;
}

uint32_t WindowPixel(HWND hwnd, int x, int y) {
    const plat::Surface* s = plat::windowSurface(hwnd);
    if (!s || x < 0 || y < 0 || x >= s->width || y >= s->height) return 0xFFFFFFFF;
    return s->at(x, y);
}

}  // namespace plat_test
