// The system figures read from fixture /proc trees, and the overrides
// tests use in their place.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/core/internal.h"
#include "platform/kernel.h"
#include "platform/testing.h"
#include "platform/toolhelp.h"
#include "platform/user.h"

namespace {

struct ProcCase {
    const char* name;  // folder under tests/data/proc; "absent" does not exist
    uint64_t freeSpace;
    UINT tasks;
    UINT system, gdi, user;
    WORD biosKb;
    bool memManOk;
    uint64_t swapKb, memTotalKb, memFreeKb;  // what MemManInfo turns into pages
};

// normal: GDI 49.99 and USER 95.99 round down; the thread limit is
//         pid_max, the smaller; a few numeric entries among others.
// large:  free memory above 4 GiB; the thread limit is threads-max; no RAM
//         range starts below 1 MiB.
// noswap: more threads than the limit; the low RAM range runs past 1 MiB.
// garbage, hidden, absent: unreadable figures (hidden has only an iomem
//         with the zero addresses unprivileged readers see).
const ProcCase kCases[] = {
    {"normal", 10151555ull * 1024, 3, 49, 49, 95, 639, true, 2097152, 16303112, 1234560},
    {"large", 54525952ull * 1024, 0, 74, 75, 74, 640, true, 8388608, 67108864, 40000000},
    {"noswap", 40960ull * 1024, 0, 0, 50, 0, 1024, true, 0, 81920, 20480},
    {"garbage", 0, 0, 100, 100, 100, 640, false, 0, 0, 0},
    {"hidden", 0, 0, 100, 100, 100, 640, false, 0, 0, 0},
    {"absent", 0, 0, 100, 100, 100, 640, false, 0, 0, 0},
};

std::string fixtureRoot(const char* name) { return std::string(WEXA_TEST_DATA) + "/proc/" + name; }

class ProcFigures : public ::testing::Test {
protected:
    void SetUp() override { plat_test::Reset(); }
    void TearDown() override { plat_test::Reset(); }
};

TEST_F(ProcFigures, FreeSpaceAndTasks) {
    for (const ProcCase& c : kCases) {
        SCOPED_TRACE(c.name);
        plat_test::SetProcRoot(fixtureRoot(c.name));
        EXPECT_EQ(GetFreeSpace(0), c.freeSpace);
        EXPECT_EQ(GetNumTasks(), c.tasks);
    }
}

TEST_F(ProcFigures, FreeResources) {
    for (const ProcCase& c : kCases) {
        SCOPED_TRACE(c.name);
        plat_test::SetProcRoot(fixtureRoot(c.name));
        EXPECT_EQ(GetFreeSystemResources(GFSR_SYSTEMRESOURCES), c.system);
        EXPECT_EQ(GetFreeSystemResources(GFSR_GDIRESOURCES), c.gdi);
        EXPECT_EQ(GetFreeSystemResources(GFSR_USERRESOURCES), c.user);
        EXPECT_EQ(GetFreeSystemResources(3), 0);
    }
}

TEST_F(ProcFigures, BiosMemorySize) {
    for (const ProcCase& c : kCases) {
        SCOPED_TRACE(c.name);
        plat_test::SetProcRoot(fixtureRoot(c.name));
        EXPECT_EQ(BiosMemorySize(), c.biosKb);
    }
}

TEST_F(ProcFigures, MemManInfo) {
    const long pageSize = sysconf(_SC_PAGESIZE);
    ASSERT_GT(pageSize, 0);
    ASSERT_LE(pageSize, 0xFFFF) << "the 16-bit page field takes another unit here";
    for (const ProcCase& c : kCases) {
        SCOPED_TRACE(c.name);
        plat_test::SetProcRoot(fixtureRoot(c.name));
        MEMMANINFO info;
        std::memset(&info, 0xAB, sizeof info);
        info.dwSize = sizeof info;
        const MEMMANINFO before = info;
        ASSERT_EQ(MemManInfo(&info) != FALSE, c.memManOk);
        if (!c.memManOk) {
            EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0)
                << "a failed query changed the record";
            continue;
        }
        EXPECT_EQ(info.wPageSize, pageSize);
        EXPECT_EQ(uint64_t(info.dwSwapFilePages) * info.wPageSize, c.swapKb * 1024);
        EXPECT_EQ(info.dwTotalPages, c.memTotalKb * 1024 / pageSize);
        EXPECT_EQ(info.dwFreePages, c.memFreeKb * 1024 / pageSize);
        EXPECT_EQ(info.dwLargestFreeBlock, 0u);
        EXPECT_EQ(info.dwTotalLinearSpace, 0u);
        EXPECT_EQ(info.dwFreeLinearSpace, 0u);
    }
}

