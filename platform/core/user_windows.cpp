// Windows: classes, creation and destruction, rectangles, show states,
// the Z-order and the window words.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/core/names.h"
#include "platform/core/remote_windows.h"
#include "platform/core/test_hooks.h"
#include "platform/core/user_state.h"
#include "platform/gdi.h"

namespace plat {

// Negative sizes become 0, and the whole picture is replaced by the fill. The surface starts out
// as one-byte indices when the fill is a static colour and as 32-bit words otherwise; only one of
// the two buffers holds the picture at a time.
void Surface::resize(int w, int h, uint32_t fill) {
    width = w < 0 ? 0 : w;
    height = h < 0 ? 0 : h;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The colour table must be back to its static entries before the lookup. An index at or past
    // STATIC_COLOR_COUNT then means a colour outside them, and the surface takes the word form.
    useStaticColors();
    const int index = indexOf(fill);
    indexed = index >= 0 && index < STATIC_COLOR_COUNT;
    if (indexed) {
        indices.assign(count, static_cast<uint8_t>(index));
        // Swapping with an empty vector gives the memory back, which clear() is not bound to do.
        std::vector<uint32_t>().swap(pixels);
    } else {
        pixels.assign(count, fill & 0x00FFFFFFu);
        std::vector<uint8_t>().swap(indices);
        colors.clear();
    }
    noteChanged();
}

void Surface::useStaticColors() {
    colors.assign(staticColors(), staticColors() + STATIC_COLOR_COUNT);
    // The remembered index belongs to the table just replaced, so it is forgotten with it.
    lastIndex_ = -1;
    solidKnown = false;
    indexed = true;
}

// Turns an indexed surface into words for good: each index is looked up in the table, then the
// indices and the table are dropped. From then on findIndex answers -1, until resize or fillAll
// brings the indices back. The pointer lasts until the pixel buffer is next resized or released.
uint32_t* Surface::words() {
    solidKnown = false;  // the caller writes words
    if (indexed) {
        pixels.resize(indices.size());
        for (size_t i = 0; i < indices.size(); ++i) pixels[i] = colors[indices[i]];
        std::vector<uint8_t>().swap(indices);
        colors.clear();
        lastIndex_ = -1;
        indexed = false;
    }
    return pixels.data();
}

void Surface::fillAll(uint32_t color) {
    // Nothing of the old picture is left: it may go back to indices.
    if (!indexed) {
        // The words are released before the indices are allocated, so a large surface does not
        // hold both buffers at once.
        std::vector<uint32_t>().swap(pixels);
        indices.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        useStaticColors();
    }
    const int index = indexOf(color);
    if (index >= 0) std::fill(indices.begin(), indices.end(), static_cast<uint8_t>(index));
    else std::fill(words(), words() + pixels.size(), color);
    noteChanged();
}

// Finds a colour's place in the table, adding it at the end if it is new. The top byte is ignored,
// so 0xFF112233 and 0x00112233 share an entry. It answers -1 for a surface in words, or when a new
// colour meets a table of 256 entries.
int Surface::findIndex(uint32_t color) {
    if (!indexed) return -1;
    color &= 0x00FFFFFFu;
    int index = -1;
    for (size_t i = 0; i < colors.size(); ++i) {
        if (colors[i] == color) {
            index = static_cast<int>(i);
            break;
        }
    }
    if (index < 0) {
        // Indices are stored in one byte, so 255 is the highest that fits.
        if (colors.size() >= 256) return -1;
        colors.push_back(color);
        index = static_cast<int>(colors.size() - 1);
    }
    lastColor_ = color;
    lastIndex_ = index;
    return index;
}

namespace {

// The range handles come from; below and above it lie the desktop window,
// the special insert-after values and the arrow cursor.
constexpr HANDLE kFirstHandle = 0x0020;
constexpr HANDLE kLastHandle = 0xFFEF;
constexpr HCURSOR kArrowCursor = 0xFFF0;

constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 240;

bool sameName(const std::string& a, const char* b) { return b && sameNameIgnoringCase(a, b); }

// A resource name may be a small integer in a pointer's place.
bool isNamePointer(const char* name) { return reinterpret_cast<uintptr_t>(name) >= 0x10000; }

// A class registered by the same instance wins; failing that, the first class of that name from
// another instance serves. The result points into user().classes, so it should not be kept across
// a registration.
const WindowClassRec* findClass(const char* name, HINSTANCE instance) {
    if (!name || !isNamePointer(name)) return nullptr;
    const WindowClassRec* any = nullptr;
    for (const auto& c : user().classes) {
        if (!sameName(c.name, name)) continue;
        if (c.instance == instance) return &c;
        if (!any) any = &c;
    }
    return any;
}

bool isTopLevelWindow(const Window& w) { return !(w.style & WS_CHILD); }

// Top-level windows the backend mirrors (message boxes have their own calls).
bool mirrored(const Window& w) { return isTopLevelWindow(w) && !w.isMessageBox; }

// A window is in the topmost band if it or an owner up the chain is marked topmost, so a dialog
// rises with its topmost owner. The limit of 64 steps ends the walk even if owners form a ring.
bool inTopmostBand(HWND hwnd) {
    for (int depth = 0; hwnd && depth < 64; ++depth) {
        const Window* w = findWindow(hwnd);
        if (!w) return false;
        if (w->topmost) return true;
        hwnd = w->owner;
    }
    return false;
}

int indexIn(const std::vector<HWND>& list, HWND hwnd) {
    auto it = std::find(list.begin(), list.end(), hwnd);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Gives the live list that holds the window, not a copy: the Z-order for a top-level window, the
// parent's children for a child. It is null when a child's parent no longer exists.
std::vector<HWND>* siblingsOf(const Window& w) {
    if (!isTopLevelWindow(w)) {
        Window* parent = findWindow(w.parent);
        return parent ? &parent->children : nullptr;
    }
    return &user().zorder;
}

// The whole-window rectangle, ignoring any minimised state. A top-level client rectangle is in
// screen coordinates and grows by the frame: a client left of 10 with a left frame of 4 gives 6. A
// child has no frame, and its rectangle stays relative to the parent.
RECT normalWindowRect(const Window& w) {
    RECT r = w.client;
    if (isTopLevelWindow(w)) {
        const FrameExtents f = frameOf(w);
        r.left = static_cast<int16_t>(r.left - f.left);
        r.top = static_cast<int16_t>(r.top - f.top);
        r.right = static_cast<int16_t>(r.right + f.right);
        r.bottom = static_cast<int16_t>(r.bottom + f.bottom);
    }
    return r;
}

// The client rectangle that a whole-window rectangle leaves.
RECT clientFromWindowRect(const Window& w, int left, int top, int right, int bottom) {
    if (isTopLevelWindow(w)) {
        const FrameExtents f = frameOf(w);
        left += f.left;
        top += f.top;
        right -= f.right;
        bottom -= f.bottom;
    }
    // A window smaller than its frame gets an empty client area, not an inverted one: from 0 to 6
    // with 4 on each side gives left 4 and right 2, and right is then pulled up to 4.
    if (right < left) right = left;
    if (bottom < top) bottom = top;
    RECT r;
    r.left = static_cast<int16_t>(left);
    r.top = static_cast<int16_t>(top);
    r.right = static_cast<int16_t>(right);
    r.bottom = static_cast<int16_t>(bottom);
    return r;
}

void resizeSurfaceToClient(Window& w) {
    const RECT c = clientScreenRect(w);
    const int width = c.right - c.left, height = c.bottom - c.top;
    // Surface::resize wipes the picture, so a surface that already has the right size is left
    // alone.
    if (w.surface.width != width || w.surface.height != height) w.surface.resize(width, height);
}

void moveWindowTo(HWND hwnd, int left, int top, int right, int bottom, bool repaint) {
    Window* w = findWindow(hwnd);
    if (!w) return;
    placeClient(hwnd, clientFromWindowRect(*w, left, top, right, bottom), repaint);
    // placeClient sends messages, and a handler may destroy the window, so the earlier pointer
    // can't be used here.
    w = findWindow(hwnd);
    if (w && mirrored(*w)) backend().windowRectChanged(hwnd);
}

}  // namespace

UserState& user() {
    // A static inside the function is built at the first call, so the state is ready even for code
    // that runs during static initialisation.
    static UserState state;
    return state;
}

// Windows and menus draw from one range of numbers, which also steps round the remote windows'
// handles. The search goes on from the last handle given, so a freed one is not handed out again
// at once. After 0xFFEF it wraps to 0x0020, and 0 means that the whole range is taken.
HANDLE newUserHandle() {
    UserState& s = user();
    for (int tries = 0; tries <= kLastHandle - kFirstHandle; ++tries) {
        HANDLE h = static_cast<HANDLE>(s.nextHandle + 1);
        if (h < kFirstHandle || h > kLastHandle) h = kFirstHandle;
        s.nextHandle = h;
        if (!s.windows.count(h) && !s.menus.count(h) && !findRemoteWindow(h)) return h;
    }
    return 0;
}

// The pointer goes into user().windows and dangles once DestroyWindow erases the entry. Look the
// window up again after anything that may send a message.
Window* findWindow(HWND hwnd) {
    auto& windows = user().windows;
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : &it->second;
}

// Climbs parents to the first window without WS_CHILD. It gives 0 for an unknown handle, a broken
// chain, or one with no top-level window within 64 levels.
HWND topLevelOf(HWND hwnd) {
    for (int depth = 0; depth < 64; ++depth) {
        const Window* w = findWindow(hwnd);
        if (!w) return 0;
        if (isTopLevelWindow(*w)) return hwnd;
        hwnd = w->parent;
    }
    return 0;
}

// A window counts as its own descendant. The walk follows parents, not owners, so a dialog is not
// a descendant of the window that owns it.
bool isDescendantOf(HWND hwnd, HWND ancestor) {
    for (int depth = 0; hwnd && depth < 64; ++depth) {
        if (hwnd == ancestor) return true;
        const Window* w = findWindow(hwnd);
        if (!w) return false;
        hwnd = w->parent;
    }
    return false;
}

bool reallyVisible(const Window& w) {
    const Window* p = &w;
    for (int depth = 0; p && depth < 64; ++depth) {
        if (!p->visible) return false;
        // The climb ends at the top-level window, so whether its owner is hidden makes no
        // difference. Being minimised does not count as hidden either.
        if (isTopLevelWindow(*p)) return true;
        p = findWindow(p->parent);
    }
    return false;
}

void keepWindowsOnWorkAreas() {
    const std::vector<ScreenRect> areas = backend().workAreas();
    // A copy: moving a window may restack the list.
    const std::vector<HWND> tops = user().zorder;
    for (HWND hwnd : tops) {
        // Moving an earlier window sends messages that may have destroyed this one, while the
        // copied list still names it.
        Window* w = findWindow(hwnd);
        if (!w || !mirrored(*w)) continue;
        const RECT r = normalWindowRect(*w);
        const ScreenRect was{r.left, r.top, r.right, r.bottom};
        const ScreenRect placed = placeOnMonitors(was, frameOf(*w).top, areas);
        // Windows already well placed are skipped, so they get no move or size messages.
        if (placed == was) continue;
        if (w->minimized) {
            // An icon learns where it comes back to.
            placeClient(
                hwnd,
                clientFromWindowRect(*w, placed.left, placed.top, placed.right, placed.bottom),
                false);
            continue;
        }
        moveWindowTo(hwnd, placed.left, placed.top, placed.right, placed.bottom, true);
    }
}

FrameExtents frameOf(const Window& w) {
    if (!isTopLevelWindow(w)) return FrameExtents{};
    return backend().frameExtents(w.hwnd);
}

// A 32 by 32 square in the bottom left corner of the screen: with a height of 480 it runs from 448
// to 480. Minimised windows all share this place.
RECT iconRect() {
    int width = 0, height = 0;
    backend().screenSize(&width, &height);
    RECT r;
    r.left = 0;
    r.top = static_cast<int16_t>(height - 32);
    r.right = 32;
    r.bottom = static_cast<int16_t>(height);
    return r;
}

// A child's client rectangle is relative to its parent's client area, so the offsets are added up
// the chain: a child at 10, 20 in a parent at 100, 50 lies at 110, 70. Children of a minimised
// window are measured from the icon's corner.
RECT clientScreenRect(const Window& w) {
    if (isTopLevelWindow(w)) return w.minimized ? iconRect() : w.client;
    RECT r = w.client;
    if (const Window* parent = findWindow(w.parent)) {
        const RECT p = clientScreenRect(*parent);
        r.left = static_cast<int16_t>(r.left + p.left);
        r.right = static_cast<int16_t>(r.right + p.left);
        r.top = static_cast<int16_t>(r.top + p.top);
        r.bottom = static_cast<int16_t>(r.bottom + p.top);
    }
    return r;
}

RECT windowScreenRect(const Window& w) {
    if (!isTopLevelWindow(w)) return clientScreenRect(w);
    return w.minimized ? iconRect() : normalWindowRect(w);
}

// Restores the two rules of the Z-order, whose front is the highest window: the topmost band comes
// first, and owned windows lie above their owners. The stable partition keeps the order within
// each band. Call it after each change to the list or to a topmost mark.
void restack() {
    auto& z = user().zorder;
    std::stable_partition(z.begin(), z.end(), inTopmostBand);
    // Owned windows lie directly above their owners; a few passes settle
    // chains of owners.
    for (size_t pass = 0; pass <= z.size(); ++pass) {
        bool moved = false;
        for (size_t i = 0; i < z.size(); ++i) {
            const Window* w = findWindow(z[i]);
            if (!w || !w->owner) continue;
            const int ownerAt = indexIn(z, w->owner);
            if (ownerAt >= 0 && static_cast<size_t>(ownerAt) < i) {
                // With A, B and D in the list and D owned by A, D is taken from place 2 and put in
                // at place 0, giving D, A, B. The owner's index still holds after the erase
                // because it lies before the place erased.
                const HWND owned = z[i];
                z.erase(z.begin() + static_cast<long>(i));
                z.insert(z.begin() + ownerAt, owned);
                moved = true;
            }
        }
        if (!moved) break;
    }
}

// Puts the window at the very front and lets restack correct that: an ordinary window drops back
// below the topmost band, and windows it owns climb above it again. Children are not in this list,
// so for them nothing happens.
void raiseWindow(HWND hwnd) {
    auto& z = user().zorder;
    const int at = indexIn(z, hwnd);
    if (at < 0) return;
    z.erase(z.begin() + at);
    z.insert(z.begin(), hwnd);
    restack();
}

void setFocusWindow(HWND hwnd, bool tellBackend) {
    UserState& s = user();
    const HWND old = s.focus;
    // The state changes before the messages go out, so a handler that calls GetFocus already sees
    // the new window.
    s.focus = hwnd;
    if (hwnd) s.active = topLevelOf(hwnd);
    if (old != hwnd) {
        if (old && findWindow(old)) SendMessage(old, WM_KILLFOCUS, hwnd, 0);
        // The WM_KILLFOCUS handler may have destroyed the window about to get the focus, so it is
        // looked up only now.
        if (hwnd && findWindow(hwnd)) SendMessage(hwnd, WM_SETFOCUS, old, 0);
    }
    if (tellBackend) backend().setFocus(hwnd);
}

void activateWindow(HWND hwnd) {
    const HWND top = topLevelOf(hwnd);
    Window* w = findWindow(top);
    if (!w) return;
    ++w->activations;
    user().active = top;
    raiseWindow(top);
    // A focus already inside this top-level window stays where it is, so activating a dialog does
    // not take it from the control in use.
    if (topLevelOf(user().focus) != top) setFocusWindow(top, false);
}

void queryTrackingLimits(HWND hwnd, bool tellBackend) {
    int sw = 0, sh = 0;
    backend().screenSize(&sw, &sh);
    MINMAXINFO info{};
    // These are defaults that the window may change while it handles WM_GETMINMAXINFO. On a screen
    // 640 wide the maximum width starts at 648, with the position at -4, so 4 lie beyond each
    // side.
    info.ptMaxSize = POINT{static_cast<int16_t>(sw + 8), static_cast<int16_t>(sh + 8)};
    info.ptMaxPosition = POINT{-4, -4};
    info.ptMinTrackSize = POINT{112, 27};
    info.ptMaxTrackSize = POINT{static_cast<int16_t>(sw + 8), static_cast<int16_t>(sh + 8)};
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, PointerToLParam(&info));
    Window* w = findWindow(hwnd);
    if (!w) return;
    // A handler may set a maximum below the minimum. The minimum wins, so that the range stored
    // and passed on is not inverted.
    if (info.ptMaxTrackSize.x < info.ptMinTrackSize.x)
        info.ptMaxTrackSize.x = info.ptMinTrackSize.x;
    if (info.ptMaxTrackSize.y < info.ptMinTrackSize.y)
        info.ptMaxTrackSize.y = info.ptMinTrackSize.y;
    const MINMAXINFO old = w->limits;
    w->limits = info;
    const bool changed = old.ptMinTrackSize.x != info.ptMinTrackSize.x ||
                         old.ptMinTrackSize.y != info.ptMinTrackSize.y ||
                         old.ptMaxTrackSize.x != info.ptMaxTrackSize.x ||
                         old.ptMaxTrackSize.y != info.ptMaxTrackSize.y;
    // Changes to the maximised size or position are stored but not reported; only the tracking
    // sizes go to the backend.
    if (tellBackend && changed && mirrored(*w)) {
        backend().windowSizeLimitsChanged(hwnd, info.ptMinTrackSize.x, info.ptMinTrackSize.y,
                                          info.ptMaxTrackSize.x, info.ptMaxTrackSize.y);
    }
}

// Stores the new client rectangle, then tells the window what changed: WM_MOVE first, then
// WM_SIZE, each only if its part differs. Either handler may destroy the window, so callers must
// look it up again afterwards.
void placeClient(HWND hwnd, const RECT& client, bool invalidate) {
    Window* w = findWindow(hwnd);
    if (!w) return;
    const RECT old = w->client;
    w->client = client;
    const bool moved = old.left != client.left || old.top != client.top;
    const bool sized = old.right - old.left != client.right - client.left ||
                       old.bottom - old.top != client.bottom - client.top;
    // While minimised only the placement to restore to changes.
    if (w->minimized) return;
    // The surface gets its new size before the messages go out, so a handler that draws finds it
    // ready.
    resizeSurfaceToClient(*w);
    if (sized && invalidate) setInvalid(*w, true);
    if (moved) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
    if (sized) {
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(client.right - client.left, client.bottom - client.top));
    }
}

