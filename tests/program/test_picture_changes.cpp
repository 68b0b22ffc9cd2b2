// What the desktop backend sends to bring a window's picture up to date:
// applied to the old picture, the changes must give the new one exactly,
// and a gauge tick must cost a scroll and a few columns, not the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "platform/core/picture_changes.h"
#include "tests/program/program_harness.h"

namespace {

using plat::findPictureChanges;
using plat::PictureChanges;
using Picture = std::vector<uint32_t>;

// What the window shows once the changes are carried out on it.
template <typename Pixels>
Pixels Apply(const Pixels& old, const Pixels& now, int w, int h, const PictureChanges& c) {
    Pixels shown = old;
    if (c.scroll) {  // a turn: old column 0 comes round to the last
        for (int y = 0; y < h; ++y) {
            auto row = shown.begin() + static_cast<long>(y) * w;
            std::rotate(row, row + 1, row + w);
        }
    }
    for (int i = 0; i < c.count; ++i) {
        const plat::PixelRect& r = c.rects[i];
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, w);
        EXPECT_LE(r.y + r.height, h);
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                shown[static_cast<size_t>(y) * w + x] = now[static_cast<size_t>(y) * w + x];
    }
    return shown;
}

// `changed` is the tightest box around the pixels that differ in place,
// and copying the areas inside it from `now` onto `old` gives `now`.
template <typename Pixels>
void ExpectChangedBox(const Pixels& old, const Pixels& now, int w, int h, const PictureChanges& c) {
    Pixels copied = old;
    for (int i = 0; i < c.areaCount; ++i) {
        const plat::PixelRect& a = c.areas[i];
        EXPECT_GE(a.x, c.changed.x);
        EXPECT_GE(a.y, c.changed.y);
        EXPECT_LE(a.x + a.width, c.changed.x + c.changed.width);
        EXPECT_LE(a.y + a.height, c.changed.y + c.changed.height);
        for (int y = a.y; y < a.y + a.height; ++y)
            for (int x = a.x; x < a.x + a.width; ++x)
                copied[static_cast<size_t>(y) * w + x] = now[static_cast<size_t>(y) * w + x];
    }
    EXPECT_EQ(copied, now) << "the areas hold every pixel that differs";
    const plat::PixelRect& r = c.changed;
    int top = h, bottom = -1, left = w, right = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (old[static_cast<size_t>(y) * w + x] != now[static_cast<size_t>(y) * w + x]) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    if (bottom < 0) {
        EXPECT_EQ(static_cast<long>(r.width) * r.height, 0) << "nothing changed";
        EXPECT_EQ(c.count, 0);
        return;
    }
    EXPECT_EQ(r.x, left);
    EXPECT_EQ(r.y, top);
    EXPECT_EQ(r.x + r.width - 1, right);
    EXPECT_EQ(r.y + r.height - 1, bottom);
}

// The window's client area as the painter left it.
Picture ClientPicture(HWND window, int w, int h) {
    Picture p(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[static_cast<size_t>(y) * w + x] = plat_test::WindowPixel(window, x, y);
    return p;
}

long Sent(const PictureChanges& c) {
    long area = 0;
    for (int i = 0; i < c.count; ++i)
        area += static_cast<long>(c.rects[i].width) * c.rects[i].height;
    return area;
}

long SentCost(const PictureChanges& c) {
    long cost = 0;
    for (int i = 0; i < c.count; ++i) cost += plat::sendCost(c.rects[i]);
    return cost;
}

// A plain w x h window whose graph has had its peak and then a flat trace
// across its whole width; tick() takes one more sample a second later.
struct FlatTrace {
    HWND window;
    bool pump;  // dispatch what the sample left waiting, as the loop would

    FlatTrace(int w, int h, bool pumpAfterEachTick) : pump(pumpAfterEachTick) {
        harness::StartClean();
        window = harness::PlainWindow(w, h);
        ResetHistory();
        RescaleHistory(window);
        tick(1000);  // the peak
        for (int i = 0; i < w + 2; ++i) tick(900);
    }
    void tick(uint32_t passes) {
        IdleCount = passes;
        plat_test::AdvanceClockMs(1000);
        TakeSample(window);
        if (pump) plat_test::PumpMessages();
    }
};

// Wide enough that a turn and a column or two beat sending the box.
constexpr int kW = 64, kH = 32;

// The old picture moved one column left, with a new last column.
void MovedLeft(Picture& now, const Picture& old) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x + 1 < kW; ++x) now[y * kW + x] = old[y * kW + x + 1];
    for (int y = 0; y < kH; ++y) now[y * kW + kW - 1] = 50 + y;
}

