// The program the platform runs, as its module definition names it. Until
// one is handed in, the module has no name and no resources.
#pragma once

#include <string>

#include "platform/resource.h"

namespace plat {

void setProgramModule(const ModuleDefinition& module);
const ModuleDefinition& programModule();

// The short name with a suffix: "wexa" + "-idle".
std::string programName(const char* suffix = "");

// One line on standard error, after the short name: "wexa: <text>".
void tellUser(const std::string& text);

}  // namespace plat
