// With WEXA_PASS_REPORT set, the backend that counts the loop's passes.
#include "platform/desktop/desktop_backend.h"

namespace plat {
namespace desk {
namespace {

// With WEXA_PASS_REPORT set, the loop's passes are counted and written to
// standard error once a second, for the loop benchmarks, with the cost of
// the work between two spins (the rest of the pass), so the quantum can be
// chosen from it: apart for checks that read the display and for those
// after a message was dispatched (with the presentation of what it drew).
// With WEXA_PASS_REPORT=cpu the cost is the thread's processor time, which
// leaves out time taken by others; else it is elapsed time. Beside them,
// the quanta given that ended no pass, by what outlasted them (the work of
// a kind of pass, the report's own writing, a stop in the check), the
// check's stops (others had the processor) and the charged stops taken off
// the time given, and the time given itself. WEXA_PASS_QUANTUM_NS tries
// another quantum. Without WEXA_PASS_REPORT the plain backend runs.
class CountingBackend : public DesktopBackend {
public:
    CountingBackend() {
        const char* report = std::getenv("WEXA_PASS_REPORT");
        cpuCosts_ = report && std::string(report) == "cpu";
        if (const char* q = std::getenv("WEXA_PASS_QUANTUM_NS")) {
            const unsigned long long ns = std::strtoull(q, nullptr, 10);
            if (ns > 0) quantumNs_ = ns;
        }
    }

    void yield() override {
        ++passes_;
        sched_yield();
        uint64_t start = cpuCosts_ ? threadNs() : 0;
        // Where the last check ended, and the boundaries its stops passed.
        const uint64_t endBefore = given_.endNs, spannedBefore = given_.spanned;
        givenNs_ = spinToQuantumEnd(
            [&] {
                const uint64_t now = monotonicNs();
                if (!start) start = now;
                return now;
            },
            threadNs, given_, quantumNs_);
        const uint64_t end = cpuCosts_ ? threadNs() : monotonicNs();
        if (lastEnd_) {
            // Presenting and sending what a message drew is the message's work.
            const PassKind kind = g_messageRetrievals != retrievals_ + 1 || presented_
                                      ? PassKind::Dispatched
                                  : readDisplay_ ? PassKind::Display
                                                 : PassKind::Plain;
            Costs& c = kind == PassKind::Dispatched ? dispatched_
                       : kind == PassKind::Display  ? display_
                                                    : plain_;
            // The pass that wrote the report is this hook's own cost, not the loop's.
            if (!reported_) c.add(start - lastEnd_);
            // The quanta this pass spanned beyond its own went to a stop in
            // the last check that passed them, else to the work before it.
            const uint64_t skipped = (given_.endNs - endBefore) / quantumNs_ - 1;
            const uint64_t inStops = spannedBefore - spanned_;
            lost_.inStops += inStops;
            uint64_t& lostTo = reported_                      ? lost_.report
                               : kind == PassKind::Dispatched ? lost_.dispatched
                               : kind == PassKind::Display    ? lost_.display
                                                              : lost_.plain;
            lostTo += skipped - inStops;
        }
        lastEnd_ = end;
        spanned_ = spannedBefore;
        retrievals_ = g_messageRetrievals;
        readDisplay_ = false;
        presented_ = false;
        reported_ = false;
    }

    void windowSurfaceChanged(HWND hwnd) override {
        presented_ = unsent_ = true;
        DesktopBackend::windowSurfaceChanged(hwnd);
    }

    void controlChanged(HWND control) override {
        presented_ = unsent_ = true;
        DesktopBackend::controlChanged(control);
    }

    void windowTextChanged(HWND hwnd) override {
        presented_ = unsent_ = true;
        DesktopBackend::windowTextChanged(hwnd);
    }

    void poll() override {
        const uint64_t now = coarseMonotonicMs();
        if (now == lastCheck_) return;
        if (now - lastReport_ >= 1000) {
            lastReport_ = now;
            std::fprintf(stderr, "wexa-passes %llu %llu %llu\n",
                         static_cast<unsigned long long>(passes_),
                         static_cast<unsigned long long>(nowMs()),
                         static_cast<unsigned long long>(quantumNs_));
            plain_.report("plain");
            display_.report("display");
            dispatched_.report("dispatched");
            std::fprintf(
                stderr,
                "wexa-pass-lost plain %llu display %llu dispatched %llu report %llu spanned %llu "
                "stops %llu stop-ns %llu charged %llu charged-ns %llu given-ns %llu\n",
                static_cast<unsigned long long>(lost_.plain),
                static_cast<unsigned long long>(lost_.display),
                static_cast<unsigned long long>(lost_.dispatched),
                static_cast<unsigned long long>(lost_.report),
                static_cast<unsigned long long>(lost_.inStops),
                static_cast<unsigned long long>(given_.stops),
                static_cast<unsigned long long>(given_.stopNs),
                static_cast<unsigned long long>(given_.charged),
                static_cast<unsigned long long>(given_.chargedNs),
                static_cast<unsigned long long>(givenNs_));
            reported_ = true;
        }
        readDisplay_ = !displayGone();
        // This check sends to the server what a message drew (the title, the
        // picture's copies), or FLTK draws a window that one made dirty.
        if (unsent_ || Fl::damage()) presented_ = true;
        unsent_ = false;
        DesktopBackend::poll();
    }

private:
    // What a pass did besides its check: nothing, a look at the display, or
    // a message's work with the presentation of what it drew.
    enum class PassKind { Plain, Display, Dispatched };
    // The quanta given that ended no pass, by what outlasted them.
    struct LostQuanta {
        uint64_t plain = 0, display = 0, dispatched = 0;  // a kind of pass's work
        uint64_t report = 0;                              // the report's own writing
        uint64_t inStops = 0;                             // a stop in the check
    };

    // Counts of costs in steps of 250 ns, the last step open-ended.
    struct Costs {
        static constexpr int kSteps = 2000;
        uint64_t counts[kSteps + 1] = {};
        void add(uint64_t ns) { ++counts[ns / 250 < kSteps ? ns / 250 : kSteps]; }
        void report(const char* kind) const {
            std::fprintf(stderr, "wexa-pass-costs %s", kind);
            for (int i = 0; i <= kSteps; ++i)
                if (counts[i])
                    std::fprintf(stderr, " %d:%llu", i, static_cast<unsigned long long>(counts[i]));
            std::fputc('\n', stderr);
        }
    };

    bool cpuCosts_ = false;
    uint64_t passes_ = 0;
    uint64_t lastReport_ = 0;
    uint64_t lastEnd_ = 0;
    uint64_t retrievals_ = 0;
    bool readDisplay_ = false;
    bool presented_ = false, unsent_ = false;
    bool reported_ = false;
    LostQuanta lost_;
    uint64_t spanned_ = 0;
    uint64_t givenNs_ = 0;
    Costs plain_, display_, dispatched_;
};

}  // namespace

Backend& countingBackend() { return *new CountingBackend; }

}  // namespace desk
}  // namespace plat
