// The backend of the real program: the platform's state on an X display
// through FLTK. The loop checks the display at most once a millisecond, so
// a pass of it makes few system calls: the yield, and a reading of the
// thread's processor-time clock. An empty check then spins until the
// program has been given one more fixed quantum of time, so the pass count
// is the quanta of processor time the program was given. The loop
// benchmarks' counting version of it is in counting_backend.cpp.
#pragma once

#include <FL/fl_draw.H>
#include <sched.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "platform/core/events.h"
#include "platform/core/internal.h"
#include "platform/core/monotonic_clock.h"
#include "platform/core/program_module.h"
#include "platform/core/time_quantum.h"
#include "platform/desktop/desktop_dialogs.h"
#include "platform/desktop/desktop_scale.h"
#include "platform/desktop/desktop_state.h"
#include "platform/user.h"

namespace plat {
namespace desk {

// The display went away: the session ends (the program saves), and X is
// never touched again.
int onDisplayLost(Display*);

class DesktopBackend : public Backend {
public:
    bool open(std::string* error) override {
        const char* name = std::getenv("DISPLAY");
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            if (error) {
                *error = name && *name ? std::string("cannot open the X display \"") + name + "\""
                                       : std::string("no X display (DISPLAY is not set)");
            }
            return false;
        }
        fl_open_display(display);
        std::string ignored;
        setScreenScale(chooseScale(xftDpiResource().c_str(), std::getenv("WEXA_SCALE"), &ignored));
        if (!ignored.empty()) tellUser(ignored);
        // FLTK's own sizes that follow its normal font (a menu's check
        // boxes, a box's text) grow with it.
        FL_NORMAL_SIZE = screenScale().toScreen(FL_NORMAL_SIZE);
        XSetIOErrorHandler(onDisplayLost);
        Fl::add_system_handler(onXEvent, nullptr);
        watchCoreWakeDescriptors();
        probeFrameExtents();
        watchWorkAreas();
        // Not being able to lower the priority or pin is no reason to stop:
        // the gauge then shows the whole machine's share, less exactly.
        std::string groupWarning;
        const std::string problems = enterIdleScheduling(&groupWarning);
        if (!problems.empty()) tellUser(problems);
        if (!groupWarning.empty()) tellUser(groupWarning);
        return true;
    }

    void close() override {
        leaveIdleScheduling();
        if (!displayGone() && fl_display) XFlush(fl_display);
    }

    uint64_t nowMs() override { return monotonicMs(); }

    void poll() override {
        const uint64_t now = coarseMonotonicMs();
        if (now == lastCheck_ || displayGone()) return;
        lastCheck_ = now;
        Fl::check();
    }

    void catchUp() override {
        if (displayGone() || !fl_display) return;
        // The round trip brings in every event the server has for us.
        XSync(fl_display, False);
        Fl::check();
    }

    void wait(int timeoutMs) override {
        if (displayGone()) return;
        ServingLoop serving(ServeFrom::Wake);
        // -1: no timer runs, so only input, a signal or a later copy can
        // end the wait.
        Fl::wait(timeoutMs < 0 ? 1e6 : timeoutMs / 1000.0);
        lastCheck_ = coarseMonotonicMs();
    }

    // One hand-over a pass: a yield before every clock reading of the spin
    // made 1.5 to 2 % fewer idle passes (bench/loop_rate.py).
    void yield() override {
        sched_yield();
        spinToQuantumEnd(monotonicNs, threadNs, given_, quantumNs_);
    }

    void screenSize(int* width, int* height) override {
        const bool known = fl_display && !displayGone();
        const ScreenScale& scale = screenScale();
        if (width) *width = known ? scale.sizeToProgram(DisplayWidth(fl_display, fl_screen)) : 1024;
        if (height)
            *height = known ? scale.sizeToProgram(DisplayHeight(fl_display, fl_screen)) : 768;
    }

    std::vector<ScreenRect> workAreas() override {
        if (displayGone() || !fl_display) return Backend::workAreas();
        return screenScale().toProgramWithin(readWorkAreas());
    }

    FrameExtents frameExtents(HWND hwnd) override {
        const TopLevel* m = topLevelOf(hwnd);
        return m ? m->frame : screenScale().toProgram(guessedFrame());
    }

    void windowCreated(HWND hwnd) override { createTopLevel(hwnd); }
    void windowDestroyed(HWND hwnd) override { destroyTopLevel(hwnd); }
    void windowShowStateChanged(HWND hwnd, ShowState state) override {
        applyShowState(hwnd, state);
    }
    void windowRectChanged(HWND hwnd) override { applyRect(hwnd); }
    void windowTextChanged(HWND hwnd) override { applyTitle(hwnd); }
    void windowTopmostChanged(HWND hwnd, bool topmost) override { applyTopmost(hwnd, topmost); }
    void windowSizeLimitsChanged(HWND hwnd, int minW, int minH, int maxW, int maxH) override {
        applySizeLimits(hwnd, minW, minH, maxW, maxH);
    }
    void windowSurfaceChanged(HWND hwnd) override { presentSurface(hwnd); }

    void controlChanged(HWND control) override {
        // The dialog's text is drawn with the window; redraw the dialog.
        for (HWND h = control; h; h = GetParent(h)) {
            if (topLevelOf(h)) {
                presentSurface(h);
                return;
            }
        }
    }

    void setFocus(HWND hwnd) override { focusWindow(hwnd); }
    void dropComboList(HWND combo) override { dropDialogList(combo); }
    void beginMove(HWND hwnd) override { startMoveResize(hwnd, false); }
    void beginSize(HWND hwnd) override { startMoveResize(hwnd, true); }

    UINT trackPopupMenu(HMENU menu, HWND owner, int x, int y) override {
        return popupMenu(menu, owner, x, y);
    }

    void messageBoxOpened(HWND box) override { openMessageBox(box); }
    void messageBoxClosed(HWND box) override { closeMessageBox(box); }

    void beep(UINT) override {
        if (displayGone()) return;
        XBell(fl_display, 0);
        XFlush(fl_display);
    }

    void dialogFontMetrics(int* averageWidth, int* height) override {
        if (displayGone() || !fl_display) return Backend::dialogFontMetrics(averageWidth, height);
        fl_font(FL_HELVETICA, 11);
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        // Rounded, as the platform reckons its average width.
        *averageWidth = static_cast<int>((fl_width(kLetters) / 26 + 1) / 2);
        *height = fl_height();
    }

protected:
    static uint64_t threadNs() { return clockNs(CLOCK_THREAD_CPUTIME_ID); }

    uint64_t lastCheck_ = 0;
    uint64_t quantumNs_ = kPassQuantumNs;
    GivenTime given_;
};

// The backend that counts the loop's passes for the benchmarks.
Backend& countingBackend();

}  // namespace desk
}  // namespace plat
