// The benchmarks' load: busy and asleep in short periods at a given duty,
// bursts and timers of other shapes, a loopback UDP echo pair, or one fixed
// CPU-bound job that is timed. Runs at normal priority on the processor it
// is started on (taskset picks it); it sleeps to absolute deadlines with a
// timer slack of 1 ns, so a short period is kept.
//
//   loadgen duty PERCENT SECONDS [PERIOD_MS]   busy PERCENT of each period
//   loadgen burst BUSY_US PERIOD_US SECONDS    busy BUSY_US every PERIOD_US
//   loadgen timer HZ SECONDS [WORK_US]         wakes HZ times a second, works
//   loadgen udp SECONDS [PERIOD_US]            two threads echo a datagram, as
//                                              fast as they go or once a period
//   loadgen work ROUNDS                        prints wall and CPU seconds
//   loadgen speed SECONDS                      prints each second's steps
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "bench/bench_clock.h"

namespace {

void sleepUntil(int64_t monotonicNs) {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(monotonicNs / 1000000000);
    ts.tv_nsec = static_cast<long>(monotonicNs % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {}
}

// Busy time is counted in the thread's own CPU time, so that whatever else
// runs on the processor does not shorten the work of a period.
int duty(double percent, double seconds, double periodMs) {
    const int64_t period = static_cast<int64_t>(periodMs * 1e6);
    const int64_t busy = static_cast<int64_t>(period * percent / 100.0);
    const int64_t start = nanos(CLOCK_MONOTONIC);
    const int64_t end = start + static_cast<int64_t>(seconds * 1e9);
    volatile uint64_t sink = 0;
    for (int64_t next = start; next < end;) {
        const int64_t until = nanos(CLOCK_THREAD_CPUTIME_ID) + busy;
        while (nanos(CLOCK_THREAD_CPUTIME_ID) < until) sink = sink + 1;
        next += period;
        const int64_t now = nanos(CLOCK_MONOTONIC);
        // Fell behind (preempted): start the next period now rather than
        // catching up with a burst.
        if (next < now) next = now;
        if (percent < 100.0) sleepUntil(next);
    }
    return 0;
}

// Busy for busyNs of the monotonic clock: a short burst is not worth the
// processor-time clock's system calls, and nothing preempts it meanwhile.
void spinFor(int64_t busyNs) {
    volatile uint64_t sink = 0;
    const int64_t until = nanos(CLOCK_MONOTONIC) + busyNs;
    while (nanos(CLOCK_MONOTONIC) < until) sink = sink + 1;
}

// A server answering small requests: busy busyNs every periodNs.
int burst(double busyUs, double periodUs, double seconds) {
    const int64_t busy = static_cast<int64_t>(busyUs * 1e3),
                  period = static_cast<int64_t>(periodUs * 1e3);
    const int64_t end = nanos(CLOCK_MONOTONIC) + static_cast<int64_t>(seconds * 1e9);
    for (int64_t next = nanos(CLOCK_MONOTONIC); next < end;) {
        spinFor(busy);
        next += period;
        const int64_t now = nanos(CLOCK_MONOTONIC);
        if (next < now) next = now;
        sleepUntil(next);
    }
    return 0;
}

// A timer: wakes at absolute deadlines and does a few microseconds' work.
int timer(double hz, double seconds, double workUs) {
    const int64_t period = static_cast<int64_t>(1e9 / hz),
                  work = static_cast<int64_t>(workUs * 1e3);
    const int64_t end = nanos(CLOCK_MONOTONIC) + static_cast<int64_t>(seconds * 1e9);
    for (int64_t next = nanos(CLOCK_MONOTONIC) + period; next < end; next += period) {
        sleepUntil(next);
        spinFor(work);
    }
    return 0;
}

// A datagram sent back and forth on loopback between two threads, as fast
// as they go, or a request every periodUs, as a server answering small
// requests; both threads run on the load's processor.
int udpEcho(double seconds, double periodUs) {
    const int server = socket(AF_INET, SOCK_DGRAM, 0), client = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (server < 0 || client < 0 ||
        bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("loadgen udp");
        return 1;
    }
    std::thread echo([server] {
        char buffer[64];
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = recvfrom(server, buffer, sizeof buffer, 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n <= 0) return;
            sendto(server, buffer, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from),
                   fromLength);
        }
    });
    echo.detach();
    char message[64] = {};
    const int64_t period = static_cast<int64_t>(periodUs * 1e3);
    const int64_t end = nanos(CLOCK_MONOTONIC) + static_cast<int64_t>(seconds * 1e9);
    for (int64_t next = nanos(CLOCK_MONOTONIC); next < end;) {
        if (send(client, message, sizeof message, 0) < 0 ||
            recv(client, message, sizeof message, 0) < 0) {
            std::perror("loadgen udp");
            return 1;
        }
        next = period ? next + period : nanos(CLOCK_MONOTONIC);
        if (period) sleepUntil(next);
    }
    return 0;
}

