// Message boxes as FLTK windows above the window that owns them: the icon
// the box's type asks for, its text and an OK button. The core runs the
// box's loop, so timer ticks go on while it is open.
#include <FL/Fl_Box.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "platform/core/events.h"
#include "platform/core/program_module.h"
#include "platform/desktop/desktop_scale.h"
#include "platform/desktop/desktop_state.h"
#include "platform/user.h"

namespace plat {
namespace desk {
namespace {

constexpr int kIconSize = 32;

// The stop sign (a red disc with a white cross) or the exclamation mark
// (a yellow triangle with a black "!"), drawn at the screen's scale.
class BoxIcon : public Fl_Widget {
public:
    BoxIcon(int x, int y, int size, UINT type)
        : Fl_Widget(x, y, size, size), type_(type & 0x00F0) {}

    void draw() override {
        const ScreenScale& scale = screenScale();
        const auto u = [&](int v) { return scale.toScreen(v); };
        const int X = x(), Y = y(), S = w();
        if (type_ == MB_ICONHAND) {
            fl_color(fl_rgb_color(192, 0, 0));
            fl_pie(X, Y, S, S, 0, 360);
            fl_color(FL_WHITE);
            fl_line_style(FL_SOLID, u(4));
            fl_line(X + u(10), Y + u(10), X + S - u(11), Y + S - u(11));
            fl_line(X + S - u(11), Y + u(10), X + u(10), Y + S - u(11));
            fl_line_style(0);
        } else if (type_ == MB_ICONEXCLAMATION) {
            fl_color(fl_rgb_color(255, 215, 0));
            fl_polygon(X + S / 2, Y + u(1), X + S - u(1), Y + S - u(2), X, Y + S - u(2));
            fl_color(FL_BLACK);
            if (u(1) > 1) fl_line_style(FL_SOLID, u(1));
            fl_loop(X + S / 2, Y + u(1), X + S - u(1), Y + S - u(2), X, Y + S - u(2));
            if (u(1) > 1) fl_line_style(0);
            fl_rectf(X + S / 2 - u(2), Y + u(10), u(4), u(11));
            fl_rectf(X + S / 2 - u(2), Y + u(24), u(4), u(4));
        }
    }

private:
    UINT type_;
};

class BoxWindow : public Fl_Window {
public:
    BoxWindow(HWND box, int w, int h) : Fl_Window(w, h), box_(box) {}
    HWND box() const { return box_; }
    std::string caption, text;

private:
    HWND box_;
};

std::map<HWND, BoxWindow*> g_boxes;

void answer(BoxWindow* window) { coreMessageBoxDismissed(window->box(), IDOK); }

void onOk(Fl_Widget* button, void*) { answer(static_cast<BoxWindow*>(button->window())); }

// The window manager's close button and Escape both answer OK.
void onClose(Fl_Widget* window, void*) { answer(static_cast<BoxWindow*>(window)); }

}  // namespace

void openMessageBox(HWND box) {
    if (displayGone() || g_boxes.count(box)) return;
    // A tick inside a popup may open the box; the popup would keep its input.
    closeOpenPopups();
    std::string text;
    UINT type = 0;
    coreMessageBoxInfo(box, &text, &type);
    const std::string caption = coreWindowInfo(box).text;
    const UINT icon = type & 0x00F0;
    const bool hasIcon = icon == MB_ICONHAND || icon == MB_ICONEXCLAMATION;

    // Laid out at the screen's scale; the font (FLTK's normal size) has it.
    const ScreenScale& scale = screenScale();
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    int tw = 0, th = 0;
    fl_measure(text.c_str(), tw, th, 0);
    const int pad = scale.toScreen(16), buttonW = scale.toScreen(80), buttonH = scale.toScreen(26);
    const int iconSize = scale.toScreen(kIconSize);
    const int textX = pad + (hasIcon ? iconSize + pad : 0);
    const int bodyH = std::max(th, hasIcon ? iconSize : 0);
    // FLTK's label keeps a small margin inside its box.
    tw += scale.toScreen(8);
    const int w = std::max(textX + tw + pad, buttonW + 2 * pad);
    const int h = pad + bodyH + pad + buttonH + pad;

    Fl_Group* saved = Fl_Group::current();
    Fl_Group::current(nullptr);
    BoxWindow* window = new BoxWindow(box, std::max(w, scale.toScreen(200)), h);
    window->caption = caption;
    window->text = text;
    window->begin();
    if (hasIcon) new BoxIcon(pad, pad, iconSize, type);
    Fl_Box* message = new Fl_Box(textX, pad, window->w() - textX - pad, bodyH);
    message->label(window->text.c_str());
    message->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    Fl_Return_Button* ok = new Fl_Return_Button((window->w() - buttonW) / 2, h - pad - buttonH,
                                                buttonW, buttonH, "OK");
    ok->callback(onOk);
    window->end();
    Fl_Group::current(saved);
    window->label(window->caption.c_str());
    window->xclass(programModule().shortName);
    window->callback(onClose);
    window->set_non_modal();

    // Centred on the screen, as the platform's boxes are.
    const int sw = DisplayWidth(fl_display, fl_screen), sh = DisplayHeight(fl_display, fl_screen);
    window->position(std::max(0, (sw - window->w()) / 2), std::max(0, (sh - window->h()) / 2));
    const HWND owner = coreWindowOwner(box);
    TopLevel* m = owner ? topLevelOf(owner) : nullptr;
    g_boxes[box] = window;
    window->show();
    setFrameFunctions(fl_xid(window), false, false, false);
    if (const Window ownerXid = m ? xidOf(*m) : 0)
        XSetTransientForHint(fl_display, fl_xid(window), ownerXid);
    XFlush(fl_display);
}

void closeMessageBox(HWND box) {
    auto it = g_boxes.find(box);
    if (it == g_boxes.end()) return;
    BoxWindow* window = it->second;
    g_boxes.erase(it);
    if (displayGone()) return;
    window->hide();
    Fl::delete_widget(window);
}

}  // namespace desk
}  // namespace plat
