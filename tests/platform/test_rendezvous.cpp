// The rendezvous of the program's copies on real sockets in a temporary
// runtime folder: names, the folder's checks, the lock, the first copy's
// answers and what it refuses.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/core/core_service.h"
#include "platform/core/instance_rendezvous.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/platform/test_module.h"

namespace rv = plat::rendezvous;

namespace {

// Runs the rendezvous through real sockets, locks and forked processes. A first copy claims a
// place, which holds a lock and a socket, and later copies connect to ask for its window list or
// to move its focus. An answer comes only while the first copy serves, so a test that asks puts
// the client on a thread or in a child process and keeps serving on its own thread. The early
// tests cover display names and the choice of folder. The later ones share a fixture with two
// windows, whose focus shows whether a request had an effect.
LRESULT PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

std::string MakeFolder() {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array. On
    // failure the result is an empty string, which RemoveTree ignores.
    char pattern[] = "/tmp/wexa-rendezvous-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "";
}

void RemoveTree(const std::string& folder) {
    if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
}

ino_t InodeOf(const std::string& path) {
    struct stat st;
    // lstat looks at the entry itself and does not follow a link. Zero stands for a missing entry.
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Connects without the client calls of the rendezvous, so a test can stay silent or send bytes
// those calls would not. The caller closes the descriptor; -1 means no connection.
int RawConnect(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads until the peer closes, serving meanwhile; what came.
std::string ReadToEnd(int fd) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        rv::serveNow();
        char buffer[256];
        // The receive must not block, because this same thread has to run serveNow for an answer
        // to come at all. A negative result, whether nothing has arrived or an error occurred, is
        // tried again until the deadline.
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) return got;
        if (n > 0) got.append(buffer, static_cast<size_t>(n));
        usleep(2000);
    }
    ADD_FAILURE() << "the first copy neither answered nor dropped the client";
    return got;
}

// Runs ask on a thread while this thread serves as the first copy's loop.
template <typename Ask>
rv::Answer AskWhileServing(Ask ask) {
    // The flag is atomic because both threads use it. The answer itself is a plain variable: the
    // client writes it before setting the flag, and it is read only after the join.
    std::atomic<bool> done{false};
    rv::Answer answer = rv::Answer::NoCopy;
    std::thread client([&] {
        answer = ask();
        done = true;
    });
    while (!done) {
        rv::serveNow();
        usleep(1000);
    }
    client.join();
    return answer;
}

// The screen number after the dot does not count, and "unix" before the colon means the same as
// nothing there. "localhost:0" still differs from ":0", as do ":0" and ":10".
TEST(DisplayKey, TheSameDisplayHasOneNameAndOthersDiffer) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {":0", ":0.0", true},         {":0", "unix:0", true},       {":0", "unix:0.1", true},
        {":0", ":1", false},          {":0", ":10", false},         {":0", "localhost:0", false},
        {"host:0", "host:0.0", true}, {"host:0", "other:0", false}, {":0", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rv::displayKey(c.a) == rv::displayKey(c.b), c.same) << c.a << " vs " << c.b;
    }
}

// Bytes outside the plain set become a percent sign and two hex digits. For "unix:0.0" the "unix"
// and the ".0" go and the colon becomes %3A, giving %3A0. The percent sign is escaped too, so a
// display literally called "%3A0" gives %253A0 and cannot collide with ":0".
TEST(DisplayKey, OnlySafeCharactersReachTheFileName) {
    const struct {
        const char* display;
        const char* key;
    } cases[] = {
        {":0", "%3A0"},
        {"unix:0.0", "%3A0"},
        {"my-host.example_1:2.0", "my-host.example_1%3A2"},
        {"/tmp/x y/../z:0", "%2Ftmp%2Fx%20y%2F..%2Fz%3A0"},
        {"h\xC3\xA9:0", "h%C3%A9%3A0"},
        {"%3A0", "%253A0"},  // an escaped-looking name stays distinct
    };
    for (const auto& c : cases) EXPECT_EQ(rv::displayKey(c.display), c.key) << c.display;
    EXPECT_EQ(rv::displayKey(nullptr), rv::displayKey(""));
}

