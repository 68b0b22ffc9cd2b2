// The settings file: which file, what loading makes of its text, and the
// exact text saving leaves.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/testing.h"
#include "tests/scratch_files.h"
#include "platform/user.h"
#include "settings/settings_file.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"

namespace {

// Checks which settings file is chosen, what loading makes of it and the exact text that saving
// leaves. The fixture builds a scratch folder with a program folder and a home, and points the
// module path, XDG_CONFIG_HOME and HOME into it. BuildIniPath, or LoadSettings on its way, leaves
// the chosen path in IniPath, and SaveSettings writes there, so a load comes before a save. Part
// of the settings live in globals behind getters and setters, the rest in the caller's
// PositionRecord. What a run says on stderr is read from a forked child.
constexpr uid_t kNobodyId = 65534;

// The tests need a window just for its minimised or normal state, so default handling is enough.
LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat_test::Reset();
        dir_ = MakeScratchFolder("wexa-settings");
        // With an empty dir_ the paths below would start at the root of the file system, as in
        // /bin.
        ASSERT_FALSE(dir_.empty());
        ASSERT_EQ(mkdir((dir_ + "/bin").c_str(), 0755), 0);
        // The config folder is not made here, so a save to the per-user file has to create it.
        ASSERT_EQ(mkdir((dir_ + "/home").c_str(), 0755), 0);
        beside_ = dir_ + "/bin/wexa.INI";
        perUser_ = dir_ + "/config/wexa/wexa.INI";
        plat_test::SetModulePath(dir_ + "/bin/wexa");
        // Both variables are overwritten, which keeps the tests away from the settings of whoever
        // runs them.
        setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
        setenv("HOME", (dir_ + "/home").c_str(), 1);
    }
    void TearDown() override {
        plat_test::Reset();
        RemoveScratchFolder(dir_);
    }

    // The window's state decides which keys a save writes. Its size does not reach the file:
    // SaveWritesSixteenBitValuesAsSignedDecimal saves with this 150 wide window and gets the
    // record's Width, -25536.
    HWND MakeWindow(bool minimised) {
        WNDCLASS wc = {};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "SettingsFileTest";
        RegisterClass(&wc);
        HWND window =
            CreateWindow("SettingsFileTest", "t", WS_OVERLAPPED, 0, 0, 150, 75, 0, 0, 0, nullptr);
        ShowWindow(window, minimised ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
        // A window in the wrong state would make the save take the other path, so the state is
        // checked here, close to the cause.
        EXPECT_EQ(IsIconic(window) != 0, minimised);
        return window;
    }

    // A run as a user who is not root (nobody, when the tests run as root):
    // loads, saves from a normal window, and returns what it said on
    // stderr. Its exit code is 0, or 2 when no such user could be had.
    std::string RunAsNormalUser(int* exitCode) {
        int out[2];
        // exitCode is left as the caller set it. FailuresAreSaidOnceEach starts it at -1, so a
        // missing pipe fails there.
        if (pipe(out) != 0) return "(no pipe)";
        const pid_t pid = fork();
        if (pid == 0) {
            close(out[0]);
            // The groups go first, then the group id, then the user id: once setuid has given up
            // root, the other two calls would be refused. A run that is not root keeps its own
            // user.
            if (geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(kNobodyId) != 0 || setuid(kNobodyId) != 0))
                _exit(2);
            // From here on, what the program writes to stderr goes into the pipe and back to the
            // parent.
            dup2(out[1], STDERR_FILENO);
            HWND window = MakeWindow(false);
            PositionRecord position;
            LoadSettings(&position);
            SaveSettings(window, &position);
            _exit(0);  // no exit-time retry: this run's save is the one
        }
        // The parent's copy of the write end must go, or the read below would wait for an end of
        // file that does not come.
        close(out[1]);
        std::string said;
        char buffer[512];
        ssize_t got;
        // The pipe is emptied before the wait. The other way round, a child that filled the pipe
        // would block in its write while the parent waited for it to exit.
        while ((got = read(out[0], buffer, sizeof buffer)) > 0)
            said.append(buffer, static_cast<size_t>(got));
        close(out[0]);
        // A fork or wait that failed, or a child ended by a signal, gives -1, so it cannot be
        // taken for a finished run or for the 2 that means no other user.
        int status = 0;
        *exitCode = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)
                        ? WEXITSTATUS(status)
                        : -1;
        return said;
    }

    // beside_ is the settings file next to the program and perUser_ the one under XDG_CONFIG_HOME.
    // They are paths; neither file exists until a test or a save writes it.
    std::string dir_, beside_, perUser_;
};

