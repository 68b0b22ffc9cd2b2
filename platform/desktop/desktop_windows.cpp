// The platform's top-level windows on the display: one FLTK window each,
// framed by the window manager. The platform's window rectangle is the
// frame's, so placement, sizes and limits are turned between the two here.
// What the window manager reports of them is desktop_wm_reports.cpp's.
#include <FL/Fl_Pixmap.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>

#include <time.h>

#include <algorithm>
#include <vector>

#include "platform/core/dialog_view.h"
#include "platform/core/events.h"
#include "platform/core/monotonic_clock.h"
#include "platform/core/program_module.h"
#include "platform/desktop/desktop_dialogs.h"
#include "platform/desktop/desktop_present.h"
#include "platform/desktop/desktop_scale.h"
#include "platform/desktop/desktop_state.h"
#include "platform/resource.h"
#include "platform/user.h"

namespace plat {
namespace desk {

// ---- The FLTK window ---------------------------------------------------------

// The FLTK window of each of the platform's top-level windows: the gauge's,
// and each dialog's.
class TopLevelWidget : public Fl_Double_Window {
public:
    TopLevelWidget(HWND hwnd, int x, int y, int w, int h)
        : Fl_Double_Window(x, y, w, h), hwnd_(hwnd) {}

    HWND hwnd() const { return hwnd_; }
    // Placed where the platform says, not where the window manager likes.
    void keepPosition() { force_position(1); }
    // Set while we place the window ourselves, so that only the window
    // manager's placements go back to the core.
    bool placing = false;

    // A window that only shows its surface (the gauge) needs no second
    // buffer: the server's picture of it is copied over in one go.
    bool usesPicture() {
        static const bool usable = ServerPicture::usable();
        if (!usable || coreIsDialog(hwnd_)) return false;
        if (depthChecked_ != fl_xid(this)) {
            XWindowAttributes attrs;
            depthOk_ = XGetWindowAttributes(fl_display, fl_xid(this), &attrs) && attrs.depth == 24;
            depthChecked_ = fl_xid(this);
        }
        return depthOk_;
    }

    // The program drew: bring the window up to date.
    void present() {
        if (coreIsDialog(hwnd_)) {
            syncDialogWidgets(hwnd_, this);
            redraw();
            return;
        }
        const Surface* s = coreWindowSurface(hwnd_);
        if (!shown() || !fits(s) || !usesPicture()) {
            // The server's copy misses what was drawn now: made anew later.
            picture_.forget();
            redraw();
            return;
        }
        PixelRect areas[PictureChanges::kMostAreas];
        const int count = picture_.update(hwnd_, *s, areas);
        picture_.show(fl_xid(this), *s, areas, count);
        // Not flushed here: the next check of the queue (within a
        // millisecond) sends it with the new title, in one write.
    }

    void flush() override {
        if (shown() && usesPicture()) {
            Fl_Window::flush();
            return;
        }
        Fl_Double_Window::flush();
    }

