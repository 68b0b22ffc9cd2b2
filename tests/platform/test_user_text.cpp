// Formatted text and window text.
#include <climits>
#include <cstring>

#include "tests/platform/test_user_fixture.h"

namespace {

using TextTest = UserTest;

// The result is checked twice per row, as text and as the returned count, so a conversion that
// pads or signs wrongly shows up in both.
TEST(Wsprintf, NumberFormats) {
    struct Case {
        const char* format;
        long long value;  // passed as int or unsigned, as the format wants
        bool asUnsigned;
        const char* expected;
    };
    const Case cases[] = {
        {"%u%% FSR", 63, true, "63% FSR"},
        {"%uKB VM Free", 4294967295LL, true, "4294967295KB VM Free"},
        {"%u Tasks", 0, true, "0 Tasks"},
        {"%dKB RAM Free", -12, false, "-12KB RAM Free"},
        {"%d", INT_MIN, false, "-2147483648"},
        {"%ld", 2147483647, false, "2147483647"},
        {"%lu", 3000000000LL, true, "3000000000"},
        {"%x", 255, true, "ff"},
        {"%X", 48879, true, "BEEF"},
        {"[%5d]", 42, false, "[   42]"},
        {"[%-5d]", -42, false, "[-42  ]"},
        {"[%05d]", -42, false, "[-0042]"},
        {"100%%", 0, false, "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        char buffer[64];
        // The filler makes a missing terminator visible: the text would run on into x's and the
        // comparison would fail.
        std::memset(buffer, 'x', sizeof buffer);
        // A long long passed through the variadic call would not match what the format reads, so
        // the value is first cast to int or unsigned.
        const int n = c.asUnsigned ? wsprintf(buffer, c.format, static_cast<unsigned>(c.value))
                                   : wsprintf(buffer, c.format, static_cast<int>(c.value));
        EXPECT_STREQ(buffer, c.expected);
        // The count leaves out the terminator: "63% FSR" returns 7.
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
    }
}

TEST(Wsprintf, TextAndCharacters) {
    char buffer[64];
    EXPECT_EQ(wsprintf(buffer, "%s: %c%c", "WEXA", 'o', 'k'), 8);
    EXPECT_STREQ(buffer, "WEXA: ok");
    // The precision cuts "abcdef" to three letters, and the minus sign pads "x" on the right to
    // four columns.
    wsprintf(buffer, "[%.3s|%-4s]", "abcdef", "x");
    EXPECT_STREQ(buffer, "[abc|x   ]");
    // A 16-bit value, promoted as the program passes it.
    const UINT percent = 100;
    wsprintf(buffer, "%u%% GDI Free", percent);
    EXPECT_STREQ(buffer, "100% GDI Free");
}

// The count includes the terminator: 10 holds all nine letters of "Sindravel", 9 drops the last
// one, and 1 leaves room for the terminator alone.
TEST_F(TextTest, GetWindowTextCopiesAtMostOneLessThanTheCount) {
    const HWND hwnd = Make();
    SetWindowText(hwnd, "Sindravel");
    struct Case {
        int maxCount;
        const char* text;
    };
    for (const Case& c : {Case{20, "Sindravel"}, Case{10, "Sindravel"}, Case{9, "Sindrave"},
                          Case{2, "S"}, Case{1, ""}}) {
        SCOPED_TRACE(c.maxCount);
        char buffer[32];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(GetWindowText(hwnd, buffer, c.maxCount), static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(buffer, c.text);
    }
    char untouched[4] = "abc";
    // A count of 0 must not write even a terminator. This check comes before the unknown handle's,
    // which empties the same buffer.
    EXPECT_EQ(GetWindowText(hwnd, untouched, 0), 0);
    EXPECT_STREQ(untouched, "abc");
    EXPECT_EQ(GetWindowText(0x7777, untouched, 4), 0);
    EXPECT_STREQ(untouched, "");
}

}  // namespace