// Every value LoadSettings fills, by its key.
using Loaded = std::map<std::string, int>;

// Eight values come from the settings' getters and five from the record. Comparing the whole map
// also catches a key that changed when the case did not expect it.
Loaded Capture(const PositionRecord& p) {
    return {{"SampleSize", GetSampleSize()},
            {"SampleInterval", GetSampleInterval()},
            {"FrontColor", GetColorIndex(COLOR_FRONT)},
            {"RearColor", GetColorIndex(COLOR_REAR)},
            {"GraphSelect", GetGraphSelect()},
            {"CaptionSelect", GetCaptionSelect()},
            {"FSRLowWarn", GetFSRLowWarn()},
            {"GraphType", GetGraphType()},
            {"Horizontal", p.Horizontal},
            {"Vertical", p.Vertical},
            {"Height", p.Height},
            {"Width", p.Width},
            {"StayOnTop", p.StayOnTop}};
}

// The defaults, with the values a case expects in place of some.
Loaded DefaultsWith(const Loaded& changed) {
    Loaded expected;
    // The defaults come from the program's own table, so these cases follow a change to it.
    // kFreshSave spells the values out and does not.
    for (int i = 0; i < SettingsCount; i++)
        expected[SettingsTable[i].key] = SettingsTable[i].defaultValue;
    // A key misspelt in a case becomes an extra entry, and the comparison with Capture then fails.
    for (const auto& value : changed) expected[value.first] = value.second;
    return expected;
}

struct LoadCase {
    const char* name;
    const char* text;  // null: no file
    // Holds all thirteen keys of Capture, either written out in full or through DefaultsWith.
    Loaded expected;
};

