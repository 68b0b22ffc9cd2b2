// Dialog controls on the desktop as FLTK widgets: buttons, radio buttons,
// drop-down lists, scroll bars, frames and text, each showing the state
// the platform keeps and turning its clicks into the platform's actions.
// A widget never changes what it shows by itself: after every action it
// is set again from the platform.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/core/dialog_view.h"
#include "platform/core/events.h"
#include "platform/desktop/desktop_dialogs.h"
#include "platform/desktop/desktop_scale.h"
#include "platform/desktop/desktop_state.h"
#include "platform/user.h"

namespace plat {
namespace desk {

// The desktop's 8-point sans-serif face, in pixels at 96 dots per inch
// (the dialog units are reckoned from the same font).
constexpr Fl_Font kDialogFont = FL_HELVETICA;
constexpr Fl_Fontsize kDialogFontSize = 11;

namespace {

// Eight points on this screen: drawn at its size, not enlarged.
Fl_Fontsize dialogFontSize() {
    return static_cast<Fl_Fontsize>(screenScale().toScreen(kDialogFontSize));
}

// The faces the core paints under the widgets, so both agree.
const Fl_Color kFace3d = fl_rgb_color(0xC0, 0xC0, 0xC0);
const Fl_Color kFaceFlat = FL_WHITE;
const Fl_Color kShadow = fl_rgb_color(0x80, 0x80, 0x80);
const Fl_Color kTrough3d = fl_rgb_color(0xE0, 0xE0, 0xE0);

struct Look {
    bool look3d;
    Fl_Color face() const { return look3d ? kFace3d : kFaceFlat; }
    Fl_Boxtype raised() const { return look3d ? FL_UP_BOX : FL_BORDER_BOX; }
    Fl_Boxtype pressed() const { return look3d ? FL_DOWN_BOX : FL_BORDER_BOX; }
    Fl_Boxtype field() const { return look3d ? FL_DOWN_BOX : FL_BORDER_BOX; }
};

// "&" marks a mnemonic; "&&" is an ampersand.
std::string withoutMnemonics(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        else if (text[i] == '&') continue;
        out += text[i];
    }
    return out;
}

HWND controlOf(Fl_Widget* w) {
    return static_cast<HWND>(reinterpret_cast<uintptr_t>(w->user_data()));
}

void setControl(Fl_Widget* w, HWND control) {
    w->user_data(reinterpret_cast<void*>(static_cast<uintptr_t>(control)));
}

void resyncAfterAction(HWND control);

// The mouse going down on a control gives it the platform's keyboard
// focus, before the widget acts (a list's popup runs inside its press).
void pressed(Fl_Widget* w) {
    if (Fl::event_button() == FL_LEFT_MOUSE) coreControlPressed(controlOf(w));
}

template <class Base>
class FocusingButton : public Base {
public:
    FocusingButton(int x, int y, int w, int h) : Base(x, y, w, h) {}
    int handle(int event) override {
        if (event == FL_PUSH) pressed(this);
        return Base::handle(event);
    }
};

// ---- The widgets with behaviour of their own ---------------------------------

// A group box: a frame whose top line runs through the middle of its
// title, the inside left as it is.
class GroupFrame : public Fl_Box {
public:
    GroupFrame(int x, int y, int w, int h, Look look) : Fl_Box(x, y, w, h), look_(look) {
        box(FL_NO_BOX);
    }
    void draw() override {
        fl_font(labelfont(), labelsize());
        const ScreenScale& scale = screenScale();
        // Enlarged, the lines are the dialog's own painting beneath, as
        // thick as one of its pixels; thinner ones here would not meet them.
        if (scale.factor() == 1) {
            const int lineTop = y() + std::min(h() - 1, fl_height() / 2);
            const int fh = y() + h() - lineTop;
            if (look_.look3d) {
                fl_draw_box(FL_ENGRAVED_FRAME, x(), lineTop, w(), fh, FL_BLACK);
            } else {
                fl_color(FL_BLACK);
                fl_rect(x(), lineTop, w(), fh);
            }
        }
        if (!label() || !*label()) return;
        const int tw = std::min(w() - scale.toScreen(12),
                                static_cast<int>(fl_width(label())) + scale.toScreen(4));
        fl_color(look_.face());
        fl_rectf(x() + scale.toScreen(6), y(), tw, fl_height());
        fl_color(labelcolor());
        fl_draw(label(), x() + scale.toScreen(8), y(), tw - scale.toScreen(2), fl_height(),
                FL_ALIGN_LEFT | FL_ALIGN_CLIP, nullptr, 0);
    }

private:
    Look look_;
};

// A vertical scroll bar that only reports: arrows, trough and thumb become
// the platform's scroll requests, and what it shows is the position the
// platform holds. Drawn here too, so that drawing and hit testing share
// one geometry: square arrows and thumb, as the core paints them.
class RequestScrollbar : public Fl_Scrollbar {
public:
    RequestScrollbar(int x, int y, int w, int h, Look look)
        : Fl_Scrollbar(x, y, w, h), look_(look) {
        type(FL_VERTICAL);
    }
    ~RequestScrollbar() override { Fl::remove_timeout(repeat, this); }

