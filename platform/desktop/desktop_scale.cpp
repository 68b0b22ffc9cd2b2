// Choosing the run's scale from the display's resources or the override.
#include "platform/desktop/desktop_scale.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace plat {
namespace desk {
namespace {

// The whole text is the number, but for surrounding blanks.
bool wholeText(const char* text, const char* end) {
    if (end == text) return false;
    while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    return *end == '\0';
}

// Into the scales offered, 1 to kMostScale.
int clampToScales(long v) { return v < 1 ? 1 : v > kMostScale ? kMostScale : static_cast<int>(v); }

// WEXA_SCALE's value, 0 unless it is digits alone making 1 to kMostScale.
int overrideScale(const char* text) {
    long n = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return 0;
        n = std::min(n * 10 + (*c - '0'), static_cast<long>(kMostScale) + 1);
    }
    return n >= 1 && n <= kMostScale ? static_cast<int>(n) : 0;
}

// The value as the line about it shows it: quoted, so blanks show, on one
// line, and not too long.
std::string shown(const char* text) {
    std::string out = "\"";
    size_t length = 0;
    for (const char* c = text; *c; ++c, ++length) {
        if (length == 32) {
            out += "...";
            break;
        }
        const unsigned char byte = static_cast<unsigned char>(*c);
        out += byte < 0x20 || byte == 0x7F ? '?' : *c;
    }
    return out + "\"";
}

}  // namespace

int chooseScale(const char* xftDpi, const char* override, std::string* ignored) {
    if (override && *override) {
        if (const int n = overrideScale(override)) return n;
        if (ignored)
            *ignored = "WEXA_SCALE=" + shown(override) + " ignored: not a whole number from 1 to " +
                       std::to_string(kMostScale);
    }
    double dpi = 96;
    if (xftDpi && *xftDpi) {
        char* end = nullptr;
        const double v = std::strtod(xftDpi, &end);
        if (wholeText(xftDpi, end) && std::isfinite(v) && v > 0) dpi = v;
    }
    return clampToScales(static_cast<long>(std::floor(std::min(dpi / 96, 1000.0) + 0.5)));
}

ScreenScale g_runScale;

void setScreenScale(int factor) { g_runScale = ScreenScale(factor); }

}  // namespace desk
}  // namespace plat
