/*
 * Turns the attempt to open the native core into a value: the opener runs, the session is created
 * from its transport, and an exception from either step is logged and returned as a translated
 * failure.
 */
#include "shell/transport_startup.h"

#include <QLoggingCategory>

#include "core/map_transport_error.h"
#include "native/kestrix_session.h"

namespace kestrix {

namespace {
Q_LOGGING_CATEGORY(lcStartup, "shell.startup")
}

TransportStartup openTransport(const TransportOpener& open) {
    try {
        auto transport = std::make_shared<MavlinkTransport>(open());
        auto session = transport->createSession();
        // Logged before the return, whose moves leave `transport` null.
        qCInfo(lcStartup).noquote() << "native core ready:" << transport->toString();
        return TransportStartup{TransportReady{std::move(transport), std::move(session)}};
    } catch (...) {
        // A transport opened before a failing session creation is simply dropped.
        Failure failure = mapTransportError(std::current_exception());
        qCWarning(lcStartup).noquote() << "native core unavailable:" << failure.message;
        return TransportStartup{TransportUnavailable{std::move(failure)}};
    }
}

}  // namespace kestrix
