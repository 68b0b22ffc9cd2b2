// Private profile (INI) files. Reads go to the disk each time, seen through
// the writes still owed, but between BeginProfileReads() and
// EndProfileReads() they share one reading of the file; writes wait in
// memory until the null flush (or the process's exit) and then replace the
// file whole (profile_save.cpp), so a crash leaves the old file or the new
// one. The first use of a file in a run removes the temporary files that
// crashed saves left beside it. The file's text is profile_text.cpp's.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/internal.h"
#include "platform/core/profile_save.h"
#include "platform/core/profile_text.h"
#include "platform/core/test_hooks.h"
#include "platform/kernel.h"

namespace plat {
namespace {

using ini::Document;
using ini::PendingWrite;
using ini::sameName;
using ini::trim;

// One reading of a file, shared by the reads between BeginProfileReads()
// and EndProfileReads().
struct Reading {
    ReadResult result = ReadResult::Missing;
    int error = 0;  // why it Failed
    Document doc;
};

struct Profile {
    std::map<std::string, std::vector<PendingWrite>> pending;  // by file name
    std::set<std::string> swept;  // files whose leftovers this run has looked for
    // Files whose reads are held, by name; null until the next read takes
    // a reading (at the beginning, and again after a flush of the file).
    std::map<std::string, std::unique_ptr<Reading>> held;
    std::function<bool(plat_test::FlushStep)> stepHook;
    std::function<void(const std::string&)> readHook;
    bool exitFlushRegistered = false;
};

Profile& profile() {
    static Profile p;
    return p;
}

// Every reading of a file goes through here, so that a test can count them.
ReadResult readCounted(const std::string& path, std::string* bytes) {
    if (profile().readHook) profile().readHook(path);
    return readFile(path, bytes);
}

// Once a run, at the first use of a file: the leftovers of saves cut short,
// beside the file the saves write and beside its name, if that is a link.
void removeLeftovers(const std::string& fileName) {
    if (fileName.empty() || !profile().swept.insert(fileName).second) return;
    std::string target;
    if (writeTarget(fileName, &target) && target != fileName) removeLeftoversOf(target);
    removeLeftoversOf(fileName);
}

// False, with errno saying why, when the file could not be replaced.
bool flushFile(const std::string& fileName) {
    Profile& p = profile();
    auto owed = p.pending.find(fileName);
    if (owed == p.pending.end() || owed->second.empty()) return true;
    // Whatever becomes of the file, held reads look at it again.
    auto held = p.held.find(fileName);
    if (held != p.held.end()) held->second.reset();

    std::string path;
    if (!writeTarget(fileName, &path)) return false;
    std::string bytes;
    // A file we cannot read is not overwritten: it may hold what we would lose.
    if (readCounted(path, &bytes) == ReadResult::Failed) return false;
    Document doc = ini::parse(std::move(bytes));
    for (const PendingWrite& write : owed->second) ini::apply(doc, write);
    if (!replaceFile(path, ini::render(doc), p.stepHook)) return false;
    p.pending.erase(owed);
    return true;
}

// Failed flushes keep their writes, so a later flush (or the exit) retries.
bool flushAll() {
    bool ok = true;
    std::vector<std::string> names;
    for (const auto& entry : profile().pending) names.push_back(entry.first);
    for (const std::string& name : names) ok = flushFile(name) && ok;
    return ok;
}

void flushAtExit() { flushAll(); }

bool hasLineBreak(const char* text) {
    for (; *text; ++text)
        if (*text == '\n' || *text == '\r') return true;
    return false;
}

// What the owed writes say of a key: set (with its value), removed, or
// nothing, so the file decides.
enum class Owed { Nothing, Set, Removed };

Owed owedValue(const std::string& fileName, const std::string& section, const std::string& key,
               std::string* value) {
    auto owed = profile().pending.find(fileName);
    if (owed == profile().pending.end()) return Owed::Nothing;
    const std::vector<PendingWrite>& writes = owed->second;
    for (auto it = writes.rbegin(); it != writes.rend(); ++it) {
        if (!sameName(it->section, section)) continue;
        if (it->wholeSection) return Owed::Removed;
        if (!sameName(it->key, key)) continue;
        if (it->remove) return Owed::Removed;
        *value = it->value;
        return Owed::Set;
    }
    return Owed::Nothing;
}

std::unique_ptr<Reading> takeReading(const std::string& fileName) {
    auto reading = std::make_unique<Reading>();
    std::string bytes;
    reading->result = readCounted(fileName, &bytes);
    reading->error = errno;
    if (reading->result == ReadResult::Ok) reading->doc = ini::parse(std::move(bytes));
    return reading;
}

// The file's lines for a read, null when it cannot be read: the held
// reading while reads of it are held, else a new one kept in *fresh.
const Document* documentForRead(const std::string& fileName, Document* fresh) {
    Profile& p = profile();
    auto held = p.held.find(fileName);
    if (held == p.held.end()) {
        std::string bytes;
        if (readCounted(fileName, &bytes) != ReadResult::Ok) return nullptr;
        *fresh = ini::parse(std::move(bytes));
        return fresh;
    }
    if (!held->second) held->second = takeReading(fileName);
    return held->second->result == ReadResult::Ok ? &held->second->doc : nullptr;
}

}  // namespace

void profileReset() {
    Profile& p = profile();
    p.pending.clear();
    p.swept.clear();
    p.held.clear();
    p.stepHook = nullptr;
    p.readHook = nullptr;
}

}  // namespace plat

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                          const char* fileName) {
    const UINT fallback = static_cast<UINT>(static_cast<uint32_t>(defaultValue) & 0xFFFF);
    if (!section || !key || !fileName) return fallback;
    const std::string wantSection = plat::ini::trim(section), wantKey = plat::ini::trim(key);
    plat::removeLeftovers(fileName);

    std::string text;
    switch (plat::owedValue(fileName, wantSection, wantKey, &text)) {
    case plat::Owed::Removed: return fallback;
    case plat::Owed::Set: break;
    case plat::Owed::Nothing: {
        plat::ini::Document fresh;
        const plat::ini::Document* doc = plat::documentForRead(fileName, &fresh);
        if (!doc) return fallback;
        const size_t entry = plat::ini::findEntry(*doc, wantSection, wantKey);
        if (entry >= doc->lines.size()) return fallback;
        text = plat::ini::valueOf(*doc, doc->lines[entry]);
        break;
    }
    }
    int32_t value;
    if (!plat::ini::parseInteger(text, &value)) return fallback;
    return static_cast<UINT>(static_cast<uint32_t>(value) & 0xFFFF);
}

