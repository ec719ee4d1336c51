#include "outgoing.h"

#include <cstring>

#include "mavlink/crc.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

std::size_t frameOutgoing(const Outgoing& message, std::uint8_t sysid, std::uint8_t compid, std::uint8_t seq,
                          std::span<std::uint8_t, mav::kMaxFrameSize> out) noexcept {
    std::uint8_t* f = out.data();
    f[0] = mav::kStxV2;
    f[1] = message.length;
    f[2] = 0;  // incompatibility flags: not signed
    f[3] = 0;
    f[4] = seq;
    f[5] = sysid;
    f[6] = compid;
    f[7] = static_cast<std::uint8_t>(message.msgid & 0xFF);
    f[8] = static_cast<std::uint8_t>((message.msgid >> 8) & 0xFF);
    f[9] = static_cast<std::uint8_t>((message.msgid >> 16) & 0xFF);
    std::memcpy(f + mav::kHeaderSizeV2, message.payload.data(), message.length);
    std::uint16_t crc = mav::crc_accumulate(f + 1, mav::kHeaderSizeV2 - 1 + message.length, mav::kCrcSeed);
    crc = mav::crc_accumulate(message.crcExtra, crc);
    f[mav::kHeaderSizeV2 + message.length] = static_cast<std::uint8_t>(crc & 0xFF);
    f[mav::kHeaderSizeV2 + message.length + 1] = static_cast<std::uint8_t>(crc >> 8);
    return mav::kHeaderSizeV2 + message.length + mav::kChecksumSize;
}

}  // namespace vantrel