    void draw() override {
        const Surface* s = coreWindowSurface(hwnd_);
        const ScreenScale& scale = screenScale();
        if (fits(s) && fl_window == fl_xid(this) && usesPicture()) {
            PixelRect areas[PictureChanges::kMostAreas];
            picture_.update(hwnd_, *s, areas);
            picture_.copyTo(fl_window, {0, 0, s->width, s->height});
            // A size between two of the program's pixels leaves a strip.
            const int pw = scale.toScreen(s->width), ph = scale.toScreen(s->height);
            if (pw < w() || ph < h()) {
                fl_color(FL_BACKGROUND_COLOR);
                if (pw < w()) fl_rectf(pw, 0, w() - pw, h());
                if (ph < h()) fl_rectf(0, ph, pw, h() - ph);
            }
            return;
        }
        // Each of the program's pixels as a square of the scale's size.
        const int n = scale.factor();
        const int cw = s ? std::min(scale.toScreen(s->width), w()) : 0;
        const int ch = s ? std::min(scale.toScreen(s->height), h()) : 0;
        if (cw < w() || ch < h()) {
            fl_color(FL_BACKGROUND_COLOR);
            fl_rectf(0, 0, w(), h());
        }
        static const bool words = ServerPicture::usable();  // asks the server
        if (cw > 0 && ch > 0 && words) {
            putScaled(*s, cw, ch);
        } else if (cw > 0 && ch > 0) {
            rgb_.resize(static_cast<size_t>(cw) * ch * 3);
            unsigned char* out = rgb_.data();
            for (int y = 0; y < ch; ++y) {
                // Counted, not divided, along the row.
                for (int x = 0, from = 0, repeat = 0; x < cw; ++x) {
                    const uint32_t p = s->at(from, y / n);
                    *out++ = static_cast<unsigned char>(p >> 16);
                    *out++ = static_cast<unsigned char>(p >> 8);
                    *out++ = static_cast<unsigned char>(p);
                    if (++repeat == n) {
                        repeat = 0;
                        ++from;
                    }
                }
            }
            fl_draw_image(rgb_.data(), 0, 0, cw, ch, 3, cw * 3);
        }
        // A dialog's widgets, all of them each time: the text and frames
        // are transparent and lie over the surface just drawn.
        for (int i = 0; i < children(); ++i) draw_child(*child(i));
    }

    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;
    // The pointer's event says where the window is: a window manager that
    // tells nothing of its moves may have moved it.
    void pointerSeen() {
        if (!frameFromTree()) return;
        if (TopLevel* m = topLevelOf(hwnd_))
            treePointerSeen(*m, Fl::event_x_root() - Fl::event_x(),
                            Fl::event_y_root() - Fl::event_y());
    }

private:
    // The surface's pixels are the display's words: put straight, a band of
    // rows at a time, so that neither we, FLTK nor Xlib holds a copy of the
    // whole window (three of them, for a dialog of 300 x 180, came to
    // 600 KiB kept for the rest of the run).
    static void putScaled(const Surface& s, int cw, int ch) {
        static std::vector<uint32_t> band;
        const int n = screenScale().factor();
        const int rows = std::max(1, static_cast<int>(ServerPicture::kMostBandPixels / cw));
        band.resize(static_cast<size_t>(std::min(rows, ch)) * cw);
        for (int top = 0; top < ch; top += rows) {
            const int tall = std::min(rows, ch - top);
            uint32_t* out = band.data();
            for (int y = top; y < top + tall; ++y) {
                for (int x = 0, from = 0, repeat = 0; x < cw; ++x) {
                    *out++ = s.at(from, y / n) & 0xFFFFFFu;
                    if (++repeat == n) {
                        repeat = 0;
                        ++from;
                    }
                }
            }
            XImage* image = XCreateImage(
                fl_display, fl_visual->visual, 24, ZPixmap, 0, reinterpret_cast<char*>(band.data()),
                static_cast<unsigned>(cw), static_cast<unsigned>(tall), 32, cw * 4);
            if (!image) return;
            image->byte_order = LSBFirst;  // this machine's words; Xlib swaps them if need be
            XPutImage(fl_display, fl_window, fl_gc, image, 0, 0, 0, top, static_cast<unsigned>(cw),
                      static_cast<unsigned>(tall));
            image->data = nullptr;  // band's, not the image's
            XDestroyImage(image);
        }
    }

    // The surface is the window's size in the program's pixels.
    bool fits(const Surface* s) const {
        const ScreenScale& scale = screenScale();
        return s && s->width == scale.sizeToProgram(w()) && s->height == scale.sizeToProgram(h());
    }

