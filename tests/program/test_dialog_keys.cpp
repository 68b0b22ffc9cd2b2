// The dialog controls' own keys on the headless backend: the control the
// user worked with last has the focus, and answers its keys as a click, a
// choice or a scroll request would; nothing moves the focus between
// controls or speaks for the dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/events.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "resources/resource_ids.h"

namespace {

// Sends keys, clicks and scroll requests to the controls of the "Control" and "Color" dialogs, and
// checks where the focus ends up and what the dialog procedure hears. SetUp makes the parent
// window, Open creates a dialog on it, and RecordingDialog puts the commands and scroll requests
// into g_log, from which Logged picks one kind. Press covers a whole keystroke; where going down
// and coming up must be told apart, the tests call plat::coreKey and pump the messages themselves.
// All dialogs of a test share g_log, so tests clear it between steps and read it only after
// pumping.
struct DialogMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// At file level because the dialog procedure is a plain function and cannot reach the fixture.
std::vector<DialogMessage> g_log;

// Keeps only the two messages by which a control speaks to its dialog, so an empty log means that
// no control did. TRUE for WM_INITDIALOG leaves the first focus to the dialog manager; FALSE for
// the rest leaves them to its default handling.
BOOL RecordingDialog(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND || message == WM_VSCROLL)
        g_log.push_back(DialogMessage{message, wParam, lParam});
    return message == WM_INITDIALOG;
}

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

constexpr HINSTANCE kInstance = 1;

class DialogKeysTest : public ::testing::Test {
protected:
    // The platform is reset before "Parent" is registered, so each test registers the class anew.
    // The log belongs to this file, not to the platform, and is cleared separately.
    void SetUp() override {
        plat_test::Reset();
        g_log.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = kInstance;
        wc.lpszClassName = "Parent";
        ASSERT_TRUE(RegisterClass(&wc));
        parent = CreateWindow("Parent", "Gauge", WS_CAPTION | WS_VISIBLE, 100, 50, 150, 75, 0, 0,
                              kInstance, nullptr);
        ASSERT_TRUE(parent);
    }

    // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function returning
    // void. After a failure the test goes on with a null handle.
    HWND Open(const char* name) {
        HWND dialog = CreateDialog(kInstance, name, parent, RecordingDialog);
        EXPECT_TRUE(dialog) << name;
        return dialog;
    }

    // The interval box of the Controls template, with four entries.
    HWND ListOf(HWND dialog) {
        // CB_ADDSTRING appends, so a second call for the same dialog would give the box eight
        // entries, and indexes expected for four would no longer hold.
        HWND box = GetDlgItem(dialog, IDC_INTERVAL);
        for (const char* text : {"a", "b", "c", "d"})
            SendMessage(box, CB_ADDSTRING, 0, PointerToLParam(text));
        return box;
    }

    // Names no window: the key goes where the focus is, so tests call SetFocus first. It stands
    // for going down and coming up, which is why a scroll key pressed this way gives both a
    // request and its end.
    static void Press(WORD key, bool shift = false, bool alt = false) {
        plat_test::PressKey(key, shift, alt);
        plat_test::PumpMessages();
    }

    // Returns copies in order of arrival, so the result outlives a later g_log.clear().
    static std::vector<DialogMessage> Logged(UINT message) {
        std::vector<DialogMessage> found;
        for (const auto& m : g_log)
            if (m.message == message) found.push_back(m);
        return found;
    }

    HWND parent = 0;
};