TEST_F(SettingsFileTest, LoadingTurnsTheFileIntoSettings) {
    // Numbers wrap to 16 bits before they are limited: 40000 - 65536 is -25536, which Width keeps
    // and SampleInterval turns into 1. Intervals end up within 1 to 65 and colours within 0 to 19.
    // Text without leading digits gives the default, while 12px gives 12.
    const std::vector<LoadCase> cases = {
        {"first run without a file", nullptr, DefaultsWith({})},
        {"every key",
         "[Controls]\nSampleSize=120\nSampleInterval=10\nGraphSelect=0\nCaptionSelect=3\n"
         "FSRLowWarn=25\nGraphType=1\nStayOnTop=1\n[Colors]\nFrontColor=13\nRearColor=2\n"
         "[Position]\nHorizontal=200\nVertical=300\nHeight=90\nWidth=180\n",
         {{"SampleSize", 120},
          {"SampleInterval", 10},
          {"FrontColor", 13},
          {"RearColor", 2},
          {"GraphSelect", 0},
          {"CaptionSelect", 3},
          {"FSRLowWarn", 25},
          {"GraphType", 1},
          {"Horizontal", 200},
          {"Vertical", 300},
          {"Height", 90},
          {"Width", 180},
          {"StayOnTop", 1}}},
        {"StayOnTop is read from Controls, not Position", "[Position]\nStayOnTop=1\n",
         DefaultsWith({})},
        {"colours are clamped", "[Colors]\nFrontColor=40\nRearColor=-3\n",
         DefaultsWith({{"FrontColor", 19}, {"RearColor", 0}})},
        {"negative and 16-bit wrapped positions reach the record unchanged",
         "[Position]\nHorizontal=-30\nVertical=-5\nWidth=40000\n",
         DefaultsWith({{"Horizontal", -30}, {"Vertical", -5}, {"Width", -25536}})},
        {"interval 0 becomes 1", "[Controls]\nSampleInterval=0\n",
         DefaultsWith({{"SampleInterval", 1}})},
        {"negative interval becomes 1", "[Controls]\nSampleInterval=-5\n",
         DefaultsWith({{"SampleInterval", 1}})},
        {"interval 65 is kept", "[Controls]\nSampleInterval=65\n",
         DefaultsWith({{"SampleInterval", 65}})},
        {"interval 66 becomes 65", "[Controls]\nSampleInterval=66\n",
         DefaultsWith({{"SampleInterval", 65}})},
        {"interval 40000 is negative in 16 bits and becomes 1",
         "[Controls]\nSampleInterval=40000\n", DefaultsWith({{"SampleInterval", 1}})},
        {"garbage gives defaults, leading digits are read",
         "[Controls]\nSampleSize=abc\nFSRLowWarn=20%\nGraphType\n\x01\xff\n[Position]\nHeight=12px\n",
         DefaultsWith({{"FSRLowWarn", 20}, {"Height", 12}})},
        {"hand-edited: any case, blanks, CR LF",
         "[ controls ]\r\n  sampleinterval = 5 \r\n[COLORS]\r\nfrontcolor=4\r\n",
         DefaultsWith({{"SampleInterval", 5}, {"FrontColor", 4}})},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the previous case's file, so that a case with null text really starts without
        // one.
        unlink(beside_.c_str());
        if (c.text) WriteWholeFile(beside_, c.text);
        // The odd starting values show up in the comparison if the load leaves a field alone. The
        // settings behind the getters likewise still hold the previous case's values, so a load
        // has to set them all, defaults included.
        PositionRecord position = {1, 2, 3, 4, 5};
        LoadSettings(&position);
        EXPECT_EQ(std::string(IniPath), beside_);
        EXPECT_EQ(Capture(position), c.expected);
    }
}

// The defaults as a first save writes them, with a blank line between sections. StayOnTop is
// carried in PositionRecord but is written under [Controls], where loading looks for it.
const char kFreshSave[] =
    "[Controls]\nSampleInterval=1\nGraphSelect=0\nCaptionSelect=0\nFSRLowWarn=15\n"
    "GraphType=0\nStayOnTop=0\nSampleSize=60\n\n[Colors]\nFrontColor=0\nRearColor=9\n\n"
    "[Position]\nHorizontal=0\nVertical=0\nHeight=75\nWidth=150\n";

TEST_F(SettingsFileTest, FirstSaveWritesEveryKeyInOrder) {
    PositionRecord position;
    // Loading comes first even without a file, as it fills the record with defaults and sets the
    // path that the save uses.
    LoadSettings(&position);
    SaveSettings(MakeWindow(false), &position);
    EXPECT_EQ(ReadWholeFile(beside_), kFreshSave);
}

TEST_F(SettingsFileTest, SaveWritesSixteenBitValuesAsSignedDecimal) {
    PositionRecord position;
    LoadSettings(&position);
    position.Horizontal = -30;
    // 40000 does not fit in 16 signed bits and becomes 40000 - 65536 = -25536. In the same way
    // 0x8000 below becomes -32768.
    position.Width = static_cast<int16_t>(40000);
    position.StayOnTop = 1;
    SetFSRLowWarn(static_cast<int16_t>(0x8000));
    // Saving does not limit values: this -1 reaches the file as it stands.
    SetSampleSize(-1);
    SaveSettings(MakeWindow(false), &position);
    EXPECT_EQ(ReadWholeFile(beside_),
              "[Controls]\nSampleInterval=1\nGraphSelect=0\nCaptionSelect=0\nFSRLowWarn=-32768\n"
              "GraphType=0\nStayOnTop=1\nSampleSize=-1\n\n[Colors]\nFrontColor=0\nRearColor=9\n\n"
              "[Position]\nHorizontal=-30\nVertical=0\nHeight=75\nWidth=-25536\n");
}