void setMinimized(HWND hwnd, bool minimized, bool tellBackend) {
    Window* w = findWindow(hwnd);
    // Asking for the present state does nothing, so no repeated WM_SIZE reaches the window. Unlike
    // ShowWindow, this changes neither visibility nor activation.
    if (!w || !isTopLevelWindow(*w) || w->minimized == minimized) return;
    w->minimized = minimized;
    resizeSurfaceToClient(*w);
    setInvalid(*w, true);
    if (tellBackend && w->visible && mirrored(*w)) {
        backend().windowShowStateChanged(hwnd,
                                         minimized ? ShowState::Minimized : ShowState::Normal);
    }
    SendMessage(hwnd, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                MAKELPARAM(w->surface.width, w->surface.height));
}

bool isWindow(HWND hwnd) { return findWindow(hwnd) != nullptr; }

Surface* windowSurface(HWND hwnd) {
    Window* w = findWindow(hwnd);
    return w ? &w->surface : nullptr;
}

void windowSurfaceDrawn(HWND hwnd) {
    if (Window* w = findWindow(hwnd)) {
        w->surfaceDirty = true;
        user().anySurfaceDrawn = true;
    }
}

void userReset() {
    // Windows are dropped here without WM_DESTROY and without a word to the backend, and pointers
    // from findWindow no longer hold.
    user() = UserState{};
    pointersReset();
    remoteWindowsReset();
    g_endSessionRequested = 0;
}

}  // namespace plat

