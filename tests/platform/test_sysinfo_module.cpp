// The program's module: its handle by name and its file's path.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/testing.h"
#include "tests/platform/test_module.h"

namespace {

class ModulePath : public ::testing::Test {
protected:
    void SetUp() override { plat_test::Reset(); }
    void TearDown() override { plat_test::Reset(); }
};

// Case is ignored and the .EXE ending may be left out, but nothing else may differ: a prefix,
// another extension or one extra character gives 0.
TEST_F(ModulePath, HandleOnlyForTheProgramsOwnName) {
    for (const char* name : {"WEXA.EXE", "wexa.exe", "Wexa.Exe", "WEXA", "wexa"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(GetModuleHandle(name), 0);
    }
    EXPECT_EQ(GetModuleHandle(nullptr), GetModuleHandle("WEXA.EXE")) << "null names the caller";
    for (const char* name : {"", "WEX", "WEXA.DLL", "WEXAX", "USER.EXE", "WEXA.EXE2"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetModuleHandle(name), 0);
    }
}

// The name is the module definition's, not one the platform knows.
TEST_F(ModulePath, TheHandedInDefinitionNamesTheModule) {
    // "gauge" without its ending must match too, and the WEXA names must stop matching, which
    // shows the lookup follows the current definition. The test module's definition goes back at
    // the end, as the other tests look up WEXA.EXE.
    const ModuleDefinition other = {"GAUGE.EXE", "gauge", nullptr};
    plat::setProgramModule(other);
    EXPECT_NE(GetModuleHandle("gauge"), 0);
    EXPECT_NE(GetModuleHandle("Gauge.Exe"), 0);
    EXPECT_EQ(GetModuleHandle("WEXA.EXE"), 0);
    EXPECT_EQ(GetModuleHandle("WEXA"), 0);
    EXPECT_EQ(plat::programName("-idle"), "gauge-idle");
    plat::setProgramModule(test_module::kModule);
}

// The size counts the terminator, so 19 bytes hold 18 characters and the last E is lost; the
// return value is the length actually stored.
TEST_F(ModulePath, FileNameIsCopiedWithTruncation) {
    const char* path = "/opt/tools/WEXA.EXE";  // 19 characters
    plat_test::SetModulePath(path);
    const HMODULE module = GetModuleHandle("WEXA.EXE");
    struct Case {
        int size;
        const char* stored;
    };
    const Case cases[] = {
        {256, "/opt/tools/WEXA.EXE"},
        {20, "/opt/tools/WEXA.EXE"},  // just room for the terminator
        {19, "/opt/tools/WEXA.EX"},
        {8, "/opt/to"},
        {1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[300];
        // The fill makes a write past the size visible: buffer[c.size] must still be x, and 300
        // bytes keep that index in range even for 256.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(GetModuleFileName(module, buffer, c.size), int(std::strlen(c.stored)));
        EXPECT_STREQ(buffer, c.stored);
        EXPECT_EQ(buffer[c.size], 'x') << "wrote past the given size";
    }
}

TEST_F(ModulePath, FailuresStoreNothing) {
    plat_test::SetModulePath("/opt/tools/WEXA.EXE");
    char buffer[16] = "untouched";
    EXPECT_EQ(GetModuleFileName(GetModuleHandle("WEXA.EXE"), buffer, 0), 0);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(GetModuleFileName(GetModuleHandle("WEXA.EXE"), nullptr, 16), 0);
    // A handle that names no module also returns 0, but unlike a size of 0 it leaves an empty
    // string in the buffer.
    EXPECT_EQ(GetModuleFileName(0x7777, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

// Without an override the path is this very program's file.
TEST_F(ModulePath, RealPathNamesTheRunningProgram) {
    char buffer[4096];
    const int count = GetModuleFileName(GetModuleHandle("WEXA.EXE"), buffer, sizeof buffer);
    ASSERT_GT(count, 0);
    EXPECT_EQ(count, int(std::strlen(buffer)));
    EXPECT_EQ(buffer[0], '/');
    const std::string path(buffer);
    // The expected name is that of this test's executable, so renaming the build target means
    // changing it here.
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "test_sysinfo_module");
    struct stat info;
    EXPECT_EQ(stat(buffer, &info), 0);
}

}  // namespace
