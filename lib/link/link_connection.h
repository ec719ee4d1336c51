#pragma once

#include <QString>

#include "core/connection_profile.h"

namespace kestrix {

// One link to open. Serial: the port's device path and speed, port 0. UDP: the local address to
// listen on ("0.0.0.0" for all interfaces) and port. TCP: the server's address and port.
struct LinkConnection {
    LinkKind kind = LinkKind::udp;
    QString address;
    int port = 0;
    int baudRate = 0;

    bool operator==(const LinkConnection&) const = default;

    static LinkConnection serial(QString portName, int baudRate) {
        return {LinkKind::serial, std::move(portName), 0, baudRate};
    }
    static LinkConnection udp(QString address, int port) {
        return {LinkKind::udp, std::move(address), port, 0};
    }
    static LinkConnection tcp(QString address, int port) {
        return {LinkKind::tcp, std::move(address), port, 0};
    }
};

struct DisconnectLinkParams {
    int linkId = 0;

    bool operator==(const DisconnectLinkParams&) const = default;
};

}  // namespace kestrix
