// Memory canvases and pixel sets for the drawing library's tests.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "platform/gdi.h"
#include "platform/testing.h"

using PixelSet = std::set<std::pair<int, int>>;

class GdiTest : public ::testing::Test {
protected:
    void SetUp() override { plat_test::Reset(); }

    // A memory context holding a colour bitmap of width x height, all white.
    static HDC Canvas(int width, int height) {
        const HDC dc = CreateCompatibleDC(0);
        SelectObject(dc, CreateCompatibleBitmap(0, width, height));
        PatBlt(dc, 0, 0, width, height, WHITENESS);
        return dc;
    }

    // The positions of the pixels that are not white.
    static PixelSet Marked(HDC dc, int width, int height) {
        PixelSet out;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (GetPixel(dc, x, y) != RGB(255, 255, 255)) out.insert({x, y});
            }
        }
        return out;
    }
};
