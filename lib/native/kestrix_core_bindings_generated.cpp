/*
 * Calls the core's functions through addresses looked up on first use and cached in one atomic
 * slot per function.
 */
#include "native/kestrix_core_bindings_generated.h"

#include <cstring>

namespace kestrix {

KestrixCoreBindingsGenerated::KestrixCoreBindingsGenerated(std::shared_ptr<const SymbolSource> symbols)
    : _symbols(std::move(symbols)) {}

void* KestrixCoreBindingsGenerated::resolve(Slot slot, const char* name) {
    void* address = _resolved[slot].load(std::memory_order_acquire);
    // Two threads may both find the slot empty and look the name up; each stores its result, so no
    // lock is needed. If the lookup throws, the slot stays null and the next call tries again.
    if (address == nullptr) {
        address = _symbols->lookup(name);
        _resolved[slot].store(address, std::memory_order_release);
    }
    return address;
}

#define KESTRIX_GENERATED_CALL(name, camel, ret, params, args)                             \
    ret KestrixCoreBindingsGenerated::name params {                                        \
        using Function = ret(*) params;                                                    \
        return reinterpret_cast<Function>(resolve(name##_slot, #name)) args;               \
    }
KESTRIX_FUNCTIONS(KESTRIX_GENERATED_CALL)
#undef KESTRIX_GENERATED_CALL

bool KestrixCoreBindingsGenerated::isResolved(const char* name) const {
// The macro parameter is fn because one called name would also replace the method's own argument
// inside strcmp.
#define KESTRIX_GENERATED_CHECK(fn, camel, ret, params, args) \
    if (std::strcmp(name, #fn) == 0) return _resolved[fn##_slot].load() != nullptr;
    KESTRIX_FUNCTIONS(KESTRIX_GENERATED_CHECK)
#undef KESTRIX_GENERATED_CHECK
    return false;
}

}  // namespace kestrix
