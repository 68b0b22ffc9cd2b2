// The session's service manager (systemd's, on the user's D-Bus): a scope
// of the process's own with an idle cpu weight, as
// `systemd-run --user --scope -p CPUWeight=idle` makes for a new command.
// Holds no X, so it is tested alone against a stand-in manager.
#pragma once

#include <string>

namespace plat {
namespace desk {

// Asks for the scope `unit` holding pid; 0, or an errno value with *error
// saying what the bus or the manager answered. Waits at most timeoutUs.
int startIdleScope(int pid, const std::string& unit, std::string* error,
                   unsigned long long timeoutUs = 2000000);

}  // namespace desk
}  // namespace plat
