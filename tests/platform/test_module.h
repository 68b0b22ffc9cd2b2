// A module of the tests' own for the platform's tests: its names, a menu
// with one popup, and a small picture.
#pragma once

#include "platform/core/program_module.h"
#include "platform/resource.h"
#include "platform/user.h"

namespace test_module {

inline const MenuItemTemplate kMenuItems[] = {
    {MF_POPUP | MF_END, 0, "&Options"},
    {MF_STRING, 101, "&First"},
    {MF_STRING | MF_END, 102, "&Second"},
};
inline const MenuResource kMenu = {"OPTIONS", kMenuItems, 3};

// 10 x 3, rows padded to two bytes: a diagonal and a full last row.
inline const unsigned char kPictureBits[] = {0x01, 0x00, 0x02, 0x00, 0xFF, 0x03};
inline const BitmapResource kPicture = {"Copyright", 10, 3, kPictureBits};

inline const ResourceTable kResources = {&kMenu, 1, nullptr, 0, &kPicture, 1, nullptr, 0};
inline const ModuleDefinition kModule = {"WEXA.EXE", "wexa", &kResources};

// Handed in before any test, as the process entry hands the program's.
inline const bool kStarted = (plat::setProgramModule(kModule), true);

}  // namespace test_module
