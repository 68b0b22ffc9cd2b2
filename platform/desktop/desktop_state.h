// What the desktop backend's files share: what it keeps of the platform's
// top-level windows and the X helpers they use. FLTK and Xlib stop here.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/x.H>

#include "platform/core/backend.h"
#include "platform/core/core_service.h"
#include "platform/core/placement_hold.h"

namespace plat {
namespace desk {

class TopLevelWidget;

// What the desktop keeps of one of the platform's top-level windows (the
// gauge, a dialog), with its FLTK window.
struct TopLevel {
    HWND hwnd = 0;
    TopLevelWidget* fl = nullptr;
    FrameExtents frame;          // what the core reckons with, in its pixels
    FrameExtents frameOnScreen;  // the same as the window manager has it
    bool frameKnown = false;     // the window manager reported it
    bool mapped = false;
    // Whether the window manager has told the frame since the window was
    // last mapped, and lets the window stand where it is placed.
    bool framedSinceMap = false;
    PlacementHold hold = PlacementHold::Framing;
    // A placement asked of the window manager: where the window stood
    // when it was asked (its client area, in the program's pixels), and
    // until when the window seen there is an older report, not a move back.
    bool requestPending = false;
    RECT requestedFrom{};
    uint64_t requestUntilMs = 0;
    bool topmost = false;
    ShowState shown = ShowState::Hidden;
    // The show state we asked the window manager for and it has not yet
    // confirmed; its reports until then are our own request echoing.
    bool expecting = false;
    bool expectMinimized = false;
    int minW = 1, minH = 1, maxW = 0, maxH = 0;  // whole window
    std::string title;
    // What we listen for on our X window (listening is its X window).
    Window listening = 0;
    long eventMask = 0;
    // With the frame from the window tree: where the window was asked to
    // stand when it was mapped, whether the window manager has placed it
    // since, and whether it places the frame (not the client) where asked.
    int askedX = 0, askedY = 0;
    int treeMapX = 0, treeMapY = 0;  // the client's place as it was mapped
    uint64_t treeWatchUntil = 0;
    bool treeSettled = false;
    bool treePlacedAsked = true;
    // A maximise of a window without a maximise box is being undone: how
    // often it was asked back, and waited for to be withdrawn.
    bool refusingMaximize = false;
    int askedBack = 0;
    int withdrawWaits = 0;
};

// The whole window round a client area, with the frame f.
inline RECT wholeAround(const RECT& client, const FrameExtents& f) {
    RECT whole;
    whole.left = static_cast<int16_t>(client.left - f.left);
    whole.top = static_cast<int16_t>(client.top - f.top);
    whole.right = static_cast<int16_t>(client.right + f.right);
    whole.bottom = static_cast<int16_t>(client.bottom + f.bottom);
    return whole;
}

std::map<HWND, TopLevel>& topLevels();
TopLevel* topLevelOf(HWND hwnd);
TopLevel* topLevelOfXid(Window xid);
// The window's X window; 0 while FLTK has made none.
Window xidOf(const TopLevel& m);

// Set once the X connection is lost: from then on nothing touches X.
bool displayGone();
void markDisplayGone();

// Frame extents assumed until the window manager tells a window's own.
FrameExtents guessedFrame();
void setGuessedFrame(const FrameExtents& f);
void probeFrameExtents();
// The window manager took m's frame to be f: the platform's placement is
// kept around the new frame, and the window put back to it.
void reportFrame(TopLevel& m, const FrameExtents& f);

// ---- Frames from the window tree (desktop_tree_frame.cpp) -----------------
// On when the window manager reports no frame extents at all.
bool frameFromTree();
void useFrameFromTree(bool on);
// m was mapped, or its window configured: the frame and the place are read
// from the window tree and the server.
void treeMapped(TopLevel& m);
void treeConfigured(TopLevel& m);
// A pointer event put m's client area at (x, y) on the screen.
void treePointerSeen(TopLevel& m, int x, int y);
void watchFirstPlacement(void* data);
void forgetTreeFrame(HWND hwnd);

// ---- X helpers (desktop_x11.cpp) -----------------------------------------
Atom atom(const char* name);
// The values of xid's property, from offset on and at most length of them
// (both in 32-bit units, as Xlib counts), one long each; none when it is
// missing or not of the type and format (8 or 32) asked.
std::vector<long> readProperty(Window xid, Atom property, Atom type, int format, long offset,
                               long length);
// A _NET_WM_STATE change of one state through the root window (add true:
// set it); the window manager does it without moving or focusing.
void sendWmState(Window xid, bool add, const char* state);
// A client message to the root window about xid, as EWMH asks.
void sendRootMessage(Window xid, const char* type, long l0, long l1, long l2, long l3, long l4);
// _NET_FRAME_EXTENTS of xid; false while the window manager has set none.
bool readFrameExtents(Window xid, FrameExtents* out);
// Where xid's own area lies on the screen now, asked of the server.
bool readClientRect(Window xid, RECT* out);
// Whether a placement of xid by the window manager after it mapped the
// window waits in our event queue (mapped: the map is behind us already).
bool placementQueued(Window xid, bool mapped);
// WM_STATE of xid: 1 normal, 3 iconic, 0 withdrawn or unknown.
long readWmState(Window xid);
// Whether _NET_WM_STATE of xid holds state.
bool hasWmState(Window xid, const char* state);
// The window manager operations offered (move always, close with a system
// menu), through the Motif hints that window managers read. Without a
// system menu the decorations are the title bar and border alone.
void setFrameFunctions(Window xid, bool resize, bool minimize, bool maximize,
                       bool systemMenu = true);
// The Xft.dpi resource of the root window's resources, "" when not set.
std::string xftDpiResource();
// Sets _NET_WM_ICON from 0x00RRGGBB pixels, all opaque.
void setNetWmIcon(Window xid, int width, int height, const uint32_t* pixels);

// ---- Monitors (desktop_monitors.cpp) ----------------------------------------
// Each monitor's work area, asked of the server.
std::vector<ScreenRect> readWorkAreas();
// Listens for changes of the screen, its monitors and the work area;
// workAreasEvent() tells the core of them, once they are over.
void watchWorkAreas();
void workAreasEvent(const XEvent* e);

// ---- Where the window manager lets a window stand (desktop_hold.cpp) -------
// m was mapped: until the window manager shows it where placed, what it
// does with it is its framing, and after a while it is asked once more.
void watchHoldAfterMap(TopLevel& m);
// The window manager showed m's client area at seen (the program's
// pixels): whether that is the user's placement, to be taken.
bool wmPlacementTaken(TopLevel& m, const RECT& seen);
// The window manager told m's frame: it is framed, and may stand where
// placed already.
void frameTold(TopLevel& m);
void forgetHold(HWND hwnd);

// ---- The window manager's actions (desktop_maximize.cpp) ------------------
// Whether the window manager has xid maximised in either direction.
bool wmMaximized(Window xid);
// Asks the window manager to take both maximised states off xid.
void askBackFromMaximized(Window xid);
// The window manager maximised m's window, which has no maximise box: it is
// asked back, and put back to the platform's placement if that is not enough.
void maximizeReported(TopLevel& m, Window xid);
// The window manager placed m's window, which has no maximise box, at whole
// (frame included; sized: to a new size): true when that is, or may be, a
// maximise, or comes while one is undone; nothing of it is then taken.
bool refuseMaximizedPlacement(TopLevel& m, Window xid, const RECT& whole, bool sized);
// The same for a new frame the window manager reports.
bool refuseMaximizedFrame(TopLevel& m, Window xid);
void forgetMaximize(HWND hwnd);
// _NET_WM_WINDOW_TYPE: a dialog, or a normal window.
void setWindowType(Window xid, bool dialog);

// ---- Windows (desktop_windows.cpp) ---------------------------------------
void createTopLevel(HWND hwnd);
void destroyTopLevel(HWND hwnd);
void applyShowState(HWND hwnd, ShowState state);
void applyRect(HWND hwnd);
void applyTitle(HWND hwnd);
void applyTopmost(HWND hwnd, bool topmost);
void applySizeLimits(HWND hwnd, int minW, int minH, int maxW, int maxH);
void presentSurface(HWND hwnd);
void focusWindow(HWND hwnd);
void startMoveResize(HWND hwnd, bool size);
// FLTK rewrites all its window manager hints with the size range: ours,
// the size limits and the frame's operations, are written again with them.
void writeSizeHints(TopLevel& m);
// The window's icon: its live picture while minimised, else the program's.
void showIcon(TopLevel& m, bool minimized);

// ---- The window manager's reports (desktop_wm_reports.cpp) ----------------
// We asked the window manager to show m minimised or not: until it
// confirms, or a while has passed, its reports are our request echoing.
void expectShowState(TopLevel& m, bool minimized);
void forgetExpectation(HWND hwnd);
// Raw X events the window manager sends (frame extents, WM_STATE).
int onXEvent(void* event, void* data);

// ---- Menus and boxes -------------------------------------------------------
UINT popupMenu(HMENU menu, HWND owner, int x, int y);
void openMessageBox(HWND box);
void closeMessageBox(HWND box);

// ---- Serving the core from FLTK's loops (desktop_serve.cpp) ---------------
// Lets the signal pipe and the rendezvous socket wake any of FLTK's waits.
void watchCoreWakeDescriptors();
// Held while FLTK runs a loop of its own (a popup, a list) or the backend
// waits: the core is served inside it, as from says.
class ServingLoop {
public:
    explicit ServingLoop(ServeFrom from);
    ~ServingLoop();
    ServingLoop(const ServingLoop&) = delete;
    ServingLoop& operator=(const ServingLoop&) = delete;
};
// A message box opens: an open popup or list closes, so the box can take
// the pointer and the keys.
void closeOpenPopups();

// ---- Process scheduling (desktop_scheduling.cpp) -------------------------
// Idle class, the first processor of the start-up affinity mask and a
// scheduling group that is idle among the others; what could not be done,
// "" when all went well. *groupWarning: what the gauge will take from other
// groups when it cannot keep to idle time, and how to start it instead.
std::string enterIdleScheduling(std::string* groupWarning);
// Back to the group it came from, and what it changed put back.
void leaveIdleScheduling();

}  // namespace desk
}  // namespace plat
