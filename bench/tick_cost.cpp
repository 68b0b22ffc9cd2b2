// The work of one timer tick on the real desktop backend: the sample, the
// painting, the caption's figure and the presentation on the display, as
// the program does it, timed in-process because the timer cannot tick
// faster than once a second. The settings file beside this program sets
// the window's size and the caption's figure.
//
//   tick_cost [TICKS [PAUSE_MS [loop]]]
//
// Between ticks it sleeps, as when other work has the processor; with
// "loop" it runs the idle loop's passes instead, as the gauge does on an
// idle processor (only the ticks are timed).
//
// Prints "ready" and the client area once the window is up and waits for a
// line on standard input; then runs the ticks, prints "done", waits for
// another line, and prints the figures. The lines let a driver read the X
// server's CPU time, and another program's beside it, around exactly the
// ticks.
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_clock.h"
#include "history/history_ring.h"
#include "history/sampler.h"
#include "platform/core/backend.h"
#include "platform/core/program_module.h"
#include "platform/user.h"
#include "resources/resource_ids.h"
#include "settings/settings_store.h"
#include "shell/shell.h"

namespace {

bool g_loopBetween = false;

// The idle loop's passes, as the program's main loop runs them.
void loopFor(double ms) {
    const int64_t until = nanos(CLOCK_MONOTONIC) + static_cast<int64_t>(ms * 1e6);
    MSG msg;
    while (nanos(CLOCK_MONOTONIC) < until) {
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

void pauseMs(double ms) {
    if (ms <= 0) return;
    if (g_loopBetween) return loopFor(ms);
    timespec ts;
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    ts.tv_nsec = static_cast<long>((ms - ts.tv_sec * 1000.0) * 1e6);
    nanosleep(&ts, nullptr);
}

// Without the yield: an empty check spins to the end of the loop's time
// quantum, which is the idle loop's pass, not the tick's work.
void dispatchWaiting() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE | PM_NOYIELD)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Lets the window manager and the display settle after start-up.
void settle(double ms) {
    const int64_t until = nanos(CLOCK_MONOTONIC) + static_cast<int64_t>(ms * 1e6);
    while (nanos(CLOCK_MONOTONIC) < until) {
        dispatchWaiting();
        plat::backend().wait(10);
    }
}

void waitForLine() {
    char line[64];
    if (!std::fgets(line, sizeof line, stdin)) return;
}

// What reading the clock twice costs, after the same pause as a tick: the
// part of the two readings that falls inside a tick's measurement.
int64_t ClockPairCost(int rounds, double pause) {
    int64_t cpu = 0;
    for (int i = 0; i < rounds; ++i) {
        pauseMs(pause);
        const int64_t start = nanos(CLOCK_PROCESS_CPUTIME_ID);
        cpu += nanos(CLOCK_PROCESS_CPUTIME_ID) - start;
    }
    return cpu / rounds;
}

// Kept out of line and named, so callgrind can count just the ticks.
__attribute__((noinline)) int64_t RunTicks(HWND window, int ticks, double pause) {
    uint32_t seed = 12345;
    int64_t cpu = 0;
    for (int i = 0; i < ticks; ++i) {
        pauseMs(pause);
        // The passes a varied load would leave, so the trace moves.
        seed = seed * 1103515245u + 12345u;
        IdleCount = 1000000 + (seed >> 8) % 1000000;
        const int64_t start = nanos(CLOCK_PROCESS_CPUTIME_ID);
        TakeSample(window);
        dispatchWaiting();
        // Where FLTK hands the picture and the title to the server, if the
        // check above did not (the loop checks the display once a
        // millisecond): timed whether or not there was anything to send.
        plat::backend().wait(0);
        cpu += nanos(CLOCK_PROCESS_CPUTIME_ID) - start;
    }
    return cpu;
}

}  // namespace

int main(int argc, char** argv) {
    const int ticks = argc > 1 ? std::atoi(argv[1]) : 1000;
    const double pause = argc > 2 ? std::atof(argv[2]) : 10.0;
    g_loopBetween = argc > 3 && std::string(argv[3]) == "loop";

    // As the process entry does, before anything else.
    plat::setProgramModule(ProgramModule);
    std::string error;
    if (!plat::backend().open(&error)) {
        std::fprintf(stderr, "tick_cost: %s\n", error.c_str());
        return 1;
    }
    const HINSTANCE instance = 1;
    if (!RegisterMainClass(instance) || !CreateMainWindow(instance, SW_SHOWNORMAL)) {
        std::fprintf(stderr, "tick_cost: the main window could not be made\n");
        return 1;
    }
    HWND window = 0;
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (GetWindowWord(w, GWW_HINSTANCE) == instance) window = w;
    settle(1500);
    // The ticks are this program's: the window's own timer would add a
    // second, warm tick to a timed one after every pause of a second, or
    // warm the next one from between the loop's passes.
    KillTimer(window, SAMPLE_TIMER);

    RECT client;
    GetClientRect(window, &client);
    std::printf("ready %ld %ld\n", static_cast<long>(client.right),
                static_cast<long>(client.bottom));
    std::fflush(stdout);
    waitForLine();

    // A few pauses suffice: the pair costs the same every time, and at a
    // tick a second each one is a second of the run.
    const int64_t clock = ClockPairCost(std::min(ticks, 10), pause);
    const int64_t wall0 = nanos(CLOCK_MONOTONIC);
    const int64_t cpu = RunTicks(window, ticks, pause);
    const int64_t wall = nanos(CLOCK_MONOTONIC) - wall0;
    // What the server still has queued is done by now.
    settle(300);
    std::printf("done\n");
    std::fflush(stdout);
    waitForLine();

    std::printf("client %ld %ld\n", static_cast<long>(client.right),
                static_cast<long>(client.bottom));
    std::printf("caption %d graphtype %d\n", GetCaptionSelect(), GetGraphType());
    std::printf("ticks %d\n", ticks);
    // The clock's own part taken off: it is the measurement's, not the tick's.
    std::printf("cpu_ns_per_tick %.0f\n",
                static_cast<double>(cpu) / ticks - static_cast<double>(clock));
    std::printf("clock_pair_ns %ld\n", static_cast<long>(clock));
    std::printf("wall_s %.3f\n", wall / 1e9);
    std::fflush(stdout);
    DestroyWindow(window);
    dispatchWaiting();
    return 0;
}