using namespace plat;

// ---- Classes ----------------------------------------------------------------

BOOL RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || !isNamePointer(wc->lpszClassName))
        return FALSE;
    for (const auto& c : user().classes) {
        // The same name may be registered again by another instance; findClass then prefers the
        // caller's own.
        if (c.instance == wc->hInstance && sameName(c.name, wc->lpszClassName)) return FALSE;
    }
    WindowClassRec rec;
    rec.name = wc->lpszClassName;
    rec.style = wc->style;
    rec.proc = wc->lpfnWndProc;
    rec.instance = wc->hInstance;
    if (wc->lpszMenuName && isNamePointer(wc->lpszMenuName)) rec.menuName = wc->lpszMenuName;
    user().classes.push_back(rec);
    return TRUE;
}

HCURSOR LoadCursor(HINSTANCE, const char*) { return kArrowCursor; }

// ---- Creation and destruction ---------------------------------------------

HWND CreateWindow(const char* className, const char* title, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, void*) {
    UserState& s = user();
    const WindowClassRec* cls = findClass(className, instance);
    if (!cls) return 0;
    const bool child = (style & WS_CHILD) != 0;
    if (child && !findWindow(parent)) return 0;
    const HWND hwnd = newUserHandle();
    if (!hwnd) return 0;

    Window fresh;
    fresh.hwnd = hwnd;
    fresh.className = cls->name;
    fresh.proc = cls->proc;
    // WS_VISIBLE and WS_MINIMIZE are held back and applied through ShowWindow at the end, once
    // WM_CREATE has been handled.
    fresh.style = style & ~(WS_VISIBLE | WS_MINIMIZE);
    fresh.instance = instance;
    fresh.text = title ? title : "";
    if (child) {
        fresh.parent = parent;
        // For a child, the menu argument carries its control id.
        fresh.id = menu;
    } else {
        // Owners are top-level windows: given a child as parent, the window that contains it
        // becomes the owner. With no parent there is no owner.
        fresh.owner = topLevelOf(parent);
    }
    // cls points into user().classes, which may move when another class is registered, so the name
    // is copied while the pointer is good.
    const std::string menuName = cls->menuName;
    Window& w = s.windows.emplace(hwnd, std::move(fresh)).first->second;

    // A default x sets y to 0 too, whatever was passed, just as a default width below replaces the
    // height.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    if (!child) {
        // A window no monitor shows would be lost to its user: it opens on
        // the nearest monitor instead.
        const ScreenRect placed = placeOnMonitors(ScreenRect{x, y, x + width, y + height},
                                                  frameOf(w).top, backend().workAreas());
        x = placed.left;
        y = placed.top;
        width = placed.width();
        height = placed.height();
    }
    w.client = clientFromWindowRect(w, x, y, x + width, y + height);
    w.surface.resize(w.client.right - w.client.left, w.client.bottom - w.client.top);

    if (child) {
        // Children stack in creation order, the first created highest.
        findWindow(parent)->children.push_back(hwnd);
    } else {
        s.zorder.insert(s.zorder.begin(), hwnd);
        restack();
        w.menu = menu ? menu : (menuName.empty() ? HMENU(0) : loadMenuResource(menuName.c_str()));
        // The backend does not know the window yet, so this call stays silent and the limits
        // follow right after windowCreated.
        queryTrackingLimits(hwnd, false);
        if (Window* now = findWindow(hwnd)) {
            backend().windowCreated(hwnd);
            backend().windowSizeLimitsChanged(
                hwnd, now->limits.ptMinTrackSize.x, now->limits.ptMinTrackSize.y,
                now->limits.ptMaxTrackSize.x, now->limits.ptMaxTrackSize.y);
        }
    }

    // A -1 from WM_CREATE refuses the creation, and DestroyWindow undoes what was set up so far.
    if (SendMessage(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (!findWindow(hwnd)) return 0;
    if (style & WS_VISIBLE) ShowWindow(hwnd, (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW);
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    UserState& s = user();
    Window* w = findWindow(hwnd);
    // The mark stops a handler from starting the destruction a second time: a nested call for the
    // same window returns FALSE.
    if (!w || w->destroying) return FALSE;
    w->destroying = true;

    // What it owns goes first, so no dialog or box outlives its owner.
    std::vector<HWND> owned;
    // The handles are gathered first because each nested call erases entries from the map being
    // walked.
    for (const auto& entry : s.windows) {
        if (entry.second.owner == hwnd) owned.push_back(entry.first);
    }
    for (HWND o : owned) DestroyWindow(o);
    // A copy, since each child takes itself out of this list as it goes. The children are gone by
    // the time the window gets its own WM_DESTROY.
    const std::vector<HWND> children = findWindow(hwnd)->children;
    for (HWND c : children) DestroyWindow(c);

    killWindowTimers(hwnd);
    SendMessage(hwnd, WM_DESTROY, 0, 0);

    w = findWindow(hwnd);
    if (!w) return TRUE;
    if (isTopLevelWindow(*w) && w->menu) destroyMenuTree(w->menu);
    if ((w = findWindow(hwnd)) && w->systemMenu) destroyMenuTree(w->systemMenu);
    w = findWindow(hwnd);
    if (!w) return TRUE;

    if (w->isMessageBox) {
        backend().messageBoxClosed(hwnd);
    } else if (isTopLevelWindow(*w)) {
        backend().windowDestroyed(hwnd);
    }
    w = findWindow(hwnd);
    if (!w) return TRUE;
    if (std::vector<HWND>* siblings = siblingsOf(*w)) {
        siblings->erase(std::remove(siblings->begin(), siblings->end(), hwnd), siblings->end());
    }
    // Focus and activation are just cleared: no WM_KILLFOCUS is sent and no other window is
    // chosen.
    if (s.focus && isDescendantOf(s.focus, hwnd)) s.focus = 0;
    if (s.active == hwnd) s.active = 0;
    // newUserHandle may give this number out again, so messages still queued for it must not reach
    // a later window.
    purgePosted(hwnd);
    s.invalidWindows.erase(hwnd);
    s.windows.erase(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return hwnd == kDesktopWindow || findWindow(hwnd) != nullptr ||
           findRemoteWindow(hwnd) != nullptr;
}

// ---- Show states ------------------------------------------------------------

BOOL ShowWindow(HWND hwnd, int showCommand) {
    UserState& s = user();
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;
    const bool wasVisible = w->visible;
    const bool topLevel = isTopLevelWindow(*w);

    if (showCommand == SW_HIDE) {
        if (!wasVisible) return FALSE;
        w->visible = false;
        if (mirrored(*w)) backend().windowShowStateChanged(hwnd, ShowState::Hidden);
        // Hiding the active window leaves none active; the next one is not brought forward.
        if (s.active == hwnd) s.active = 0;
        if (s.focus && isDescendantOf(s.focus, hwnd)) s.focus = 0;
        return TRUE;
    }

    bool minimize = w->minimized;
    bool activate = false;
    switch (showCommand) {
    case SW_SHOWMINIMIZED:
        minimize = true;
        activate = true;
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: minimize = true; break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        minimize = false;
        activate = true;
        break;
    case SW_SHOW: activate = true; break;
    default: break;  // shown as it is, not activated
    }
    // Only top-level windows can become icons, so a child asked to minimise is simply shown.
    if (!topLevel) minimize = false;

    const bool firstShow = !w->shownOnce;
    // The first show counts as a size change even if nothing differs, because CreateWindow sizes
    // the surface without sending WM_SIZE.
    const bool sizeChange = firstShow || minimize != w->minimized;
    w->shownOnce = true;
    w->visible = true;
    w->minimized = minimize;
    resizeSurfaceToClient(*w);
    setInvalid(*w, true);
    if (mirrored(*w) && (!wasVisible || sizeChange)) {
        backend().windowShowStateChanged(hwnd, minimize ? ShowState::Minimized : ShowState::Normal);
    }
    if (activate && topLevel) activateWindow(hwnd);
    // Activation may have sent focus messages, so the window is looked up again before its size is
    // read.
    if (sizeChange && (w = findWindow(hwnd))) {
        SendMessage(hwnd, WM_SIZE, minimize ? SIZE_MINIMIZED : SIZE_RESTORED,
                    MAKELPARAM(w->surface.width, w->surface.height));
    }
    // The result tells whether the window was visible before, not whether the call worked.
    return wasVisible ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    const Window* w = findWindow(hwnd);
    return w && w->minimized ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    const Window* w = findWindow(hwnd);
    return w && reallyVisible(*w) ? TRUE : FALSE;
}

// ---- Rectangles and placement ----------------------------------------------

void GetClientRect(HWND hwnd, RECT* rect) {
    if (!rect) return;
    *rect = RECT{0, 0, 0, 0};
    if (hwnd == kDesktopWindow) {
        int sw = 0, sh = 0;
        backend().screenSize(&sw, &sh);
        rect->right = static_cast<int16_t>(sw);
        rect->bottom = static_cast<int16_t>(sh);
        return;
    }
    // Only the size is reported, with the origin at 0, 0. A minimised top-level window gives 32 by
    // 32, and an unknown handle leaves the rectangle empty.
    if (const Window* w = findWindow(hwnd)) {
        const RECT c = clientScreenRect(*w);
        rect->right = static_cast<int16_t>(c.right - c.left);
        rect->bottom = static_cast<int16_t>(c.bottom - c.top);
    }
}

void GetWindowRect(HWND hwnd, RECT* rect) {
    if (!rect) return;
    if (hwnd == kDesktopWindow) {
        GetClientRect(hwnd, rect);
        return;
    }
    const Window* w = findWindow(hwnd);
    *rect = w ? windowScreenRect(*w) : RECT{0, 0, 0, 0};
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    if (!findWindow(hwnd)) return FALSE;
    // The position and size cover the whole window, frame included. For a child they are relative
    // to the parent's client area.
    moveWindowTo(hwnd, x, y, x + width, y + height, repaint != 0);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    UserState& s = user();
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;

    if (!(flags & SWP_NOZORDER) && isTopLevelWindow(*w)) {
        if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            const bool topmost = insertAfter == HWND_TOPMOST;
            w->topmost = topmost;
            raiseWindow(hwnd);
            if (mirrored(*w)) backend().windowTopmostChanged(hwnd, topmost);
        } else if (insertAfter == HWND_TOP) {
            raiseWindow(hwnd);
        } else if (insertAfter == HWND_BOTTOM) {
            auto& z = s.zorder;
            z.erase(std::remove(z.begin(), z.end(), hwnd), z.end());
            z.push_back(hwnd);
            restack();
        } else if (findWindow(insertAfter) && insertAfter != hwnd) {
            auto& z = s.zorder;
            z.erase(std::remove(z.begin(), z.end(), hwnd), z.end());
            // The index is taken after the window has been removed, so it fits the shortened list:
            // moving A behind C in A, B, C leaves B, C, then puts A in at 2. If insertAfter is a
            // child, it is not in the list and the window goes to the bottom.
            const int after = indexIn(z, insertAfter);
            z.insert(after < 0 ? z.end() : z.begin() + after + 1, hwnd);
            restack();
        }
    }

    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
        // Starting from the normal rectangle lets either half be kept, and for a minimised window
        // it changes the place it will be restored to.
        RECT r = normalWindowRect(*w);
        int left = r.left, top = r.top, width = r.right - r.left, height = r.bottom - r.top;
        if (!(flags & SWP_NOMOVE)) {
            left = x;
            top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            width = cx;
            height = cy;
        }
        moveWindowTo(hwnd, left, top, left + width, top + height, true);
    }

    if (!(flags & SWP_NOACTIVATE) && (w = findWindow(hwnd)) && isTopLevelWindow(*w) && w->visible)
        activateWindow(hwnd);
    return TRUE;
}

// ---- Walking, focus and words ---------------------------------------------

HWND GetDesktopWindow() { return kDesktopWindow; }

HWND GetWindow(HWND hwnd, UINT relation) {
    const UserState& s = user();
    if (hwnd == kDesktopWindow) {
        if (relation == GW_CHILD) return s.zorder.empty() ? firstRemoteWindow() : s.zorder.front();
        return 0;
    }
    const Window* w = findWindow(hwnd);
    // Another copy's windows follow our own in the walk.
    if (!w) return relation == GW_HWNDNEXT ? nextRemoteWindow(hwnd) : HWND(0);
    if (relation == GW_CHILD) return w->children.empty() ? HWND(0) : w->children.front();
    if (relation == GW_OWNER) return w->owner;
    const std::vector<HWND>* siblings = siblingsOf(*w);
    if (!siblings || siblings->empty()) return 0;
    const int at = indexIn(*siblings, hwnd);
    switch (relation) {
    case GW_HWNDFIRST: return siblings->front();
    case GW_HWNDLAST: return siblings->back();
    case GW_HWNDNEXT:
        if (at >= 0 && static_cast<size_t>(at) + 1 < siblings->size()) return (*siblings)[at + 1];
        // Only the top-level walk goes on into the remote windows; a list of children ends here.
        // GW_HWNDPREV does not lead back from a remote window.
        return siblings == &s.zorder ? firstRemoteWindow() : HWND(0);
    case GW_HWNDPREV: return at > 0 ? (*siblings)[at - 1] : 0;
    default: return 0;
    }
}

HWND GetParent(HWND hwnd) {
    const Window* w = findWindow(hwnd);
    if (!w) return 0;
    return isTopLevelWindow(*w) ? w->owner : w->parent;
}

WORD GetWindowWord(HWND hwnd, int index) {
    const Window* w = findWindow(hwnd);
    if (!w) {
        const RemoteWindow* r = findRemoteWindow(hwnd);
        // For a remote window only the instance can be read; other indexes give 0.
        return r && index == GWW_HINSTANCE ? r->instance : WORD(0);
    }
    switch (index) {
    case GWW_HINSTANCE: return w->instance;
    case GWW_HWNDPARENT: return isTopLevelWindow(*w) ? w->owner : w->parent;
    case GWW_ID: return w->id;
    default: return 0;
    }
}

HWND SetFocus(HWND hwnd) {
    const HWND old = user().focus;
    // The other copy focuses its own window; ours keeps its focus.
    if (hwnd && !findWindow(hwnd) && findRemoteWindow(hwnd))
        return focusRemoteWindow(hwnd) ? old : HWND(0);
    // An unknown handle changes nothing, while 0 goes on and takes the focus away. A result of 0
    // may also mean that no window had the focus before.
    if (hwnd && !findWindow(hwnd)) return 0;
    setFocusWindow(hwnd, true);
    return old;
}

HWND GetFocus() { return user().focus; }

// This stays set after SetFocus(0), as setFocusWindow changes the active window only for a nonzero
// handle.
HWND GetActiveWindow() { return user().active; }
