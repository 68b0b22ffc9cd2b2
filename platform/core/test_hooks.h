// What the core offers its tests beside platform/testing.h: each piece's
// reset, the live drawing objects, and the figures a test sets in place of
// the system's. The readers ask these first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing.h"

namespace plat {

// ---- Resets, called by plat_test::Reset ---------------------------------
void userReset();
void gdiReset();
void sysinfoReset();
void profileReset();
void ctl3dReset();

// ---- Drawing objects ----------------------------------------------------
plat_test::GdiCounts gdiCounts();

// ---- System figures (sysinfo_overrides.cpp) -------------------------------
// Test overrides of the /proc readings; null while a figure is not set.
struct FreeResources {
    unsigned system, gdi, user;
};
struct MemManFigures {
    uint32_t swapFilePages;
    uint16_t pageSize;
    bool ok;
};
const uint64_t* freeSpaceOverride();
const unsigned* numTasksOverride();
const FreeResources* freeResourcesOverride();
const MemManFigures* memManOverride();
const unsigned* biosMemoryOverride();
const std::string& modulePathOverride();  // "" while not set
// The installed places a test set; null while not set.
const std::vector<std::string>* installFoldersOverride();

}  // namespace plat
