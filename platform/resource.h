// The program's compiled resources: menus, dialog templates, bitmaps and
// the icon, as data the platform's loaders look up by name (case-blind),
// and the module definition that names the program and carries them.
#pragma once

#include "platform/types.h"

// Menu templates are a flat list in script order: an MF_POPUP item is
// followed by its own items; MF_END marks the last item of each level.
#define MF_END 0x0080

struct MenuItemTemplate {
    UINT flags;        // MF_STRING, MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED, MF_END
    UINT id;           // command id (0 for popups and separators)
    const char* text;  // null for separators
};

struct MenuResource {
    const char* name;
    const MenuItemTemplate* items;
    int count;
};

// Dialog templates, in dialog units.
struct DialogItemTemplate {
    int16_t id;             // -1 for statics nobody addresses
    const char* className;  // "BUTTON", "COMBOBOX", "STATIC", "SCROLLBAR"
    DWORD style;
    const char* text;
    int16_t x, y, cx, cy;
};

struct DialogResource {
    const char* name;
    const char* caption;
    DWORD style;
    int16_t x, y, cx, cy;
    int16_t pointSize;
    const char* faceName;
    const DialogItemTemplate* items;
    int count;
    int16_t
        okId;  // the push button that stands for OK (the window manager's close presses it); 0 for none
};

// One bit per pixel, rows padded to whole bytes, least significant bit
// first (the XBM layout); a set bit is black.
struct BitmapResource {
    const char* name;
    int width, height;
    const unsigned char* bits;
};

// An XPM picture.
struct IconResource {
    const char* name;
    const char* const* xpm;
};

struct ResourceTable {
    const MenuResource* menus;
    int menuCount;
    const DialogResource* dialogs;
    int dialogCount;
    const BitmapResource* bitmaps;
    int bitmapCount;
    const IconResource* icons;
    int iconCount;
};

// What the original's module definition file said: the module's name, the
// short name its sockets, windows and messages go by, and its resources.
// The program defines ProgramModule, as it defines WinMain(); the process
// entry hands it to the platform before anything else runs.
struct ModuleDefinition {
    const char* fileName;   // "NAME.EXE": GetModuleHandle() knows it with or without ".EXE"
    const char* shortName;  // lower case: "name-<key>.socket", the X class, "name: ..."
    const ResourceTable* resources;
};

extern const ModuleDefinition ProgramModule;

// Lookups by name, case-blind; null when absent.
const MenuResource* FindMenuResource(const char* name);
const DialogResource* FindDialogResource(const char* name);
const BitmapResource* FindBitmapResource(const char* name);
const IconResource* FindIconResource(const char* name);
