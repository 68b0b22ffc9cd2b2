// Profile files: what the reader makes of a file's text, what the writer
// leaves on disk, and that a flush never leaves a broken file.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/testing.h"
#include "tests/scratch_files.h"

namespace {

// Feeds profile files to the reader and checks what the writer leaves on disk, using a fresh
// scratch folder for each test. Write only queues a change in this process; Flush, the same call
// with all names null, carries it to the file, and Read answers from queued changes first and from
// the file for the rest. The helpers take their path from file_ at each call, so a test that
// reassigns file_ redirects all three. Tests that need a crash, another user or a second process
// fork a child and then judge the folder through Entries.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Writes an earlier test left owed live in process-wide state, not in the fixture, so they
        // must be dropped before this test starts.
        plat_test::Reset();
        dir_ = MakeScratchFolder("wexa-profile");
        // A fatal failure in SetUp keeps the test body from running. Otherwise an empty dir_ would
        // make file_ the path /wexa.INI, outside any scratch folder.
        ASSERT_FALSE(dir_.empty());
        file_ = dir_ + "/wexa.INI";
    }
    void TearDown() override {
        // Reset comes before the folder goes: a write still owed here would otherwise be tried at
        // process exit, against a path that no longer exists.
        plat_test::Reset();
        RemoveScratchFolder(dir_);
    }

    // The default of -7 differs from every number the cases expect to find, so a key that was
    // missed cannot pass for one that was read, not even for a value of 0.
    UINT Read(const char* section, const char* key, int def = -7) {
        return GetPrivateProfileInt(section, key, def, file_.c_str());
    }
    BOOL Write(const char* section, const char* key, const char* value) {
        return WritePrivateProfileString(section, key, value, file_.c_str());
    }
    BOOL Flush() { return WritePrivateProfileString(nullptr, nullptr, nullptr, file_.c_str()); }
    // The folder's entries (but "." and ".."), sorted.
    std::vector<std::string> Entries(const std::string& folder = "") const {
        std::vector<std::string> names;
        DIR* d = opendir((folder.empty() ? dir_ : folder).c_str());
        // A folder that cannot be opened gives an empty list rather than a crash, since the null d
        // ends the loop before readdir is called.
        while (dirent* e = d ? readdir(d) : nullptr)
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        if (d) closedir(d);
        // readdir promises no order, while callers compare whole lists and index entries by
        // position, so the names are put in byte order here.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir_, file_;
};

const UINT kDefault = static_cast<UINT>(-7);  // the 16-bit pattern of the default

// One text and the number a single lookup in it must give. The text is a std::string because some
// cases hold NUL bytes, and expected is the unsigned 16-bit result: -30 is expected as 65506.
struct ReadCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    UINT expected;
};

TEST_F(ProfileTest, ReadsWhatTheTextSays) {
    const std::string nul("[C]\nA=1\0 2\nB\0=3\nD=4\n", 20);
    const std::vector<ReadCase> cases = {
        {"plain", "[Controls]\nSampleInterval=5\n", "Controls", "SampleInterval", 5},
        {"names are case-blind", "[cOnTrOlS]\nsampleINTERVAL=5\n", "Controls", "SampleInterval", 5},
        {"blanks around names and values", "  [ Controls ]  \n\t SampleInterval \t=   7 \t\n",
         "Controls", "SampleInterval", 7},
        {"CR LF line ends", "[Controls]\r\nSampleInterval=8\r\n", "Controls", "SampleInterval", 8},
        {"byte-order mark", "\xEF\xBB\xBF[Controls]\nSampleInterval=3\n", "Controls",
         "SampleInterval", 3},
        {"last line without a line end", "[C]\nA=12", "C", "A", 12},
        {"comment line is not a key", "[C]\n;A=4\nA=5\n", "C", "A", 5},
        {"commented-out header opens nothing", ";[C]\nA=4\n", "C", "A", kDefault},
        {"key of another section", "[C]\nA=4\n[D]\nB=1\n", "D", "A", kDefault},
        {"missing section", "[C]\nA=4\n", "X", "A", kDefault},
        {"empty value", "[C]\nA=\n", "C", "A", kDefault},
        {"no digits", "[C]\nA=abc\n", "C", "A", kDefault},
        {"sign alone", "[C]\nA=-\n", "C", "A", kDefault},
        {"blank between sign and digits", "[C]\nA=- 5\n", "C", "A", kDefault},
        {"stops at the first non-digit", "[C]\nA=12abc\n", "C", "A", 12},
        {"hex is not read", "[C]\nA=0x10\n", "C", "A", 0},
        {"plus sign", "[C]\nA=+12\n", "C", "A", 12},
        {"negative position", "[Position]\nHorizontal=-30\n", "Position", "Horizontal",
         static_cast<UINT>(-30)},
        {"40000 keeps its 16-bit pattern", "[C]\nA=40000\n", "C", "A", 40000},
        {"-25536 has the same pattern", "[C]\nA=-25536\n", "C", "A", 40000},
        {"65537 keeps the low 16 bits", "[C]\nA=65537\n", "C", "A", 1},
        {"2^31 saturates, not wraps to 0x80000000", "[C]\nA=2147483648\n", "C", "A", 0xFFFF},
        {"huge saturates to INT32_MAX", "[C]\nA=99999999999999999999\n", "C", "A", 0xFFFF},
        {"huge negative saturates to INT32_MIN", "[C]\nA=-99999999999999999999\n", "C", "A",
         0x0000},
        {"duplicate key: the first wins", "[C]\nA=1\nA=2\n", "C", "A", 1},
        {"duplicate section: the first key wins", "[C]\nA=1\n[C]\nA=2\n", "C", "A", 1},
        {"duplicate section: its other keys are read", "[C]\nA=1\n[c]\nB=3\n", "C", "B", 3},
        {"line without '=' is skipped", "[C]\nA 5\nB=6\n", "C", "B", 6},
        {"line without '=' gives no key", "[C]\nA 5\nB=6\n", "C", "A", kDefault},
        {"header without ']' opens no section", "[C\nA=5\n", "C", "A", kDefault},
        {"header without ']' ends the section", "[C]\nA=1\n[D\nB=2\n", "C", "B", kDefault},
        {"text after ']' is ignored", "[C] ; note\nA=9\n", "C", "A", 9},
        {"NUL ends the number", nul, "C", "A", 1},
        {"NUL in a key keeps it from matching", nul, "C", "B", kDefault},
        {"NUL does not end the file", nul, "C", "D", 4},
        {"binary garbage before a section",
         std::string("\x01\xff\xfe garbage\n\x80\x81=\x90\n[C]\nA=5\n", 25), "C", "A", 5},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(file_, c.text);
        EXPECT_EQ(Read(c.section, c.key), c.expected);
    }
}

