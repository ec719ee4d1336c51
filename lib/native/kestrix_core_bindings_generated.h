#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

#include "kestrix_core.h"
#include "native/kestrix_functions.h"
#include "native/native_library.h"

namespace kestrix {

// One entry per function of the core, each resolved by its exact name the first time it is
// called and reused afterwards. Building the table resolves nothing; a function the library
// lacks fails (std::invalid_argument) at every call of it and nowhere else.
class KestrixCoreBindingsGenerated {
public:
    explicit KestrixCoreBindingsGenerated(std::shared_ptr<const SymbolSource> symbols);

#define KESTRIX_GENERATED_ENTRY(name, camel, ret, params, args) ret name params;
    KESTRIX_FUNCTIONS(KESTRIX_GENERATED_ENTRY)
#undef KESTRIX_GENERATED_ENTRY

    // Whether `name` has been resolved (for tests of the lazy resolution).
    bool isResolved(const char* name) const;

private:
    enum Slot : std::size_t {
#define KESTRIX_GENERATED_SLOT(name, camel, ret, params, args) name##_slot,
        KESTRIX_FUNCTIONS(KESTRIX_GENERATED_SLOT)
#undef KESTRIX_GENERATED_SLOT
            slotCount
    };

    void* resolve(Slot slot, const char* name);

    std::shared_ptr<const SymbolSource> _symbols;
    std::array<std::atomic<void*>, slotCount> _resolved{};
};

}  // namespace kestrix