class MeetingFolder : public ::testing::Test {
protected:
    void SetUp() override { base_ = MakeFolder(); }
    void TearDown() override { RemoveTree(base_); }
    // The fixture does not create this path. A test either makes it or relies on meetingFolder to
    // do so.
    std::string Cache() const { return base_ + "/home/.cache"; }
    std::string Own() const { return Cache() + "/wexa"; }
    std::string Dir(const std::string& name, mode_t mode) {
        const std::string path = base_ + "/" + name;
        EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
        // mkdir's mode is reduced by the umask, so chmod sets the exact bits the test asks for.
        chmod(path.c_str(), mode);
        return path;
    }
    std::string base_;
};

TEST_F(MeetingFolder, APrivateRuntimeFolderIsUsedAndAnythingElseFallsBackToTheCache) {
    const std::string good = Dir("run", 0700);
    const std::string open = Dir("open", 0755);
    const std::string link = base_ + "/link";
    // The link points to a folder that passes by itself, so only its being a link can cause the
    // fallback.
    ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
    const struct {
        const char* what;
        std::string xdg;
        bool unset;
        std::string expected;
    } cases[] = {
        {"private folder", good, false, good},
        {"unset", "", true, Own()},
        {"empty", "", false, Own()},
        {"relative", "run", false, Own()},
        {"readable by others", open, false, Own()},
        {"a link to a private folder", link, false, Own()},
        {"missing", base_ + "/none", false, Own()},
    };
    for (const auto& c : cases) {
        std::string folder, error;
        bool shared = false;
        // A null runtime folder means the variable is unset, which is a separate case from an
        // empty one. The first fallback has to create the cache folders, and the later ones find
        // them there.
        ASSERT_TRUE(
            rv::meetingFolder(c.unset ? nullptr : c.xdg.c_str(), Cache(), &folder, &shared, &error))
            << c.what << ": " << error;
        EXPECT_EQ(folder, c.expected) << c.what;
        EXPECT_EQ(shared, c.expected == Own())
            << c.what << ": only a home may be another machine's too";
        struct stat st;
        // lstat makes sure the result is itself a private folder and not a link to one. The mask
        // 07777 also takes in the sticky and set-id bits, so these must be clear.
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << c.what;
    }
    struct stat made;
    ASSERT_EQ(lstat(Cache().c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0700u) << "a cache folder made is private";
}

// The cache's folder is refused when it is not privately ours, or when
// another user could put one of theirs in its place: the whole path to it
// must be ours or root's, and written by no one else but in a sticky folder.
TEST_F(MeetingFolder, ACacheFolderThatIsNotPrivatelyOursIsRefused) {
    // Each entry spoils one thing in a fresh home. The sticky case must pass because in such a
    // folder others cannot rename or remove what they do not own; the usual /tmp above the test
    // folder is of that kind too.
    const struct {
        const char* what;
        std::function<void()> make;
        bool refused;
        bool needsRoot;
    } cases[] = {
        {"readable by others",
         [this] {
             mkdir(Own().c_str(), 0700);
             chmod(Own().c_str(), 0755);
         },
         true, false},
        {"a link", [this] { symlink(Dir("elsewhere", 0700).c_str(), Own().c_str()); }, true, false},
        {"a plain file", [this] { close(open(Own().c_str(), O_CREAT | O_WRONLY, 0600)); }, true,
         false},
        {"another user's",
         [this] {
             mkdir(Own().c_str(), 0700);
             (void)chown(Own().c_str(), 65534, 65534);
         },
         true, true},
        {"in a home that others may write", [this] { chmod((base_ + "/home").c_str(), 0777); },
         true, false},
        {"in a home that its group may write", [this] { chmod((base_ + "/home").c_str(), 0770); },
         true, false},
        {"in a sticky folder that others may write",
         [this] { chmod((base_ + "/home").c_str(), 01777); }, false, false},
        {"in another user's home", [this] { (void)chown((base_ + "/home").c_str(), 65534, 65534); },
         true, true},
        {"in a folder above that others may write", [this] { chmod(base_.c_str(), 0777); }, true,
         false},
    };
    for (const auto& c : cases) {
        // Only root can give a folder to another user, so those cases are left out for an ordinary
        // user.
        if (c.needsRoot && geteuid() != 0) continue;
        // Every case starts from a private home with an empty cache folder. The base folder's mode
        // is reset as well, since one case opens it to others and would otherwise spoil any case
        // placed after it.
        RemoveTree(base_ + "/home");
        RemoveTree(base_ + "/elsewhere");
        chmod(base_.c_str(), 0700);
        ASSERT_EQ(mkdir((base_ + "/home").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(Cache().c_str(), 0700), 0);
        c.make();
        std::string folder, error;
        bool shared = false;
        // The call returns true on success, so its negation is compared with the expected refusal.
        // A refusal must also explain itself in the error text.
        EXPECT_EQ(!rv::meetingFolder(nullptr, Cache(), &folder, &shared, &error), c.refused)
            << c.what << ": " << error;
        if (c.refused) {
            EXPECT_FALSE(error.empty()) << c.what;
        }
    }
    chmod(base_.c_str(), 0700);
}

// The choices are tried in order: XDG_CACHE_HOME, then .cache under HOME, then .cache under the
// home in the passwd entry. A relative path or a folder of another user is passed over, while
// "/x/cache" is taken as given.
TEST_F(MeetingFolder, TheCacheIsTheUsersOwn) {
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    const std::string passwdCache = std::string(entry->pw_dir) + "/.cache";
    const std::string mine = Dir("mine", 0700), theirs = Dir("theirs", 0700);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    }
    const struct {
        const char* what;
        const char* xdg;
        const char* home;
        std::string expected;
        bool needsRoot;
    } cases[] = {
        {"XDG_CACHE_HOME", "/x/cache", mine.c_str(), "/x/cache", false},
        {"XDG_CACHE_HOME relative", "x/cache", mine.c_str(), mine + "/.cache", false},
        {"XDG_CACHE_HOME unset", nullptr, mine.c_str(), mine + "/.cache", false},
        {"XDG_CACHE_HOME another user's", theirs.c_str(), mine.c_str(), mine + "/.cache", true},
        {"HOME another user's", nullptr, theirs.c_str(), passwdCache, true},
        {"HOME relative", nullptr, "home", passwdCache, false},
        {"HOME unset", nullptr, nullptr, passwdCache, false},
    };
    for (const auto& c : cases) {
        // Without root the folder "theirs" still belongs to the running user, so the cases about
        // another owner would expect the wrong result.
        if (c.needsRoot && !root) continue;
        EXPECT_EQ(rv::cacheHome(c.xdg, c.home), c.expected) << c.what;
    }
    // A user with no passwd entry and no HOME has no cache, and no place
    // to meet: not one in the root folder.
    constexpr uid_t kStranger = 54321;
    // The check needs a user id without a passwd entry, so it is skipped where this one has an
    // entry. The child changes its effective user so that the test process keeps its own.
    if (root && !getpwuid(kStranger)) {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(seteuid(kStranger) == 0 && rv::cacheHome(nullptr, nullptr).empty() ? 0 : 1);
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a homeless user's cache";
    }
    std::string folder, error;
    bool shared = false;
    // An empty cache path together with no runtime folder leaves nowhere to meet, and the call
    // must fail with this reason.
    EXPECT_FALSE(rv::meetingFolder(nullptr, "", &folder, &shared, &error));
    EXPECT_EQ(error, "no home folder");
}

// Without a runtime folder, in a process of its own whose /tmp is private:
// another user's folder at the old meeting point /tmp/wexa-<uid> does not
// keep the copies apart, and the copies of two machines sharing the home
// do not meet.
TEST(MeetingPoint, NoOtherUserCanKeepTheCopiesApart) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a private /tmp";
    // The child's exit code carries the outcome: 77 for no private mounts, 3 for failed set-up,
    // and 10 to 12 for the step that went wrong. The child leaves by _exit so that it does not run
    // the test program's own exit work.
    const pid_t pid = fork();
    if (pid == 0) {
        // The mounts are made private before /tmp is covered, since the new tmpfs could otherwise
        // spread to the mount namespace outside.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", "/tmp", "tmpfs", 0, nullptr) != 0)
            _exit(77);
        const std::string taken = "/tmp/wexa-" + std::to_string(geteuid());
        if (mkdir(taken.c_str(), 0700) != 0 || chown(taken.c_str(), 65534, 65534) != 0 ||
            mkdir("/tmp/home", 0700) != 0)
            _exit(3);
        setenv("HOME", "/tmp/home", 1);
        // With both variables unset the meeting place must come from HOME, which lies in the
        // private /tmp.
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_CACHE_HOME");
        setenv("DISPLAY", ":42", 1);
        HINSTANCE previous = 0;
        // The call returns true when it found a running copy. The first caller must get false, and
        // from then on this child plays the first copy.
        if (rv::joinRunningCopy(1, &previous)) _exit(10);
        // A later copy on this machine, then one on a machine that shares
        // the home; each exits 1 when it found a first copy.
        for (const char* host : {"", "elsewhere"}) {
            const pid_t later = fork();
            if (later == 0) {
                // A UTS namespace of its own lets this process change its host name without
                // renaming the real machine.
                if (host[0] &&
                    (unshare(CLONE_NEWUTS) != 0 || sethostname(host, std::strlen(host)) != 0))
                    _exit(3);
                _exit(rv::joinRunningCopy(2, &previous) ? 1 : 0);
            }
            int status = -1;
            // Waiting without blocking leaves this process free to serve, which the later copy
            // needs to get its answer.
            while (waitpid(later, &status, WNOHANG) == 0) {
                rv::serveNow();
                usleep(1000);
            }
            if (!WIFEXITED(status) || WEXITSTATUS(status) == 3) _exit(3);
            // The copy with the unchanged host name must exit 1, having found the first. The one
            // called "elsewhere" must exit 0, having become a first copy itself.
            if (WEXITSTATUS(status) != (host[0] ? 0 : 1)) _exit(host[0] ? 12 : 11);
        }
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // This comes before the other checks because a system that forbids the mounts is a reason to
    // skip and not a failure.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_NE(WEXITSTATUS(status), 3) << "the test's set-up failed";
    EXPECT_NE(WEXITSTATUS(status), 10) << "the first copy found another";
    EXPECT_NE(WEXITSTATUS(status), 11) << "a second copy on the same machine ran as a first";
    EXPECT_NE(WEXITSTATUS(status), 12) << "a copy on another machine met this one";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PeerIsUser, ComparesThePeersUserId) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Both ends of the pair were made by this process, so the peer's user is the current effective
    // user and the next higher id must not match.
    EXPECT_TRUE(rv::peerIsUser(pair[0], geteuid()));
    EXPECT_FALSE(rv::peerIsUser(pair[0], geteuid() + 1));
    close(pair[0]);
    close(pair[1]);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    EXPECT_FALSE(rv::peerIsUser(pipeEnds[0], geteuid()));  // no socket, no peer
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

// A first copy in this process with a main window and a dialog above it.
class FirstCopy : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what an earlier test left in the platform layer before any window is made.
        plat_test::Reset();
        folder_ = MakeFolder();
        // This only works out the names under the folder. Nothing is locked or bound until a test
        // claims the place.
        place_ = rv::placeIn(folder_, rv::displayKey(":5"));
        WNDCLASS wc{};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = 1;
        wc.lpszClassName = "Pane";
        ASSERT_TRUE(RegisterClass(&wc));
        main_ = CreateWindow("Pane", "main", WS_OVERLAPPED, 10, 10, 150, 75, 0, 0, 1, nullptr);
        ShowWindow(main_, SW_SHOWNORMAL);
        // The main window is passed as the dialog's owner, and the dialog is made and shown last,
        // so it stands higher in the listing.
        dialog_ = CreateWindow("Pane", "dialog", WS_POPUP, 20, 20, 100, 60, main_, 0, 1, nullptr);
        ShowWindow(dialog_, SW_SHOWNORMAL);
        // The focus starts on the main window, so a request that reaches the dialog can be told
        // from one that did nothing.
        SetFocus(main_);
    }
    void TearDown() override {
        // Tests that already released, or that claimed only in child processes, come here too, so
        // release must accept having nothing to give up. The expected peer user outlives the
        // fixture object, so it is set back for the next test.
        rv::release();
        rv::setExpectedPeerUid(geteuid());
        RemoveTree(folder_);
    }
    void ClaimFirst() {
        std::string error;
        ASSERT_EQ(rv::claim(place_, 1, &error), rv::Claim::First) << error;
    }
    // A claim made by another process; its result.
    rv::Claim ClaimElsewhere() {
        // The claim has to come from a separate process to stand for another copy. The enum value
        // travels back as the exit status, and a lock won by the child ends with it.
        const pid_t pid = fork();
        if (pid == 0) {
            std::string error;
            _exit(static_cast<int>(rv::claim(place_, 1, &error)));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return static_cast<rv::Claim>(WEXITSTATUS(status));
    }

    std::string folder_;
    rv::Place place_;
    HWND main_ = 0, dialog_ = 0;
};

