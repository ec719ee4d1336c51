#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace kestrix::mavlink {

inline constexpr std::uint8_t kStxV1 = 0xFE;
inline constexpr std::uint8_t kStxV2 = 0xFD;
inline constexpr std::size_t kHeaderSizeV1 = 6;
inline constexpr std::size_t kHeaderSizeV2 = 10;
inline constexpr std::size_t kChecksumSize = 2;
inline constexpr std::size_t kSignatureSize = 13;
inline constexpr std::size_t kMaxPayloadSize = 255;
inline constexpr std::size_t kMaxFrameSize = kHeaderSizeV2 + kMaxPayloadSize + kChecksumSize + kSignatureSize;

// Incompatibility flags: the only one defined says a signature follows the checksum.
inline constexpr std::uint8_t kIncompatSigned = 0x01;

using FrameBuffer = std::array<std::uint8_t, kMaxFrameSize>;

// A checked frame as received. The spans point into the parser's input or its buffer and are
// valid only while the frame callback runs.
struct Frame {
  std::uint32_t msgid = 0;
  std::uint8_t sysid = 0;
  std::uint8_t compid = 0;
  std::uint8_t seq = 0;
  std::uint8_t version = 2;  // 1 or 2
  std::uint8_t incompat_flags = 0;
  std::uint8_t compat_flags = 0;
  std::span<const std::uint8_t> payload;  // as sent: trailing zeros may be cut
  std::span<const std::uint8_t> bytes;    // the whole frame, signature included

  bool is_signed() const noexcept { return (incompat_flags & kIncompatSigned) != 0; }

  // Decodes the payload as message M, reading cut-off trailing bytes as zeros. The caller
  // has checked msgid.
  template <class M>
  void decode_into(M& m) const noexcept {
    if (payload.size() >= M::kMaxLength) {
      decode_payload(payload.data(), m);
      return;
    }
    std::array<std::uint8_t, M::kMaxLength> full{};
    std::memcpy(full.data(), payload.data(), payload.size());
    decode_payload(full.data(), m);
  }

  template <class M>
  std::optional<M> decode() const noexcept {
    if (msgid != M::kId) return std::nullopt;
    M m;
    decode_into(m);
    return m;
  }
};

}  // namespace kestrix::mavlink
