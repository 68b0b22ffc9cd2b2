// The program's tests run the program's module, handed to the platform
// before any test as platform/entry/main.cpp hands it before WinMain().
#include "platform/core/program_module.h"

namespace {

const bool kStarted = (plat::setProgramModule(ProgramModule), true);

}  // namespace