TEST_F(FirstCopy, ListsItsInstanceAndWindowsHighestFirst) {
    ClaimFirst();
    rv::Listing listing;
    EXPECT_EQ(AskWhileServing([&] { return rv::askList(place_, &listing, 5000); }), rv::Answer::Ok);
    EXPECT_EQ(listing.instance, 1);
    ASSERT_EQ(listing.windows.size(), 2u);
    EXPECT_EQ(listing.windows[0].hwnd, dialog_);
    EXPECT_EQ(listing.windows[1].hwnd, main_);
    EXPECT_EQ(listing.windows[0].instance, 1);
}

TEST_F(FirstCopy, AFocusRequestFocusesOnlyOneOfItsTopLevelWindows) {
    ClaimFirst();
    EXPECT_EQ(AskWhileServing([&] { return rv::askFocus(place_, dialog_, 5000); }), rv::Answer::Ok);
    EXPECT_EQ(GetFocus(), dialog_);
    // Moves the focus off the dialog first, so that the refused request can be seen to leave it
    // alone.
    SetFocus(main_);
    // Not a window of it: refused, and the focus stays.
    EXPECT_EQ(AskWhileServing([&] { return rv::askFocus(place_, 0x7777, 5000); }),
              rv::Answer::Refused);
    EXPECT_EQ(GetFocus(), main_);
}