    HWND hwnd_;
    std::vector<unsigned char> rgb_;
    ServerPicture picture_;
    Window depthChecked_ = 0;
    bool depthOk_ = false;
};

namespace {

std::map<HWND, TopLevel> g_topLevels;

// The program's icon, EKG, as 32-bit pixels for _NET_WM_ICON.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

const Picture& programIcon() {
    static Picture icon;
    static bool loaded = false;
    if (loaded) return icon;
    loaded = true;
    const IconResource* res = FindIconResource("EKG");
    if (!res || !res->xpm) return icon;
    Fl_Pixmap pixmap(res->xpm);
    if (pixmap.w() <= 0 || pixmap.h() <= 0) return icon;
    Fl_RGB_Image rgb(&pixmap, FL_GRAY);
    const int d = rgb.d();
    const unsigned char* data = reinterpret_cast<const unsigned char*>(rgb.data()[0]);
    if (!data || d < 3) return icon;
    icon.width = rgb.w();
    icon.height = rgb.h();
    const int line = rgb.ld() ? rgb.ld() : rgb.w() * d;
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x) {
            const unsigned char* p = data + y * line + x * d;
            icon.pixels.push_back((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
        }
    }
    return icon;
}

// How long a placement we asked may take before the window manager's
// reports count again.
constexpr uint64_t kRequestMs = 1000;

// The top-level window that holds hwnd (a control's dialog).
TopLevel* topLevelAbove(HWND hwnd) {
    for (int depth = 0; hwnd && depth < 64; ++depth) {
        if (TopLevel* m = topLevelOf(hwnd)) return m;
        hwnd = GetParent(hwnd);
    }
    return nullptr;
}

void onCloseButton(Fl_Widget* widget, void*) {
    // FLTK also calls a window's callback for Escape; only the window
    // manager's close button closes.
    if (Fl::event() == FL_SHORTCUT || Fl::event() == FL_KEYBOARD) return;
    coreCloseRequested(static_cast<TopLevelWidget*>(widget)->hwnd());
}

// On the screen, from the program's limits of the whole window.
void clientLimits(const TopLevel& m, int* minW, int* minH, int* maxW, int* maxH) {
    const ScreenScale& scale = screenScale();
    // Without a sizing frame the window keeps its size, and a window
    // manager that reads the size hints offers neither sizing nor maximising.
    const WindowInfo info =
        coreWindowStyle(m.hwnd) & WS_THICKFRAME ? WindowInfo{} : coreWindowInfo(m.hwnd);
    if (info.known) {
        const RECT& client = info.clientRect;
        *minW = *maxW = scale.toScreen(std::max(1, client.right - client.left));
        *minH = *maxH = scale.toScreen(std::max(1, client.bottom - client.top));
        return;
    }
    const FrameExtents& f = m.frame;
    *minW = std::max(1, m.minW - f.left - f.right);
    *minH = std::max(1, m.minH - f.top - f.bottom);
    *maxW = m.maxW > 0 ? scale.toScreen(std::max(*minW, m.maxW - f.left - f.right)) : 0;
    *maxH = m.maxH > 0 ? scale.toScreen(std::max(*minH, m.maxH - f.top - f.bottom)) : 0;
    *minW = scale.toScreen(*minW);
    *minH = scale.toScreen(*minH);
}

// The window manager's buttons and operations: only those the window's
// style has (the gauge has no maximise box; a dialog has no sizing frame
// and, without a system menu, only its title bar and border).
void offerFrameOperations(const TopLevel& m, Window xid) {
    const DWORD style = coreWindowStyle(m.hwnd);
    setFrameFunctions(xid, (style & WS_THICKFRAME) != 0, (style & WS_MINIMIZEBOX) != 0,
                      (style & WS_MAXIMIZEBOX) != 0, (style & WS_SYSMENU) != 0);
}

}  // namespace

// FLTK rewrites all its window manager hints with the size range, the
// Motif ones among them, so ours follow each time.
void writeSizeHints(TopLevel& m) {
    int minW, minH, maxW, maxH;
    clientLimits(m, &minW, &minH, &maxW, &maxH);
    // Sized in whole pixels of the program, so its picture fills the window.
    const int step = screenScale().factor() > 1 ? screenScale().factor() : 0;
    m.fl->size_range(minW, minH, maxW, maxH, step, step);
    if (const Window xid = xidOf(m)) offerFrameOperations(m, xid);
}

namespace {

// Our own properties changed without hearing of it: the window listens
// for the window manager's, and each change of ours (the caption, on most
// ticks) would come back as an event, whose writing costs the server more
// than the change. The three steps go out in one write, whose requests the
// server carries out together, so a change by the window manager comes
// before or after them and is heard. Only for a small change that does not
// flush: one that goes out on its own leaves the window deaf until the next
// write, as long as a busy processor holds us up.
template <typename Change>
void withPropertyEventsOff(TopLevel& m, Change change) {
    const Window xid = xidOf(m);
    const bool deaf = xid && xid == m.listening;
    if (deaf) XSelectInput(fl_display, xid, m.eventMask & ~PropertyChangeMask);
    change();
    if (deaf) XSelectInput(fl_display, xid, m.eventMask);
}

}  // namespace

// The live picture while minimised, else the program's icon. Set while
// listening: the icon goes out at once (setNetWmIcon() flushes, and a
// picture is larger than Xlib's buffer), so a window deaf around it would
// miss a restore made before its next write (the live icon is set on every
// tick while minimised). The one event back is small beside the picture.
void showIcon(TopLevel& m, bool minimized) {
    const Window xid = xidOf(m);
    if (!xid) return;
    if (minimized) {
        const Surface* s = coreWindowSurface(m.hwnd);
        if (s && s->width > 0 && s->height > 0) {
            std::vector<uint32_t> pixels;
            pixels.reserve(static_cast<size_t>(s->width) * s->height);
            for (int y = 0; y < s->height; ++y)
                for (int x = 0; x < s->width; ++x) pixels.push_back(s->at(x, y));
            setNetWmIcon(xid, s->width, s->height, pixels.data());
        }
        return;
    }
    const Picture& icon = programIcon();
    if (icon.width > 0) setNetWmIcon(xid, icon.width, icon.height, icon.pixels.data());
}

namespace {

// What a fresh X window needs: FLTK makes a new one on every show after a
// hide.
void dressNewXWindow(TopLevel& m) {
    const Window xid = xidOf(m);
    if (!xid || displayGone()) return;
    // The map request is still in our buffer: what the window manager reads
    // as it takes the window goes out with it, before anything here waits
    // for the server (a busy machine could hold us up in between, and the
    // window would be framed with FLTK's hints).
    const HWND owner = coreWindowOwner(m.hwnd);
    if (TopLevel* o = owner ? topLevelOf(owner) : nullptr) {
        if (const Window ox = xidOf(*o)) XSetTransientForHint(fl_display, xid, ox);
    }
    offerFrameOperations(m, xid);
    setWindowType(xid, coreIsDialog(m.hwnd));
    showIcon(m, m.shown == ShowState::Minimized);
    XWindowAttributes attrs;
    if (XGetWindowAttributes(fl_display, xid, &attrs)) {
        m.listening = xid;
        m.eventMask = attrs.your_event_mask | PropertyChangeMask;
        XSelectInput(fl_display, xid, m.eventMask);
    }
    XFlush(fl_display);
}

// FLTK's key names as the platform's virtual keys; 0 for keys it has none for.
WORD virtualKey(int key) {
    if (key >= 'a' && key <= 'z') return static_cast<WORD>(key - 'a' + 'A');
    if (key >= '0' && key <= '9') return static_cast<WORD>(key);
    if (key >= FL_F + 1 && key <= FL_F + 12) return static_cast<WORD>(0x70 + key - FL_F - 1);
    switch (key) {
    case ' ': return VK_SPACE;
    case FL_Menu: return VK_APPS;
    case FL_Enter:
    case FL_KP_Enter: return 0x0D;
    case FL_Escape: return 0x1B;
    case FL_Tab: return 0x09;
    case FL_BackSpace: return 0x08;
    case FL_Left: return 0x25;
    case FL_Up: return 0x26;
    case FL_Right: return 0x27;
    case FL_Down: return 0x28;
    case FL_Page_Up: return 0x21;
    case FL_Page_Down: return 0x22;
    case FL_End: return 0x23;
    case FL_Home: return 0x24;
    case FL_Shift_L:
    case FL_Shift_R: return VK_SHIFT;
    default: return 0;
    }
}

}  // namespace

// ---- Events from FLTK --------------------------------------------------------

int TopLevelWidget::handle(int event) {
    switch (event) {
    case FL_PUSH:
    case FL_RELEASE: {
        const bool down = event == FL_PUSH;
        if (down) pointerSeen();
        // A dialog's widgets take their own clicks.
        if (down && children() > 0 && Fl::event_button() == FL_LEFT_MOUSE &&
            Fl_Double_Window::handle(event))
            return 1;
        UINT message = 0;
        if (Fl::event_button() == FL_LEFT_MOUSE) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        if (Fl::event_button() == FL_RIGHT_MOUSE) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        const ScreenScale& scale = screenScale();
        if (message)
            coreMouse(hwnd_, message, scale.toProgram(Fl::event_x()),
                      scale.toProgram(Fl::event_y()));
        return 1;
    }
    case FL_ENTER: pointerSeen(); return Fl_Double_Window::handle(event);
    case FL_FOCUS: coreFocusChanged(hwnd_); return 1;
    case FL_UNFOCUS: return 1;
    case FL_KEYDOWN:
    case FL_SHORTCUT:
    case FL_KEYUP: {
        const WORD vk = virtualKey(Fl::event_key());
        if (!vk) return 0;
        const bool alt = (Fl::event_state() & FL_ALT) != 0;
        const bool up = event == FL_KEYUP;
        const UINT message =
            alt ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
        // Keys go where the platform has the focus, when it lies in here.
        HWND target = GetFocus();
        if (!target || topLevelAbove(target) != topLevelOf(hwnd_)) target = hwnd_;
        coreKey(target, message, vk, (Fl::event_state() & FL_SHIFT) != 0);
        return 1;
    }
    default: return Fl_Double_Window::handle(event);
    }
}

void TopLevelWidget::resize(int x, int y, int w, int h) {
    Fl_Double_Window::resize(x, y, w, h);
    // With the frame from the window tree the events' places are the
    // frame's business; the server is asked instead (onXEvent).
    if (placing || frameFromTree()) return;
    TopLevel* m = topLevelOf(hwnd_);
    // Before the window manager has taken the window, FLTK reports where the
    // window lies inside a frame that is not yet there.
    if (!m || !m->mapped || m->shown != ShowState::Normal) return;
    const WindowInfo info = coreWindowInfo(hwnd_);
    if (!info.known || info.state != ShowState::Normal) return;
    const RECT& client = info.clientRect;
    // Where the server has the window now: while a window manager frames
    // it, FLTK's reckoning of the place from its events can be a passing
    // or a wrong one (mutter 48 moves the frame about before showing it).
    RECT onScreen{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + w),
                  static_cast<int16_t>(y + h)};
    readClientRect(xidOf(*m), &onScreen);
    const RECT seen = screenScale().toProgram(onScreen);
    if (m->requestPending) {
        const RECT& r = m->requestedFrom;
        const bool older = seen.left == r.left && seen.top == r.top && seen.right == r.right &&
                           seen.bottom == r.bottom;
        if (older && monotonicMs() < m->requestUntilMs) return;
        m->requestPending = false;
    }
    if (!wmPlacementTaken(*m, seen)) return;
    if (client.left == seen.left && client.top == seen.top && client.right == seen.right &&
        client.bottom == seen.bottom)
        return;
    const FrameExtents& f = m->frame;
    RECT whole;
    whole.left = static_cast<int16_t>(seen.left - f.left);
    whole.top = static_cast<int16_t>(seen.top - f.top);
    whole.right = static_cast<int16_t>(seen.right + f.right);
    whole.bottom = static_cast<int16_t>(seen.bottom + f.bottom);
    // A maximised size is not the window's: it is asked back instead.
    const bool sized = client.right - client.left != seen.right - seen.left ||
                       client.bottom - client.top != seen.bottom - seen.top;
    if (refuseMaximizedPlacement(*m, xidOf(*m), whole, sized)) return;
    coreUserPlacedWindow(hwnd_, whole);
}

// ---- What the core asks for --------------------------------------------------

std::map<HWND, TopLevel>& topLevels() { return g_topLevels; }

Window xidOf(const TopLevel& m) { return m.fl && m.fl->shown() ? fl_xid(m.fl) : 0; }

TopLevel* topLevelOf(HWND hwnd) {
    auto it = g_topLevels.find(hwnd);
    return it == g_topLevels.end() ? nullptr : &it->second;
}

TopLevel* topLevelOfXid(Window xid) {
    if (!xid) return nullptr;
    for (auto& entry : g_topLevels) {
        if (xidOf(entry.second) == xid) return &entry.second;
    }
    return nullptr;
}

void createTopLevel(HWND hwnd) {
    if (displayGone() || topLevelOf(hwnd)) return;
    TopLevel& m = g_topLevels[hwnd];
    m.hwnd = hwnd;
    const ScreenScale& scale = screenScale();
    m.frameOnScreen = guessedFrame();
    m.frame = scale.toProgram(m.frameOnScreen);
    const WindowInfo info = coreWindowInfo(hwnd);
    const RECT& client = info.clientRect;
    m.title = info.text;
    Fl_Group* saved = Fl_Group::current();
    Fl_Group::current(nullptr);
    m.fl = new TopLevelWidget(hwnd, scale.toScreen(client.left), scale.toScreen(client.top),
                              scale.toScreen(std::max(1, client.right - client.left)),
                              scale.toScreen(std::max(1, client.bottom - client.top)));
    m.fl->end();
    Fl_Group::current(saved);
    m.fl->resizable(m.fl);
    m.fl->keepPosition();
    m.fl->xclass(programModule().shortName);
    m.fl->label(m.title.c_str(), m.title.c_str());
    m.fl->callback(onCloseButton);
    writeSizeHints(m);
    // Asked now, so that dressing the window needs no answer from the server.
    atom("_MOTIF_WM_HINTS");
    atom("_NET_WM_ICON");
}

void destroyTopLevel(HWND hwnd) {
    TopLevel* m = topLevelOf(hwnd);
    if (!m) return;
    TopLevelWidget* fl = m->fl;
    g_topLevels.erase(hwnd);
    forgetExpectation(hwnd);
    forgetMaximize(hwnd);
    forgetHold(hwnd);
    forgetTreeFrame(hwnd);
    forgetDialogWidgets(hwnd);
    if (!fl || displayGone()) return;
    fl->hide();
    Fl::delete_widget(fl);
}

void applyShowState(HWND hwnd, ShowState state) {
    TopLevel* m = topLevelOf(hwnd);
    if (!m || displayGone()) return;
    const ShowState was = m->shown;
    m->shown = state;
    TopLevelWidget* fl = m->fl;
    switch (state) {
    case ShowState::Hidden:
        m->mapped = false;
        m->expecting = false;
        if (fl->shown()) fl->hide();
        break;
    case ShowState::Normal:
        if (!fl->shown()) {
            applyRect(hwnd);
            m->askedX = fl->x();
            m->askedY = fl->y();
            fl->show();
            dressNewXWindow(*m);
        } else if (was == ShowState::Minimized) {
            expectShowState(*m, false);
            // The frame may have changed while it was an icon.
            applyRect(hwnd);
            fl->show();  // maps it again, which restores it
            showIcon(*m, false);
        }
        break;
    case ShowState::Minimized:
        expectShowState(*m, true);
        if (!fl->shown()) {
            applyRect(hwnd);
            fl->iconize();  // maps it as an icon
            dressNewXWindow(*m);
        } else {
            XIconifyWindow(fl_display, fl_xid(fl), fl_screen);
            showIcon(*m, true);
        }
        break;
    }
    XFlush(fl_display);
}

void applyRect(HWND hwnd) {
    TopLevel* m = topLevelOf(hwnd);
    if (!m || displayGone()) return;
    const WindowInfo info = coreWindowInfo(hwnd);
    // While minimised the core reports the icon's place; the window keeps
    // the place it will be restored to.
    if (!info.known || info.state == ShowState::Minimized) return;
    const RECT& client = info.clientRect;
    const int w = std::max(1, client.right - client.left);
    const int h = std::max(1, client.bottom - client.top);
    // A window manager that places the frame where the window is asked to
    // stand is asked for the frame's place: the client's less the frame as
    // it stands on the screen, so that the client lands on its own pixel.
    const bool asFrame = frameFromTree() && m->treePlacedAsked;
    const int frameLeft = asFrame ? m->frameOnScreen.left : 0;
    const int frameTop = asFrame ? m->frameOnScreen.top : 0;
    TopLevelWidget* fl = m->fl;
    // Already there as the program counts: a window that the window manager
    // put between two of the program's pixels is not nudged.
    const ScreenScale& scale = screenScale();
    const bool resized = scale.sizeToProgram(fl->w()) != w || scale.sizeToProgram(fl->h()) != h;
    if (scale.toProgram(fl->x() + frameLeft) == client.left &&
        scale.toProgram(fl->y() + frameTop) == client.top && !resized)
        return;
    RECT from{};
    if (fl->shown() && !frameFromTree() && readClientRect(fl_xid(fl), &from)) {
        m->requestPending = true;
        m->requestedFrom = scale.toProgram(from);
        m->requestUntilMs = monotonicMs() + kRequestMs;
    }
    fl->placing = true;
    fl->resize(scale.toScreen(client.left) - frameLeft, scale.toScreen(client.top) - frameTop,
               scale.toScreen(w), scale.toScreen(h));
    fl->placing = false;
    // A window of a fixed size says its new one.
    if (resized && !(coreWindowStyle(hwnd) & WS_THICKFRAME)) writeSizeHints(*m);
    if (fl->shown()) XFlush(fl_display);
}

void applyTitle(HWND hwnd) {
    TopLevel* m = topLevelOf(hwnd);
    if (!m || displayGone()) return;
    // FLTK keeps the pointers, so the text lives in the TopLevel.
    m->title = coreWindowInfo(hwnd).text;
    withPropertyEventsOff(*m, [&] { m->fl->label(m->title.c_str(), m->title.c_str()); });
    // Sent at the next check of the queue, with the picture of the same tick.
}

void applyTopmost(HWND hwnd, bool topmost) {
    TopLevel* m = topLevelOf(hwnd);
    if (!m || displayGone()) return;
    m->topmost = topmost;
    // An unmanaged window's state is sent once the window manager has it.
    if (m->mapped) sendWmState(xidOf(*m), topmost, "_NET_WM_STATE_ABOVE");
}

void applySizeLimits(HWND hwnd, int minW, int minH, int maxW, int maxH) {
    TopLevel* m = topLevelOf(hwnd);
    if (!m || displayGone()) return;
    m->minW = minW;
    m->minH = minH;
    m->maxW = maxW;
    m->maxH = maxH;
    writeSizeHints(*m);
}

void presentSurface(HWND hwnd) {
    TopLevel* m = topLevelOf(hwnd);
    if (!m || displayGone()) return;
    if (coreShowState(hwnd) == ShowState::Minimized) {
        showIcon(*m, true);
    } else {
        m->fl->present();
    }
}

void focusWindow(HWND hwnd) {
    TopLevel* m = topLevelAbove(hwnd);
    if (!m || !m->mapped || displayGone()) return;
    // An open popup holds the keyboard and the pointer: it gives way, as
    // it would to a click elsewhere.
    closeOpenPopups();
    Fl_Widget* focus = Fl::focus();
    if (focus && (focus == m->fl || focus->window() == m->fl)) return;
    // The window manager restores an icon it activates; a minimised window
    // takes the focus in the platform only and stays an icon.
    if (coreShowState(m->hwnd) == ShowState::Minimized) return;
    // Source 1: a normal application asking.
    sendRootMessage(xidOf(*m), "_NET_ACTIVE_WINDOW", 1, static_cast<long>(fl_event_time), 0, 0, 0);
}

void startMoveResize(HWND hwnd, bool size) {
    TopLevel* m = topLevelOf(hwnd);
    if (!m || !m->mapped || displayGone()) return;
    // The keyboard variants: the menu that asked is gone, and no button is
    // held for a pointer-driven move.
    const long direction = size ? 9 : 10;
    sendRootMessage(xidOf(*m), "_NET_WM_MOVERESIZE", Fl::event_x_root(), Fl::event_y_root(),
                    direction, 0, 1);
}

}  // namespace desk
}  // namespace plat
