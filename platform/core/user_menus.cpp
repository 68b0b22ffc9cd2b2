// Menus: menu bars and popups loaded from the program's resources or built
// item by item, and each window's own copy of the system menu.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/core/user_state.h"
#include "platform/resource.h"

namespace plat {
namespace {

// These are the bits EnableMenuItem and CheckMenuItem change after an item exists; kKeptBits adds
// the two that fix what kind of item it is.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED;
constexpr UINT kKeptBits = kStateBits | MF_POPUP | MF_SEPARATOR;
// Deeper nesting than this is a loop of popups, not a menu.
constexpr int kMaxDepth = 16;

// The menus live in a std::map, so the pointer stays good while other menus are added and dies
// only when this menu is erased. A stale or zero handle finds nothing and gives null.
Menu* findMenu(HMENU menu) {
    auto& menus = user().menus;
    auto it = menus.find(menu);
    return it == menus.end() ? nullptr : &it->second;
}

// Returns 0 when no handle can be had, and then nothing is stored. Indexing the map with the fresh
// handle is what creates the empty menu.
HMENU newMenu(bool popup) {
    const HMENU h = newUserHandle();
    if (!h) return 0;
    user().menus[h].popup = popup;
    return h;
}

// Points into a menu's item vector by index, so it must be used before items are added to or
// removed from that menu.
struct ItemRef {
    Menu* menu = nullptr;
    size_t index = 0;
    MenuItem& item() const { return menu->items[index]; }
};

// By position in this menu, or by command anywhere below it.
bool findItem(HMENU hmenu, UINT item, UINT flags, ItemRef* out, int depth = 0) {
    // The search by command goes depth first and the first match wins, so of two items with the
    // same id the earlier one is found. A popup entry is searched but never matched itself; it can
    // be reached only by position. The depth limit ends the search when popups contain each other.
    Menu* m = findMenu(hmenu);
    if (!m || depth > kMaxDepth) return false;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return false;
        *out = ItemRef{m, item};
        return true;
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (it.flags & MF_POPUP) {
            if (findItem(it.popup, item, flags, out, depth + 1)) return true;
        } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
            *out = ItemRef{m, i};
            return true;
        }
    }
    return false;
}

// The menu must be live, since the lookup is not checked here. Flags outside kKeptBits are
// dropped, so a template's MF_END is not stored, and a separator's text is ignored.
void appendItem(HMENU menu, UINT flags, UINT id, HMENU popup, const char* text) {
    MenuItem it;
    it.flags = flags & kKeptBits;
    it.id = id;
    it.popup = popup;
    if (text && !(flags & MF_SEPARATOR)) it.text = text;
    findMenu(menu)->items.push_back(it);
}

// The items of one level of a template, from index i; returns the index
// after the level's last item.
int loadLevel(HMENU menu, const MenuItemTemplate* items, int count, int i, int depth) {
    // The template is a flat list in which a popup's items follow it directly and MF_END marks the
    // last item of a level. With File (popup), Open, Exit (end), Help (end), the bar takes File at
    // 0, the nested call takes 1 and 2 and returns 3, and the bar goes on with Help and returns 4.
    while (i < count) {
        const MenuItemTemplate& t = items[i++];
        const bool last = (t.flags & MF_END) != 0;
        if ((t.flags & MF_POPUP) && depth < kMaxDepth) {
            const HMENU popup = newMenu(true);
            // Returning count makes each outer level stop too, so a load that runs out of handles
            // keeps the items added so far.
            if (!popup) return count;
            i = loadLevel(popup, items, count, i, depth + 1);
            // Added only after its own level is loaded. The id is stored as 0 because a popup is
            // known by its handle, not by a command.
            appendItem(menu, t.flags, 0, popup, t.text);
        } else {
            appendItem(menu, t.flags, t.id, 0, t.text);
        }
        if (last) break;
    }
    return i;
}

