// Message boxes: a window of their own above the owner, with a modal loop
// that keeps dispatching to every window (so timer ticks re-enter the
// program) while the owner takes no input; and the beep.
#include <algorithm>

#include "platform/core/user_state.h"

namespace plat {

void answerMessageBox(HWND box, int result) {
    Window* w = findWindow(box);
    if (!w || !w->isMessageBox || w->boxAnswered) return;
    w->boxAnswered = true;
    w->boxResult = result;
    // Wakes the box's GetMessage, which may be waiting.
    PostMessage(box, WM_NULL, 0, 0);
}

}  // namespace plat

using namespace plat;

namespace {

// The box's own size: wide enough for its longer line of text.
RECT boxClientRect(const std::string& text, const std::string& caption) {
    int sw = 0, sh = 0;
    backend().screenSize(&sw, &sh);
    const int chars = static_cast<int>(std::max(text.size(), caption.size()));
    const int width = std::min(std::max(chars * 7 + 80, 160), std::max(sw - 40, 160));
    const int height = 96;
    RECT r;
    r.left = static_cast<int16_t>((sw - width) / 2);
    r.top = static_cast<int16_t>((sh - height) / 2);
    r.right = static_cast<int16_t>(r.left + width);
    r.bottom = static_cast<int16_t>(r.top + height);
    return r;
}

}  // namespace

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    UserState& s = user();
    const HWND ownerTop = topLevelOf(owner);
    const HWND box = newUserHandle();
    if (!box) return 0;

    Window fresh;
    fresh.hwnd = box;
    fresh.className = "#MessageBox";
    fresh.proc = DefWindowProc;
    fresh.style = WS_POPUP | WS_CAPTION;
    fresh.owner = ownerTop;
    if (const Window* o = findWindow(ownerTop)) fresh.instance = o->instance;
    fresh.text = caption ? caption : "Error";
    fresh.isMessageBox = true;
    fresh.boxText = text ? text : "";
    fresh.boxType = type;
    fresh.visible = true;
    fresh.shownOnce = true;
    fresh.client = boxClientRect(fresh.boxText, fresh.text);
    Window& w = s.windows.emplace(box, std::move(fresh)).first->second;
    w.surface.resize(w.client.right - w.client.left, w.client.bottom - w.client.top);
    s.zorder.insert(s.zorder.begin(), box);
    restack();

    if (Window* o = findWindow(ownerTop)) ++o->disabled;
    s.active = box;
    setFocusWindow(box, false);
    backend().messageBoxOpened(box);

    for (;;) {
        const Window* b = findWindow(box);
        if (!b || b->boxAnswered) break;
        MSG msg;
        if (!GetMessage(&msg, 0, 0, 0)) {
            // The quit message ends the box and stays for the outer loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }

    const Window* b = findWindow(box);
    const int result = b && b->boxAnswered ? b->boxResult : (b ? IDOK : 0);
    if (b) DestroyWindow(box);
    if (Window* o = findWindow(ownerTop)) {
        if (o->disabled > 0) --o->disabled;
        if (reallyVisible(*o)) setFocusWindow(ownerTop, false);
    }
    return result;
}

void MessageBeep(UINT type) { backend().beep(type); }