    void show(int minPos, int maxPos, int pos) {
        if (minPos == min_ && maxPos == max_ && pos == pos_) return;
        min_ = minPos;
        max_ = maxPos;
        pos_ = pos;
        bounds(minPos, maxPos);
        Fl_Scrollbar::value(pos);
        redraw();
    }

    int handle(int event) override {
        switch (event) {
        case FL_PUSH: {
            if (Fl::event_button() != FL_LEFT_MOUSE) return 1;
            pressed(this);
            const int at = Fl::event_y() - y();
            const int code = partAt(at);
            if (code == SB_THUMBTRACK) {
                dragging_ = true;
                grab_ = at - thumbTop();
                tracked_ = pos_;
                return 1;
            }
            repeating_ = code;
            request(code, pos_);
            Fl::add_timeout(0.4, repeat, this);
            return 1;
        }
        case FL_DRAG:
            if (dragging_) {
                const int pos = positionAt(Fl::event_y() - y() - grab_);
                if (pos != tracked_) {
                    tracked_ = pos;
                    request(SB_THUMBTRACK, pos);
                }
            }
            return 1;
        case FL_RELEASE:
            Fl::remove_timeout(repeat, this);
            if (dragging_) {
                dragging_ = false;
                request(SB_THUMBPOSITION, tracked_);
                request(SB_ENDSCROLL, pos_);
            } else if (repeating_ >= 0) {
                repeating_ = -1;
                request(SB_ENDSCROLL, pos_);
            }
            return 1;
        case FL_ENTER:
        case FL_LEAVE: return 1;
        default: return 0;  // no wheel; keys reach the bar through the platform
        }
    }

    void draw() override {
        const int a = arrow();
        fl_draw_box(look_.look3d ? FL_FLAT_BOX : FL_BORDER_BOX, x(), y(), w(), h(),
                    look_.look3d ? kTrough3d : FL_WHITE);
        if (look_.look3d) {
            fl_color(kShadow);
            fl_rect(x(), y(), w(), h());
        }
        drawButton(y(), a, 1);
        drawButton(y() + h() - a, a, -1);
        if (hasThumb()) drawButton(y() + thumbTop(), a, 0);
    }

private:
    int arrow() const { return std::min(w(), h() / 2); }
    int trough() const { return h() - 2 * arrow(); }
    int range() const { return max_ - min_; }
    bool hasThumb() const { return range() > 0 && trough() >= arrow(); }
    // The thumb's top from the bar's top.
    int thumbTop() const {
        if (!hasThumb()) return arrow();
        return arrow() + (pos_ - min_) * (trough() - arrow()) / range();
    }
    // The position whose thumb's top lies at top, rounded to the nearest.
    int positionAt(int top) const {
        const int travel = trough() - arrow();
        if (!hasThumb() || travel <= 0) return pos_;
        const int along = std::min(std::max(top - arrow(), 0), travel);
        return min_ + (along * range() + travel / 2) / travel;
    }
    // The request a press at `at` makes; SB_THUMBTRACK on the thumb.
    int partAt(int at) const {
        const int a = arrow();
        if (at < a) return SB_LINEUP;
        if (at >= h() - a) return SB_LINEDOWN;
        if (!hasThumb()) return at < h() / 2 ? SB_PAGEUP : SB_PAGEDOWN;
        const int top = thumbTop();
        if (at < top) return SB_PAGEUP;
        if (at >= top + a) return SB_PAGEDOWN;
        return SB_THUMBTRACK;
    }

    // An arrow box (dir 1 up, -1 down) or the thumb (0).
    void drawButton(int top, int size, int dir) {
        fl_draw_box(look_.raised(), x(), top, w(), size, look_.face());
        if (!dir) return;
        const int cx = x() + w() / 2, cy = top + size / 2;
        const int r = std::max(2, std::min(w(), size) / 4);
        fl_color(FL_BLACK);
        if (dir > 0) fl_polygon(cx - r, cy + r / 2, cx + r, cy + r / 2, cx, cy - r / 2 - 1);
        else fl_polygon(cx - r, cy - r / 2, cx + r, cy - r / 2, cx, cy + r / 2 + 1);
    }

    void request(int code, int pos) {
        const HWND bar = controlOf(this);
        coreScrollRequest(bar, code, pos);
        resyncAfterAction(bar);
    }