TEST_F(SettingsFileTest, WhatLoadingMendedIsWrittenBackAsUsed) {
    WriteWholeFile(beside_,
                   "[Controls]\nSampleInterval=0\n[Colors]\nFrontColor=40\nRearColor=-3\n");
    PositionRecord position;
    LoadSettings(&position);
    SaveSettings(MakeWindow(false), &position);
    PositionRecord again;
    LoadSettings(&again);
    // Read straight from the file, because LoadSettings would turn a leftover 40 into 19 and hide
    // that it had not been rewritten. The fallback of -1 differs from the expected values, so a
    // missing key fails too.
    EXPECT_EQ(GetPrivateProfileInt("Controls", "SampleInterval", -1, IniPath), 1);
    EXPECT_EQ(GetPrivateProfileInt("Colors", "FrontColor", -1, IniPath), 19);
    EXPECT_EQ(GetPrivateProfileInt("Colors", "RearColor", -1, IniPath), 0);
}

// A minimised window's rectangle is the icon's, so the save leaves the four placement keys and
// SampleSize as the file has them. The other settings are written, among them StayOnTop from the
// same record.
TEST_F(SettingsFileTest, MinimisedSaveKeepsPlacementAndSampleSizeAndTheUsersLines) {
    WriteWholeFile(
        beside_,
        "; my gauge\n[Controls]\nSampleInterval=5\nSampleSize=30\n[Position]\nHorizontal=11\n"
        "Vertical=-22\nHeight=33\nWidth=44\n[Mine]\nNote=1\n");
    PositionRecord position;
    LoadSettings(&position);
    // What closing an iconic window captures: the icon's rectangle.
    position = {500, 600, 32, 32, 1};
    SetSampleInterval(2, 0);
    // 99 must not reach the file, which keeps its 30, whereas the interval set just above does
    // replace the 5.
    SetSampleSize(99);
    SetGraphType(1);
    SaveSettings(MakeWindow(true), &position);
    // Keys already present change in place, missing ones go to the end of their section, and the
    // missing [Colors] section goes to the end of the file after a blank line. The user's comment
    // and the [Mine] section stay.
    EXPECT_EQ(ReadWholeFile(beside_),
              "; my gauge\n[Controls]\nSampleInterval=2\nSampleSize=30\nGraphSelect=0\n"
              "CaptionSelect=0\nFSRLowWarn=15\nGraphType=1\nStayOnTop=1\n[Position]\n"
              "Horizontal=11\nVertical=-22\nHeight=33\nWidth=44\n[Mine]\nNote=1\n\n[Colors]\n"
              "FrontColor=0\nRearColor=9\n");
}

struct PathCase {
    const char* program;  // under the test folder
    const char* ini;      // expected IniPath, under the test folder
};

TEST_F(SettingsFileTest, TheFileIsNamedAfterTheProgram) {
    ASSERT_EQ(mkdir((dir_ + "/my.tools").c_str(), 0755), 0);
    // An extension is a dot and three characters at the end of the name. The last four characters
    // of wexa-1.2.3 are .2.3, which start with a dot but contain another, so nothing is cut off.
    // Cutting .exe from a file called just that would leave no name.
    const std::vector<PathCase> cases = {
        {"/bin/wexa", "/bin/wexa.INI"},
        {"/bin/WEXA.EXE", "/bin/WEXA.INI"},
        {"/bin/wexa.bin", "/bin/wexa.INI"},
        {"/bin/wexa.sh", "/bin/wexa.sh.INI"},  // not a four-character extension
        {"/bin/wexa-1.2.3", "/bin/wexa-1.2.3.INI"},
        {"/bin/.exe", "/bin/.exe.INI"},            // a name, not an extension
        {"/my.tools/wexa", "/my.tools/wexa.INI"},  // a dot in the folder is no extension
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.program);
        plat_test::SetModulePath(dir_ + c.program);
        // The argument names the module to ask about. The file's name comes from that module's
        // path, which is why /bin/wexa gives wexa.INI in lower case.
        EXPECT_EQ(BuildIniPath("WEXA.EXE"), IniPath);
        EXPECT_EQ(std::string(IniPath), dir_ + c.ini);
    }
}