TEST(PictureChanges, SmallCases) {
    const int w = kW, h = kH;
    Picture old(w * h);
    for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<uint32_t>(i % 7);
    struct Case {
        const char* name;
        void (*change)(Picture&, const Picture&);
        bool scroll;
        long sent;
    } cases[] = {
        {"nothing changed", [](Picture&, const Picture&) {}, false, 0},
        {"one pixel", [](Picture& now, const Picture&) { now[2 * kW + 3] ^= 0xFF; }, false, 1},
        {"everything",
         [](Picture& now, const Picture&) {
             for (uint32_t& p : now) p += 100;
         },
         false, kW * kH},
        {"moved left, a new last column", MovedLeft, true, kH},
        {"moved left, column 0 drawn anew too",
         [](Picture& now, const Picture& o) {
             MovedLeft(now, o);
             now[1 * kW + 0] = 99;
         },
         true, kH + 1},
        {"moved left, the new column as old column 0 was but for two rows",
         [](Picture& now, const Picture& o) {
             MovedLeft(now, o);
             for (int y = 0; y < kH; ++y) now[y * kW + kW - 1] = o[y * kW];
             now[2 * kW + kW - 1] = 77;
             now[4 * kW + kW - 1] = 77;
         },
         true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture now = old;
        c.change(now, old);
        const PictureChanges changes = findPictureChanges(now.data(), old.data(), w, h);
        EXPECT_EQ(changes.scroll, c.scroll);
        EXPECT_EQ(Sent(changes), c.sent);
        EXPECT_EQ(Apply(old, now, w, h, changes), now);
        ExpectChangedBox(old, now, w, h, changes);
    }
}

// Random pictures of bytes (the indices a surface holds) and of words,
// at widths around the bands' edges as well as small ones.
template <typename Pixel>
void CarryRandomChanges(int w, int h, std::mt19937& random) {
    std::vector<Pixel> old(static_cast<size_t>(w) * h), now;
    for (Pixel& p : old) p = static_cast<Pixel>(random() % 3);
    now = old;
    if (random() % 2) {  // mostly a move left, as a tick makes
        for (int y = 0; y < h; ++y)
            for (int x = 0; x + 1 < w; ++x) now[y * w + x] = old[y * w + x + 1];
    }
    for (int k = static_cast<int>(random() % 4); k > 0; --k)
        now[random() % now.size()] = static_cast<Pixel>(random() % 3);
    const PictureChanges changes = findPictureChanges(now.data(), old.data(), w, h);
    EXPECT_EQ(Apply(old, now, w, h, changes), now);
    ExpectChangedBox(old, now, w, h, changes);
    EXPECT_LE(Sent(changes), static_cast<long>(w) * h);
}

TEST(PictureChanges, AnyChangeIsCarriedOverExactly) {
    std::mt19937 random(7);
    const int edges[] = {15, 16, 17, 31, 32, 33, 255, 256, 257, 1024, 1025, 1100};
    for (int round = 0; round < 2000; ++round) {
        const int w = round % 4 ? 1 + static_cast<int>(random() % 12) : edges[(round / 4) % 12];
        const int h = 1 + static_cast<int>(random() % 6);
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << w << " x " << h);
        if (random() % 2) CarryRandomChanges<uint8_t>(w, h, random);
        else CarryRandomChanges<uint32_t>(w, h, random);
    }
}

// The gauge's own pictures, tick after tick, in both graph types.
TEST(PictureChanges, AGaugeTickIsAScrollAndAFewColumns) {
    for (int graphType : {0, 1}) {
        SCOPED_TRACE(graphType ? "bars" : "line");
        harness::StartClean();
        SetGraphType(static_cast<int16_t>(graphType));
        const int w = 120, h = 50;
        HWND window = harness::PlainWindow(w, h);
        ResetHistory();
        RescaleHistory(window);
        std::mt19937 random(11);
        for (int tick = 0; tick < 300; ++tick) {
            const Picture before = ClientPicture(window, w, h);
            IdleCount = 1000 + random() % 1000;
            plat_test::AdvanceClockMs(1000);
            TakeSample(window);
            const Picture after = ClientPicture(window, w, h);
            const PictureChanges changes = findPictureChanges(after.data(), before.data(), w, h);
            SCOPED_TRACE(testing::Message() << "tick " << tick);
            EXPECT_EQ(Apply(before, after, w, h, changes), after);
            ExpectChangedBox(before, after, w, h, changes);
            // Until the varied samples fill the picture, sending the
            // changed columns in place can be the cheaper way.
            if (tick > w) {
                EXPECT_TRUE(changes.scroll);
            }
            if (tick >= 1) {
                EXPECT_LE(SentCost(changes), 2 * plat::sendCost({0, 0, 1, h}));
            }
        }
    }
}

// A steady processor draws a flat trace; a small dip in it moves left
// tick by tick, and the window needs only the rows around it: the new
// column is the flat trace it had, so only the dip's few columns and rows
// are sent, not a column of the picture's height.
TEST(PictureChanges, AQuietGraphAsksTheWindowForAThinBand) {
    const int w = 120, h = 100;
    FlatTrace trace(w, h, false);
    const HWND window = trace.window;
    trace.tick(850);  // a small dip, five rows
    for (int i = 0; i < 10; ++i) {
        const Picture before = ClientPicture(window, w, h);
        trace.tick(900);
        const Picture after = ClientPicture(window, w, h);
        const PictureChanges changes = findPictureChanges(after.data(), before.data(), w, h);
        SCOPED_TRACE(testing::Message() << "tick " << i);
        ExpectChangedBox(before, after, w, h, changes);
        EXPECT_LE(Sent(changes), 4L * 8);
        EXPECT_GT(changes.changed.height, 0);
        EXPECT_LE(changes.changed.height, 8);
    }
}

}  // namespace

