// The first copy's windows as a second copy sees them.
#include "platform/core/remote_windows.h"

#include <utility>

namespace plat {
namespace {

// Keeps one list of windows and one focus callback, replaced and cleared together. Searches go by
// handle from the front, so the list's order is the order of the walk. A focus request reaches the
// callback only for a listed handle.
struct RemoteTable {
    std::vector<RemoteWindow> windows;
    std::function<bool(HWND)> focus;
};

RemoteTable& table() {
    static RemoteTable t;
    return t;
}

}  // namespace

void setRemoteWindows(std::vector<RemoteWindow> windows, std::function<bool(HWND)> focus) {
    table().windows = std::move(windows);
    table().focus = std::move(focus);
}

// The result points into the table's vector, so replacing or resetting the table invalidates it.
const RemoteWindow* findRemoteWindow(HWND hwnd) {
    if (!hwnd) return nullptr;
    for (const RemoteWindow& w : table().windows) {
        if (w.hwnd == hwnd) return &w;
    }
    return nullptr;
}

HWND firstRemoteWindow() {
    return table().windows.empty() ? HWND(0) : table().windows.front().hwnd;
}

// With handles 5 and 9 listed, 5 gives 9; 9 and an unlisted 7 both give 0.
HWND nextRemoteWindow(HWND hwnd) {
    const auto& list = table().windows;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].hwnd == hwnd) return i + 1 < list.size() ? list[i + 1].hwnd : HWND(0);
    }
    return 0;
}

bool focusRemoteWindow(HWND hwnd) {
    if (!findRemoteWindow(hwnd) || !table().focus) return false;
    return table().focus(hwnd);
}

void remoteWindowsReset() { table() = RemoteTable{}; }

}  // namespace plat