TEST_F(DialogKeysTest, TheControlWorkedWithLastHasTheFocusAndStaticsTakeNone) {
    HWND controls = Open("Control");
    HWND colors = Open("Color");
    // The rows build on one another and must stay in this order: a row for static text expects the
    // focus that the row before it left. Clicking IDC_CAPTION_LABEL expects IDC_BAR, for instance,
    // because the radio button was clicked just before.
    struct Case {
        const char* action;
        HWND dialog;
        int id;
        // A plain function pointer, so a lambda used here cannot capture anything.
        void (*act)(HWND control);
        int focusedId;  // where the focus is afterwards
    } cases[] = {
        {"click a radio button", controls, IDC_BAR, plat_test::ClickControl, IDC_BAR},
        {"click static text", controls, IDC_CAPTION_LABEL, plat_test::ClickControl, IDC_BAR},
        {"click a list", controls, IDC_CAPTIONSELECT, plat_test::ClickControl, IDC_CAPTIONSELECT},
        {"choose from a list", controls, IDC_FSRWARN,
         [](HWND c) { plat_test::ChooseComboEntry(c, 0); }, IDC_FSRWARN},
        {"press on a button", controls, IDC_LINE, plat::coreControlPressed, IDC_LINE},
        {"press on static text", controls, IDC_CAPTION_LABEL, plat::coreControlPressed, IDC_LINE},
        {"a scroll request", colors, IDC_REAR_BAR,
         [](HWND c) { plat_test::ScrollRequest(c, SB_ENDSCROLL); }, IDC_REAR_BAR},
        {"press on the preview", colors, IDC_PREVIEW, plat::coreControlPressed, IDC_REAR_BAR},
        {"press on a scroll bar", colors, IDC_FRONT_BAR, plat::coreControlPressed, IDC_FRONT_BAR},
    };
    for (const Case& c : cases) {
        c.act(GetDlgItem(c.dialog, c.id));
        EXPECT_EQ(GetFocus(), GetDlgItem(c.dialog, c.focusedId)) << c.action;
    }
    // The last rows worked in the other dialog, which must not have closed this one.
    EXPECT_TRUE(IsWindow(controls));
}

// Space goes down, repeats while held, and comes up: one click, as it
// comes up; a release alone (held before the focus came) is no click.
TEST_F(DialogKeysTest, SpaceOnAFocusedButtonClicksItOnceAsItComesUp) {
    struct Case {
        const char* templateName;
        int id;
    } cases[] = {{"Control", IDC_CONTROLS_OK}, {"Color", IDC_COLOR_OK}, {"Control", IDC_BAR}};
    for (const Case& c : cases) {
        g_log.clear();
        HWND dialog = Open(c.templateName);
        HWND button = GetDlgItem(dialog, c.id);
        SetFocus(button);
        // The release without a press: it must leave nothing behind that adds to the single click
        // counted below.
        plat::coreKey(button, WM_KEYUP, VK_SPACE, false);
        // Three presses with no release between them are what a held key delivers.
        for (int i = 0; i < 3; ++i) plat::coreKey(button, WM_KEYDOWN, VK_SPACE, false);
        plat_test::PumpMessages();
        // Checked after pumping, so a click made too early would already be in the log.
        EXPECT_TRUE(Logged(WM_COMMAND).empty()) << c.id << ": nothing before the release";
        plat::coreKey(button, WM_KEYUP, VK_SPACE, false);
        plat_test::PumpMessages();
        auto commands = Logged(WM_COMMAND);
        ASSERT_EQ(commands.size(), 1u) << c.id;
        EXPECT_EQ(commands[0].wParam, static_cast<WPARAM>(c.id));
        // The 16-bit packing of WM_COMMAND: the control's window in the low word of lParam, the
        // notification code in the high word, the control's id in wParam.
        EXPECT_EQ(LOWORD(commands[0].lParam), button);
        EXPECT_EQ(HIWORD(commands[0].lParam), BN_CLICKED);
        DestroyWindow(dialog);
    }
}

TEST_F(DialogKeysTest, SpaceChecksARadioButtonAndUnchecksItsGroup) {
    HWND dialog = Open("Control");
    // Starts with the other button checked, so that the key has something to uncheck.
    CheckRadioButton(dialog, IDC_LINE, IDC_BAR, IDC_LINE);
    SetFocus(GetDlgItem(dialog, IDC_BAR));
    Press(VK_SPACE);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_BAR), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LINE), 0u);
    // The focus leaving between press and release loses the press.
    HWND line = GetDlgItem(dialog, IDC_LINE);
    SetFocus(line);
    plat::coreKey(line, WM_KEYDOWN, VK_SPACE, false);
    plat_test::PumpMessages();
    // The focus goes away and comes back while the key is down. The release then reaches the same
    // button, but the press it would complete is forgotten.
    SetFocus(GetDlgItem(dialog, IDC_CONTROLS_OK));
    SetFocus(line);
    plat::coreKey(line, WM_KEYUP, VK_SPACE, false);
    plat_test::PumpMessages();
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LINE), 0u);
    // The log has not been cleared since the test began, so the one command is that of the first,
    // complete keystroke.
    EXPECT_EQ(Logged(WM_COMMAND).size(), 1u);
}

