/*
 * Frames an already encoded payload with the sender's ids and sequence number.
 */
#include "outgoing.h"

#include <cstring>

#include "mavlink/encoder.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

std::size_t frameOutgoing(const Outgoing& message, std::uint8_t sysid, std::uint8_t compid, std::uint8_t seq,
                          std::span<std::uint8_t, mav::kMaxFrameSize> out) noexcept {
    // The payload must be in place first: finish_frame gets only its length and the buffer.
    std::memcpy(out.data() + mav::kHeaderSizeV2, message.payload.data(), message.length);
    return mav::finish_frame(message.msgid, message.crcExtra, message.length, sysid, compid, seq, out);
}

}  // namespace vantrel