    // Held on an arrow or the trough, the request repeats, on the trough
    // until the thumb has reached the pointer.
    static void repeat(void* data) {
        RequestScrollbar* self = static_cast<RequestScrollbar*>(data);
        if (self->repeating_ < 0) return;
        if (self->partAt(Fl::event_y() - self->y()) == self->repeating_ ||
            self->repeating_ == SB_LINEUP || self->repeating_ == SB_LINEDOWN)
            self->request(self->repeating_, self->pos_);
        Fl::repeat_timeout(0.05, repeat, data);
    }

    Look look_;
    int min_ = 0, max_ = 0, pos_ = 0;
    bool dragging_ = false;
    int grab_ = 0, tracked_ = 0;
    int repeating_ = -1;
};

// A drop-down list whose entries and current entry are the platform's.
class ListChoice : public Fl_Choice {
public:
    ListChoice(int x, int y, int w, int h) : Fl_Choice(x, y, w, h) {}

    int handle(int event) override {
        if (event != FL_PUSH) return Fl_Choice::handle(event);
        pressed(this);
        // The click's list runs inside; the core is served meanwhile.
        ServingLoop serving(ServeFrom::BackendLoop);
        return Fl_Choice::handle(event);
    }

    // Opens the list as a click would; a choice goes the click's way.
    void drop() {
        if (texts_.empty()) return;
        const Fl_Menu_Item* v = nullptr;
        {
            ServingLoop serving(ServeFrom::BackendLoop);
            v = menu()->pulldown(x(), y(), w(), h(), mvalue(), this);
        }
        if (!v || v->submenu()) return;
        picked(v);
    }

