#pragma once

#include <QString>

#include "kestrix_core.h"

namespace kestrix {

// The link kinds of the core with their ABI numbers.
enum class LinkType { serial = 0, udp = 1, tcp = 2 };

// A link to open: a serial port and its speed, a local UDP address to listen on, or a TCP
// server to connect to.
class LinkConfig {
  public:
    static LinkConfig serial(QString address, int baud) {
        return LinkConfig(LinkType::serial, std::move(address), 0, baud);
    }
    static LinkConfig udp(QString address, int port) {
        return LinkConfig(LinkType::udp, std::move(address), port, 0);
    }
    static LinkConfig tcp(QString address, int port) {
        return LinkConfig(LinkType::tcp, std::move(address), port, 0);
    }

    LinkType type() const { return _type; }
    const QString& address() const { return _address; }
    int port() const { return _port; }
    int baud() const { return _baud; }

    bool operator==(const LinkConfig&) const = default;

    // Checks the configuration and fills the zero-filled record. Throws
    // KestrixInvalidArgumentException at the first problem: an empty address, a UDP/TCP port
    // outside 1..65535, a serial baud rate below 1, an address over 127 UTF-8 bytes.
    void writeTo(KestrixLinkConfig& record) const;

  private:
    LinkConfig(LinkType type, QString address, int port, int baud)
        : _type(type), _address(std::move(address)), _port(port), _baud(baud) {}

    LinkType _type;
    QString _address;
    int _port;
    int _baud;
};

}  // namespace kestrix
