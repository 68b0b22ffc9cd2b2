#include "platform/desktop/desktop_service_manager.h"

#include <dlfcn.h>
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace plat {
namespace desk {

namespace {

// libsystemd is opened only where the call is made: linked, it and the
// libraries it needs (gcrypt, the compressors) would stay resident, some
// 800 KiB, in every run. It is not closed again: a library with
// destructors of its own is not worth unloading for what it would give back.
struct Bus {
    void* lib = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    template <typename F>
    F* get(const char* name) const {
        return lib ? reinterpret_cast<F*>(dlsym(lib, name)) : nullptr;
    }
};

}  // namespace

int startIdleScope(int pid, const std::string& unit, std::string* error,
                   unsigned long long timeoutUs) {
    const Bus lib;
#define WEXA_BUS_CALL(name) const auto name = lib.get<decltype(::name)>(#name)
    WEXA_BUS_CALL(sd_bus_open_user);
    WEXA_BUS_CALL(sd_bus_message_new_method_call);
    WEXA_BUS_CALL(sd_bus_message_append);
    WEXA_BUS_CALL(sd_bus_message_open_container);
    WEXA_BUS_CALL(sd_bus_message_close_container);
    WEXA_BUS_CALL(sd_bus_call);
    WEXA_BUS_CALL(sd_bus_error_free);
    WEXA_BUS_CALL(sd_bus_message_unref);
    WEXA_BUS_CALL(sd_bus_flush_close_unref);
#undef WEXA_BUS_CALL
    if (!sd_bus_open_user || !sd_bus_message_new_method_call || !sd_bus_message_append ||
        !sd_bus_message_open_container || !sd_bus_message_close_container || !sd_bus_call ||
        !sd_bus_error_free || !sd_bus_message_unref || !sd_bus_flush_close_unref) {
        if (error) *error = lib.lib ? "libsystemd lacks the bus calls" : "no libsystemd.so.0";
        return ENOSYS;
    }
    sd_bus* bus = nullptr;
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error answer = SD_BUS_ERROR_NULL;
    int r = sd_bus_open_user(&bus);
    if (r >= 0) {
        r = sd_bus_message_new_method_call(
            bus, &call, "org.freedesktop.systemd1", "/org/freedesktop/systemd1",
            "org.freedesktop.systemd1.Manager", "StartTransientUnit");
    }
    // The manager's idle weight is CPUWeight 0 on the bus ("idle" in a unit file).
    if (r >= 0) r = sd_bus_message_append(call, "ss", unit.c_str(), "fail");
    if (r >= 0) r = sd_bus_message_open_container(call, 'a', "(sv)");
    if (r >= 0)
        r = sd_bus_message_append(call, "(sv)", "PIDs", "au", 1, static_cast<uint32_t>(pid));
    if (r >= 0) r = sd_bus_message_append(call, "(sv)", "CPUWeight", "t", static_cast<uint64_t>(0));
    if (r >= 0) r = sd_bus_message_close_container(call);
    if (r >= 0) r = sd_bus_message_append(call, "a(sa(sv))", 0);
    if (r >= 0) r = sd_bus_call(bus, call, timeoutUs, &answer, &reply);
    if (r < 0 && error) *error = answer.message ? answer.message : std::strerror(-r);
    sd_bus_error_free(&answer);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    sd_bus_flush_close_unref(bus);
    return r < 0 ? -r : 0;
}

}  // namespace desk
}  // namespace plat
