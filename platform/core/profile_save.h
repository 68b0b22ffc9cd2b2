// A settings file on the disk: read whole, and replaced whole through a
// temporary file and a rename, so that a crash leaves the old file or the
// new one and never half of either; and the leftovers of saves cut short.
#pragma once

#include <functional>
#include <string>

#include "platform/testing.h"

namespace plat {

enum class ReadResult { Ok, Missing, Failed };

// Only a plain file is read; Failed leaves the reason in errno.
ReadResult readFile(const std::string& path, std::string* bytes);

// Where a save goes. A settings file that is a symbolic link (a managed
// dotfile) is written at the file the link names, so the link survives.
// The path is walked a part at a time and each link on it, a folder's or
// the file's, is followed by hand, so that a link to a file not made yet
// still leads to it and every link meets mayFollow(). The target has no
// links left in it. False, with errno, when the links loop, may not be
// followed, or a folder on the way is missing.
bool writeTarget(const std::string& path, std::string* target);

// Removes the temporary files named after `path` in its folder that no
// running save holds. Only our own user's plain files are taken.
void removeLeftoversOf(const std::string& path);

// Replaces the file at `path`, a writeTarget(), with `text`, keeping the
// old file's mode. stepHook, when set, may stop the save at a step, as a
// crash would. False, with errno saying why, when it was not replaced.
bool replaceFile(const std::string& path, const std::string& text,
                 const std::function<bool(plat_test::FlushStep)>& stepHook);

}  // namespace plat
