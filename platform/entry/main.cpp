// The process entry: opens the display and hands over to the program.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/backend.h"
#include "platform/core/core_service.h"
#include "platform/core/instance_rendezvous.h"
#include "platform/core/program_module.h"
#include "platform/user.h"

namespace {

// Only the flag and a wake-up: the loop ends the session where it is safe to.
void onEndSignal(int) { plat::requestEndSession(); }

}  // namespace

int main(int argc, char** argv) {
    plat::setProgramModule(ProgramModule);
    int showCommand = SW_SHOWNORMAL;
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-iconic") == 0) showCommand = SW_SHOWMINIMIZED;
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += argv[i];
    }

    // The instance handle is any non-zero word; one program runs per process.
    const HINSTANCE instance = 1;

    // A copy already runs for this user and display: this one only hands
    // it the focus, without the display.
    HINSTANCE previous = 0;
    if (plat::rendezvous::joinRunningCopy(instance, &previous))
        return WinMain(instance, previous, commandLine.c_str(), showCommand);

    std::string error;
    if (!plat::backend().open(&error)) {
        plat::tellUser(error);
        return 1;
    }

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    return WinMain(instance, 0, commandLine.c_str(), showCommand);
}
