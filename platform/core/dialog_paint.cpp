// How the dialog manager paints a dialog's face and its controls: the
// three-dimensional look (gray face, raised buttons, sunken fields) when
// the dialog look library is on for the program, a flat one otherwise.
// Text is not drawn here: the desktop shows it with its own widgets.
#include <algorithm>

#include "platform/core/dialog_state.h"
#include "platform/core/internal.h"
#include "platform/user.h"

namespace plat {
namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kFace3d = 0xC0C0C0;
constexpr uint32_t kShadow = 0x808080;
constexpr uint32_t kTrough = 0xE0E0E0;

// Drawing onto a surface at an offset, clipped to it.
struct Canvas {
    Surface& s;
    int ox, oy;

    void pixel(int x, int y, uint32_t c) {
        x += ox;
        y += oy;
        if (x >= 0 && y >= 0 && x < s.width && y < s.height) s.put(x, y, c);
    }
    void fill(int x, int y, int w, int h, uint32_t c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) pixel(i, j, c);
    }
    void hline(int x, int y, int w, uint32_t c) { fill(x, y, w, 1, c); }
    void vline(int x, int y, int h, uint32_t c) { fill(x, y, 1, h, c); }
    void frame(int x, int y, int w, int h, uint32_t c) {
        if (w <= 0 || h <= 0) return;
        hline(x, y, w, c);
        hline(x, y + h - 1, w, c);
        vline(x, y, h, c);
        vline(x + w - 1, y, h, c);
    }
    // Light on the top and left edges, dark on the bottom and right.
    void bevel(int x, int y, int w, int h, uint32_t light, uint32_t dark) {
        if (w <= 0 || h <= 0) return;
        hline(x, y, w, light);
        vline(x, y, h, light);
        hline(x, y + h - 1, w, dark);
        vline(x + w - 1, y, h, dark);
    }
};

uint32_t faceColor(bool look3d) { return look3d ? kFace3d : kWhite; }

void paintButton(Canvas& c, int w, int h, bool look3d, bool isDefault) {
    c.fill(0, 0, w, h, faceColor(look3d));
    int inset = 0;
    if (isDefault) {  // the default button's heavier border
        c.frame(0, 0, w, h, kBlack);
        inset = 1;
    }
    c.frame(inset, inset, w - 2 * inset, h - 2 * inset, kBlack);
    if (look3d) {
        c.bevel(inset + 1, inset + 1, w - 2 * inset - 2, h - 2 * inset - 2, kWhite, kShadow);
        c.bevel(inset + 2, inset + 2, w - 2 * inset - 4, h - 2 * inset - 4, kFace3d, kShadow);
    }
}

// A circle of diameter d at the left, its rim sunken with the look, and a
// dot in it when checked.
void paintRadio(Canvas& c, int w, int h, bool look3d, bool checked) {
    c.fill(0, 0, w, h, faceColor(look3d));
    const int d = std::min(h, 12);
    const int top = (h - d) / 2;
    const double r = d / 2.0;
    for (int y = 0; y < d; ++y) {
        for (int x = 0; x < d; ++x) {
            const double dx = x + 0.5 - r, dy = y + 0.5 - r;
            const double dist = dx * dx + dy * dy;
            if (dist > r * r) continue;
            uint32_t colour = kWhite;
            if (dist > (r - 1) * (r - 1))
                colour = !look3d ? kBlack : (dx + dy < 0 ? kShadow : kFace3d);
            if (checked && dist <= (r / 3) * (r / 3)) colour = kBlack;
            c.pixel(x, top + y, colour);
        }
    }
}

void paintField(Canvas& c, int w, int h, bool look3d) {
    c.fill(0, 0, w, h, kWhite);
    if (look3d) {
        c.bevel(0, 0, w, h, kShadow, kWhite);
        c.bevel(1, 1, w - 2, h - 2, kBlack, kFace3d);
    } else {
        c.frame(0, 0, w, h, kBlack);
    }
}