TEST_F(FirstCopy, ALaterCopyFindsTheLockTakenUntilTheFirstReleasesIt) {
    ClaimFirst();
    EXPECT_EQ(ClaimElsewhere(), rv::Claim::Second);
    // Release must free the lock while this process is still running, not just when it ends.
    rv::release();
    EXPECT_EQ(ClaimElsewhere(), rv::Claim::First);
}

TEST_F(FirstCopy, ASocketLeftByACopyThatDiedIsReplaced) {
    // The dead copy: claims and ends without cleaning up.
    const pid_t pid = fork();
    if (pid == 0) {
        std::string error;
        // _exit skips all clean-up in the program, so the socket file stays behind although the
        // kernel drops the lock.
        _exit(rv::claim(place_, 1, &error) == rv::Claim::First ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const ino_t stale = InodeOf(place_.socketPath);
    ASSERT_NE(stale, 0u);
    rv::Listing listing;
    // Asked directly, without serving, since no process listens on the leftover socket. The file's
    // presence alone must not count as a running copy.
    EXPECT_EQ(rv::askList(place_, &listing, 1000), rv::Answer::NoCopy);

    ClaimFirst();
    EXPECT_EQ(AskWhileServing([&] { return rv::askList(place_, &listing, 5000); }), rv::Answer::Ok);
    EXPECT_EQ(listing.windows.size(), 2u);
}

TEST_F(FirstCopy, TwoCopiesStartedTogetherLeaveOneOwner) {
    for (int round = 0; round < 5; ++round) {
        // The first pipe is the starting signal, the second collects one letter per child, and the
        // third keeps the children alive until the letters are counted.
        int go[2], results[2], hold[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(results), 0);
        ASSERT_EQ(pipe(hold), 0);
        constexpr int kCopies = 6;
        pid_t pids[kCopies];
        for (int i = 0; i < kCopies; ++i) {
            pids[i] = fork();
            if (pids[i] == 0) {
                // A read on a pipe sees the end only when no process holds the write end. Each
                // child therefore closes its inherited copies, or its own waits below would not
                // finish.
                close(go[1]);
                close(hold[1]);
                char c;
                (void)read(go[0], &c, 1);  // all start at once
                std::string error;
                const rv::Claim got = rv::claim(place_, 1, &error);
                const char report = got == rv::Claim::First    ? 'F'
                                    : got == rv::Claim::Second ? 'S'
                                                               : 'X';
                (void)write(results[1], &report, 1);
                (void)read(hold[0], &c, 1);  // the owner lives until told
                _exit(0);
            }
        }
        close(go[0]);
        // With its own write end closed, the parent's read loop also ends if a child dies without
        // reporting.
        close(results[1]);
        close(hold[0]);
        close(go[1]);  // the start
        std::string reports;
        char c;
        while (reports.size() < kCopies && read(results[0], &c, 1) == 1) reports += c;
        // Closing this pipe lets the children go only after the reports are in. Had the owner left
        // sooner, its lock would be free and a slower child could become a second first copy.
        close(hold[1]);
        // All children must be gone before the next round, or an old owner could still hold the
        // lock. Later rounds then also start from a socket left without a release.
        for (pid_t p : pids) waitpid(p, nullptr, 0);
        close(results[0]);
        // Of the 6 children one must report F and the other 5 S. An X, for a failed claim, breaks
        // the second count.
        EXPECT_EQ(std::count(reports.begin(), reports.end(), 'F'), 1) << reports;
        EXPECT_EQ(std::count(reports.begin(), reports.end(), 'S'), kCopies - 1) << reports;
    }
}

TEST_F(FirstCopy, ASilentClientDoesNotHoldUpTheOthersAndIsDroppedLater) {
    ClaimFirst();
    // The silent client connects before the real one, so a first copy that waited for its request
    // would keep the real one waiting.
    const int silent = RawConnect(place_.socketPath);
    ASSERT_GE(silent, 0);
    rv::Listing listing;
    EXPECT_EQ(AskWhileServing([&] { return rv::askList(place_, &listing, 5000); }), rv::Answer::Ok);
    // An empty result without a recorded failure means the first copy closed the connection itself
    // within the 10 seconds.
    EXPECT_EQ(ReadToEnd(silent), "");
    close(silent);
}

TEST_F(FirstCopy, MalformedOrOversizedRequestsGetNoWindows) {
    ClaimFirst();
    // A short line that makes no sense gets an error line, while one that is too long is dropped
    // without a word. The last entry, 100 letters and a line end, shows that a line end does not
    // rescue an overlong request.
    const struct {
        const char* what;
        std::string request;
        std::string answer;
    } cases[] = {
        {"unknown request", "wexa 1 quit\n", "wexa 1 error\n"},
        {"other version", "wexa 2 list\n", "wexa 1 error\n"},
        {"focus without a number", "wexa 1 focus x\n", "wexa 1 error\n"},
        {"focus out of range", "wexa 1 focus 70000\n", "wexa 1 error\n"},
        {"too long, no line end", std::string(300, 'a'), ""},
        {"too long a line", std::string(100, 'a') + "\n", ""},
    };
    for (const auto& c : cases) {
        const int fd = RawConnect(place_.socketPath);
        ASSERT_GE(fd, 0);
        // MSG_NOSIGNAL turns a write to a closed connection into an error return, where a SIGPIPE
        // would end the test program.
        ASSERT_EQ(send(fd, c.request.data(), c.request.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(c.request.size()));
        EXPECT_EQ(ReadToEnd(fd), c.answer) << c.what;
        close(fd);
    }
    EXPECT_EQ(GetFocus(), main_);
}

TEST_F(FirstCopy, APeerOfAnotherUserIsRefusedAndChangesNothing) {
    ClaimFirst();
    // Moves the expected user instead of the real one: with user 1000 the first copy now expects
    // 1001, so this process's own requests look foreign. This needs no root.
    rv::setExpectedPeerUid(geteuid() + 1);
    rv::Listing listing;
    EXPECT_EQ(AskWhileServing([&] { return rv::askList(place_, &listing, 5000); }),
              rv::Answer::Refused);
    EXPECT_EQ(AskWhileServing([&] { return rv::askFocus(place_, dialog_, 5000); }),
              rv::Answer::Refused);
    EXPECT_EQ(GetFocus(), main_);
}

// The same with a real process of another user: it acts as nobody, with
// only its file-system identity left as ours so that it reaches the
// private folder at all.
TEST_F(FirstCopy, AProcessOfNobodyIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ClaimFirst();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only the effective user becomes nobody, and that is the one the socket reports for a
        // peer. The change takes the file-system user along, so setfsuid must come afterwards; the
        // real user is still 0, which permits it.
        if (setresuid(0, 65534, 0) != 0) _exit(10);
        setfsuid(0);
        const int fd = RawConnect(place_.socketPath);
        if (fd < 0) _exit(11);
        // The focus line comes first, so any effect of the request would show in the focus checked
        // below. The size less one leaves out the string's terminator.
        const char request[] = "wexa 1 focus 0\nwexa 1 list\n";
        (void)send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
        char buffer[64];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        // Closed without a word (reset, since the request went unread).
        _exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 12);
    }
    int status = -1;
    // The child blocks in recv until the first copy closes the connection, so the parent must go
    // on serving while it waits.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        rv::serveNow();
        usleep(1000);
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(GetFocus(), main_);
    // Our own user is still answered.
    rv::Listing listing;
    EXPECT_EQ(AskWhileServing([&] { return rv::askList(place_, &listing, 5000); }), rv::Answer::Ok);
}

TEST_F(FirstCopy, TheMessageCheckAnswersWithoutWaiting) {
    ClaimFirst();
    // A silent client first: the check must still come back at once.
    const int silent = RawConnect(place_.socketPath);
    ASSERT_GE(silent, 0);
    std::atomic<bool> done{false};
    rv::Answer answer = rv::Answer::NoCopy;
    std::thread client([&] {
        rv::Listing listing;
        answer = rv::askList(place_, &listing, 5000);
        done = true;
    });
    MSG msg;
    while (!done) {
        // No serveNow is called here on purpose. PeekMessage has to answer the client as a side
        // effect, even when it finds no message to return.
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        usleep(1000);
    }
    client.join();
    EXPECT_EQ(answer, rv::Answer::Ok);
    close(silent);
}

// What a waiting loop watches: a signal's byte and a later copy's
// connection each make a descriptor readable, so the wait ends at once.
TEST_F(FirstCopy, ASignalAndALaterCopyWakeAWait) {
    ClaimFirst();
    // The list holds two entries once the place is claimed: first the one a session-end request
    // wakes, then the one for later copies.
    const std::vector<int> fds = plat::coreWakeDescriptors();
    ASSERT_EQ(fds.size(), 2u);
    auto readable = [&] {
        std::vector<pollfd> set;
        for (int fd : fds) set.push_back(pollfd{fd, POLLIN, 0});
        // A timeout of zero takes a snapshot of the present state, so the checks that expect
        // nothing to be readable do not hang.
        poll(set.data(), set.size(), 0);
        std::vector<bool> out;
        for (const pollfd& p : set) out.push_back((p.revents & POLLIN) != 0);
        return out;
    };
    EXPECT_EQ(readable(), (std::vector<bool>{false, false}));
    plat::requestEndSession();
    EXPECT_EQ(readable(), (std::vector<bool>{true, false}));
    // The byte stays readable until it is drained, and a waiting loop would otherwise wake again
    // at once.
    plat::drainEndSessionWake(fds[0]);
    EXPECT_EQ(readable(), (std::vector<bool>{false, false}));
    // The kernel completes the connection before anyone accepts it, so the listening descriptor
    // turns readable although nothing is served here.
    const int client = RawConnect(place_.socketPath);
    ASSERT_GE(client, 0);
    EXPECT_EQ(readable(), (std::vector<bool>{false, true}));
    close(client);
    // The flag would end the next test's loop.
    plat_test::Reset();
}

// A popup menu held open runs no message check; its own loop answers, a
// list and a focus request alike.
TEST_F(FirstCopy, AnOpenPopupMenuAnswersALaterCopy) {
    ClaimFirst();
    const HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 100, "&Item");
    std::atomic<bool> done{false};
    rv::Answer listed = rv::Answer::NoCopy, focused = rv::Answer::NoCopy;
    std::thread client([&] {
        rv::Listing listing;
        listed = rv::askList(place_, &listing, 5000);
        focused = rv::askFocus(place_, dialog_, 5000);
        done = true;
    });
    int passes = 0;
    // The hook must be set before the menu opens. It runs on each pass of the menu's loop and
    // keeps the menu open while it returns true. It does no serving, so the answers can only come
    // from that loop, and 5000 passes of at least 1 ms bound the wait if none comes.
    plat_test::HoldNextPopup([&] {
        ++passes;
        usleep(1000);
        return !done && passes < 5000;
    });
    TrackPopupMenu(menu, 0, 10, 10, 0, main_, nullptr);
    // The join must come before the two answers are read, since the client thread writes them as
    // plain variables.
    client.join();
    EXPECT_EQ(listed, rv::Answer::Ok);
    EXPECT_EQ(focused, rv::Answer::Ok);
    EXPECT_EQ(GetFocus(), dialog_);
    DestroyMenu(menu);
}

}  // namespace
