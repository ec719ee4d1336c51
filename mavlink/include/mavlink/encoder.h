#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "mavlink/crc.h"
#include "mavlink/frame.h"

namespace kestrix::mavlink {

// How many payload bytes a frame carries: trailing zero bytes are cut, except the first byte,
// which is always sent.
inline std::size_t trimmed_payload_length(const std::uint8_t* payload, std::size_t length) noexcept {
  while (length > 1 && payload[length - 1] == 0) --length;
  return length;
}

// Writes the MAVLink 2 header and checksum around the `len` payload bytes already at
// out[kHeaderSizeV2] and returns the frame's length.
inline std::size_t finish_frame(std::uint32_t msgid, std::uint8_t crc_extra, std::size_t len,
                                std::uint8_t sysid, std::uint8_t compid, std::uint8_t seq,
                                std::span<std::uint8_t, kMaxFrameSize> out) noexcept {
  std::uint8_t* f = out.data();
  f[0] = kStxV2;
  f[1] = static_cast<std::uint8_t>(len);
  f[2] = 0;  // incompat flags: we do not sign
  f[3] = 0;  // compat flags
  f[4] = seq;
  f[5] = sysid;
  f[6] = compid;
  f[7] = static_cast<std::uint8_t>(msgid & 0xFF);
  f[8] = static_cast<std::uint8_t>((msgid >> 8) & 0xFF);
  f[9] = static_cast<std::uint8_t>((msgid >> 16) & 0xFF);
  std::uint16_t crc = crc_accumulate(f + 1, kHeaderSizeV2 - 1 + len, kCrcSeed);
  crc = crc_accumulate(crc_extra, crc);
  f[kHeaderSizeV2 + len] = static_cast<std::uint8_t>(crc & 0xFF);
  f[kHeaderSizeV2 + len + 1] = static_cast<std::uint8_t>(crc >> 8);
  return kHeaderSizeV2 + len + kChecksumSize;
}

// Writes `m` as a MAVLink 2 frame into `out` and returns the frame's length.
template <class M>
std::size_t encode_frame(const M& m, std::uint8_t sysid, std::uint8_t compid, std::uint8_t seq,
                         std::span<std::uint8_t, kMaxFrameSize> out) noexcept {
  std::uint8_t* payload = out.data() + kHeaderSizeV2;
  encode_payload(m, payload);
  const std::size_t len = trimmed_payload_length(payload, M::kMaxLength);
  return finish_frame(M::kId, M::kCrcExtra, len, sysid, compid, seq, out);
}

// One sending endpoint: its system and component id and the sequence number that counts up
// with every frame it sends.
class FrameEncoder {
 public:
  FrameEncoder(std::uint8_t sysid, std::uint8_t compid) noexcept : sysid_(sysid), compid_(compid) {}

  template <class M>
  std::size_t encode(const M& m, std::span<std::uint8_t, kMaxFrameSize> out) noexcept {
    return encode_frame(m, sysid_, compid_, seq_++, out);
  }

  // Encodes into the encoder's own buffer; the bytes stay valid until the next call.
  template <class M>
  std::span<const std::uint8_t> encode(const M& m) noexcept {
    return {buffer_.data(), encode(m, buffer_)};
  }

  // A frame of a message given only by its wire facts (e.g. one of a dialect we do not define).
  std::span<const std::uint8_t> encode_raw(std::uint32_t msgid, std::uint8_t crc_extra,
                                           std::span<const std::uint8_t> payload) noexcept {
    const std::size_t len = std::min(payload.size(), kMaxPayloadSize);
    std::memcpy(buffer_.data() + kHeaderSizeV2, payload.data(), len);
    const std::size_t trimmed = trimmed_payload_length(buffer_.data() + kHeaderSizeV2, len);
    return {buffer_.data(), finish_frame(msgid, crc_extra, trimmed, sysid_, compid_, seq_++, buffer_)};
  }

  std::uint8_t sysid() const noexcept { return sysid_; }
  std::uint8_t compid() const noexcept { return compid_; }
  std::uint8_t next_seq() const noexcept { return seq_; }

 private:
  std::uint8_t sysid_;
  std::uint8_t compid_;
  std::uint8_t seq_ = 0;
  FrameBuffer buffer_{};
};

}  // namespace kestrix::mavlink
