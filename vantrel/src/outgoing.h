#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "mavlink/encoder.h"
#include "mavlink/frame.h"

namespace vantrel {

// One MAVLink message on its way out, before it gets the link's sequence number and our ids:
// the engines build these, the link frames them.
struct Outgoing {
    std::uint32_t msgid = 0;
    std::uint8_t crcExtra = 0;
    std::uint8_t length = 0;  // payload bytes, trailing zeros cut (at least one byte is sent)
    std::array<std::uint8_t, kestrix::mavlink::kMaxPayloadSize> payload{};

    template <class M>
    static Outgoing of(const M& message) {
        Outgoing out;
        out.msgid = M::kId;
        out.crcExtra = M::kCrcExtra;
        encode_payload(message, out.payload.data());
        out.length = static_cast<std::uint8_t>(
            kestrix::mavlink::trimmed_payload_length(out.payload.data(), M::kMaxLength));
        return out;
    }

    // The message again, for tests; empty when it is another message.
    template <class M>
    std::optional<M> decode() const {
        if (msgid != M::kId) {
            return std::nullopt;
        }
        M message;
        decode_payload(payload.data(), message);  // the bytes after `length` are zero
        return message;
    }
};

// Writes `message` as a MAVLink 2 frame into `out`; returns the frame's length.
std::size_t frameOutgoing(const Outgoing& message, std::uint8_t sysid, std::uint8_t compid, std::uint8_t seq,
                          std::span<std::uint8_t, kestrix::mavlink::kMaxFrameSize> out) noexcept;

}  // namespace vantrel
