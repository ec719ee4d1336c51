#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "mavlink/enums.h"

namespace vantrel::ftp {

using Opcode = kestrix::mavlink::MavFtpOpcode;
using Error = kestrix::mavlink::MavFtpErr;

// The data one FTP message carries after its 12-byte header.
constexpr std::size_t kMaxData = 239;

// The header and data packed into FILE_TRANSFER_PROTOCOL's 251-byte payload (little-endian).
struct Payload {
    std::uint16_t seq = 0;
    std::uint8_t session = 0;
    std::uint8_t opcode = 0;
    std::uint8_t size = 0;
    std::uint8_t reqOpcode = 0;
    std::uint8_t burstComplete = 0;
    std::uint32_t offset = 0;
    std::array<std::uint8_t, kMaxData> data{};

    std::array<std::uint8_t, 251> encode() const;
    // Sizes beyond the data field are cut to it.
    static Payload decode(std::span<const std::uint8_t, 251> bytes);

    std::span<const std::uint8_t> bytes() const { return {data.data(), size}; }
};

}  // namespace vantrel::ftp