// The default goes through the same narrowing as a value that was read: -1 comes back as 65535,
// while 75 fits and is unchanged. The file is absent, so nothing but the default can answer.
TEST_F(ProfileTest, DefaultIsGivenAsItsSixteenBitPattern) {
    EXPECT_EQ(GetPrivateProfileInt("C", "A", -1, (dir_ + "/absent.INI").c_str()), 0xFFFF);
    EXPECT_EQ(GetPrivateProfileInt("C", "A", 75, (dir_ + "/absent.INI").c_str()), 75);
}

TEST_F(ProfileTest, AMegabyteLineIsReadPast) {
    WriteWholeFile(file_, "[C]\nX=" + std::string(1 << 20, '9') +
                              "\nY=" + std::string(1 << 20, 'z') + "\nA=5\n");
    EXPECT_EQ(Read("C", "X"), 0xFFFF);
    EXPECT_EQ(Read("C", "Y"), kDefault);
    EXPECT_EQ(Read("C", "A"), 5);
}

// A write is accepted without looking at the disk, so the trouble shows only at the flush. The
// closing stat checks that the failed flush did not replace the directory with a file.
TEST_F(ProfileTest, ADirectoryGivesDefaultsAndCannotBeFlushed) {
    ASSERT_EQ(mkdir(file_.c_str(), 0755), 0);
    EXPECT_EQ(Read("C", "A"), kDefault);
    EXPECT_TRUE(Write("C", "A", "1"));
    EXPECT_FALSE(Flush());
    struct stat info;
    ASSERT_EQ(stat(file_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

// Opening a FIFO for reading normally blocks until a writer appears, and none ever does here. A
// reader that opened it that way would hang the test rather than fail it.
TEST_F(ProfileTest, AFifoInTheFilesPlaceDoesNotStallTheReader) {
    ASSERT_EQ(mkfifo(file_.c_str(), 0644), 0);
    EXPECT_EQ(Read("C", "A"), kDefault);
}

TEST_F(ProfileTest, ReadsSeeWritesBeforeTheFlush) {
    WriteWholeFile(file_, "[C]\nA=1\nB=2\n");
    ASSERT_TRUE(Write("c", "a", "7"));
    ASSERT_TRUE(Write("C", "N", "-3"));
    EXPECT_EQ(Read("C", "A"), 7);
    EXPECT_EQ(Read("C", "N"), static_cast<UINT>(-3));
    EXPECT_EQ(Read("C", "B"), 2);  // the file still answers the rest
    EXPECT_EQ(ReadWholeFile(file_), "[C]\nA=1\nB=2\n");
    ASSERT_TRUE(Write("C", "A", "8"));
    EXPECT_EQ(Read("C", "A"), 8);  // the latest write wins
    ASSERT_TRUE(Flush());
    EXPECT_EQ(ReadWholeFile(file_), "[C]\nA=8\nB=2\nN=-3\n");
}

// One call to Write. A null value asks for the key's removal, and a null key for the removal of
// the whole section.
struct WriteStep {
    const char* section;
    const char* key;
    const char* value;
};

struct WriteCase {
    const char* name;
    const char* before;  // null: no file
    std::vector<WriteStep> writes;
    const char* after;
};

TEST_F(ProfileTest, FlushWritesTheExpectedText) {
    const std::vector<WriteCase> cases = {
        {"new file: new keys at the end of their section, new sections at the end",
         nullptr,
         {{"C", "A", "1"}, {"D", "B", "2"}, {"C", "E", "-3"}},
         "[C]\nA=1\nE=-3\n\n[D]\nB=2\n"},
        {"comments and unknown sections and keys stay in their order",
         "; made by hand\n[C]\nA=1\n; keep me\nX=unknown\n\n[Other]\nZ=9\n",
         {{"C", "A", "5"}, {"C", "N", "6"}, {"New", "K", "1"}},
         "; made by hand\n[C]\nA=5\n; keep me\nX=unknown\nN=6\n\n[Other]\nZ=9\n\n[New]\nK=1\n"},
        {"a new key goes before the blank line and comment leading to the next section",
         "[C]\nA=1\n\n; about D\n[D]\nB=1\n",
         {{"C", "B", "2"}},
         "[C]\nA=1\nB=2\n\n; about D\n[D]\nB=1\n"},
        {"a key of an empty section goes right after its header",
         "[C]\n[D]\n",
         {{"C", "A", "1"}},
         "[C]\nA=1\n[D]\n"},
        {"the existing spelling of names is kept",
         "[controls]\n  sampleinterval = 1  \n",
         {{"Controls", "SampleInterval", "5"}},
         "[controls]\nsampleinterval=5\n"},
        {"CR LF and the byte-order mark are kept",
         "\xEF\xBB\xBF[C]\r\nA=1\r\n",
         {{"C", "B", "2"}},
         "\xEF\xBB\xBF[C]\r\nA=1\r\nB=2\r\n"},
        {"a last line without a line end gets one",
         "[C]\nA=1",
         {{"C", "B", "2"}},
         "[C]\nA=1\nB=2\n"},
        {"of duplicate keys the first is changed",
         "[C]\nA=1\nA=2\n",
         {{"C", "A", "3"}},
         "[C]\nA=3\nA=2\n"},
        {"a key found in a duplicate section is changed there",
         "[C]\nA=1\n[D]\n[C]\nB=1\n",
         {{"C", "B", "4"}},
         "[C]\nA=1\n[D]\n[C]\nB=4\n"},
        {"lines the reader cannot use are kept",
         "junk\n[C\nA=1\n[C]\nno equals\n",
         {{"C", "A", "2"}},
         "junk\n[C\nA=1\n[C]\nno equals\nA=2\n"},
        {"a null value removes the key, a null key the section",
         "[C]\nA=1\nB=2\n[D]\nX=1\n; d's note\n[E]\nY=1\n",
         {{"C", "A", nullptr}, {"D", nullptr, nullptr}},
         "[C]\nB=2\n[E]\nY=1\n"},
        {"a write after a removal brings the section back",
         "[C]\nA=1\n",
         {{"C", nullptr, nullptr}, {"C", "B", "2"}},
         "[C]\nB=2\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        plat_test::Reset();
        unlink(file_.c_str());
        if (c.before) WriteWholeFile(file_, c.before);
        for (const WriteStep& w : c.writes) ASSERT_TRUE(Write(w.section, w.key, w.value));
        ASSERT_TRUE(Flush());
        EXPECT_EQ(ReadWholeFile(file_), c.after);
    }
}

// Each line keeps the ending it has, whatever the first line's; only the
// lines a flush adds, and a last line that had none, take the first's.
TEST_F(ProfileTest, EveryLineKeepsItsOwnEnding) {
    // Many lines, their endings mixed, the first one's LF: one value changes.
    std::string many = "[C]\nA=1\n", manyAfter = "[C]\nA=2\n";
    for (int i = 0; i < 500; ++i) {
        const std::string line = (i % 7 == 3 ? "; note " : "K") + std::to_string(i) + "=" +
                                 std::to_string(i) +
                                 (i % 3 == 0    ? "\r\n"
                                  : i % 11 == 0 ? "\n\r\n"
                                                : "\n");
        many += line;
        manyAfter += line;
    }
    const std::vector<WriteCase> cases = {
        {"LF first: later CR LF lines keep their CR",
         "[C]\nA=1\r\nB=2\r\n; note\r\n\r\n[D]\r\nX=1\r\n",
         {{"C", "A", "5"}, {"D", "Y", "2"}},
         "[C]\nA=5\r\nB=2\r\n; note\r\n\r\n[D]\r\nX=1\r\nY=2\n"},
        {"CR LF first: later LF lines stay LF",
         "[C]\r\nA=1\nB=2\n",
         {{"C", "B", "3"}, {"C", "N", "4"}},
         "[C]\r\nA=1\nB=3\nN=4\r\n"},
        {"blank lines and comments together keep each their own",
         "; a\r\n\n\r\n;b\n\n[C]\r\nA=1\n",
         {{"C", "A", "2"}},
         "; a\r\n\n\r\n;b\n\n[C]\r\nA=2\n"},
        {"a removed line takes its ending with it",
         "[C]\r\nA=1\nB=2\r\n[D]\nX=1\r\n",
         {{"C", "A", nullptr}, {"D", nullptr, nullptr}},
         "[C]\r\nB=2\r\n"},
        {"a new section after a CR LF line of an LF file",
         "[C]\nA=1\r\n",
         {{"D", "K", "1"}},
         "[C]\nA=1\r\n\n[D]\nK=1\n"},
        {"a last line without one gets the first line's",
         "[C]\r\nA=1\nB=2",
         {{"C", "B", "3"}},
         "[C]\r\nA=1\nB=3\r\n"},
        {"a CR alone is part of its line",
         "[C]\nA=1\rB=2\n\r\r\n",
         {{"C", "N", "1"}},
         "[C]\nA=1\rB=2\n\r\r\nN=1\n"},
        {"a long file of mixed endings", many.c_str(), {{"C", "A", "2"}}, manyAfter.c_str()},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        plat_test::Reset();
        WriteWholeFile(file_, c.before);
        for (const WriteStep& w : c.writes) ASSERT_TRUE(Write(w.section, w.key, w.value));
        ASSERT_TRUE(Flush());
        EXPECT_EQ(ReadWholeFile(file_), c.after);
    }
}

TEST_F(ProfileTest, WritesThatWouldBreakTheFileAreRefused) {
    const std::vector<WriteStep> refused = {
        {"C", "A", "1\nB=2"}, {"C", "A=B", "1"}, {"C", "[D]", "1"}, {"C", ";A", "1"},
        {"C]", "A", "1"},     {"", "A", "1"},    {"C", "", "1"},    {nullptr, "A", "1"},
    };
    for (const WriteStep& w : refused) {
        SCOPED_TRACE(std::string(w.section ? w.section : "(null)") + "/" + w.key + "=" + w.value);
        EXPECT_FALSE(Write(w.section, w.key, w.value));
    }
    EXPECT_TRUE(Flush());  // nothing owed
    EXPECT_EQ(access(file_.c_str(), F_OK), -1);
}

TEST_F(ProfileTest, AFlushStoppedBeforeTheRenameLeavesTheOldFile) {
    const std::string old = "; mine\n[C]\nA=1\n";
    WriteWholeFile(file_, old);
    ASSERT_TRUE(Write("C", "A", "2"));
    // The hook is called with the step the flush has reached, and returning false abandons the
    // flush there. It lets the earlier steps pass, so the temporary file is already written when
    // the flush stops.
    plat_test::SetFlushHook(
        [](plat_test::FlushStep step) { return step != plat_test::FlushStep::BeforeRename; });
    EXPECT_FALSE(Flush());
    EXPECT_EQ(ReadWholeFile(file_), old);
    // The new text was complete on disk beside it when the "crash" came.
    std::string temp;
    for (const std::string& name : Entries())
        if (name != "wexa.INI") temp = dir_ + "/" + name;
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(ReadWholeFile(temp), "; mine\n[C]\nA=2\n");

    // The writes are still owed, and the next flush delivers them.
    plat_test::SetFlushHook(nullptr);
    EXPECT_EQ(Read("C", "A"), 2);
    EXPECT_TRUE(Flush());
    EXPECT_EQ(ReadWholeFile(file_), "; mine\n[C]\nA=2\n");
}

TEST_F(ProfileTest, AFolderThatCannotBeWrittenFailsAndKeepsTheWrites) {
    // A file stands where the folder should be; even root cannot write there.
    const std::string blocker = dir_ + "/sub";
    WriteWholeFile(blocker, "not a folder");
    file_ = blocker + "/wexa.INI";
    ASSERT_TRUE(Write("C", "A", "4"));
    EXPECT_FALSE(Flush());
    // The failed flush keeps the write in memory, so it can still be read although no file exists.
    // Once a real folder replaces the blocker, the next flush delivers it with no further call to
    // Write.
    EXPECT_EQ(Read("C", "A"), 4);

    ASSERT_EQ(unlink(blocker.c_str()), 0);
    ASSERT_EQ(mkdir(blocker.c_str(), 0755), 0);
    EXPECT_TRUE(Flush());
    EXPECT_EQ(ReadWholeFile(file_), "[C]\nA=4\n");
}

// The save ends in a rename, which puts a new file in the old one's place. The mode must therefore
// be carried over, and the rename must hit the link's target, since a rename over the link itself
// would leave a plain file there. lstat looks at the link, stat at the file behind it.
TEST_F(ProfileTest, FlushKeepsTheFilesModeAndItsSymbolicLink) {
    const std::string target = dir_ + "/real.INI";
    WriteWholeFile(target, "[C]\nA=1\n");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(symlink("real.INI", file_.c_str()), 0);
    ASSERT_TRUE(Write("C", "A", "2"));
    ASSERT_TRUE(Flush());

    struct stat info;
    ASSERT_EQ(lstat(file_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadWholeFile(target), "[C]\nA=2\n");
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

constexpr uid_t kNobody = 65534;

// A flush made as a user who is not root: by this process when it is not
// root, else by a child that has become nobody. 1 when it succeeded, 0
// when it failed, -1 when no such user could be had.
int FlushAsNormalUser(const std::string& file) {
    if (geteuid() != 0)
        return WritePrivateProfileString(nullptr, nullptr, nullptr, file.c_str()) ? 1 : 0;
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
        _exit(WritePrivateProfileString(nullptr, nullptr, nullptr, file.c_str()) ? 1 : 0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 2 ? -1 : WEXITSTATUS(status);
}

// A file that its user may not write is never replaced, although the
// folder would let a rename do it: the flush fails, as a write would.
TEST_F(ProfileTest, AFileItsUserMayNotWriteIsNotReplaced) {
    const bool root = geteuid() == 0;
    // Open to everyone, so the rename over the file would succeed.
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    struct Case {
        const char* name;
        mode_t mode;
        bool ownedByAnother;  // by root, while nobody flushes
    };
    const Case cases[] = {
        {"made read-only by its owner", 0444, false},
        {"owner-only write, another user's", 0644, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ownedByAnother && !root) continue;  // needs root to set up
        std::remove(file_.c_str());
        WriteWholeFile(file_, "[C]\nA=1\n");
        if (root && !c.ownedByAnother) {
            ASSERT_EQ(chown(file_.c_str(), kNobody, kNobody), 0);
        }
        ASSERT_EQ(chmod(file_.c_str(), c.mode), 0);
        ASSERT_TRUE(Write("C", "A", "2"));
        const int flushed = FlushAsNormalUser(file_);
        if (flushed < 0) {
            GTEST_SKIP() << "no user other than root to flush as";
        }
        EXPECT_EQ(flushed, 0);
        EXPECT_EQ(ReadWholeFile(file_), "[C]\nA=1\n");
        EXPECT_EQ(Entries(), std::vector<std::string>{"wexa.INI"}) << "no temporary file is left";
        struct stat info;
        ASSERT_EQ(stat(file_.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        plat_test::Reset();
    }
}

// Root may write any file, so root's flush replaces a read-only one.
TEST_F(ProfileTest, RootReplacesAReadOnlyFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    WriteWholeFile(file_, "[C]\nA=1\n");
    ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
    ASSERT_TRUE(Write("C", "A", "2"));
    EXPECT_TRUE(Flush());
    EXPECT_EQ(ReadWholeFile(file_), "[C]\nA=2\n");
}

// Queued writes are kept by file. The second file is not created by the first one's flush, and its
// value of 2 can come only from memory, as the default passed is 0.
TEST_F(ProfileTest, TheFlushOfOneFileLeavesTheOthersOwed) {
    const std::string other = dir_ + "/other.INI";
    ASSERT_TRUE(Write("C", "A", "1"));
    ASSERT_TRUE(WritePrivateProfileString("C", "A", "2", other.c_str()));
    ASSERT_TRUE(Flush());
    EXPECT_EQ(ReadWholeFile(file_), "[C]\nA=1\n");
    EXPECT_EQ(access(other.c_str(), F_OK), -1);
    EXPECT_EQ(GetPrivateProfileInt("C", "A", 0, other.c_str()), 2);
}

TEST_F(ProfileTest, WritesStillOwedReachTheDiskAtExit) {
    WriteWholeFile(file_, "[C]\nA=1\n");
    // The statement runs in a child process, so the parent never queues the write and whatever it
    // reads came from the child's exit. std::exit runs the exit-time handlers, which _exit would
    // skip.
    EXPECT_EXIT(
        {
            Write("C", "A", "9");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadWholeFile(file_), "[C]\nA=9\n");
}

TEST_F(ProfileTest, ResetForgetsOwedWrites) {
    WriteWholeFile(file_, "[C]\nA=1\n");
    ASSERT_TRUE(Write("C", "A", "9"));
    plat_test::Reset();
    EXPECT_EQ(Read("C", "A"), 1);
    EXPECT_TRUE(Flush());
    EXPECT_EQ(ReadWholeFile(file_), "[C]\nA=1\n");
}

// ---- Saves cut short ---------------------------------------------------------

// Runs body in a child process, which ends with _exit (no exit-time flush,
// as a killed process has none); its exit code, or -1.
int InChild(const std::function<int()>& body) {
    // The body's result must lie in 0 to 255 to come through as an exit code, which also keeps it
    // apart from the -1 for a failed run.
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A run killed part-way through its save leaves its temporary file; the
// next run removes it, whatever step the save had reached.
TEST_F(ProfileTest, TheNextRunRemovesWhatASaveCutShortLeft) {
    const std::string old = "; mine\n[C]\nA=1\n";
    WriteWholeFile(file_, old);
    const plat_test::FlushStep steps[] = {plat_test::FlushStep::TempCreated,
                                          plat_test::FlushStep::TempWritten,
                                          plat_test::FlushStep::BeforeRename};
    std::vector<std::string> left;
    for (plat_test::FlushStep step : steps) {
        SCOPED_TRACE(static_cast<int>(step));
        // One run: its first use of the file clears the last run's leftover,
        // and it is killed at the step of its own save.
        const int code = InChild([&] {
            Write("C", "A", "2");
            plat_test::SetFlushHook([step](plat_test::FlushStep at) {
                if (at == step) _exit(7);
                return true;
            });
            Flush();
            return 0;
        });
        ASSERT_EQ(code, 7);
        const std::vector<std::string> now = Entries();
        ASSERT_EQ(now.size(), 2u) << "the old file and this crash's temporary file";
        EXPECT_EQ(now[0], "wexa.INI");
        EXPECT_TRUE(std::find(left.begin(), left.end(), now[1]) == left.end())
            << now[1] << " was left by an earlier run";
        left.push_back(now[1]);
        EXPECT_EQ(ReadWholeFile(file_), old);
    }

    plat_test::Reset();  // the next run
    EXPECT_EQ(Read("C", "A"), 1);
    EXPECT_EQ(Entries(), std::vector<std::string>{"wexa.INI"});
    EXPECT_EQ(ReadWholeFile(file_), old);
}

// A save still under way in another process (another copy on another
// display, or another machine sharing the folder) keeps its temporary file,
// and completes.
TEST_F(ProfileTest, ASaveUnderWayKeepsItsTemporaryFile) {
    WriteWholeFile(file_, "[C]\nA=1\n");
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        Write("C", "A", "2");
        plat_test::SetFlushHook([&](plat_test::FlushStep at) {
            if (at != plat_test::FlushStep::BeforeRename) return true;
            char c = 'r';
            if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(3);
            return true;
        });
        _exit(Flush() ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);  // the child's save waits before its rename
    ASSERT_EQ(Entries().size(), 2u);

    EXPECT_EQ(Read("C", "A"), 1);  // this run looks for leftovers
    EXPECT_EQ(Entries().size(), 2u) << "the running save's file was taken";

    ASSERT_EQ(write(go[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save completed";
    EXPECT_EQ(ReadWholeFile(file_), "[C]\nA=2\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"wexa.INI"});
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

// Only files of exactly our own pattern, plain and ours, are removed.
TEST_F(ProfileTest, NoOtherFileIsTakenForALeftover) {
    WriteWholeFile(file_, "[C]\nA=1\n");
    std::vector<std::string> kept = {
        "wexa.INI",          "wexa.INI.tmp",      "wexa.INI.tmp12",     "wexa.INI.tmp12-",
        "wexa.INI.tmp-3",    "wexa.INI.tmpx-3",   "wexa.INI.tmp12-3x",  "wexa.INI.tmp12-3.bak",
        "wexa.INI.tmp+12-3", "wexa.INI.tmp 12-3", "wexa.INI.tmp12-3-4", "old-wexa.INI.tmp12-3",
        "WEXA.INI.tmp12-3",  "other.INI.tmp12-3", "wexa.INI~",          "elsewhere",
    };
    for (const std::string& name : kept)
        if (name != "wexa.INI") WriteWholeFile(dir_ + "/" + name, "not ours\n");
    // Our pattern, but no plain file: a link (to a file it must not take), a
    // folder, a FIFO (which must not be opened: that would block).
    ASSERT_EQ(symlink("elsewhere", (dir_ + "/wexa.INI.tmp5-0").c_str()), 0);
    ASSERT_EQ(mkdir((dir_ + "/wexa.INI.tmp6-0").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir_ + "/wexa.INI.tmp8-0").c_str(), 0644), 0);
    kept.insert(kept.end(), {"wexa.INI.tmp5-0", "wexa.INI.tmp6-0", "wexa.INI.tmp8-0"});
    // Another user's leftover is theirs to clear.
    if (geteuid() == 0) {
        WriteWholeFile(dir_ + "/wexa.INI.tmp7-0", "nobody's\n");
        ASSERT_EQ(chown((dir_ + "/wexa.INI.tmp7-0").c_str(), kNobody, kNobody), 0);
        kept.push_back("wexa.INI.tmp7-0");
    }
    // Leftovers of ours, as earlier versions piled them up: full and empty.
    WriteWholeFile(dir_ + "/wexa.INI.tmp4194304-12", "[C]\nA=9\n");
    WriteWholeFile(dir_ + "/wexa.INI.tmp1-0", "");
    WriteWholeFile(dir_ + "/wexa.INI.tmp777-99", "[C]\nA=8\n");

    EXPECT_EQ(Read("C", "A"), 1);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Entries(), kept);
    EXPECT_EQ(ReadWholeFile(dir_ + "/elsewhere"), "not ours\n");
}

// ---- Symbolic links -----------------------------------------------------------

struct LinkCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // where (in the folder), text
    std::vector<std::string> folders;                        // made first
    std::string written;  // where the save lands; "" when it fails
    int error;            // the failure's errno
};

// A settings file that is a link is written at the file the link names,
// made if need be, and stays a link. Relative links name files beside the
// link, wherever the program runs.
TEST_F(ProfileTest, ALinkIsFollowedToItsTargetEvenOneNotMadeYet) {
    const std::string absolute = dir_ + "/absolute.INI";
    const std::vector<LinkCase> cases = {
        {"to a file not made yet", {{"wexa.INI", "real.INI"}}, {}, "real.INI", 0},
        {"into a folder that exists",
         {{"wexa.INI", "dots/wexa.INI"}},
         {"dots"},
         "dots/wexa.INI",
         0},
        {"absolute", {{"wexa.INI", absolute}}, {}, "absolute.INI", 0},
        {"a chain, each link relative to its own folder",
         {{"wexa.INI", "sub/one"}, {"sub/one", "../two"}, {"two", "sub/three.INI"}},
         {"sub"},
         "sub/three.INI",
         0},
        {"into a folder that does not exist", {{"wexa.INI", "missing/wexa.INI"}}, {}, "", ENOENT},
        {"links in a loop", {{"wexa.INI", "loop"}, {"loop", "wexa.INI"}}, {}, "", ELOOP},
    };
    // Run from another folder: a link resolved against it would land here.
    const std::string elsewhere = MakeScratchFolder("wexa-cwd");
    ASSERT_FALSE(elsewhere.empty());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(elsewhere.c_str()), 0);
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        plat_test::Reset();
        std::system(("rm -rf '" + dir_ + "'/*").c_str());
        for (const std::string& folder : c.folders)
            ASSERT_EQ(mkdir((dir_ + "/" + folder).c_str(), 0755), 0);
        for (const auto& link : c.links)
            ASSERT_EQ(symlink(link.second.c_str(), (dir_ + "/" + link.first).c_str()), 0);

        ASSERT_TRUE(Write("C", "A", "2"));
        errno = 0;
        const BOOL flushed = Flush();
        const int error = errno;
        if (c.written.empty()) {
            EXPECT_FALSE(flushed);
            EXPECT_EQ(error, c.error) << strerror(error);
            EXPECT_EQ(Read("C", "A"), 2) << "the writes stay owed";
        } else {
            EXPECT_TRUE(flushed) << strerror(error);
            EXPECT_EQ(ReadWholeFile(dir_ + "/" + c.written), "[C]\nA=2\n");
        }
        for (const auto& link : c.links) {
            char text[4096];
            const ssize_t got = readlink((dir_ + "/" + link.first).c_str(), text, sizeof text);
            ASSERT_GT(got, 0) << link.first << " is no longer a link";
            EXPECT_EQ(std::string(text, static_cast<size_t>(got)), link.second);
        }
        EXPECT_EQ(access((dir_ + "/missing").c_str(), F_OK), -1) << "no folder is made";
        EXPECT_EQ(Entries(elsewhere), std::vector<std::string>{});
    }
    ASSERT_EQ(chdir(cwd), 0);
    RemoveScratchFolder(elsewhere);
}

// Who owns a file in a case, seen from the user who saves.
enum class Who { Us, Other, Root };

struct PlantedLink {
    std::string where;  // in the shared folder
    std::string text;
    Who owner;
};

struct PlantedCase {
    const char* name;
    mode_t folderMode;  // of the shared folder
    Who folderOwner;
    std::vector<PlantedLink> links;
    std::string file;     // the settings file, in the shared folder
    std::string written;  // in the user's home; "" when the save is refused
};

// A link is followed for the user only where it is the user's own or the
// owner's of the folder it stands in, in any folder: another user could
// otherwise point the user's save at any file the user may write. The
// table runs for root and again for a user who is not root, with the
// links and folders given to a third one.
TEST_F(ProfileTest, ALinkIsFollowedOnlyIfOursOrTheFolderOwners) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give links to other users";
    constexpr uid_t kOther = 54321;
    const std::string home = dir_ + "/home", shared = dir_ + "/shared";
    const std::string precious = home + "/precious.txt";
    const std::vector<PlantedCase> cases = {
        {"our own link in a folder everyone may write",
         0777,
         Who::Root,
         {{"wexa.INI", precious, Who::Us}},
         "wexa.INI",
         "precious.txt"},
        {"another user's link in a folder everyone may write, not sticky",
         0777,
         Who::Root,
         {{"wexa.INI", precious, Who::Other}},
         "wexa.INI",
         ""},
        {"another user's link in a sticky folder",
         01777,
         Who::Root,
         {{"wexa.INI", precious, Who::Other}},
         "wexa.INI",
         ""},
        {"another user's link in a folder only its owner may write",
         0755,
         Who::Us,
         {{"wexa.INI", precious, Who::Other}},
         "wexa.INI",
         ""},
        {"the folder owner's link",
         0777,
         Who::Other,
         {{"wexa.INI", precious, Who::Other}},
         "wexa.INI",
         "precious.txt"},
        {"our own relative link",
         0777,
         Who::Root,
         {{"wexa.INI", "../home/precious.txt", Who::Us}},
         "wexa.INI",
         "precious.txt"},
        {"another user's relative link",
         0777,
         Who::Root,
         {{"wexa.INI", "../home/precious.txt", Who::Other}},
         "wexa.INI",
         ""},
        {"a chain of our own links",
         0777,
         Who::Root,
         {{"wexa.INI", "hop", Who::Us}, {"hop", "../home/precious.txt", Who::Us}},
         "wexa.INI",
         "precious.txt"},
        {"a chain with another user's link in it",
         0777,
         Who::Root,
         {{"wexa.INI", "hop", Who::Us}, {"hop", "../home/precious.txt", Who::Other}},
         "wexa.INI",
         ""},
        {"a folder's link of the folder's owner",
         0777,
         Who::Root,
         {{"dots", "../home", Who::Root}},
         "dots/wexa.INI",
         "wexa.INI"},
        {"a folder's link planted by another user",
         0777,
         Who::Root,
         {{"dots", "../home", Who::Other}},
         "dots/wexa.INI",
         ""},
    };
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    for (const uid_t user : {uid_t{0}, kNobody}) {
        const auto uidOf = [&](Who who) {
            return who == Who::Us ? user : who == Who::Other ? kOther : uid_t{0};
        };
        for (const PlantedCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (user == 0 ? ", as root" : ", as nobody"));
            plat_test::Reset();
            std::system(("rm -rf '" + dir_ + "'/*").c_str());
            ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
            ASSERT_EQ(chown(home.c_str(), user, user), 0);
            WriteWholeFile(precious, "precious\n");
            ASSERT_EQ(chown(precious.c_str(), user, user), 0);
            ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
            ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
            ASSERT_EQ(chown(shared.c_str(), uidOf(c.folderOwner), uidOf(c.folderOwner)), 0);
            for (const PlantedLink& link : c.links) {
                const std::string at = shared + "/" + link.where;
                ASSERT_EQ(symlink(link.text.c_str(), at.c_str()), 0);
                ASSERT_EQ(lchown(at.c_str(), uidOf(link.owner), uidOf(link.owner)), 0);
            }
            file_ = shared + "/" + c.file;

            ASSERT_TRUE(Write("C", "A", "2"));
            errno = 0;
            const int flushed = user == 0 ? (Flush() ? 1 : 0) : FlushAsNormalUser(file_);
            const int error = errno;
            ASSERT_NE(flushed, -1) << "no user to save as";
            if (c.written.empty()) {
                EXPECT_EQ(flushed, 0);
                if (user == 0) {
                    EXPECT_EQ(error, EACCES) << strerror(error);
                }
                EXPECT_EQ(ReadWholeFile(precious), "precious\n");
                EXPECT_EQ(Entries(home), std::vector<std::string>{"precious.txt"});
            } else {
                EXPECT_EQ(flushed, 1) << strerror(error);
                const std::string written = ReadWholeFile(home + "/" + c.written);
                EXPECT_NE(written.find("[C]\nA=2\n"), std::string::npos) << written;
            }
            for (const PlantedLink& link : c.links) {
                struct stat info;
                ASSERT_EQ(lstat((shared + "/" + link.where).c_str(), &info), 0);
                EXPECT_TRUE(S_ISLNK(info.st_mode)) << link.where << " is no longer a link";
            }
        }
    }
}

// ---- Held reads ----------------------------------------------------------------

// Files with something of everything the reader tells apart, and keys to
// ask of each: held reads must answer every one as a read of its own does.
TEST_F(ProfileTest, HeldReadsAnswerAsReadsOfTheirOwn) {
    static const char kNuls[] = "[C]\nA=1\0 2\nB\0=3\nD=4\n\t[ C ]\t\n  B = -12x\n=9\n[]\nA=8\n";
    const std::vector<std::string> files = {
        "",
        "\n\n\n",
        "\xEF\xBB\xBF; made by hand\r\n\r\n[Controls]\r\nSampleInterval=5\r\nGraphType = 1 \r\n",
        "junk\n[C\nA=1\n[C]\n;A=2\n\n\nno equals\nA=3\nA=4\n[D]\nA=5\n[c]\nB=6\n[C] x\nE=7",
        std::string(kNuls, sizeof kNuls - 1),
        "[C]\nA=" + std::string(100000, '\n') + "B=2\n; [D]\n[D\nC=3\n[D]\nC=4\n",
    };
    const std::vector<std::pair<const char*, const char*>> keys = {
        {"C", "A"},
        {"c", "b"},
        {"C", "D"},
        {"C", "E"},
        {"D", "A"},
        {"D", "C"},
        {"", "A"},
        {"Controls", "SampleInterval"},
        {"Controls", "GraphType"},
        {"X", "A"},
    };
    for (const std::string& text : files) {
        SCOPED_TRACE(text.substr(0, 60));
        WriteWholeFile(file_, text);
        std::vector<UINT> alone;
        for (const auto& k : keys) alone.push_back(Read(k.first, k.second));
        ASSERT_TRUE(BeginProfileReads(file_.c_str()));
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(Read(keys[i].first, keys[i].second), alone[i])
                << keys[i].first << "/" << keys[i].second;
        EndProfileReads(file_.c_str());
    }
}

// Held reads read the file once, at the beginning, and again after a flush
// of it; once they end, each read reads the file again.
TEST_F(ProfileTest, HeldReadsShareOneReading) {
    int reads = 0;
    plat_test::SetProfileReadHook([&reads, this](const std::string& path) {
        EXPECT_EQ(path, file_);
        ++reads;
    });
    WriteWholeFile(file_, "[C]\nA=1\nB=2\n");
    ASSERT_TRUE(BeginProfileReads(file_.c_str()));
    EXPECT_EQ(reads, 1);
    WriteWholeFile(file_, "[C]\nA=3\nB=4\n");  // behind the reader's back
    EXPECT_EQ(Read("C", "A"), 1);
    EXPECT_EQ(Read("C", "B"), 2);
    ASSERT_TRUE(Write("C", "B", "5"));
    EXPECT_EQ(Read("C", "B"), 5);  // the writes owed are seen on top
    EXPECT_EQ(reads, 1);

    ASSERT_TRUE(Flush());  // reads the file as it is now: A=3
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(Read("C", "A"), 3);
    EXPECT_EQ(Read("C", "B"), 5);
    EXPECT_EQ(reads, 3);
    EndProfileReads(file_.c_str());

    WriteWholeFile(file_, "[C]\nA=6\n");
    EXPECT_EQ(Read("C", "A"), 6);
    EXPECT_EQ(Read("C", "A"), 6);
    EXPECT_EQ(reads, 5);
}

// Why a file cannot be read is told when the reads are held, and no device
// or FIFO in its place is waited on.
TEST_F(ProfileTest, HoldingReadsTellsWhyAFileCannotBeRead) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        int error;   // 0: the reads go ahead
        UINT value;  // what they make of C/A
    };
    const std::string d = dir_;
    const std::vector<Case> cases = {
        {"a plain file", [](const std::string& f) { WriteWholeFile(f, "[C]\nA=1\n"); }, 0, 1},
        {"no file yet", [](const std::string&) {}, 0, kDefault},
        {"a folder", [](const std::string& f) { ASSERT_EQ(mkdir(f.c_str(), 0755), 0); }, EISDIR,
         kDefault},
        {"a FIFO", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }, EINVAL,
         kDefault},
        {"a link to /dev/full",
         [](const std::string& f) { ASSERT_EQ(symlink("/dev/full", f.c_str()), 0); }, EINVAL,
         kDefault},
        {"a link to itself",
         [](const std::string& f) { ASSERT_EQ(symlink(f.c_str(), f.c_str()), 0); }, ELOOP,
         kDefault},
        {"under a file", [d](const std::string&) { WriteWholeFile(d + "/plain", ""); }, ENOTDIR,
         kDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -rf '" + dir_ + "/wexa.INI' '" + dir_ + "/plain'").c_str());
        const std::string file = c.error == ENOTDIR ? dir_ + "/plain/wexa.INI" : file_;
        c.make(file);
        errno = 0;
        EXPECT_EQ(BeginProfileReads(file.c_str()), c.error == 0 ? TRUE : FALSE);
        if (c.error != 0) {
            EXPECT_EQ(errno, c.error);
        }
        EXPECT_EQ(GetPrivateProfileInt("C", "A", -7, file.c_str()), c.value);
        EndProfileReads(file.c_str());
    }
}

}  // namespace