// The ids are the SC_ commands themselves, so the chosen id can go straight into WM_SYSCOMMAND.
// Maximize is greyed here, and openSystemMenu greys it again each time.
HMENU buildSystemMenu() {
    const HMENU m = newMenu(true);
    if (!m) return 0;
    appendItem(m, MF_STRING, SC_RESTORE, 0, "&Restore");
    appendItem(m, MF_STRING, SC_MOVE, 0, "&Move");
    appendItem(m, MF_STRING, SC_SIZE, 0, "&Size");
    appendItem(m, MF_STRING, SC_MINIMIZE, 0, "Mi&nimize");
    appendItem(m, MF_STRING | MF_GRAYED, SC_MAXIMIZE, 0, "Ma&ximize");
    appendItem(m, MF_SEPARATOR, 0, 0, nullptr);
    appendItem(m, MF_STRING, SC_CLOSE, 0, "&Close");
    return m;
}

}  // namespace

// A missing resource gives 0, while a resource with no items to read gives an empty bar as long as
// its item pointer is set.
HMENU loadMenuResource(const char* name) {
    const MenuResource* res = FindMenuResource(name);
    if (!res || !res->items) return 0;
    const HMENU bar = newMenu(false);
    if (bar) loadLevel(bar, res->items, res->count, 0, 0);
    return bar;
}

// Destroys the menu and every popup below it, and clears the handle from windows that still name
// it, so none keeps a dead one. An unknown handle is ignored.
void destroyMenuTree(HMENU menu) {
    Menu* m = findMenu(menu);
    if (!m) return;
    // The popup handles are copied out first because erasing the menu frees its items.
    std::vector<HMENU> popups;
    for (const MenuItem& it : m->items) {
        if (it.flags & MF_POPUP) popups.push_back(it.popup);
    }
    // Erased before the recursion, so popups that lead back to this menu find it gone and the walk
    // ends.
    user().menus.erase(menu);
    for (auto& entry : user().windows) {
        if (entry.second.menu == menu && !(entry.second.style & WS_CHILD)) entry.second.menu = 0;
        if (entry.second.systemMenu == menu) entry.second.systemMenu = 0;
    }
    for (HMENU p : popups) destroyMenuTree(p);
}

