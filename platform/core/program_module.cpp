// The module definition handed in at start.
#include "platform/core/program_module.h"

#include <cstdio>

namespace {

// Holds the one module definition the functions here read. Null members are replaced as it is
// stored, so later uses need no null checks.
const ResourceTable kNoResources = {};
ModuleDefinition g_module = {"", "", &kNoResources};

}  // namespace

namespace plat {

void setProgramModule(const ModuleDefinition& module) {
    // Copies the struct's pointers, not what they point to, so that must outlive its use here.
    g_module = module;
    if (!g_module.fileName) g_module.fileName = "";
    if (!g_module.shortName) g_module.shortName = "";
    if (!g_module.resources) g_module.resources = &kNoResources;
}

const ModuleDefinition& programModule() { return g_module; }

std::string programName(const char* suffix) { return std::string(g_module.shortName) + suffix; }

void tellUser(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", g_module.shortName, text.c_str());
}

}  // namespace plat