// The drop-down button at the right end of a combo box's field.
void paintComboBox(Canvas& c, int w, int h, bool look3d) {
    paintField(c, w, h, look3d);
    int b = std::min(h, 16);
    int bx = w - b;
    if (look3d) {
        c.fill(bx, 2, b - 2, h - 4, kFace3d);
        c.bevel(bx, 2, b - 2, h - 4, kWhite, kShadow);
    } else {
        c.vline(bx, 0, h, kBlack);
    }
    // The arrow, pointing down.
    int ax = bx + b / 2 - 1, ay = h / 2 - 1;
    for (int i = 0; i < 3; ++i) c.hline(ax - 2 + i, ay + i, 5 - 2 * i, kBlack);
}

// A raised box, with an arrow pointing up or down in it, or none (the thumb).
enum class Arrow { None, Up, Down };

void paintBox(Canvas& c, int x, int y, int w, int h, bool look3d, Arrow arrow) {
    c.fill(x, y, w, h, faceColor(look3d));
    if (look3d) {
        c.frame(x, y, w, h, kShadow);
        c.bevel(x + 1, y + 1, w - 2, h - 2, kWhite, kShadow);
    } else {
        c.frame(x, y, w, h, kBlack);
    }
    if (arrow == Arrow::None) return;
    const int ax = x + w / 2, ay = y + h / 2 - 1;
    for (int i = 0; i < 3; ++i) {
        const int row = arrow == Arrow::Up ? ay + i : ay + 2 - i;
        c.hline(ax - i, row, 2 * i + 1, kBlack);
    }
}

void paintScrollBar(Canvas& c, int w, int h, bool look3d, const ControlState& st) {
    c.fill(0, 0, w, h, look3d ? kTrough : kWhite);
    c.frame(0, 0, w, h, look3d ? kShadow : kBlack);
    int arrow = std::min(w, h / 2);
    paintBox(c, 0, 0, w, arrow, look3d, Arrow::Up);
    paintBox(c, 0, h - arrow, w, arrow, look3d, Arrow::Down);
    int trough = h - 2 * arrow;
    int range = st.scrollMax - st.scrollMin;
    if (range <= 0 || trough < arrow) return;  // an empty range shows no thumb
    int top = arrow + (st.scrollPos - st.scrollMin) * (trough - arrow) / range;
    paintBox(c, 0, top, w, arrow, look3d, Arrow::None);
}

void paintGroupBox(Canvas& c, int w, int h, bool look3d) {
    // The frame starts half a text line down, where the title sits.
    const int top = std::min(h - 1, 6);
    if (look3d) {  // etched: a dark line with a light one beside it
        c.frame(1, top + 1, w - 1, h - top - 1, kWhite);
        c.frame(0, top, w - 1, h - top - 1, kShadow);
    } else {
        c.frame(0, top, w, h - top, kBlack);
    }
}

}  // namespace

uint32_t dialogFace(HWND dialog) {
    DialogState* d = dialogState(dialog);
    return faceColor(d && d->look3d);
}

void paintDialogFace(HWND dialog) {
    Surface* s = windowSurface(dialog);
    if (!s) return;
    s->fillAll(dialogFace(dialog));
}

// Paints the control into target at (ox, oy). Frames and group boxes draw
// their lines only, so what lies inside them stays as it was.
void paintControlOnto(const ControlState& st, Surface& target, int ox, int oy) {
    DialogState* d = dialogState(st.dialog);
    bool look3d = d && d->look3d;
    Canvas c{target, ox, oy};
    int w = st.rect.right - st.rect.left, h = st.rect.bottom - st.rect.top;
    switch (st.kind) {
    case ControlKind::PushButton: paintButton(c, w, h, look3d, false); break;
    case ControlKind::DefPushButton: paintButton(c, w, h, look3d, true); break;
    case ControlKind::RadioButton: paintRadio(c, w, h, look3d, st.checked); break;
    case ControlKind::ComboBox: paintComboBox(c, w, h, look3d); break;
    case ControlKind::ScrollBar: paintScrollBar(c, w, h, look3d, st); break;
    case ControlKind::GroupBox: paintGroupBox(c, w, h, look3d); break;
    case ControlKind::GrayFrame: c.frame(0, 0, w, h, kShadow); break;
    case ControlKind::BlackFrame: c.frame(0, 0, w, h, kBlack); break;
    case ControlKind::Text: break;
    }
    target.noteChanged();
}

}  // namespace plat
