#pragma once

#include <memory>

#include "kestrix_core.h"
#include "native/kestrix_core_bindings_generated.h"
#include "native/kestrix_functions.h"

namespace kestrix {

// The one door to the core: a method per C function, named after it (kestrixLinkConnect for
// kestrix_link_connect), forwarding to the generated table. The rest of the binding calls only
// this facade; tests derive from it to stand in for the core.
class KestrixCoreBindings {
public:
    explicit KestrixCoreBindings(std::shared_ptr<KestrixCoreBindingsGenerated> generated);
    virtual ~KestrixCoreBindings();
    KestrixCoreBindings(const KestrixCoreBindings&) = delete;
    KestrixCoreBindings& operator=(const KestrixCoreBindings&) = delete;

#define KESTRIX_FACADE_METHOD(name, camel, ret, params, args) virtual ret camel params;
    KESTRIX_FUNCTIONS(KESTRIX_FACADE_METHOD)
#undef KESTRIX_FACADE_METHOD

    const KestrixCoreBindingsGenerated& generated() const { return *_generated; }

protected:
    // Over a library that has none of the functions: what a stand-in does not override fails
    // as a missing function would.
    KestrixCoreBindings();

private:
    std::shared_ptr<KestrixCoreBindingsGenerated> _generated;
};

}  // namespace kestrix