    void show(const std::vector<std::string>& items, int selection) {
        if (items != texts_) {
            texts_ = items;
            entries_.assign(texts_.size() + 1, Fl_Menu_Item{});
            for (size_t i = 0; i < texts_.size(); ++i) {
                entries_[i].text = texts_[i].c_str();
                entries_[i].labelfont_ = kDialogFont;
                entries_[i].labelsize_ = dialogFontSize();
            }
            menu(entries_.data());
        }
        const bool some = selection >= 0 && static_cast<size_t>(selection) < texts_.size();
        Fl_Choice::value(some ? &entries_[selection] : nullptr);
        redraw();
    }

private:
    std::vector<std::string> texts_;
    std::vector<Fl_Menu_Item> entries_;
};

// ---- Actions -----------------------------------------------------------------

void onButton(Fl_Widget* w, void*) {
    const HWND control = controlOf(w);
    coreButtonClicked(control);
    resyncAfterAction(control);
}

void onChoice(Fl_Widget* w, void*) {
    ListChoice* choice = static_cast<ListChoice*>(w);
    const HWND control = controlOf(w);
    const int index = choice->value();
    if (index >= 0) coreComboSelected(control, index);
    resyncAfterAction(control);
}

// ---- The widget set of each dialog ------------------------------------------

struct DialogWidgets {
    Fl_Group* window = nullptr;
    std::map<HWND, Fl_Widget*> widgets;
};

std::map<HWND, DialogWidgets> g_dialogs;

void styleLabel(Fl_Widget* w) {
    w->labelfont(kDialogFont);
    w->labelsize(dialogFontSize());
    w->labelcolor(FL_BLACK);
    // The platform holds the keyboard focus and the window hands it the
    // keys; no widget takes FLTK's focus, so FLTK never moves it between
    // widgets (Tab, arrows).
    w->clear_visible_focus();
}

Fl_Widget* makeWidget(const ControlView& v, Look look) {
    const ScreenScale& scale = screenScale();
    const int x = scale.toScreen(v.rect.left), y = scale.toScreen(v.rect.top);
    const int w = scale.toScreen(std::max(1, v.rect.right - v.rect.left));
    const int h = scale.toScreen(std::max(1, v.rect.bottom - v.rect.top));
    const std::string text = withoutMnemonics(v.text);
    Fl_Widget* made = nullptr;
    switch (v.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        Fl_Button* b =
            v.kind == ControlKind::DefPushButton
                ? static_cast<Fl_Button*>(new FocusingButton<Fl_Return_Button>(x, y, w, h))
                : new FocusingButton<Fl_Button>(x, y, w, h);
        b->box(look.raised());
        b->down_box(look.pressed());
        b->color(look.face());
        b->selection_color(look.face());
        b->callback(onButton);
        made = b;
        break;
    }
    case ControlKind::RadioButton: {
        Fl_Round_Button* b = new FocusingButton<Fl_Round_Button>(x, y, w, h);
        // A plain button: the check comes from the platform, not the click.
        b->type(FL_NORMAL_BUTTON);
        b->box(FL_FLAT_BOX);
        b->color(look.face());
        b->down_box(look.look3d ? FL_ROUND_DOWN_BOX : FL_OVAL_BOX);
        b->selection_color(FL_BLACK);
        b->callback(onButton);
        made = b;
        break;
    }
    case ControlKind::GroupBox: made = new GroupFrame(x, y, w, h, look); break;
    case ControlKind::Text: {
        Fl_Box* b = new Fl_Box(x, y, w, h);
        b->box(FL_NO_BOX);
        b->align(FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        made = b;
        break;
    }
    case ControlKind::GrayFrame:
    case ControlKind::BlackFrame: {
        // A frame only: inside a black frame the program draws.
        Fl_Box* b = new Fl_Box(x, y, w, h);
        b->box(FL_BORDER_FRAME);
        b->color(v.kind == ControlKind::GrayFrame ? kShadow : FL_BLACK);
        made = b;
        break;
    }
    case ControlKind::ComboBox: {
        ListChoice* c = new ListChoice(x, y, w, h);
        c->box(look.field());
        c->down_box(look.raised());
        c->color(FL_WHITE);
        c->textfont(kDialogFont);
        c->textsize(dialogFontSize());
        // Choosing the entry already shown notifies too.
        c->when(FL_WHEN_RELEASE_ALWAYS);
        c->callback(onChoice);
        made = c;
        break;
    }
    case ControlKind::ScrollBar: made = new RequestScrollbar(x, y, w, h, look); break;
    }
    if (!made) return nullptr;
    styleLabel(made);
    if (v.kind != ControlKind::ComboBox && v.kind != ControlKind::ScrollBar)
        made->copy_label(text.c_str());
    return made;
}

// Sets the widget from the platform's state of its control.
void showState(Fl_Widget* widget, const ControlView& v) {
    switch (v.kind) {
    case ControlKind::RadioButton: static_cast<Fl_Button*>(widget)->value(v.checked ? 1 : 0); break;
    case ControlKind::ComboBox: static_cast<ListChoice*>(widget)->show(v.items, v.selection); break;
    case ControlKind::ScrollBar:
        static_cast<RequestScrollbar*>(widget)->show(v.scrollMin, v.scrollMax, v.scrollPos);
        break;
    default: {
        const std::string text = withoutMnemonics(v.text);
        if (v.kind != ControlKind::GrayFrame && v.kind != ControlKind::BlackFrame &&
            text != (widget->label() ? widget->label() : ""))
            widget->copy_label(text.c_str());
        break;
    }
    }
}

HWND dialogOfControl(HWND control) {
    for (auto& entry : g_dialogs) {
        if (entry.second.widgets.count(control)) return entry.first;
    }
    return 0;
}

ListChoice* listOf(HWND combo) {
    for (auto& entry : g_dialogs) {
        auto it = entry.second.widgets.find(combo);
        if (it != entry.second.widgets.end()) return dynamic_cast<ListChoice*>(it->second);
    }
    return nullptr;
}

// From FLTK's loop, as a click's popup runs, not from inside the
// program's handling of the key; the list may be gone by then.
void openList(void* data) {
    const HWND combo = static_cast<HWND>(reinterpret_cast<uintptr_t>(data));
    ListChoice* choice = listOf(combo);
    if (choice && choice->visible_r()) choice->drop();
}

// After an action the platform may have left a widget as it was (a click
// on the radio button already checked, a scroll the dialog ignored): show
// its state again; the dialog may be gone by now.
void resyncAfterAction(HWND control) {
    const HWND dialog = dialogOfControl(control);
    auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end()) return;
    syncDialogWidgets(dialog, it->second.window);
    it = g_dialogs.find(dialog);
    if (it != g_dialogs.end()) it->second.window->redraw();
}

}  // namespace

void syncDialogWidgets(HWND dialog, Fl_Group* window) {
    if (!window || !coreIsDialog(dialog)) return;
    DialogWidgets& set = g_dialogs[dialog];
    set.window = window;
    const Look look{coreDialogLook3d(dialog)};
    Fl_Group* saved = Fl_Group::current();
    Fl_Group::current(nullptr);
    for (HWND control : coreDialogControls(dialog)) {
        ControlView v;
        if (!coreControlView(control, &v)) continue;
        Fl_Widget*& widget = set.widgets[control];
        if (!widget) {
            widget = makeWidget(v, look);
            if (!widget) continue;
            setControl(widget, control);
            window->add(widget);  // template order is drawing order
        }
        showState(widget, v);
    }
    Fl_Group::current(saved);
}

void forgetDialogWidgets(HWND dialog) { g_dialogs.erase(dialog); }

void dropDialogList(HWND combo) {
    Fl::add_timeout(0.0, openList, reinterpret_cast<void*>(static_cast<uintptr_t>(combo)));
}

}  // namespace desk
}  // namespace plat
