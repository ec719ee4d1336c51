/*
 * Packs an FTP message into the fixed 251-byte payload and reads one back, byte by byte, so the
 * result does not depend on the host's byte order or struct padding.
 */
#include "ftp_payload.h"

#include <algorithm>

namespace vantrel::ftp {

std::array<std::uint8_t, 251> Payload::encode() const {
    std::array<std::uint8_t, 251> out{};
    out[0] = static_cast<std::uint8_t>(seq & 0xFF);
    out[1] = static_cast<std::uint8_t>(seq >> 8);
    out[2] = session;
    out[3] = opcode;
    out[4] = size;
    out[5] = reqOpcode;
    out[6] = burstComplete;
    // Lowest byte first: offset 0x0102 gives 02 01 00 00 in bytes 8 to 11. Byte 7 is not written
    // and stays 0.
    for (int i = 0; i < 4; ++i) {
        out[8 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
    }
    std::copy(data.begin(), data.end(), out.begin() + 12);
    return out;
}

Payload Payload::decode(std::span<const std::uint8_t, 251> bytes) {
    Payload p;
    p.seq = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    p.session = bytes[2];
    p.opcode = bytes[3];
    // bytes() spans `size` bytes of a 239-byte array, so a received 255 must become 239 here or
    // the span would reach past the end.
    p.size = static_cast<std::uint8_t>(std::min<std::size_t>(bytes[4], kMaxData));
    p.reqOpcode = bytes[5];
    p.burstComplete = bytes[6];
    for (int i = 0; i < 4; ++i) {
        p.offset |= static_cast<std::uint32_t>(bytes[8 + i]) << (8 * i);
    }
    std::copy(bytes.begin() + 12, bytes.end(), p.data.begin());
    return p;
}

}  // namespace vantrel::ftp
