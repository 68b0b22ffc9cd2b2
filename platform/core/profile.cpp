#include "platform/core/internal.h"
#include "platform/kernel.h"

UINT GetPrivateProfileInt(const char*, const char*, int defaultValue, const char*) {
    return (UINT)defaultValue;
}
BOOL WritePrivateProfileString(const char*, const char*, const char*, const char*) {
    return FALSE;
}

namespace plat {
void profileReset() {}
}  // namespace plat
