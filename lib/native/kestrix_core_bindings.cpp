/*
 * Forwards every facade method to the generated table, with the bodies expanded from
 * KESTRIX_FUNCTIONS.
 */
#include "native/kestrix_core_bindings.h"

namespace kestrix {

KestrixCoreBindings::KestrixCoreBindings(std::shared_ptr<KestrixCoreBindingsGenerated> generated)
    : _generated(std::move(generated)) {}

KestrixCoreBindings::KestrixCoreBindings()
    : _generated(std::make_shared<KestrixCoreBindingsGenerated>(std::make_shared<EmptySymbolSource>())) {}

KestrixCoreBindings::~KestrixCoreBindings() = default;

// The return also serves kestrix_free_buffer, as C++ lets a void function return a void
// expression.
#define KESTRIX_FACADE_FORWARD(name, camel, ret, params, args) \
    ret KestrixCoreBindings::camel params { return _generated->name args; }
KESTRIX_FUNCTIONS(KESTRIX_FACADE_FORWARD)
#undef KESTRIX_FACADE_FORWARD

}  // namespace kestrix
