// Files for tests: a scratch folder of their own, removed afterwards, and
// whole-file reads and writes.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// A fresh folder under /tmp, "" when none could be made.
inline std::string MakeScratchFolder(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    return mkdtemp(&pattern[0]) ? pattern : std::string();
}

inline void RemoveScratchFolder(const std::string& folder) {
    if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}