TEST_F(SettingsFileTest, AProgramFolderThatCannotBeWrittenGivesThePerUserFile) {
    WriteWholeFile(dir_ + "/file", "a file where a folder should be");
    ASSERT_EQ(mkdir((dir_ + "/taken").c_str(), 0755), 0);
    // The program's folder can be written here, but a folder already has the settings file's name,
    // so the choice has to look at the file's own path as well.
    ASSERT_EQ(mkdir((dir_ + "/taken/wexa.INI").c_str(), 0755), 0);
    const std::vector<std::string> programs = {
        dir_ + "/file/wexa",     // the folder is a file: even root cannot write there
        dir_ + "/missing/wexa",  // no such folder
        dir_ + "/taken/wexa",    // the settings file's name is taken by a folder
    };
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        plat_test::SetModulePath(program);
        BuildIniPath("WEXA.EXE");
        // Nothing exists at perUser_ yet; choosing it does not depend on its folder being there.
        EXPECT_EQ(std::string(IniPath), perUser_);
    }
}

TEST_F(SettingsFileTest, AFailedPathQueryGivesThePerUserFile) {
    BuildIniPath("OTHER.EXE");  // no such module: its path cannot be had
    // The fallback still ends in wexa/wexa.INI and takes nothing from the module name that was
    // asked for.
    EXPECT_EQ(std::string(IniPath), perUser_);
}

TEST_F(SettingsFileTest, ThePerUserFileFollowsXdgConfigHomeOrHome) {
    // A program folder that does not exist forces the per-user choice, so that the environment
    // alone decides the path.
    plat_test::SetModulePath(dir_ + "/missing/wexa");
    // Without XDG_CONFIG_HOME the path falls back to .config under HOME. The next test's SetUp
    // sets the variable again.
    unsetenv("XDG_CONFIG_HOME");
    BuildIniPath("WEXA.EXE");
    EXPECT_EQ(std::string(IniPath), dir_ + "/home/.config/wexa/wexa.INI");
    setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
    BuildIniPath("WEXA.EXE");
    EXPECT_EQ(std::string(IniPath), dir_ + "/home/.config/wexa/wexa.INI");
}