TEST_F(ProcFigures, MemManInfoRefusesAWrongRecordSize) {
    plat_test::SetProcRoot(fixtureRoot("normal"));
    MEMMANINFO info;
    std::memset(&info, 0, sizeof info);
    info.dwSize = 40;
    EXPECT_EQ(MemManInfo(&info), FALSE);
    EXPECT_EQ(info.dwSwapFilePages, 0u);
    EXPECT_EQ(MemManInfo(nullptr), FALSE);
}

// More processes than a 16-bit count holds must not wrap to a small number.
TEST_F(ProcFigures, TaskCountSaturates) {
    char root[] = "/tmp/wexa-tasks-XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    const int kEntries = 65537;
    for (int i = 1; i <= kEntries; ++i) {
        const std::string path = std::string(root) + "/" + std::to_string(i);
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0) << path;
        close(fd);
    }
    plat_test::SetProcRoot(root);
    EXPECT_EQ(GetNumTasks(), 0xFFFF);
    for (int i = 1; i <= kEntries; ++i)
        unlink((std::string(root) + "/" + std::to_string(i)).c_str());
    rmdir(root);
}

// The machine's own /proc: the figures exist and hang together.
TEST_F(ProcFigures, RealProcGivesPlausibleFigures) {
    EXPECT_GT(GetFreeSpace(0), 0u);
    EXPECT_GE(GetNumTasks(), 1);
    const UINT gdi = GetFreeSystemResources(GFSR_GDIRESOURCES);
    const UINT user = GetFreeSystemResources(GFSR_USERRESOURCES);
    EXPECT_LE(gdi, 100);
    EXPECT_LE(user, 100);
    EXPECT_LE(GetFreeSystemResources(GFSR_SYSTEMRESOURCES), std::max(gdi, user));
    MEMMANINFO info{};
    info.dwSize = sizeof info;
    EXPECT_EQ(MemManInfo(&info), TRUE);
    EXPECT_GT(info.dwTotalPages, 0u);
    const WORD bios = BiosMemorySize();
    EXPECT_GT(bios, 0);
    EXPECT_LE(bios, 1024);
}

// The kernel's files are read again and again on every tick: each reading
// must say what the file says now, and no reading may hold a descriptor more.
TEST_F(ProcFigures, KernelFilesReadAgainSayWhatTheySayNow) {
    auto lastPid = [] {
        std::string text;
        EXPECT_TRUE(plat::readProcFile("loadavg", &text));
        const size_t space = text.rfind(' ');
        EXPECT_NE(space, std::string::npos) << "not the whole file: \"" << text << "\"";
        const long pid = std::strtol(text.c_str() + space + 1, nullptr, 10);
        EXPECT_GT(pid, 0);
        return pid;
    };
    auto openDescriptors = [] {
        int count = 0;
        for (int fd = 0; fd < 1024; ++fd)
            if (fcntl(fd, F_GETFD) != -1) ++count;
        return count;
    };
    const long first = lastPid();
    const int open = openDescriptors();
    // A new process moves the kernel's last process id on.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    EXPECT_NE(lastPid(), first);
    for (int i = 0; i < 100; ++i) lastPid();
    EXPECT_EQ(openDescriptors(), open);
}

TEST_F(ProcFigures, OverridesReplaceTheReadingsUntilReset) {
    plat_test::SetProcRoot(fixtureRoot("normal"));
    plat_test::SetFreeSpace(5ull << 32);
    plat_test::SetNumTasks(70000);
    plat_test::SetFreeResources(12, 34, 56);
    plat_test::SetBiosMemorySize(512);
    plat_test::SetMemManInfo(1000, 4096);

    EXPECT_EQ(GetFreeSpace(0), 5ull << 32);
    EXPECT_EQ(GetNumTasks(), 0xFFFF);
    EXPECT_EQ(GetFreeSystemResources(GFSR_SYSTEMRESOURCES), 12);
    EXPECT_EQ(GetFreeSystemResources(GFSR_GDIRESOURCES), 34);
    EXPECT_EQ(GetFreeSystemResources(GFSR_USERRESOURCES), 56);
    EXPECT_EQ(BiosMemorySize(), 512);
    MEMMANINFO info;
    std::memset(&info, 0xAB, sizeof info);
    info.dwSize = sizeof info;
    ASSERT_EQ(MemManInfo(&info), TRUE);
    EXPECT_EQ(info.dwSwapFilePages, 1000u);
    EXPECT_EQ(info.wPageSize, 4096);
    EXPECT_EQ(info.dwTotalPages, 0u);

    plat_test::SetMemManInfo(1, 1, false);
    std::memset(&info, 0, sizeof info);
    info.dwSize = sizeof info;
    EXPECT_EQ(MemManInfo(&info), FALSE);
    EXPECT_EQ(info.dwSwapFilePages, 0u);

    // Reset forgets the overrides and the fixture root alike.
    plat_test::Reset();
    plat_test::SetProcRoot(fixtureRoot("normal"));
    EXPECT_EQ(GetFreeSpace(0), kCases[0].freeSpace);
    EXPECT_EQ(GetNumTasks(), kCases[0].tasks);
    EXPECT_EQ(GetFreeSystemResources(GFSR_GDIRESOURCES), kCases[0].gdi);
    EXPECT_EQ(BiosMemorySize(), kCases[0].biosKb);
    plat_test::SetProcRoot(fixtureRoot("large"));  // no processes there
    plat_test::Reset();
    EXPECT_GE(GetNumTasks(), 1) << "Reset left the fixture root in place";
}

