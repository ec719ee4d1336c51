/*
 * Validates a link configuration, then copies it into the core's record with the field its kind
 * does not use set to 0.
 */
#include "native/link_config.h"

#include <cstdint>

#include "core/kestrix_exception.h"
#include "native/char_array.h"

namespace kestrix {

void LinkConfig::writeTo(KestrixLinkConfig& record) const {
    if (_address.isEmpty()) {
        throw KestrixInvalidArgumentException(QStringLiteral("link address must not be empty"));
    }
    const bool network = _type == LinkType::udp || _type == LinkType::tcp;
    if (network && (_port < 1 || _port > 65535)) {
        throw KestrixInvalidArgumentException(QStringLiteral("UDP/TCP links need a port in 1..65535, got ") +
                                              QString::number(_port));
    }
    if (_type == LinkType::serial && _baud < 1) {
        throw KestrixInvalidArgumentException(QStringLiteral("serial links need a positive baud rate"));
    }
    record.type = static_cast<std::int32_t>(_type);
    // The range check above makes the narrowing lossless: 65535 fits in 16 bits, 65536 has already
    // thrown.
    record.port = network ? static_cast<std::uint16_t>(_port) : 0;
    record.reserved = 0;
    record.baud = network ? 0 : static_cast<std::uint32_t>(_baud);
    // Runs last, so when an over-long address throws, the other fields are already written.
    writeCharArray(record.address, _address, QStringLiteral("LinkConfig.address"));
}

}  // namespace kestrix