TEST_F(SettingsFileTest, SavingToThePerUserFileCreatesItsPrivateFolder) {
    plat_test::SetModulePath(dir_ + "/missing/wexa");
    PositionRecord position;
    LoadSettings(&position);
    ASSERT_EQ(std::string(IniPath), perUser_);
    SaveSettings(MakeWindow(false), &position);
    // Neither config nor config/wexa existed, so the save made both levels before writing the
    // file.
    EXPECT_EQ(ReadWholeFile(perUser_), kFreshSave);
    struct stat info;
    ASSERT_EQ(stat((dir_ + "/config/wexa").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: access for the owner and
    // nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SettingsFileTest, SavingUsesThePathChosenAtLoading) {
    PositionRecord position;
    LoadSettings(&position);
    // The program's folder changing under a running program moves nothing.
    plat_test::SetModulePath(dir_ + "/missing/wexa");
    // Working the path out again at this point would give perUser_, because the module's folder is
    // now missing. The save keeps to the IniPath that the load left.
    SaveSettings(MakeWindow(false), &position);
    EXPECT_EQ(ReadWholeFile(beside_), kFreshSave);
    EXPECT_EQ(access(perUser_.c_str(), F_OK), -1);
}

// ---- An installed program ------------------------------------------------

struct InstalledCase {
    const char* name;
    std::vector<std::string> installFolders;  // under the test folder
    // True when IniPath should be the per-user file, false when it should be the one beside the
    // program.
    bool perUser;
};

// The program's folder is compared with where it is installed, not only
// tried for writing: root, or a user's own prefix, may write there.
TEST_F(SettingsFileTest, AnInstalledProgramUsesThePerUserFileEvenWhereItCouldWrite) {
    // The link's target is relative to the folder the link is in, so alias leads to the program's
    // own bin. Comparing the two paths as text would not match them; they have to be resolved
    // first.
    ASSERT_EQ(symlink("bin", (dir_ + "/alias").c_str()), 0);
    ASSERT_EQ(mkdir((dir_ + "/installed").c_str(), 0755), 0);
    const std::vector<InstalledCase> cases = {
        {"in the folder it is installed to", {"/bin"}, true},
        {"in the package's folder, named through a link", {"/installed", "/alias"}, true},
        {"elsewhere, as in a build tree", {"/installed"}, false},
        {"an install folder that does not exist matches nothing", {"/gone"}, false},
    };
    for (const InstalledCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> folders;
        for (const std::string& folder : c.installFolders) folders.push_back(dir_ + folder);
        // The new list replaces the one before it. Were lists added up, /bin from the first case
        // would still match in the last two.
        plat_test::SetInstallFolders(folders);
        BuildIniPath("WEXA.EXE");
        EXPECT_EQ(std::string(IniPath), c.perUser ? perUser_ : beside_);
    }
}

TEST_F(SettingsFileTest, AnInstalledProgramSavesNothingBesideItself) {
    plat_test::SetInstallFolders({dir_ + "/bin"});
    PositionRecord position;
    LoadSettings(&position);
    SaveSettings(MakeWindow(false), &position);
    // The text is the same as that of a first save beside the program; just the place differs.
    EXPECT_EQ(ReadWholeFile(perUser_), kFreshSave);
    EXPECT_EQ(access(beside_.c_str(), F_OK), -1);
}

// The folder the Debian package installs to is the one the build knows.
TEST_F(SettingsFileTest, TheBuildKnowsThePackagesFolder) {
    // No install folders are set here, so the built-in ones apply. Root could write to /usr/bin,
    // so for root it is that list, not a failed write, that leads to the per-user file.
    plat_test::SetModulePath("/usr/bin/wexa");
    BuildIniPath("WEXA.EXE");
    EXPECT_EQ(std::string(IniPath), perUser_);
}

struct RootHomeCase {
    const char* name;
    const char* config;  // XDG_CONFIG_HOME under the test folder; null: unset
    const char* home;    // HOME under the test folder
    bool homeIsNobodys, configIsNobodys;
    const char* expected;  // under the test folder; null: root's own home
};

// Root's per-user file is root's own: a HOME or XDG_CONFIG_HOME that
// belongs to another user (as under sudo -E) is passed over.
TEST_F(SettingsFileTest, RootsPerUserFileIsInRootsOwnFolders) {
    // Changing a folder's owner takes root, and the rule under test applies to root's runs.
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    const passwd* root = getpwuid(0);
    ASSERT_NE(root, nullptr);
    plat_test::SetModulePath(dir_ + "/missing/wexa");
    for (const char* folder : {"/users-home", "/users-config", "/config-to-be"})
        ASSERT_EQ(mkdir((dir_ + folder).c_str(), 0755), 0);
    ASSERT_EQ(chown((dir_ + "/users-home").c_str(), kNobodyId, kNobodyId), 0);
    ASSERT_EQ(chown((dir_ + "/users-config").c_str(), kNobodyId, kNobodyId), 0);
    // This folder has to be absent when the cases run: the last one names a config folder that has
    // no owner to ask about yet, and it is accepted although HOME is the other user's.
    ASSERT_EQ(rmdir((dir_ + "/config-to-be").c_str()), 0);
    // In the second case HOME belongs to nobody and there is no XDG_CONFIG_HOME, so the path comes
    // from root's entry in the user database. In the third just the config folder is passed over,
    // and root's HOME still counts.
    const std::vector<RootHomeCase> cases = {
        {"root's HOME", nullptr, "/home", false, false, "/home/.config/wexa/wexa.INI"},
        {"a user's HOME", nullptr, "/users-home", true, false, nullptr},
        {"a user's XDG_CONFIG_HOME, root's HOME", "/users-config", "/home", false, true,
         "/home/.config/wexa/wexa.INI"},
        {"an XDG_CONFIG_HOME not made yet", "/config-to-be", "/users-home", true, false,
         "/config-to-be/wexa/wexa.INI"},
    };
    for (const RootHomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.config) setenv("XDG_CONFIG_HOME", (dir_ + c.config).c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", (dir_ + c.home).c_str(), 1);
        // The test stops at the path and saves nothing, since one case leads to root's real home.
        BuildIniPath("WEXA.EXE");
        EXPECT_EQ(std::string(IniPath), c.expected
                                            ? dir_ + c.expected
                                            : std::string(root->pw_dir) + "/.config/wexa/wexa.INI");
    }
}

// However long the file, a load reads it once, and so does a save.
TEST_F(SettingsFileTest, LoadingAndSavingReadTheFileOnceEach) {
    // The thousand blank lines make the file long, and the keys on both sides of them make the
    // load go through all of it.
    WriteWholeFile(
        beside_, "[Controls]\nGraphType=1\n" + std::string(1000, '\n') + "[Position]\nWidth=200\n");
    std::vector<std::string> reads;
    // The hook notes the path at each read of a settings file, so the length of the list is the
    // number of reads.
    plat_test::SetProfileReadHook([&reads](const std::string& path) { reads.push_back(path); });
    PositionRecord position;
    LoadSettings(&position);
    EXPECT_EQ(reads, std::vector<std::string>{beside_});
    EXPECT_EQ(GetGraphType(), 1);
    EXPECT_EQ(position.Width, 200);
    EXPECT_EQ(position.Height, 75);
    // Starts the count afresh, so the one read expected next belongs to the save, which needs the
    // old text to keep its other lines.
    reads.clear();
    SaveSettings(MakeWindow(false), &position);
    EXPECT_EQ(reads, std::vector<std::string>{beside_});
    // The first newline ends the line above the blank ones. Finding the run unbroken right before
    // [Position] shows that the keys added to [Controls] went above the blank lines, not below
    // them.
    EXPECT_NE(
        ReadWholeFile(beside_).find("\n" + std::string(1000, '\n') + "[Position]\nWidth=200\n"),
        std::string::npos);
}

// ---- What a run says on stderr ------------------------------------------------

struct SaidCase {
    const char* name;
    std::function<void()> arrange;  // in the test folder, before the run
    std::string said;               // "@" stands for the test folder
    std::string fileAfter;          // the file the run had; "" for none
};

// A save that fails says so in one line naming the file and the reason;
// a file that is there but cannot be read is said once at start-up.
TEST_F(SettingsFileTest, FailuresAreSaidOnceEach) {
    // A local copy lets the lambdas hold the path by value instead of going through the fixture.
    const std::string d = dir_;
    // Without write permission on its folder the program turns to the per-user file. Permission
    // bits do not hold root back, which is why the run takes another user.
    const auto lockProgramFolder = [d] { ASSERT_EQ(chmod((d + "/bin").c_str(), 0555), 0); };
    const std::vector<SaidCase> cases = {
        {"a run that saves says nothing", [] {}, "", "[Controls]"},
        {"the per-user folder cannot be made",
         [d, lockProgramFolder] {
             lockProgramFolder();
             // The folder exists but cannot be written, so making wexa inside it is what fails.
             ASSERT_EQ(mkdir((d + "/config").c_str(), 0555), 0);
         },
         "wexa: settings not saved to @/config/wexa/wexa.INI: Permission denied\n", ""},
        {"the per-user folder would lie under a file",
         [d, lockProgramFolder] {
             lockProgramFolder();
             WriteWholeFile(d + "/config", "a file");
         },
         "wexa: settings not saved to @/config/wexa/wexa.INI: Not a directory\n", ""},
        {"a settings file its user may not read",
         [d] {
             WriteWholeFile(d + "/bin/wexa.INI", "[Controls]\nGraphType=1\n");
             // The file exists beside the program, so it stays the chosen one. Loading and saving
             // both fail on it, hence the two lines, and its content must survive.
             ASSERT_EQ(chmod((d + "/bin/wexa.INI").c_str(), 0), 0);
         },
         "wexa: settings not read from @/bin/wexa.INI: Permission denied\n"
         "wexa: settings not saved to @/bin/wexa.INI: Permission denied\n",
         "[Controls]\nGraphType=1\n"},
        {"a folder in the settings file's place",
         [d, lockProgramFolder] {
             lockProgramFolder();
             ASSERT_EQ(mkdir((d + "/config").c_str(), 0777), 0);
             ASSERT_EQ(mkdir((d + "/config/wexa").c_str(), 0777), 0);
             // The folders are made with open permissions, so that the reason given is the kind of
             // the file and not a refusal.
             ASSERT_EQ(mkdir((d + "/config/wexa/wexa.INI").c_str(), 0777), 0);
         },
         "wexa: settings not read from @/config/wexa/wexa.INI: Is a directory\n"
         "wexa: settings not saved to @/config/wexa/wexa.INI: Is a directory\n",
         ""},
        // Never opened: a FIFO would stall the start, a device give endless bytes.
        {"a FIFO in the settings file's place",
         [d, lockProgramFolder] {
             lockProgramFolder();
             ASSERT_EQ(mkdir((d + "/config").c_str(), 0755), 0);
             ASSERT_EQ(mkdir((d + "/config/wexa").c_str(), 0755), 0);
             ASSERT_EQ(mkfifo((d + "/config/wexa/wexa.INI").c_str(), 0666), 0);
         },
         "wexa: settings not read from @/config/wexa/wexa.INI: Invalid argument\n"
         "wexa: settings not saved to @/config/wexa/wexa.INI: Invalid argument\n",
         ""},
        {"a link to /dev/full in the settings file's place",
         [d, lockProgramFolder] {
             lockProgramFolder();
             ASSERT_EQ(mkdir((d + "/config").c_str(), 0755), 0);
             ASSERT_EQ(mkdir((d + "/config/wexa").c_str(), 0755), 0);
             // The link is followed to the device behind it, which is turned down like the FIFO,
             // so the reason is not the full disk that a write to /dev/full would report.
             ASSERT_EQ(symlink("/dev/full", (d + "/config/wexa/wexa.INI").c_str()), 0);
         },
         "wexa: settings not read from @/config/wexa/wexa.INI: Invalid argument\n"
         "wexa: settings not saved to @/config/wexa/wexa.INI: Invalid argument\n",
         ""},
    };
    for (const SaidCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -rf '" + dir_ + "/config' '" + dir_ + "/bin/wexa.INI'").c_str());
        // Open to the run's user, unless the case closes it.
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
        // Undoes the lock the previous case may have left. chmod is not subject to the umask, so
        // the other user really can write here.
        ASSERT_EQ(chmod((dir_ + "/bin").c_str(), 0777), 0);
        c.arrange();
        int exitCode = -1;
        const std::string said = RunAsNormalUser(&exitCode);
        // The child could not change its user, and the permission cases mean nothing for root, so
        // the whole test is skipped.
        if (exitCode == 2) GTEST_SKIP() << "no user other than root to run as";
        ASSERT_EQ(exitCode, 0);
        std::string expected = c.said;
        // Puts the scratch folder in for each @ in turn; the loop ends because the folder's path
        // has no @ of its own.
        for (size_t at; (at = expected.find('@')) != std::string::npos;)
            expected.replace(at, 1, dir_);
        // The whole output is compared, so a message said twice or an extra line fails as well.
        EXPECT_EQ(said, expected);
        // Here [Controls] is a marker for a file that the run wrote itself: its first ten
        // characters are checked and the full text is left to other tests. Other non-empty values
        // are compared in full.
        if (c.fileAfter == "[Controls]") {
            EXPECT_EQ(ReadWholeFile(beside_).compare(0, 10, "[Controls]"), 0) << "the run saved";
        } else if (!c.fileAfter.empty()) {
            // The case took all permissions away, so they have to come back before a test run that
            // is not root can read the file.
            chmod(beside_.c_str(), 0644);
            EXPECT_EQ(ReadWholeFile(beside_), c.fileAfter) << "the unreadable file is kept";
        }
    }
}

}  // namespace