TEST_F(DialogKeysTest, ListKeysMoveTheSelectionAndNotifyOnlyAChange) {
    // A start of -1 means no selection. A row whose expected entry equals its start also demands
    // that no notification is sent. Moves stop at the ends: Page Down from 1 would reach 3 and
    // does, from 3 it stays at 3, and from -1 it lands on -1 + 2 = 1.
    struct Case {
        int start;
        WORD key;
        bool alt;
        int expected;
    } cases[] = {
        {-1, VK_DOWN, false, 0},
        {-1, VK_UP, false, 0},
        {2, VK_UP, false, 1},
        {2, VK_DOWN, false, 3},
        {0, VK_UP, false, 0},
        {3, VK_DOWN, false, 3},
        {2, VK_HOME, false, 0},
        {1, VK_END, false, 3},
        {0, VK_HOME, false, 0},
        {-1, VK_END, false, 3},
        {2, VK_LEFT, false, 1},
        {2, VK_RIGHT, false, 3},
        {0, VK_LEFT, false, 0},
        {3, VK_RIGHT, false, 3},
        {-1, VK_RIGHT, false, 0},
        // The dropped list shows two of the four entries, so a page is two.
        {0, VK_NEXT, false, 2},
        {1, VK_NEXT, false, 3},
        {3, VK_NEXT, false, 3},
        {3, VK_PRIOR, false, 1},
        {1, VK_PRIOR, false, 0},
        {-1, VK_NEXT, false, 1},
        {-1, VK_PRIOR, false, 0},
        {2, VK_F4, false, 2},
        {2, VK_DOWN, true, 2},
        {2, VK_SPACE, false, 2},
    };
    HWND dialog = Open("Control");
    HWND box = ListOf(dialog);
    for (const Case& c : cases) {
        g_log.clear();
        // The value -1 is outside the list and so clears the selection. Selecting by message is
        // not a user's choice and logs no command, so whatever is found below comes from the key.
        SendMessage(box, CB_SETCURSEL, static_cast<WPARAM>(c.start), 0);
        SetFocus(box);
        Press(c.key, false, c.alt);
        const std::string what = "key " + std::to_string(c.key) + (c.alt ? " with Alt" : "") +
                                 " from " + std::to_string(c.start);
        EXPECT_EQ(SendMessage(box, CB_GETCURSEL, 0, 0), c.expected) << what;
        auto commands = Logged(WM_COMMAND);
        // Leaves before commands[0] is read, as there is no command to look at.
        if (c.expected == c.start) {
            EXPECT_TRUE(commands.empty()) << what;
            continue;
        }
        ASSERT_EQ(commands.size(), 1u) << what;
        EXPECT_EQ(commands[0].wParam, static_cast<WPARAM>(IDC_INTERVAL));
        EXPECT_EQ(LOWORD(commands[0].lParam), box);
        EXPECT_EQ(HIWORD(commands[0].lParam), CBN_SELCHANGE);
    }
    // An empty list has nowhere to go.
    HWND empty = GetDlgItem(dialog, IDC_FSRWARN);
    g_log.clear();
    SetFocus(empty);
    Press(VK_DOWN);
    // Still no selection, and below, no notification either.
    EXPECT_EQ(SendMessage(empty, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(DialogKeysTest, ScrollKeysMakeRequestsThatEndOnReleaseAndNeverMoveTheBar) {
    struct Case {
        WORD key;
        int code;  // -1: no request at all
    } cases[] = {
        {VK_UP, SB_LINEUP}, {VK_DOWN, SB_LINEDOWN}, {VK_PRIOR, SB_PAGEUP}, {VK_NEXT, SB_PAGEDOWN},
        {VK_HOME, SB_TOP},  {VK_END, SB_BOTTOM},    {VK_LEFT, -1},         {VK_SPACE, -1},
    };
    HWND dialog = Open("Color");
    HWND bar = GetDlgItem(dialog, IDC_FRONT_BAR);
    SetScrollRange(bar, SB_CTL, 0, 19, FALSE);
    // Position 7 of 0 to 19 leaves room on both sides, so a bar that moved itself would show it
    // for keys in either direction.
    SetScrollPos(bar, SB_CTL, 7, FALSE);
    for (const Case& c : cases) {
        g_log.clear();
        SetFocus(bar);
        Press(c.key);
        auto scrolls = Logged(WM_VSCROLL);
        if (c.code < 0) {
            EXPECT_TRUE(scrolls.empty()) << "key " << c.key;
            continue;
        }
        // One keystroke gives two messages: the request as the key goes down and SB_ENDSCROLL as
        // it comes up.
        ASSERT_EQ(scrolls.size(), 2u) << "key " << c.key;
        EXPECT_EQ(scrolls[0].wParam, static_cast<WPARAM>(c.code)) << "key " << c.key;
        EXPECT_EQ(scrolls[1].wParam, static_cast<WPARAM>(SB_ENDSCROLL)) << "key " << c.key;
        for (const auto& s : scrolls) EXPECT_EQ(HIWORD(s.lParam), bar);
        // Moving the bar is the dialog procedure's task, and RecordingDialog does not do it, so
        // the position must stay where it was set.
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), 7) << "key " << c.key;
    }
    // Held, the key repeats its request; one end when it comes up.
    g_log.clear();
    // Press would release the key each time and so add an end after every request; three presses
    // and one release must give four codes.
    for (int i = 0; i < 3; ++i) plat::coreKey(bar, WM_KEYDOWN, VK_DOWN, false);
    plat::coreKey(bar, WM_KEYUP, VK_DOWN, false);
    plat_test::PumpMessages();
    std::vector<WPARAM> codes;
    for (const auto& s : Logged(WM_VSCROLL)) codes.push_back(s.wParam);
    EXPECT_EQ(codes, (std::vector<WPARAM>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
}

// No key moves the focus to another control, and Enter and Escape neither
// press a button nor ask the dialog for OK or cancel.
TEST_F(DialogKeysTest, NoKeyMovesTheFocusOrSpeaksForTheDialog) {
    struct Key {
        WORD key;
        bool shift;
    } keys[] = {{VK_TAB, false},   {VK_TAB, true},     {VK_LEFT, false},
                {VK_RIGHT, false}, {VK_RETURN, false}, {VK_ESCAPE, false}};
    // The list is left empty here on purpose of the log check: with entries, Left and Right could
    // change the selection and send a notification.
    struct Focused {
        const char* templateName;
        int id;
    } focused[] = {{"Control", IDC_INTERVAL},
                   {"Control", IDC_LINE},
                   {"Control", IDC_CONTROLS_OK},
                   {"Color", IDC_COLOR_OK},
                   {"Color", IDC_REAR_BAR}};
    for (const Focused& f : focused) {
        HWND dialog = Open(f.templateName);
        HWND control = GetDlgItem(dialog, f.id);
        SetFocus(control);
        g_log.clear();
        // The keys follow one another without setting the focus again, so a focus that one key
        // moved would be missed by the later ones too.
        for (const Key& k : keys) {
            Press(k.key, k.shift);
            EXPECT_EQ(GetFocus(), control)
                << f.id << ", key " << k.key << (k.shift ? " with Shift" : "");
        }
        EXPECT_TRUE(g_log.empty()) << f.id << ": " << g_log.size() << " messages";
        // Escape was among the keys and must not have closed the dialog.
        EXPECT_TRUE(IsWindow(dialog));
        DestroyWindow(dialog);
    }
}

TEST_F(DialogKeysTest, ComingBackToADialogGivesTheFocusBackToItsControl) {
    HWND dialog = Open("Control");
    HWND bar = GetDlgItem(dialog, IDC_BAR);
    // Makes this radio button, and not the dialog's first control, the one to be remembered.
    plat_test::ClickControl(bar);
    SetFocus(parent);
    plat::coreFocusChanged(dialog);  // the window manager activates it
    EXPECT_EQ(GetFocus(), bar);
    // Drops the command that the click itself logged, so that only the key's remains to be
    // counted.
    g_log.clear();
    Press(VK_SPACE);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0].wParam, static_cast<WPARAM>(IDC_BAR));

    // With that control gone, the dialog keeps the focus itself.
    SetFocus(parent);
    // Destroyed while the focus is on the parent, so the dialog is left remembering a control that
    // no longer exists.
    DestroyWindow(bar);
    plat::coreFocusChanged(dialog);
    EXPECT_EQ(GetFocus(), dialog);
}

}  // namespace