// Shows the window's own copy of the system menu and waits for the choice, which is sent at once
// rather than posted.
void openSystemMenu(HWND hwnd, int screenX, int screenY) {
    const HMENU m = GetSystemMenu(hwnd, FALSE);
    if (!m) return;
    // Only what can be done in the window's present state is offered.
    const bool minimized = IsIconic(hwnd) != 0;
    EnableMenuItem(m, SC_RESTORE, MF_BYCOMMAND | (minimized ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(m, SC_MOVE, MF_BYCOMMAND | MF_ENABLED);
    EnableMenuItem(m, SC_SIZE, MF_BYCOMMAND | (minimized ? MF_GRAYED : MF_ENABLED));
    EnableMenuItem(m, SC_MINIMIZE, MF_BYCOMMAND | (minimized ? MF_GRAYED : MF_ENABLED));
    EnableMenuItem(m, SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
    const UINT id = backend().trackPopupMenu(m, hwnd, screenX, screenY);
    // An id of 0 means nothing was chosen. The window is looked up again because it may have been
    // destroyed while the menu was open.
    if (id && findWindow(hwnd)) SendMessage(hwnd, WM_SYSCOMMAND, id, MAKELPARAM(screenX, screenY));
}

}  // namespace plat

using namespace plat;

HMENU LoadMenu(HINSTANCE, const char* name) {
    // By Windows convention a value below 0x10000 is a numeric resource id and not a pointer, so
    // it must not be read as a string.
    if (!name || reinterpret_cast<uintptr_t>(name) < 0x10000) return 0;
    return loadMenuResource(name);
}

HMENU CreateMenu() { return newMenu(false); }

HMENU CreatePopupMenu() { return newMenu(true); }

BOOL DestroyMenu(HMENU menu) {
    if (!findMenu(menu)) return FALSE;
    destroyMenuTree(menu);
    return TRUE;
}

// A child window has an id in place of a menu, so it is answered with 0.
HMENU GetMenu(HWND hwnd) {
    const Window* w = findWindow(hwnd);
    return w && !(w->style & WS_CHILD) ? w->menu : HMENU(0);
}

HMENU GetSubMenu(HMENU menu, int position) {
    const Menu* m = findMenu(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0;
    const MenuItem& it = m->items[static_cast<size_t>(position)];
    return (it.flags & MF_POPUP) ? it.popup : HMENU(0);
}

// The copy is made on first request and kept in the window. Reverting destroys it and returns 0;
// the next plain call then builds a fresh one. If no handle was available the field stays 0 and a
// later call tries again.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    Window* w = findWindow(hwnd);
    if (!w || !(w->style & WS_SYSMENU)) return 0;
    if (revert) {
        if (w->systemMenu) destroyMenuTree(w->systemMenu);
        return 0;
    }
    if (!w->systemMenu) {
        const HMENU m = buildSystemMenu();
        if ((w = findWindow(hwnd))) w->systemMenu = m;
    }
    return w ? w->systemMenu : HMENU(0);
}

int GetMenuItemCount(HMENU menu) {
    const Menu* m = findMenu(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

// Gives 0xFFFF for a bad position and also for a popup, which has no command id.
UINT GetMenuItemID(HMENU menu, int position) {
    const Menu* m = findMenu(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0xFFFF;
    const MenuItem& it = m->items[static_cast<size_t>(position)];
    if (it.flags & MF_POPUP) return 0xFFFF;
    return it.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    ItemRef r;
    if (!findItem(menu, item, flags, &r)) return 0xFFFF;
    const MenuItem& it = r.item();
    // A popup of three items adds 0x0300 to its flag bits.
    UINT state = it.flags & kKeptBits;
    // A popup's count of items rides in the high byte.
    if (it.flags & MF_POPUP) state |= static_cast<UINT>((GetMenuItemCount(it.popup) & 0xFF) << 8);
    return state;
}

int GetMenuString(HMENU menu, UINT item, char* buffer, int maxCount, UINT flags) {
    // Emptied before the search, so a failed lookup leaves an empty string behind.
    if (buffer && maxCount > 0) buffer[0] = '\0';
    ItemRef r;
    if (!buffer || maxCount <= 0 || !findItem(menu, item, flags, &r)) return 0;
    const std::string& text = r.item().text;
    // maxCount includes the terminator: with 5, "&Close" is cut to "&Clo" and 4 is returned.
    const size_t n = std::min(text.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, const char* text) {
    if (!findMenu(menu)) return FALSE;
    if (flags & MF_POPUP) {
        // The popup must already exist, and a menu cannot be put directly inside itself.
        if (idOrPopup == menu || !findMenu(idOrPopup)) return FALSE;
        appendItem(menu, flags, 0, idOrPopup, text);
    } else if (flags & MF_SEPARATOR) {
        appendItem(menu, flags, 0, 0, nullptr);
    } else {
        appendItem(menu, flags, idOrPopup, 0, text ? text : "");
    }
    return TRUE;
}

// Takes the item out but leaves its popup alive, so the caller can still use or destroy that
// handle. DeleteMenu destroys it as well.
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) {
    ItemRef r;
    if (!findItem(menu, item, flags, &r)) return FALSE;
    r.menu->items.erase(r.menu->items.begin() + static_cast<long>(r.index));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) {
    ItemRef r;
    if (!findItem(menu, item, flags, &r)) return FALSE;
    // Read before the erase, after which the reference points at another item or past the end.
    const HMENU popup = (r.item().flags & MF_POPUP) ? r.item().popup : HMENU(0);
    r.menu->items.erase(r.menu->items.begin() + static_cast<long>(r.index));
    if (popup) destroyMenuTree(popup);
    return TRUE;
}

// Returns the earlier grey and disabled bits, or -1 when the item is not found. MF_ENABLED is
// zero, so passing it clears both bits; the check mark is left alone.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    ItemRef r;
    if (!findItem(menu, item, flags, &r)) return -1;
    MenuItem& it = r.item();
    const UINT previous = it.flags & (MF_GRAYED | MF_DISABLED);
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

BOOL CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    ItemRef r;
    if (!findItem(menu, item, flags, &r)) return -1;
    MenuItem& it = r.item();
    const UINT previous = it.flags & MF_CHECKED;
    it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return static_cast<BOOL>(previous);
}

// The backend reads menus when it shows them; there is nothing to redraw.
void DrawMenuBar(HWND) {}

// The command is posted, so the owner handles it from its message loop after this call has
// returned. TRUE means only that the menu existed, not that something was chosen.
BOOL TrackPopupMenu(HMENU menu, UINT, int x, int y, int, HWND owner, const RECT*) {
    if (!findMenu(menu)) return FALSE;
    const UINT id = backend().trackPopupMenu(menu, owner, x, y);
    if (id && findWindow(owner)) PostMessage(owner, WM_COMMAND, id, 0);
    return TRUE;
}
