// Controls for tests on the headless backend: set the clock and the system
// figures exactly, drive the loop, answer modal boxes, and look at the
// state the platform owns. Not for the program itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/picture_changes.h"
#include "platform/types.h"

namespace plat_test {

// Forgets every window, class, timer, menu, object, queued message, hook
// and figure override; the clock returns to 0 s. Call at each test's start.
void Reset();

// ---- Clock: the headless backend's monotonic clock -----------------------
void SetClockMs(uint64_t ms);
void AdvanceClockMs(uint64_t ms);
uint64_t ClockMs();

// ---- System figures: each override replaces the /proc reading -----------
void SetFreeSpace(uint64_t bytes);
void SetNumTasks(unsigned tasks);
void SetFreeResources(unsigned systemPercent, unsigned gdiPercent, unsigned userPercent);
// ok false makes MemManInfo fail.
void SetMemManInfo(uint32_t swapFilePages, uint16_t pageSize, bool ok = true);
void SetBiosMemorySize(unsigned kilobytes);
// Where the /proc readers look (for fixture trees); "" is the real /proc.
void SetProcRoot(const std::string& root);
// What GetModuleFileName reports; "" is /proc/self/exe.
void SetModulePath(const std::string& path);
// The folders IsModuleInstalled takes for the program's installed places,
// in place of the ones the build was made for.
void SetInstallFolders(const std::vector<std::string>& folders);
// Calls of Ctl3dColorChange since the last Reset.
int Ctl3dColorChangeCount();

// ---- Screen and frame ----------------------------------------------------
void SetScreenSize(int width, int height);
// The monitors' work areas, in screen pixels; none: the whole screen.
struct WorkArea {
    int left, top, right, bottom;
};
void SetWorkAreas(const std::vector<WorkArea>& areas);
// The work areas change while windows are open, and the core hears of it.
void ChangeWorkAreas(const std::vector<WorkArea>& areas);
// The frame the headless window manager adds (default left 4, right 4,
// top 23, bottom 4).
void SetFrameExtents(int left, int right, int top, int bottom);
// The window manager changes the frame (of every window, as above) and
// reports it for hwnd, as it does once it has framed a window. clientNow:
// where the window manager has the client area by then, if it moved it.
void ReportFrameExtents(HWND hwnd, int left, int right, int top, int bottom,
                        const RECT* clientNow = nullptr);

// ---- Loop hooks ----------------------------------------------------------
// Called by every PeekMessage that finds nothing to return; it may post
// messages or advance the clock (a WinMain test ends the loop from here).
void SetIdleHook(std::function<void()> hook);
// Called from inside a message box's modal loop whenever it has nothing to
// dispatch. Without a hook a box is answered with IDOK at once.
void SetModalHook(std::function<void(HWND box)> hook);
void DismissMessageBox(HWND box, int result = 1);

struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
    bool ownerVisible;  // the owner's visibility when the box opened
};
const std::vector<MessageBoxRecord>& MessageBoxes();
const std::vector<UINT>& Beeps();
// The windows whose drawn surface was handed to the display, in order.
const std::vector<HWND>& Presentations();

// Dispatches what is waiting (posted, paint, due timers) until nothing is.
// Returns the number of messages dispatched; stops at WM_QUIT (not removed).
int PumpMessages();
bool QuitPosted(int* exitCode = nullptr);

// ---- Timers --------------------------------------------------------------
void SetTimerLimit(int count);  // the size of the timer table (default 16)
int TimerCount();
// Period in ms of the running timer (hwnd, id), or -1 when none runs.
int TimerPeriod(HWND hwnd, UINT id);

// ---- Windows -------------------------------------------------------------
bool IsTopmost(HWND hwnd);
int ActivationCount(HWND hwnd);  // times the window was activated
int WindowCount();
// Menus alive (bars, popups, system menu copies), so leaks show.
int MenuCount();
// The user sizing or moving the frame through the window manager.
void UserPlaceWindow(HWND hwnd, int left, int top, int width, int height);
// A right click, Shift+F10 or Menu key opens the system menu; this picks
// the item with the given command id from the popup that opens next.
void ChooseFromNextPopup(UINT commandId);
// Holds the next popup menu or drop-down list open, as a person looking at
// it would: each pass of its loop serves the core (the due ticks are
// dispatched) and then calls hook, which may advance the clock or choose
// (ChooseFromNextPopup); it returns false to close the popup. A message box
// opened meanwhile closes the popup with nothing chosen.
void HoldNextPopup(std::function<bool()> hook);
bool PopupOpen();
// Client-area pixel as 0x00RRGGBB; 0xFFFFFFFF outside.
uint32_t WindowPixel(HWND hwnd, int x, int y);

// ---- Presentation ----------------------------------------------------------
// What the backend took from a window's surface when it last presented it
// (at the end of PumpMessages or the next message check).
struct Presented {
    bool presented = false;  // the surface changed and was presented
    bool exact = false;      // the drawing worked out what changed
    plat::PictureChanges changes;
};
Presented LastPresented(HWND hwnd);

// ---- Drawing objects -----------------------------------------------------
struct GdiCounts {
    int dcs = 0;  // window contexts not released and memory contexts not deleted
    int pens = 0, brushes = 0, bitmaps = 0;
    int total() const { return dcs + pens + brushes + bitmaps; }
};
GdiCounts LiveGdiObjects();  // stock objects are not counted

// ---- Profile files -------------------------------------------------------
// The points a flush passes between making its temporary file and the
// rename. The hook is called at each; returning false stops the flush
// there as a crash would (the files on disk stay as they are, the lock on
// the temporary file goes, the flush returns FALSE and the writes stay
// owed). It may also wait, as a slow disk does.
enum class FlushStep {
    TempCreated,   // the temporary file exists, empty
    TempWritten,   // it holds the new text, not yet synced
    BeforeRename,  // complete and synced; the old file still in place
};
void SetFlushHook(std::function<bool(FlushStep)> hook);
// Called with the path each time a profile file's bytes are read from disk.
void SetProfileReadHook(std::function<void(const std::string&)> hook);

// ---- Dialog controls -----------------------------------------------------
// The user's actions on a dialog's controls, as the backend reports them.
// Each gives a button, list or scroll bar the keyboard focus; a click on a
// list or a scroll bar's thumb does no more than that.
void ClickControl(HWND control);
void ChooseComboEntry(HWND combo, int index);
// A scroll bar request (SB_LINEUP ... SB_ENDSCROLL); the thumb position
// counts for SB_THUMBPOSITION and SB_THUMBTRACK only.
void ScrollRequest(HWND scrollBar, int code, int thumbPosition = 0);
// Presses and releases a key where the platform has the keyboard focus, as
// the backend reports keys (with Alt: the system key messages); the next
// PumpMessages delivers them.
void PressKey(WORD virtualKey, bool shift = false, bool alt = false);

struct ControlInfo {
    // "button", "defbutton", "radio", "groupbox", "text", "grayframe",
    // "blackframe", "combobox" or "scrollbar"
    std::string kind;
    int id = 0;
    std::string text;
    RECT rect{};  // in the dialog's client area
    std::vector<std::string> items;
    int selection = -1;
    bool checked = false;
    int scrollMin = 0, scrollMax = 0, scrollPos = 0;
};
// False when control is not a live dialog control.
bool ReadControl(HWND control, ControlInfo* info);
// Whether the dialog got the three-dimensional look.
bool DialogLook3d(HWND dialog);

}  // namespace plat_test
