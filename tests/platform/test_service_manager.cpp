// The call for an idle scope, against a stand-in for the service manager on
// a bus of the test's own (a real dbus-daemon): the method, the unit's name,
// the process and the idle weight it asks for; a manager that refuses; no
// bus at all.
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/desktop_service_manager.h"

namespace {

// What the stand-in heard.
struct Heard {
    // Both are copied out of the message, because the pointers sd-bus hands back are good only
    // while that message lives.
    std::string unit, mode;
    std::vector<uint32_t> pids;
    bool idleWeight = false;
    uint64_t weight = 1;
    int calls = 0;
    bool refuse = false;
};

// Runs on the serving thread and reads the arguments in signature order, as a message has one read
// position. A negative return from a failed read becomes an error reply to the caller.
int onStartTransientUnit(sd_bus_message* m, void* data, sd_bus_error* error) {
    Heard& heard = *static_cast<Heard*>(data);
    ++heard.calls;
    const char* unit = nullptr;
    const char* mode = nullptr;
    int r = sd_bus_message_read(m, "ss", &unit, &mode);
    if (r < 0) return r;
    heard.unit = unit;
    heard.mode = mode;
    r = sd_bus_message_enter_container(m, 'a', "(sv)");
    if (r < 0) return r;
    // Entering gives 1 for another property, 0 at the end of the array and a negative number on
    // error; both of the latter end the loop, hence the check of r after it.
    while ((r = sd_bus_message_enter_container(m, 'r', "sv")) > 0) {
        const char* name = nullptr;
        if ((r = sd_bus_message_read(m, "s", &name)) < 0) return r;
        if (std::string(name) == "PIDs") {
            // The value is a variant holding an array, so two containers are opened here and two
            // closed after the last pid, before the property's own struct can be left.
            if ((r = sd_bus_message_enter_container(m, 'v', "au")) < 0) return r;
            if ((r = sd_bus_message_enter_container(m, 'a', "u")) < 0) return r;
            uint32_t pid;
            while ((r = sd_bus_message_read(m, "u", &pid)) > 0) heard.pids.push_back(pid);
            if (r < 0) return r;
            sd_bus_message_exit_container(m);
            sd_bus_message_exit_container(m);
        } else if (std::string(name) == "CPUWeight") {
            if ((r = sd_bus_message_read(m, "v", "t", &heard.weight)) < 0) return r;
            heard.idleWeight = heard.weight == 0;
        } else if ((r = sd_bus_message_skip(m, "v")) < 0) {
            return r;
        }
        sd_bus_message_exit_container(m);
    }
    if (r < 0) return r;
    sd_bus_message_exit_container(m);
    if ((r = sd_bus_message_skip(m, "a(sa(sv))")) < 0) return r;
    // Refusal comes after the parsing, so a refused call is recorded as fully as an accepted one.
    if (heard.refuse)
        return sd_bus_error_set(error, "org.freedesktop.systemd1.UnitExists",
                                "Unit exists already.");
    return sd_bus_reply_method_return(m, "o", "/org/freedesktop/systemd1/job/7");
}

const sd_bus_vtable kManager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("StartTransientUnit", "ssa(sv)a(sa(sv))", "o", onStartTransientUnit,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// A session bus of the test's own, and the stand-in manager serving on it.
class ServiceManagerTest : public ::testing::Test {
protected:
    // Order matters: the daemon must print its address before anything can connect, and the vtable
    // must be in place before the name is claimed, so whoever finds the name finds the method.
    void SetUp() override {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        daemon_ = fork();
        ASSERT_GE(daemon_, 0);
        if (daemon_ == 0) {
            close(pipeFds[0]);
            // pipe() sets no close-on-exec flag, so the write end survives execlp and the daemon
            // can print to it by number.
            const std::string fd = std::to_string(pipeFds[1]);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                   ("--print-address=" + fd).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // With the parent's copy closed, a daemon that never starts leaves no writer, and read
        // returns 0 instead of blocking for ever.
        close(pipeFds[1]);
        char buffer[512];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer - 1);
        close(pipeFds[0]);
        ASSERT_GT(n, 0) << "dbus-daemon did not start";
        address_.assign(buffer, static_cast<size_t>(n));
        while (!address_.empty() && address_.back() == '\n') address_.pop_back();
        const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        // Copied now, since the setenv below may invalidate the pointer from getenv.
        if (old) oldAddress_ = old;
        hadAddress_ = old != nullptr;
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);

        ASSERT_GE(sd_bus_new(&server_), 0);
        ASSERT_GE(sd_bus_set_address(server_, address_.c_str()), 0);
        ASSERT_GE(sd_bus_set_bus_client(server_, 1), 0);
        ASSERT_GE(sd_bus_start(server_), 0);
        ASSERT_GE(sd_bus_add_object_vtable(server_, nullptr, "/org/freedesktop/systemd1",
                                           "org.freedesktop.systemd1.Manager", kManager, &heard_),
                  0);
        ASSERT_GE(sd_bus_request_name(server_, "org.freedesktop.systemd1", 0), 0);
        // An sd_bus connection isn't made for concurrent use, so from here until the join only
        // this thread touches server_.
        serving_ = std::thread([this] {
            while (!stop_) {
                const int r = sd_bus_process(server_, nullptr);
                if (r < 0) break;
                // Nothing was pending; wait at most 50000 microseconds, so a set stop_ is noticed
                // within about 50 ms even on a quiet bus.
                if (r == 0) sd_bus_wait(server_, 50000);
            }
        });
    }

    void TearDown() override {
        stop_ = true;
        if (serving_.joinable()) serving_.join();
        sd_bus_flush_close_unref(server_);
        // The check keeps -1, the value before or after a failed fork, out of kill, where it would
        // mean every process that may be signalled.
        if (daemon_ > 0) {
            kill(daemon_, SIGTERM);
            waitpid(daemon_, nullptr, 0);
        }
        if (hadAddress_) setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_.c_str(), 1);
        else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    Heard heard_;
    std::string address_, oldAddress_;
    bool hadAddress_ = false;
    pid_t daemon_ = -1;
    sd_bus* server_ = nullptr;
    std::thread serving_;
    std::atomic<bool> stop_{false};
};

TEST_F(ServiceManagerTest, AsksForAScopeHoldingTheProcessWithAnIdleWeight) {
    std::string error;
    EXPECT_EQ(plat::desk::startIdleScope(4321, "app-wexa-4321.scope", &error), 0) << error;
    EXPECT_EQ(heard_.calls, 1);
    EXPECT_EQ(heard_.unit, "app-wexa-4321.scope");
    EXPECT_EQ(heard_.mode, "fail");
    EXPECT_EQ(heard_.pids, std::vector<uint32_t>{4321});
    EXPECT_TRUE(heard_.idleWeight) << "CPUWeight " << heard_.weight;
}

TEST_F(ServiceManagerTest, AManagerThatRefusesIsAnError) {
    heard_.refuse = true;
    std::string error;
    EXPECT_NE(plat::desk::startIdleScope(4321, "app-wexa-4321.scope", &error), 0);
    // The text is the handler's own, carried through the bus error to the caller.
    EXPECT_EQ(error, "Unit exists already.");
}

TEST(ServiceManagerAbsentTest, NoBusIsAnErrorAtOnce) {
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string kept = old ? old : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/wexa-test-bus", 1);
    std::string error;
    EXPECT_NE(plat::desk::startIdleScope(4321, "app-wexa-4321.scope", &error), 0);
    EXPECT_FALSE(error.empty());
    if (old) setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
