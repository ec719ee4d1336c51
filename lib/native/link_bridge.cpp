/*
 * Passes connect and disconnect requests to the core and checks the status each returns.
 */
#include "native/link_bridge.h"

#include <cstdint>

namespace kestrix {

int LinkBridge::connect(const LinkConfig& config) {
    KestrixLinkConfig record{};
    config.writeTo(record);
    std::uint8_t linkId = 0;
    // The core fills linkId; the check comes before the return, so a failing status can throw
    // first.
    requestContext().check(context().bindings().kestrixLinkConnect(context().handle(), &record, &linkId));
    return linkId;
}

void LinkBridge::disconnect(int linkId) {
    requestContext().check(
        context().bindings().kestrixLinkDisconnect(context().handle(), static_cast<std::uint8_t>(linkId)));
}

}  // namespace kestrix
