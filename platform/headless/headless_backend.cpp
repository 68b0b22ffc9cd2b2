// The backend for tests: no display, a clock that moves only when a test
// moves it, and hooks where a person would act.
#include "platform/core/core_service.h"
#include "platform/core/events.h"
#include "platform/headless/headless_state.h"
#include "platform/user.h"

namespace plat {
namespace {

// Stops a hook that never lets go of its popup.
constexpr int kMaxHeldPasses = 1000000;

// A popup or list held open by a test: the loop serves the core as the
// desktop's popup loop does, and the hook stands for the person looking
// at it. False when it ended because a message box took over.
bool holdPopup() {
    HeadlessState& h = headless();
    auto hook = std::move(h.popupHold);
    h.popupHold = nullptr;
    h.popupOpen = true;
    h.popupCancelled = false;
    for (int pass = 0; pass < kMaxHeldPasses; ++pass) {
        serveCore(ServeFrom::BackendLoop);
        if (headless().popupCancelled || !hook() || headless().popupCancelled) break;
    }
    HeadlessState& after = headless();
    after.popupOpen = false;
    return !after.popupCancelled;
}

class HeadlessBackend : public Backend {
public:
    bool open(std::string*) override { return true; }
    void close() override {}
    uint64_t nowMs() override { return headless().clockMs; }
    void poll() override {}

    // Only a message box's loop waits; its hook stands for the person
    // looking at the box.
    void wait(int) override {
        HeadlessState& h = headless();
        if (h.openBoxes.empty()) return;
        const HWND box = h.openBoxes.back();
        if (h.modalHook) {
            auto hook = h.modalHook;
            hook(box);
        } else {
            coreMessageBoxDismissed(box, IDOK);
        }
    }

    void yield() override {
        HeadlessState& h = headless();
        if (!h.idleHook || h.inIdleHook) return;
        h.inIdleHook = true;
        auto hook = h.idleHook;  // the hook may replace itself
        hook();
        headless().inIdleHook = false;
    }

    void screenSize(int* width, int* height) override {
        if (width) *width = headless().screenWidth;
        if (height) *height = headless().screenHeight;
    }
    FrameExtents frameExtents(HWND) override { return headless().frame; }
    std::vector<ScreenRect> workAreas() override {
        return headless().workAreas.empty() ? Backend::workAreas() : headless().workAreas;
    }

    // Top-level windows only, as a display has them; a child's drawing
    // reaches the screen with its window's.
    void windowCreated(HWND hwnd) override { headless().presented[hwnd] = plat_test::Presented{}; }
    void windowDestroyed(HWND hwnd) override { headless().presented.erase(hwnd); }
    void windowShowStateChanged(HWND, ShowState) override {}
    void windowRectChanged(HWND) override {}
    void windowTextChanged(HWND) override {}
    void windowTopmostChanged(HWND, bool) override {}
    void windowSizeLimitsChanged(HWND, int, int, int, int) override {}
    // Takes what changed, as a backend on a display does to send it.
    void windowSurfaceChanged(HWND hwnd) override {
        headless().presentations.push_back(hwnd);
        const SurfaceChanges taken = coreTakeSurfaceChanges(hwnd);
        auto it = headless().presented.find(hwnd);
        if (it == headless().presented.end()) return;
        plat_test::Presented& p = it->second;
        p.presented = taken.changed;
        p.exact = taken.exact;
        p.changes = taken.changes;
    }
    void controlChanged(HWND) override {}
    void setFocus(HWND) override {}
    void dropComboList(HWND) override {
        if (headless().popupHold) holdPopup();
    }
    void beginMove(HWND) override {}
    void beginSize(HWND) override {}

    // The item a test chose, if the popup offers it and it can be chosen.
    UINT trackPopupMenu(HMENU menu, HWND, int, int) override {
        if (headless().popupHold && !holdPopup()) {
            headless().popupChoiceSet = false;
            return 0;
        }
        HeadlessState& h = headless();
        if (!h.popupChoiceSet) return 0;
        h.popupChoiceSet = false;
        const UINT state = GetMenuState(menu, h.popupChoice, MF_BYCOMMAND);
        if (state == 0xFFFF || (state & (MF_GRAYED | MF_DISABLED | MF_POPUP))) return 0;
        return h.popupChoice;
    }

    void messageBoxOpened(HWND box) override {
        HeadlessState& h = headless();
        plat_test::MessageBoxRecord record;
        record.owner = coreWindowOwner(box);
        coreMessageBoxInfo(box, &record.text, &record.type);
        record.caption = coreWindowInfo(box).text;
        record.ownerVisible = record.owner && IsWindowVisible(record.owner);
        h.boxes.push_back(record);
        h.openBoxes.push_back(box);
        // The popup gives way, so the box can take the input.
        if (h.popupOpen) h.popupCancelled = true;
        if (!h.modalHook) coreMessageBoxDismissed(box, IDOK);
    }

    void messageBoxClosed(HWND box) override {
        auto& open = headless().openBoxes;
        for (auto it = open.begin(); it != open.end(); ++it) {
            if (*it == box) {
                open.erase(it);
                break;
            }
        }
    }

    void beep(UINT type) override { headless().beeps.push_back(type); }
};

}  // namespace

HeadlessState& headless() {
    static HeadlessState state;
    return state;
}

Backend& backend() {
    static HeadlessBackend instance;
    return instance;
}

}  // namespace plat
