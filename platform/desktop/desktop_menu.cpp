// The platform's popup menus (the system menu among them) as FLTK popups:
// separators, check marks, greyed items, "&" mnemonics and nested popups.
#include <FL/Fl_Menu_Item.H>

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/core/events.h"
#include "platform/desktop/desktop_scale.h"
#include "platform/desktop/desktop_state.h"
#include "platform/user.h"

namespace plat {
namespace desk {
namespace {

// Deeper than this is a loop of popups, not a menu.
constexpr int kMaxDepth = 16;

struct MenuArray {
    std::vector<Fl_Menu_Item> items;
    std::deque<std::string> texts;  // the items point into these
};

Fl_Menu_Item blankItem() {
    Fl_Menu_Item it;
    it.text = nullptr;
    it.shortcut_ = 0;
    it.callback_ = nullptr;
    it.user_data_ = nullptr;
    it.flags = 0;
    it.labeltype_ = FL_NORMAL_LABEL;
    it.labelfont_ = FL_HELVETICA;
    it.labelsize_ = FL_NORMAL_SIZE;
    it.labelcolor_ = FL_FOREGROUND_COLOR;
    return it;
}

// One level of menu, then FLTK's end-of-level item.
void addLevel(HMENU menu, MenuArray& out, int depth) {
    const int count = GetMenuItemCount(menu);
    long last = -1;  // the level's previous item, which carries a divider
    for (int i = 0; i < count; ++i) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state == 0xFFFF) continue;
        if (state & MF_SEPARATOR) {
            if (last >= 0) out.items[static_cast<size_t>(last)].flags |= FL_MENU_DIVIDER;
            continue;
        }
        char text[256];
        GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        out.texts.emplace_back(text);
        Fl_Menu_Item it = blankItem();
        it.text = out.texts.back().c_str();
        if (state & (MF_GRAYED | MF_DISABLED)) it.flags |= FL_MENU_INACTIVE;
        // Only a checked item shows a mark, as the platform's menus do.
        if (state & MF_CHECKED) it.flags |= FL_MENU_TOGGLE | FL_MENU_VALUE;
        last = static_cast<long>(out.items.size());
        if (state & MF_POPUP) {
            const HMENU sub = GetSubMenu(menu, i);
            it.flags |= FL_SUBMENU;
            out.items.push_back(it);
            if (sub && depth < kMaxDepth) {
                addLevel(sub, out, depth + 1);
            } else {
                out.items.push_back(blankItem());
            }
        } else {
            it.user_data_ = reinterpret_cast<void*>(static_cast<uintptr_t>(GetMenuItemID(menu, i)));
            out.items.push_back(it);
        }
    }
    out.items.push_back(blankItem());
}

}  // namespace

UINT popupMenu(HMENU menu, HWND owner, int x, int y) {
    if (displayGone() || GetMenuItemCount(menu) <= 0) return 0;
    MenuArray array;
    addLevel(menu, array, 0);
    // A window the window manager holds elsewhere (a tile, or one it is
    // still framing) is not where the program has it: the point goes along
    // with the window.
    int dx = 0, dy = 0;
    const ScreenScale& scale = screenScale();
    RECT real{};
    const TopLevel* m = owner ? topLevelOf(owner) : nullptr;
    if (m && readClientRect(xidOf(*m), &real)) {
        const WindowInfo placed = coreWindowInfo(owner);
        if (placed.known) {
            dx = real.left - scale.toScreen(placed.clientRect.left);
            dy = real.top - scale.toScreen(placed.clientRect.top);
        }
    }
    // At the pointer itself when the program's point is where it lies.
    const POINT near{static_cast<int16_t>(Fl::event_x_root() - dx),
                     static_cast<int16_t>(Fl::event_y_root() - dy)};
    const POINT at =
        scale.toScreenNear(POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)}, near);
    // FLTK places a popup relative to the window of the latest event.
    const int rx = at.x + dx - (Fl::event_x_root() - Fl::event_x());
    const int ry = at.y + dy - (Fl::event_y_root() - Fl::event_y());
    const Fl_Menu_Item* chosen = nullptr;
    {
        // Ticks, the end of the session and a later copy go on meanwhile.
        ServingLoop serving(ServeFrom::BackendLoop);
        chosen = array.items.data()->popup(rx, ry);
    }
    if (!chosen || chosen->submenu() || !chosen->active()) return 0;
    return static_cast<UINT>(reinterpret_cast<uintptr_t>(chosen->user_data_));
}

}  // namespace desk
}  // namespace plat
