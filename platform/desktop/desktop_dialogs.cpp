// Dialog controls on the desktop: their words over the faces the core
// painted, a drop-down list for a combo box, and clicks turned into the
// button, list and scroll actions the dialog manager carries out.
#include <FL/Fl_Menu_Item.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

#include "platform/core/dialog_view.h"
#include "platform/core/events.h"
#include "platform/desktop/desktop_dialogs.h"
#include "platform/desktop/desktop_state.h"
#include "platform/user.h"

namespace plat {
namespace desk {

// The desktop's 8-point sans-serif face, in pixels at 96 dots per inch.
constexpr Fl_Font kDialogFont = FL_HELVETICA;
constexpr Fl_Fontsize kDialogFontSize = 11;

namespace {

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

bool inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The control a click at (x, y) is for; 0 when none takes clicks there.
HWND controlAt(HWND dialog, int x, int y, ControlView* view) {
    for (HWND c : coreDialogControls(dialog)) {
        ControlView v;
        if (!coreControlView(c, &v) || !inside(v.rect, x, y)) continue;
        switch (v.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
        case ControlKind::RadioButton:
        case ControlKind::ComboBox:
        case ControlKind::ScrollBar:
            *view = v;
            return c;
        default: break;
        }
    }
    return 0;
}

HWND g_pressed = 0;

void dropDown(HWND combo, const ControlView& v) {
    if (v.items.empty()) return;
    std::vector<Fl_Menu_Item> items(v.items.size() + 1);
    for (auto& it : items) it = Fl_Menu_Item{};
    for (size_t i = 0; i < v.items.size(); ++i) {
        items[i].text = v.items[i].c_str();
        items[i].user_data_ = reinterpret_cast<void*>(i);
        items[i].labelfont_ = kDialogFont;
        items[i].labelsize_ = kDialogFontSize;
    }
    const Fl_Menu_Item* current =
        v.selection >= 0 && static_cast<size_t>(v.selection) < v.items.size() ? &items[v.selection]
                                                                              : nullptr;
    const Fl_Menu_Item* chosen =
        items.data()->pulldown(v.rect.left, v.rect.bottom, v.rect.right - v.rect.left, 0, current);
    if (chosen) coreComboSelected(combo, static_cast<int>(reinterpret_cast<size_t>(chosen->user_data_)));
}

void scrollClick(HWND bar, const ControlView& v, int y) {
    const int h = v.rect.bottom - v.rect.top, w = v.rect.right - v.rect.left;
    const int arrow = std::min(w, h / 2);
    const int at = y - v.rect.top;
    int code;
    if (at < arrow) {
        code = SB_LINEUP;
    } else if (at >= h - arrow) {
        code = SB_LINEDOWN;
    } else {
        // Above or below the thumb, as the core places it.
        const int trough = h - 2 * arrow;
        const int range = v.scrollMax - v.scrollMin;
        const int thumb = range > 0 && trough >= arrow
                              ? arrow + (v.scrollPos - v.scrollMin) * (trough - arrow) / range
                              : arrow;
        code = at < thumb ? SB_PAGEUP : SB_PAGEDOWN;
    }
    coreScrollRequest(bar, code, v.scrollPos);
    coreScrollRequest(bar, SB_ENDSCROLL, v.scrollPos);
}

}  // namespace

void drawDialogText(HWND dialog) {
    if (!coreIsDialog(dialog)) return;
    fl_font(kDialogFont, kDialogFontSize);
    for (HWND c : coreDialogControls(dialog)) {
        ControlView v;
        if (!coreControlView(c, &v)) continue;
        const int x = v.rect.left, y = v.rect.top;
        const int w = v.rect.right - v.rect.left, h = v.rect.bottom - v.rect.top;
        std::string text = withoutMnemonics(v.text);
        fl_color(FL_BLACK);
        switch (v.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
        case ControlKind::Text:
            fl_draw(text.c_str(), x, y, w, h, FL_ALIGN_CENTER | FL_ALIGN_CLIP, nullptr, 0);
            break;
        case ControlKind::RadioButton: {
            const int gap = std::min(h, 12) + 4;   // beside the painted circle
            fl_draw(text.c_str(), x + gap, y, w - gap, h, FL_ALIGN_LEFT | FL_ALIGN_CLIP, nullptr, 0);
            break;
        }
        case ControlKind::GroupBox: {
            if (text.empty()) break;
            const int tw = static_cast<int>(fl_width(text.c_str())) + 4;
            // The title breaks the frame's top line, on the dialog's face.
            fl_color(FL_BACKGROUND_COLOR);
            const Surface* s = coreWindowSurface(dialog);
            if (s && x >= 0 && y >= 0 && x < s->width && y < s->height) {
                const uint32_t face = s->pixels[static_cast<size_t>(y) * s->width + x];
                fl_color(static_cast<uchar>(face >> 16), static_cast<uchar>(face >> 8),
                         static_cast<uchar>(face));
            }
            fl_rectf(x + 6, y, tw, fl_height());
            fl_color(FL_BLACK);
            fl_draw(text.c_str(), x + 8, y, tw, fl_height(), FL_ALIGN_LEFT | FL_ALIGN_CLIP, nullptr, 0);
            break;
        }
        case ControlKind::ComboBox: {
            if (v.selection < 0 || static_cast<size_t>(v.selection) >= v.items.size()) break;
            const int button = std::min(h, 16);
            fl_draw(v.items[v.selection].c_str(), x + 4, y, w - button - 6, h,
                    FL_ALIGN_LEFT | FL_ALIGN_CLIP, nullptr, 0);
            break;
        }
        default: break;
        }
    }
}

bool dialogMouse(HWND dialog, bool down, int x, int y) {
    if (!coreIsDialog(dialog) || Fl::event_button() != FL_LEFT_MOUSE) return false;
    ControlView v;
    const HWND c = controlAt(dialog, x, y, &v);
    if (down) {
        g_pressed = c;
        if (c && v.kind == ControlKind::ComboBox) {
            g_pressed = 0;
            dropDown(c, v);
        } else if (c && v.kind == ControlKind::ScrollBar) {
            g_pressed = 0;
            scrollClick(c, v, y);
        }
        return c != 0;
    }
    // A button acts when the press and the release were both on it.
    const HWND pressed = g_pressed;
    g_pressed = 0;
    if (c && c == pressed &&
        (v.kind == ControlKind::PushButton || v.kind == ControlKind::DefPushButton ||
         v.kind == ControlKind::RadioButton))
        coreButtonClicked(c);
    return c != 0 || pressed != 0;
}

}  // namespace desk
}  // namespace plat