BOOL BeginProfileReads(const char* fileName) {
    if (!fileName) return TRUE;
    plat::removeLeftovers(fileName);
    auto& reading = plat::profile().held[fileName];
    reading = plat::takeReading(fileName);
    if (reading->result != plat::ReadResult::Failed) return TRUE;
    errno = reading->error;
    return FALSE;
}

void EndProfileReads(const char* fileName) {
    if (fileName) plat::profile().held.erase(fileName);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName) {
    if (!section && !key && !value) {
        if (fileName) return plat::flushFile(fileName) ? TRUE : FALSE;
        return plat::flushAll() ? TRUE : FALSE;
    }
    if (!section || !fileName) return FALSE;
    const std::string name = plat::ini::trim(section);
    // A name or value that would break the file's lines is refused.
    if (name.empty() || name.find(']') != std::string::npos || plat::hasLineBreak(section))
        return FALSE;
    plat::ini::PendingWrite write;
    write.section = name;
    if (!key) {
        write.wholeSection = true;
    } else {
        write.key = plat::ini::trim(key);
        if (write.key.empty() || write.key.find('=') != std::string::npos || write.key[0] == '[' ||
            write.key[0] == ';' || plat::hasLineBreak(key))
            return FALSE;
        if (!value) {
            write.remove = true;
        } else {
            if (plat::hasLineBreak(value)) return FALSE;
            write.value = plat::ini::trim(value);
        }
    }
    plat::removeLeftovers(fileName);
    plat::Profile& p = plat::profile();
    p.pending[fileName].push_back(std::move(write));
    if (!p.exitFlushRegistered) {
        p.exitFlushRegistered = true;
        std::atexit(plat::flushAtExit);
    }
    return TRUE;
}

namespace plat_test {

void SetFlushHook(std::function<bool(FlushStep)> hook) {
    plat::profile().stepHook = std::move(hook);
}

void SetProfileReadHook(std::function<void(const std::string&)> hook) {
    plat::profile().readHook = std::move(hook);
}

}  // namespace plat_test
