// Choosing the run's scale from the display's resources or the override.
#include "platform/desktop/desktop_scale.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace plat {
namespace desk {
namespace {

// The whole text is the number, but for surrounding blanks.
bool wholeText(const char* text, const char* end) {
    if (end == text) return false;
    while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    return *end == '\0';
}

int held(long v) { return v < 1 ? 1 : v > kMostScale ? kMostScale : static_cast<int>(v); }

}  // namespace

int chooseScale(const char* xftDpi, const char* override) {
    if (override && *override) {
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(override, &end, 10);
        if (errno == 0 && wholeText(override, end) && n >= 1) return held(n);
    }
    double dpi = 96;
    if (xftDpi && *xftDpi) {
        char* end = nullptr;
        const double v = std::strtod(xftDpi, &end);
        if (wholeText(xftDpi, end) && std::isfinite(v) && v > 0) dpi = v;
    }
    return held(static_cast<long>(std::floor(std::min(dpi / 96, 1000.0) + 0.5)));
}

ScreenScale g_runScale;

void setScreenScale(int factor) { g_runScale = ScreenScale(factor); }

}  // namespace desk
}  // namespace plat
