// Formatted text and window text.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "platform/core/user_state.h"

using namespace plat;

namespace {

// The remainder gives the lowest digit, so each goes in at the front: 26 in base 16 yields 'a',
// then '1', making "1a". Testing at the end of the loop lets zero come out as "0".
std::string digits(unsigned long long value, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    do {
        out.insert(out.begin(), set[value % base]);
        value /= base;
    } while (value);
    return out;
}

}  // namespace

// The l prefix is accepted and changes nothing: int is already 32 bits.
int wsprintf(char* buffer, const char* format, ...) {
    std::string out;
    va_list args;
    va_start(args, format);
    // A null format gives an empty result.
    for (const char* p = format; p && *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        bool left = false, zero = false;
        // Flags may come in any order; '#' is accepted but has no effect.
        for (; *p == '-' || *p == '0' || *p == '#'; ++p) {
            if (*p == '-') left = true;
            if (*p == '0') zero = true;
        }
        int width = 0;
        for (; *p >= '0' && *p <= '9'; ++p) width = width * 10 + (*p - '0');
        // -1 means no precision was given, which differs from a bare dot, read as 0.
        int precision = -1;
        if (*p == '.') {
            precision = 0;
            for (++p; *p >= '0' && *p <= '9'; ++p) precision = precision * 10 + (*p - '0');
        }
        while (*p == 'l') ++p;
        // A format that ends inside a conversion drops that unfinished piece.
        if (!*p) break;

        std::string field;
        bool negative = false, number = true;
        switch (*p) {
        case 'd':
        case 'i': {
            // Widened first, so that negating the lowest int does not overflow.
            const long long v = va_arg(args, int);
            negative = v < 0;
            field = digits(static_cast<unsigned long long>(negative ? -v : v), 10, false);
            break;
        }
        case 'u': field = digits(va_arg(args, unsigned), 10, false); break;
        case 'x': field = digits(va_arg(args, unsigned), 16, false); break;
        case 'X': field = digits(va_arg(args, unsigned), 16, true); break;
        case 'c':
            field = std::string(1, static_cast<char>(va_arg(args, int)));
            number = false;
            break;
        case 's': {
            const char* s = va_arg(args, const char*);
            field = s ? s : "(null)";
            if (precision >= 0 && field.size() > static_cast<size_t>(precision))
                field.resize(static_cast<size_t>(precision));
            number = false;
            break;
        }
        case '%':
            field = "%";
            number = false;
            break;
        default:  // an unknown conversion is copied as it stands
            field = std::string(1, *p);
            number = false;
            break;
        }
        // Precision is the least number of digits and leaves the sign out: "%.3d" of -7 gives
        // "-007".
        if (number && precision >= 0 && field.size() < static_cast<size_t>(precision))
            field.insert(0, static_cast<size_t>(precision) - field.size(), '0');
        // The sign is kept apart from the digits so zeros can go between them. For -42, pad is 5 -
        // 2 - 1 = 2: "%5d" gives two spaces and "-42", "%05d" gives "-0042", and "%-5d" gives
        // "-42" and two spaces.
        const size_t signWidth = negative ? 1 : 0;
        const size_t pad = static_cast<size_t>(width) > field.size() + signWidth
                               ? static_cast<size_t>(width) - field.size() - signWidth
                               : 0;
        // Tested first, so '-' wins when '0' is given too.
        if (left) {
            if (negative) out += '-';
            out += field;
            out.append(pad, ' ');
        } else if (zero && number) {
            if (negative) out += '-';
            out.append(pad, '0');
            out += field;
        } else {
            out.append(pad, ' ');
            if (negative) out += '-';
            out += field;
        }
    }
    va_end(args);
    // With a null buffer only the length is worked out. The returned count leaves out the
    // terminator.
    if (buffer) std::memcpy(buffer, out.c_str(), out.size() + 1);
    return static_cast<int>(out.size());
}

int GetWindowText(HWND hwnd, char* buffer, int maxCount) {
    if (!buffer || maxCount <= 0) return 0;
    buffer[0] = '\0';
    const Window* w = findWindow(hwnd);
    if (!w) return 0;
    // One place is kept for the terminator: a maxCount of 4 turns "Notes" into "Not" and returns
    // 3.
    const size_t n = std::min(w->text.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(buffer, w->text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// Null text is stored as empty. The backend is told in one of two ways, as a control for a child
// window or as a title for a top-level one; a message box's change is stored without telling it.
void SetWindowText(HWND hwnd, const char* text) {
    Window* w = findWindow(hwnd);
    if (!w) return;
    w->text = text ? text : "";
    if (w->style & WS_CHILD) {
        backend().controlChanged(hwnd);
    } else if (!w->isMessageBox) {
        backend().windowTextChanged(hwnd);
    }
}