// A fixed amount of arithmetic that stays in the registers and the first
// cache level, so only processor time decides how long it takes.
int work(long rounds) {
    const int64_t wall0 = nanos(CLOCK_MONOTONIC), cpu0 = nanos(CLOCK_PROCESS_CPUTIME_ID);
    uint64_t x = 88172645463325252ull;
    for (long r = 0; r < rounds; ++r) {
        for (int i = 0; i < 1000000; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
        }
    }
    const int64_t wall1 = nanos(CLOCK_MONOTONIC), cpu1 = nanos(CLOCK_PROCESS_CPUTIME_ID);
    std::printf("%.6f %.6f %llu\n", (wall1 - wall0) / 1e9, (cpu1 - cpu0) / 1e9,
                static_cast<unsigned long long>(x & 0xFF));
    return 0;
}

// The same arithmetic for a time: the steps done in each whole second, a
// line each, so that swings of the processor's own speed show.
int speed(double seconds) {
    uint64_t x = 88172645463325252ull;
    const int64_t start = nanos(CLOCK_MONOTONIC);
    int64_t next = start + 1000000000;
    uint64_t steps = 0;
    for (int second = 0; second < static_cast<int>(seconds);) {
        for (int i = 0; i < 100000; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
        }
        steps += 100000;
        if (nanos(CLOCK_MONOTONIC) >= next) {
            std::printf("%llu\n", static_cast<unsigned long long>(steps));
            steps = 0;
            next += 1000000000;
            ++second;
        }
    }
    return x == 1 ? 1 : 0;  // keeps the arithmetic from being optimised away
}

int usage(const char* name) {
    std::fprintf(
        stderr,
        "usage: %s duty PERCENT SECONDS [PERIOD_MS]\n       %s burst BUSY_US PERIOD_US SECONDS\n"
        "       %s timer HZ SECONDS [WORK_US]\n       %s udp SECONDS [PERIOD_US]\n       %s work ROUNDS\n"
        "       %s speed SECONDS\n",
        name, name, name, name, name, name);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    prctl(PR_SET_TIMERSLACK, 1UL);
    if (argc >= 4 && std::strcmp(argv[1], "duty") == 0) {
        const double percent = std::atof(argv[2]);
        if (percent < 0 || percent > 100) return usage(argv[0]);
        return duty(percent, std::atof(argv[3]), argc >= 5 ? std::atof(argv[4]) : 10.0);
    }
    if (argc == 5 && std::strcmp(argv[1], "burst") == 0)
        return burst(std::atof(argv[2]), std::atof(argv[3]), std::atof(argv[4]));
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "timer") == 0)
        return timer(std::atof(argv[2]), std::atof(argv[3]), argc == 5 ? std::atof(argv[4]) : 3.0);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "udp") == 0)
        return udpEcho(std::atof(argv[2]), argc == 4 ? std::atof(argv[3]) : 0.0);
    if (argc == 3 && std::strcmp(argv[1], "work") == 0) return work(std::atol(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "speed") == 0) return speed(std::atof(argv[2]));
    return usage(argv[0]);
}
