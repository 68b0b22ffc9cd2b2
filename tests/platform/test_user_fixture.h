// A window class that records every message it gets, for the windowing
// core's tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/testing.h"
#include "platform/user.h"

// Records each message that reaches the test window class, so a test can check afterwards what
// arrived and in what order. SetUp registers the class with RecordingProc, which logs the message,
// offers it to a handler the test may have installed, and otherwise passes it to DefWindowProc.
// The log and the handler are function-local statics shared by the tests of one process, so SetUp
// empties both before a test makes its windows.
struct Logged {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Logged>& MessageLog() {
    static std::vector<Logged> log;
    return log;
}

// Returns true when it handled the message, with *result set.
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT* result)>;

inline Handler& TestHandler() {
    static Handler handler;
    return handler;
}

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logged before the handler runs, so messages the handler causes come after their cause.
    MessageLog().push_back(Logged{hwnd, message, wParam, lParam});
    LRESULT result = 0;
    // A handler that returns false has its result ignored, even if it set one.
    if (TestHandler() && TestHandler()(hwnd, message, wParam, lParam, &result)) return result;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

constexpr HINSTANCE kInstance = 1;
constexpr DWORD kFramedStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;

class UserTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat_test::Reset();
        MessageLog().clear();
        TestHandler() = nullptr;
        WNDCLASS wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = kInstance;
        wc.lpszClassName = "TestWindow";
        ASSERT_TRUE(RegisterClass(&wc));
    }
    // Handlers often capture a test's locals by reference, and those are gone once its body
    // returns.
    void TearDown() override { TestHandler() = nullptr; }

    static HWND Make(int x = 10, int y = 20, int width = 150, int height = 75,
                     DWORD style = kFramedStyle, HWND parent = 0, HINSTANCE instance = kInstance) {
        return CreateWindow("TestWindow", "Test", style, x, y, width, height, parent, 0, instance,
                            nullptr);
    }

    // The messages hwnd got, in order, optionally only of one number.
    static std::vector<Logged> For(HWND hwnd, UINT only = 0) {
        // Zero for only means no filter, so message number 0 cannot be picked out alone.
        std::vector<Logged> out;
        for (const Logged& l : MessageLog()) {
            if (l.hwnd == hwnd && (only == 0 || l.message == only)) out.push_back(l);
        }
        return out;
    }

    static RECT WindowRect(HWND hwnd) {
        RECT r;
        GetWindowRect(hwnd, &r);
        return r;
    }
    static RECT ClientRect(HWND hwnd) {
        RECT r;
        GetClientRect(hwnd, &r);
        return r;
    }
};

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
    return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
