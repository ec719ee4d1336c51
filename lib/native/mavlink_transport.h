#pragma once

#include <QString>
#include <memory>

#include "core/abi_version.h"
#include "native/kestrix_core_bindings.h"

namespace kestrix {

class KestrixSession;

// The opened native core library and the ABI version it reported. One per process.
class MavlinkTransport {
public:
    // The core library's file, found beside the executable through the rpath $ORIGIN.
    static constexpr const char* kLibraryName = "libvantrel.so";

    // Opens the library and checks its version. Throws KestrixLibraryLoadException or
    // KestrixAbiMismatchException.
    static MavlinkTransport open();
    // Reads the version through `bindings` and checks it (KestrixAbiMismatchException).
    static MavlinkTransport withApi(std::shared_ptr<KestrixCoreBindings> bindings);

    std::shared_ptr<KestrixSession> createSession() const;

    const std::shared_ptr<KestrixCoreBindings>& bindings() const { return _bindings; }
    const AbiVersion& version() const { return _version; }
    // "MavlinkTransport(ABI 0.19, required 0.19)".
    QString toString() const;

private:
    MavlinkTransport(std::shared_ptr<KestrixCoreBindings> bindings, AbiVersion version)
        : _bindings(std::move(bindings)), _version(version) {}

    std::shared_ptr<KestrixCoreBindings> _bindings;
    AbiVersion _version;
};

}  // namespace kestrix
