// Free system resources in percent. The 64 KB heaps they once measured are
// gone; RAM left stands in for GDI, threads left for USER.
#include <algorithm>

#include "platform/core/internal.h"
#include "platform/core/test_hooks.h"
#include "platform/user.h"

namespace {

// A figure that cannot be read counts as fully free: an unreadable /proc is
// no shortage, and 0 would raise a false low-resource warning.
const UINT kUnknownPercent = 100;

UINT gdiPercent() {
    const std::string* meminfo = plat::sharedMeminfo();
    uint64_t total = 0, available = 0;
    if (!meminfo || !plat::meminfoKb(*meminfo, "MemTotal", &total) ||
        !plat::meminfoKb(*meminfo, "MemAvailable", &available) || total == 0)
        return kUnknownPercent;
    if (available >= total) return 100;
    // Divide first only where 100 * available would overflow.
    if (available > UINT64_MAX / 100) return static_cast<UINT>(available / (total / 100));
    return static_cast<UINT>(100 * available / total);
}

// The total after the slash of /proc/loadavg ("0.10 0.05 0.01 2/345 6789").
bool threadCount(uint64_t* threads) {
    std::string loadavg;
    if (!plat::readProcFile("loadavg", &loadavg)) return false;
    const size_t slash = loadavg.find('/');
    if (slash == std::string::npos) return false;
    const char* p = loadavg.c_str() + slash + 1;
    return plat::parseDecimal(&p, threads);
}

UINT userPercent() {
    uint64_t threads = 0, threadsMax = 0, pidMax = 0;
    if (!threadCount(&threads) || !plat::readProcLimit("sys/kernel/threads-max", &threadsMax) ||
        !plat::readProcLimit("sys/kernel/pid_max", &pidMax))
        return kUnknownPercent;
    const uint64_t limit = std::min(threadsMax, pidMax);
    if (limit == 0) return kUnknownPercent;
    if (threads >= limit) return 0;
    // floor(100 * (1 - t/l)) done exactly in integers.
    if (limit > UINT64_MAX / 100) return static_cast<UINT>((limit - threads) / (limit / 100));
    return static_cast<UINT>(100 * (limit - threads) / limit);
}

}  // namespace

// An unknown selector gets 0: there is no such resource to have free.
UINT GetFreeSystemResources(UINT selector) {
    if (const plat::FreeResources* set = plat::freeResourcesOverride()) {
        switch (selector) {
        case GFSR_SYSTEMRESOURCES: return static_cast<UINT>(set->system);
        case GFSR_GDIRESOURCES: return static_cast<UINT>(set->gdi);
        case GFSR_USERRESOURCES: return static_cast<UINT>(set->user);
        default: return 0;
        }
    }
    switch (selector) {
    case GFSR_SYSTEMRESOURCES: return std::min(gdiPercent(), userPercent());
    case GFSR_GDIRESOURCES: return gdiPercent();
    case GFSR_USERRESOURCES: return userPercent();
    default: return 0;
    }
}
