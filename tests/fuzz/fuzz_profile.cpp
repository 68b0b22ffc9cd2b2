// Fuzzes the profile reader and writer with arbitrary file contents. Besides
// crashes and sanitizer reports it checks what a flush must keep: the keys
// written read back as written, and every other key reads as before.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/names.h"
#include "platform/kernel.h"

namespace {

std::string g_file;

void putFile(const uint8_t* data, size_t size) {
    const int fd = open(g_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) abort();
    size_t done = 0;
    while (done < size) {
        const ssize_t put = write(fd, data + done, size - done);
        if (put <= 0) abort();
        done += static_cast<size_t>(put);
    }
    close(fd);
}

// The value of a key as the reader sees it, or absent (both defaults came back).
struct Reading {
    bool present;
    UINT value;
    bool operator==(const Reading& o) const {
        return present == o.present && (!present || value == o.value);
    }
};

Reading readKey(const char* section, const char* key) {
    const UINT a = GetPrivateProfileInt(section, key, 0x1111, g_file.c_str());
    const UINT b = GetPrivateProfileInt(section, key, 0x2222, g_file.c_str());
    return {a == b, a};
}

// Section and key names match as the reader matches them.
using plat::sameNameIgnoringCase;

std::string trimmed(std::string s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// A name taken from the input's bytes, cut at a NUL, at most 12 long.
std::string nameFrom(const uint8_t* data, size_t size, size_t from) {
    std::string name;
    for (size_t i = from; i < size && i < from + 12 && data[i] != 0; ++i)
        name += static_cast<char>(data[i]);
    return name;
}

struct Key {
    const char* section;
    const char* key;
};

const Key kWatched[] = {
    {"Controls", "SampleInterval"},
    {"Controls", "SampleSize"},
    {"Controls", "StayOnTop"},
    {"Colors", "FrontColor"},
    {"Position", "Horizontal"},
    {"Position", "Width"},
    {"C", "A"},
    {"a", "b"},
    {"Fuzz", "Added"},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/dev/shm/wexa-fuzz-XXXXXX";
    char fallback[] = "/tmp/wexa-fuzz-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) dir = mkdtemp(fallback);
    if (!dir) abort();
    g_file = std::string(dir) + "/wexa.INI";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    putFile(data, size);
    const size_t watched = sizeof kWatched / sizeof kWatched[0];
    Reading before[watched];
    for (size_t i = 0; i < watched; ++i) before[i] = readKey(kWatched[i].section, kWatched[i].key);

    // One known key and one whose names come from the input itself.
    const int16_t number = size >= 2 ? static_cast<int16_t>(data[0] | (data[1] << 8)) : -25536;
    char text[8];
    snprintf(text, sizeof text, "%d", number);
    if (!WritePrivateProfileString("Controls", "SampleInterval", text, g_file.c_str())) abort();
    const std::string section = nameFrom(data, size, 2), key = nameFrom(data, size, 14);
    const bool ownWritten =
        WritePrivateProfileString(section.c_str(), key.c_str(), "-7", g_file.c_str()) != 0;
    const std::string ownSection = trimmed(section), ownKey = trimmed(key);

    const UINT expected = static_cast<UINT>(number);
    // Reads see the writes before they reach the disk, and after.
    for (int round = 0; round < 2; ++round) {
        if (GetPrivateProfileInt("Controls", "SampleInterval", 0, g_file.c_str()) != expected &&
            !(ownWritten && sameNameIgnoringCase(ownSection, "Controls") &&
              sameNameIgnoringCase(ownKey, "SampleInterval")))
            abort();
        if (ownWritten && GetPrivateProfileInt(section.c_str(), key.c_str(), 0, g_file.c_str()) !=
                              static_cast<UINT>(-7))
            abort();
        if (round == 0 && !WritePrivateProfileString(nullptr, nullptr, nullptr, g_file.c_str()))
            abort();
    }
    for (size_t i = 0; i < watched; ++i) {
        const Key& k = kWatched[i];
        if (sameNameIgnoringCase("Controls", k.section) &&
            sameNameIgnoringCase("SampleInterval", k.key))
            continue;
        if (ownWritten && sameNameIgnoringCase(ownSection, k.section) &&
            sameNameIgnoringCase(ownKey, k.key))
            continue;
        if (!(readKey(k.section, k.key) == before[i])) abort();
    }
    return 0;
}
