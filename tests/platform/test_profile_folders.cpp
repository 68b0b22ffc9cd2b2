// Where a profile file may be kept: the user's configuration folder, a
// file a save may replace, and the folders a new file needs.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "tests/scratch_files.h"

namespace {

// Checks three calls that decide where a profile file may live: the lookup of the configuration
// folder, the test whether a path may be saved over, and the making of missing parent folders. The
// tests work on real files in a scratch folder made for each test. Since the lookup reads the
// environment, the fixture notes XDG_CONFIG_HOME and HOME before a test and puts them back
// afterwards.
class ProfileFolders : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = MakeScratchFolder("wexa-profile-folders");
        ASSERT_FALSE(dir_.empty());
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            // An unset variable is stored as an empty string, so TearDown unsets it again rather
            // than setting it to nothing.
            saved_.push_back(value ? value : "");
        }
    }
    void TearDown() override {
        const char* names[] = {"XDG_CONFIG_HOME", "HOME"};
        for (int i = 0; i < 2; ++i) {
            if (saved_[i].empty()) unsetenv(names[i]);
            else setenv(names[i], saved_[i].c_str(), 1);
        }
        RemoveScratchFolder(dir_);
    }
    std::string dir_;
    std::vector<std::string> saved_;
};

// The folder fits the buffer with its terminator, or nothing is stored.
TEST_F(ProfileFolders, TheConfigFolderFitsTheBufferOrIsNotGiven) {
    setenv("XDG_CONFIG_HOME", "/c/d", 1);
    char buffer[16];
    EXPECT_EQ(GetUserConfigFolder(buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "/c/d");
    // "/c/d" has 4 characters and needs 5 bytes. A size of 5 succeeds, while 4 returns 0 and
    // leaves an empty string in place of the earlier result.
    EXPECT_EQ(GetUserConfigFolder(buffer, 5), 4) << "just room for the terminator";
    EXPECT_EQ(GetUserConfigFolder(buffer, 4), 0);
    EXPECT_STREQ(buffer, "");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/h", 1);
    EXPECT_EQ(GetUserConfigFolder(buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "/h/.config");
    EXPECT_EQ(GetUserConfigFolder(buffer, 10), 0);
}

TEST_F(ProfileFolders, OnlyAPlainFileInAWritableFolderIsReplaceable) {
    ASSERT_EQ(mkdir((dir_ + "/folder").c_str(), 0700), 0);
    WriteWholeFile(dir_ + "/plain.INI", "[a]\n");
    const struct {
        std::string path;
        bool replaceable;
    } cases[] = {
        {dir_ + "/plain.INI", true},
        {dir_ + "/new.INI", true},             // not there yet
        {dir_ + "/folder", false},             // there, but no plain file
        {dir_ + "/missing/new.INI", false},    // no folder to write in
        {dir_ + "/plain.INI/new.INI", false},  // the "folder" is a file
        {"no-slash.INI", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsProfileReplaceable(c.path.c_str()), c.replaceable) << c.path;
    // Root may write despite the mode bits, so the read-only case proves something only for an
    // ordinary user.
    if (geteuid() != 0) {
        ASSERT_EQ(chmod((dir_ + "/folder").c_str(), 0500), 0);
        EXPECT_FALSE(IsProfileReplaceable((dir_ + "/folder/new.INI").c_str())) << "read-only";
    }
}

TEST_F(ProfileFolders, TheFoldersAboveAFileAreMadePrivate) {
    const std::string file = dir_ + "/a/b/c/wexa.INI";
    EXPECT_EQ(MakeProfileFolders(file.c_str()), 0);
    for (const char* folder : {"/a", "/a/b", "/a/b/c"}) {
        struct stat info;
        ASSERT_EQ(stat((dir_ + folder).c_str(), &info), 0) << folder;
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    // Folders that already exist count as success, so a second save to the same place does not
    // fail.
    EXPECT_EQ(MakeProfileFolders(file.c_str()), 0) << "already there";
    EXPECT_EQ(MakeProfileFolders("/wexa.INI"), 0) << "the root needs nothing";
}

TEST_F(ProfileFolders, AFileInTheWayIsTheReasonGiven) {
    WriteWholeFile(dir_ + "/taken", "");
    EXPECT_EQ(MakeProfileFolders((dir_ + "/taken/wexa/wexa.INI").c_str()), ENOTDIR);
    // Here the file stands where the last folder should be. A plain mkdir would report EEXIST for
    // it, yet the caller must get ENOTDIR, as in the case above.
    WriteWholeFile(dir_ + "/last", "");
    EXPECT_EQ(MakeProfileFolders((dir_ + "/last/wexa.INI").c_str()), ENOTDIR)
        << "the folder itself is a file";
}

}  // namespace
