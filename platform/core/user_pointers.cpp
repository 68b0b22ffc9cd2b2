// Pointer tokens for LPARAM: a ring of slots, so a pointer passed again
// gets its old token and the table stays bounded over a long run.
#include <unordered_map>
#include <vector>

#include "platform/core/user_state.h"
#include "platform/user.h"

namespace plat {
namespace {

constexpr size_t kSlots = 4096;
constexpr LPARAM kTokenBase = 0x40000000;

std::vector<const void*> g_slots;
std::unordered_map<const void*, size_t> g_slotOf;
size_t g_nextSlot = 0;

}  // namespace

void pointersReset() {
    g_slots.clear();
    g_slotOf.clear();
    g_nextSlot = 0;
}

}  // namespace plat

using namespace plat;

LPARAM PointerToLParam(const void* pointer) {
    if (!pointer) return 0;
    auto it = g_slotOf.find(pointer);
    if (it != g_slotOf.end()) return kTokenBase + static_cast<LPARAM>(it->second) + 1;
    if (g_slots.size() < kSlots) {
        g_slots.push_back(pointer);
        g_nextSlot = g_slots.size() % kSlots;
        g_slotOf[pointer] = g_slots.size() - 1;
        return kTokenBase + static_cast<LPARAM>(g_slots.size());
    }
    // Full: the oldest slot is reused.
    const size_t slot = g_nextSlot;
    g_slotOf.erase(g_slots[slot]);
    g_slots[slot] = pointer;
    g_slotOf[pointer] = slot;
    g_nextSlot = (slot + 1) % kSlots;
    return kTokenBase + static_cast<LPARAM>(slot) + 1;
}

void* LParamToPointer(LPARAM lParam) {
    const LPARAM index = lParam - kTokenBase - 1;
    if (index < 0 || static_cast<size_t>(index) >= g_slots.size()) return nullptr;
    return const_cast<void*>(g_slots[static_cast<size_t>(index)]);
}