namespace {

bool SameChanges(const PictureChanges& a, const PictureChanges& b) {
    auto same = [](const plat::PixelRect& p, const plat::PixelRect& q) {
        return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
    };
    if (a.scroll != b.scroll || a.count != b.count || !same(a.changed, b.changed)) return false;
    if (a.areaCount != b.areaCount) return false;
    for (int i = 0; i < a.count; ++i)
        if (!same(a.rects[i], b.rects[i])) return false;
    for (int i = 0; i < a.areaCount; ++i)
        if (!same(a.areas[i], b.areas[i])) return false;
    return true;
}

// The copy to the window compares each row just before it overwrites it;
// what the backend takes at the present must carry the window from the
// picture it showed to the new one, and be what a comparison of the two
// whole pictures finds. Minimised, the frame's gray is not a palette
// colour, so the tables grow by one entry.
TEST(PictureChanges, TheCopyToTheWindowFindsWhatChangedAsItCopies) {
    struct Case {
        const char* name;
        int graphType;
        bool minimised;
    } cases[] = {{"line", 0, false}, {"bars", 1, false}, {"line, minimised", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::StartClean();
        SetGraphType(static_cast<int16_t>(c.graphType));
        HWND window = harness::PlainWindow(120, 50);
        if (c.minimised) ShowWindow(window, SW_MINIMIZE);
        RECT client;
        GetClientRect(window, &client);
        const int w = client.right, h = client.bottom;
        ResetHistory();
        RescaleHistory(window);
        std::mt19937 random(5);
        plat_test::PumpMessages();
        for (int tick = 0; tick < 200; ++tick) {
            const Picture before = ClientPicture(window, w, h);
            // Now and then the same figure twice, so some ticks change nothing.
            if (random() % 8) IdleCount = 1000 + random() % 1000;
            plat_test::AdvanceClockMs(1000);
            TakeSample(window);
            plat_test::PumpMessages();
            const Picture after = ClientPicture(window, w, h);
            const plat_test::Presented p = plat_test::LastPresented(window);
            SCOPED_TRACE(testing::Message() << "tick " << tick);
            if (before == after && tick > 0) {
                EXPECT_FALSE(p.presented && p.exact && p.changes.count > 0) << "nothing to send";
                continue;
            }
            ASSERT_TRUE(p.presented);
            if (tick == 0) continue;  // the first copy over the fresh surface may be taken whole
            ASSERT_TRUE(p.exact);
            EXPECT_EQ(Apply(before, after, w, h, p.changes), after);
            ExpectChangedBox(before, after, w, h, p.changes);
            EXPECT_TRUE(
                SameChanges(p.changes, findPictureChanges(after.data(), before.data(), w, h)));
        }
    }
}

// Two copies before the backend presents: the second compares with a
// picture the window never showed, so the changes are not taken as exact
// and the backend sends the whole picture.
TEST(PictureChanges, TwoCopiesBeforeAPresentAreNotTakenAsExact) {
    harness::StartClean();
    HWND window = harness::PlainWindow(60, 30);
    ResetHistory();
    RescaleHistory(window);
    auto tick = [&](uint32_t passes) {
        IdleCount = passes;
        plat_test::AdvanceClockMs(1000);
        TakeSample(window);
    };
    tick(900);  // the peak: idle
    plat_test::PumpMessages();
    const Picture shown = ClientPicture(window, 60, 30);
    tick(300);  // busy: the trace rises
    ASSERT_NE(ClientPicture(window, 60, 30), shown);
    tick(600);
    plat_test::PumpMessages();
    const plat_test::Presented p = plat_test::LastPresented(window);
    EXPECT_TRUE(p.presented);
    EXPECT_FALSE(p.exact);
}

}  // namespace

namespace {

// A tall spike far left of a small dip at the newest column: the box
// around both is tall and wide, but the window needs only the spike's
// columns tall and the dip's columns short.
TEST(PictureChanges, TwoDistantChangesAskForTwoAreasNotTheirBox) {
    const int w = 200, h = 100;
    FlatTrace trace(w, h, true);
    const HWND window = trace.window;
    trace.tick(200);  // the spike
    for (int i = 0; i < w / 2; ++i) trace.tick(900);
    const Picture before = ClientPicture(window, w, h);
    trace.tick(880);  // a small dip at the right
    const Picture after = ClientPicture(window, w, h);
    const plat_test::Presented p = plat_test::LastPresented(window);
    ASSERT_TRUE(p.presented && p.exact);
    const PictureChanges& c = p.changes;
    ExpectChangedBox(before, after, w, h, c);
    long areas = 0;
    for (int i = 0; i < c.areaCount; ++i)
        areas += static_cast<long>(c.areas[i].width) * c.areas[i].height;
    const long box = static_cast<long>(c.changed.width) * c.changed.height;
    EXPECT_GE(c.areaCount, 2);
    EXPECT_LT(areas * 3, box) << "areas " << areas << ", box " << box;
}

}  // namespace
