#pragma once

#include <functional>
#include <memory>
#include <variant>

#include "core/failure.h"
#include "native/mavlink_transport.h"

namespace kestrix {

class KestrixSession;

// The native core opened and its one session created.
struct TransportReady {
    std::shared_ptr<MavlinkTransport> transport;
    std::shared_ptr<KestrixSession> session;
};

// Loading the core, its version check or creating the session failed; `failure` says why.
struct TransportUnavailable {
    Failure failure;
};

// What the one attempt to open the native core at start-up gave. Registered once and kept for
// the life of the process: it decides whether the vehicle side exists.
struct TransportStartup {
    std::variant<TransportReady, TransportUnavailable> outcome;

    bool isReady() const { return std::holds_alternative<TransportReady>(outcome); }
    // Null for the other outcome.
    const TransportReady* ready() const { return std::get_if<TransportReady>(&outcome); }
    const TransportUnavailable* unavailable() const { return std::get_if<TransportUnavailable>(&outcome); }
};

// Opens the native core library and checks its version (MavlinkTransport::open in the program;
// tests hand in other libraries or stand-ins).
using TransportOpener = std::function<MavlinkTransport()>;

// Opens the core with `open`, then creates the session. Never throws: whatever either step
// throws becomes TransportUnavailable with the translated failure. No retry.
TransportStartup openTransport(const TransportOpener& open);

}  // namespace kestrix
