#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "core/abi_version.h"
#include "kestrix_core.h"
#include "native/abi_feature.h"
#include "native/kestrix_core_bindings.h"

namespace kestrix {

// What every bridge and data source needs to call the core: the facade, the instance and the
// loaded version. Immutable; shared by the session and its bridges.
class CoreContext {
public:
    CoreContext(std::shared_ptr<KestrixCoreBindings> bindings, KestrixHandle* handle, AbiVersion version)
        : _bindings(std::move(bindings)), _handle(handle), _version(version) {}

    KestrixCoreBindings& bindings() const { return *_bindings; }
    const std::shared_ptr<KestrixCoreBindings>& sharedBindings() const { return _bindings; }
    // Null only in the context that reads the error of a failed kestrix_create.
    KestrixHandle* handle() const { return _handle; }
    const AbiVersion& version() const { return _version; }

    // Returns for 0; otherwise throws the exception of the status with the core's error text.
    void check(std::int32_t status) const;
    // Throws KestrixUnsupportedException unless the loaded version offers `feature`.
    void require(AbiFeature feature) const { ensureSupports(_version, feature); }
    // The core's text of its last error on this handle; "" when it has none.
    QString lastErrorMessage() const;

private:
    std::shared_ptr<KestrixCoreBindings> _bindings;
    KestrixHandle* _handle;
    AbiVersion _version;
};

}  // namespace kestrix
