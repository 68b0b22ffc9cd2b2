// The static palette colours and how a COLORREF becomes a pixel.
#include "platform/core/internal.h"
#include "platform/gdi.h"

namespace plat {
namespace {

const uint32_t kStaticColors[STATIC_COLOR_COUNT] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
    0xC0C0C0, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
    0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

constexpr COLORREF kPaletteIndexFlag = 0x01000000;

}  // namespace

const uint32_t* staticColors() { return kStaticColors; }

// An index beyond the palette takes entry 0, as the original platform's
// default palette does.
uint32_t paletteColor(int index) {
    if (index < 0 || index >= STATIC_COLOR_COUNT) index = 0;
    return kStaticColors[index];
}

// A palette index sits in the low word under the 0x01 flag byte; any
// other value is read as RGB (red in the low byte), its high byte ignored.
uint32_t colorToPixel(COLORREF color) {
    if ((color & 0xFF000000u) == kPaletteIndexFlag) return paletteColor(color & 0xFFFF);
    const uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    return r << 16 | g << 8 | b;
}

}  // namespace plat
