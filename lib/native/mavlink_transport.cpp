/*
 * Loads the core library, checks its ABI version and creates sessions over its bindings. open ends
 * in withApi, so both ways to a transport pass the same version check.
 */
#include "native/mavlink_transport.h"

#include "native/kestrix_core_bindings_generated.h"
#include "native/kestrix_session.h"
#include "native/native_library.h"

namespace kestrix {

MavlinkTransport MavlinkTransport::open() {
    auto library = NativeLibrary::open(QString::fromLatin1(kLibraryName));
    auto generated = std::make_shared<KestrixCoreBindingsGenerated>(std::move(library));
    return withApi(std::make_shared<KestrixCoreBindings>(std::move(generated)));
}

MavlinkTransport MavlinkTransport::withApi(std::shared_ptr<KestrixCoreBindings> bindings) {
    const AbiVersion version = AbiVersion::decode(bindings->kestrixAbiVersion());
    // Comes before the transport is built, so a version refused here yields no transport.
    version.ensureCompatible();
    return MavlinkTransport(std::move(bindings), version);
}

std::shared_ptr<KestrixSession> MavlinkTransport::createSession() const {
    // Reuses the version decoded in withApi, which the session's feature checks then rely on.
    return KestrixSession::create(_version, _bindings);
}

QString MavlinkTransport::toString() const {
    return QStringLiteral("MavlinkTransport(ABI ") + _version.toString() + QStringLiteral(", required ") +
           AbiVersion::required().toString() + u')';
}

}  // namespace kestrix