// A scratch /proc tree whose files a test rewrites.
class ScratchProc {
public:
    ScratchProc() {
        char root[] = "/tmp/wexa-proc-XXXXXX";
        if (mkdtemp(root)) root_ = root;
        mkdir((root_ + "/sys").c_str(), 0700);
        mkdir((root_ + "/sys/kernel").c_str(), 0700);
        plat_test::SetProcRoot(root_);
    }
    ~ScratchProc() {
        for (const char* f : {"meminfo", "loadavg", "sys/kernel/threads-max", "sys/kernel/pid_max"})
            unlink((root_ + "/" + f).c_str());
        rmdir((root_ + "/sys/kernel").c_str());
        rmdir((root_ + "/sys").c_str());
        rmdir(root_.c_str());
    }
    void write(const char* relative, const char* text) {
        FILE* f = std::fopen((root_ + "/" + relative).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    }

private:
    std::string root_;
};

// One reading serves a tick; the next tick, begun by a message retrieval
// or 50 ms later, sees a figure that changed on disk.
TEST_F(ProcFigures, MeminfoIsReadAfreshEachTick) {
    struct Case {
        const char* name;
        void (*nextTick)();
    };
    const Case cases[] = {
        {"PeekMessage",
         [] {
             MSG msg;
             PeekMessage(&msg, 0, 0, 0, PM_REMOVE | PM_NOYIELD);
         }},
        {"50 ms", [] { plat_test::AdvanceClockMs(50); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchProc proc;
        proc.write("meminfo", "MemTotal: 1000 kB\nMemAvailable: 300 kB\nSwapFree: 0 kB\n");
        EXPECT_EQ(GetFreeSpace(0), 300u * 1024);
        EXPECT_EQ(GetFreeSystemResources(GFSR_GDIRESOURCES), 30);
        proc.write("meminfo",
                   "MemTotal: 1000 kB\nMemAvailable: 700 kB\nSwapFree: 1 kB\nSwapTotal: 8 kB\n");
        c.nextTick();
        EXPECT_EQ(GetFreeSpace(0), 701u * 1024);
        EXPECT_EQ(GetFreeSystemResources(GFSR_GDIRESOURCES), 70);
        MEMMANINFO info;
        std::memset(&info, 0, sizeof info);
        info.dwSize = sizeof info;
        EXPECT_EQ(MemManInfo(&info), TRUE) << "the swap total added on disk was not read";
    }
}

// The thread limits change only by an administrator's hand; a new one
// shows within a minute. The thread count itself is read every time.
TEST_F(ProcFigures, ThreadLimitsAreReadAgainWithinAMinute) {
    ScratchProc proc;
    proc.write("loadavg", "0.00 0.00 0.00 1/100 1\n");
    proc.write("sys/kernel/threads-max", "1000\n");
    proc.write("sys/kernel/pid_max", "4000\n");
    EXPECT_EQ(GetFreeSystemResources(GFSR_USERRESOURCES), 90);
    proc.write("loadavg", "0.00 0.00 0.00 1/500 1\n");
    EXPECT_EQ(GetFreeSystemResources(GFSR_USERRESOURCES), 50);
    proc.write("sys/kernel/threads-max", "2000\n");
    plat_test::AdvanceClockMs(59000);
    EXPECT_EQ(GetFreeSystemResources(GFSR_USERRESOURCES), 50) << "read again before its minute";
    plat_test::AdvanceClockMs(1000);
    EXPECT_EQ(GetFreeSystemResources(GFSR_USERRESOURCES), 75);
}

}  // namespace
