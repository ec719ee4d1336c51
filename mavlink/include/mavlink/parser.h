#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "mavlink/crc.h"
#include "mavlink/frame.h"
#include "mavlink/messages.h"

namespace kestrix::mavlink {

// What a parser has seen. Every byte fed ends up in exactly one place: a delivered frame,
// bytes_dropped, or the parser's pending partial frame.
struct ParserStats {
  std::uint64_t frames = 0;         // good frames delivered
  std::uint64_t crc_errors = 0;     // frame starts of a known id whose checksum failed
  std::uint64_t unknown_ids = 0;    // frame starts whose id we do not define (cannot be checked)
  std::uint64_t bad_flags = 0;      // MAVLink 2 frame starts with incompatibility flags we lack
  std::uint64_t bytes_dropped = 0;  // bytes that belong to no delivered frame
};

// Streaming MAVLink parser for untrusted input: accepts MAVLink 2 and 1 frames, checks each
// against its message's CRC extra, skips signatures, and after a rejected frame start looks for
// the next start from the byte after it, so a frame hidden behind garbage or a cut-off frame is
// still found. Complete frames are handed out straight from the input; only a frame split
// across two feeds is copied into a fixed buffer. No allocation.
class Parser {
 public:
  // Calls on_frame(const Frame&) for every good frame in `data`, in order.
  template <class OnFrame>
  void feed(std::span<const std::uint8_t> data, OnFrame&& on_frame) {
    const std::uint8_t* p = data.data();
    const std::uint8_t* const end = p + data.size();
    while (pending_size_ > 0) {
      if (p == end) return;
      p = continue_pending(p, end, on_frame);
    }
    scan(p, end, on_frame);
  }

  const ParserStats& stats() const noexcept { return stats_; }
  std::size_t pending_size() const noexcept { return pending_size_; }

  // Forgets a partial frame (e.g. when the link is reopened) and counts it as dropped.
  void reset() noexcept {
    stats_.bytes_dropped += pending_size_;
    pending_size_ = 0;
  }

 private:
  enum class Check { ok, bad_crc, unknown_id, bad_flags, need_more };

  static std::size_t header_size(std::uint8_t stx) noexcept {
    return stx == kStxV2 ? kHeaderSizeV2 : kHeaderSizeV1;
  }

  // Frame length from a complete header, or 0 when the header itself is unacceptable.
  static std::size_t frame_size(const std::uint8_t* f) noexcept {
    if (f[0] == kStxV2) {
      if ((f[2] & ~kIncompatSigned) != 0) return 0;
      return kHeaderSizeV2 + f[1] + kChecksumSize + ((f[2] & kIncompatSigned) ? kSignatureSize : 0);
    }
    return kHeaderSizeV1 + f[1] + kChecksumSize;
  }

  // Checks a candidate frame starting at f with `avail` bytes available and fills `out`.
  Check check(const std::uint8_t* f, std::size_t avail, Frame& out) const noexcept {
    const bool v2 = f[0] == kStxV2;
    const std::size_t header = v2 ? kHeaderSizeV2 : kHeaderSizeV1;
    if (avail < header) return Check::need_more;
    const std::size_t size = frame_size(f);
    if (size == 0) return Check::bad_flags;
    if (avail < size) return Check::need_more;
    const std::uint8_t len = f[1];
    const std::uint32_t msgid = v2 ? (std::uint32_t(f[7]) | (std::uint32_t(f[8]) << 8) | (std::uint32_t(f[9]) << 16))
                                   : std::uint32_t(f[5]);
    const MessageInfo* info = find_message_info(msgid);
    if (info == nullptr) return Check::unknown_id;
    std::uint16_t crc = crc_accumulate(f + 1, header - 1 + len, kCrcSeed);
    crc = crc_accumulate(info->crc_extra, crc);
    const std::uint8_t* sum = f + header + len;
    if (sum[0] != (crc & 0xFF) || sum[1] != (crc >> 8)) return Check::bad_crc;
    out.msgid = msgid;
    out.seq = v2 ? f[4] : f[2];
    out.sysid = v2 ? f[5] : f[3];
    out.compid = v2 ? f[6] : f[4];
    out.version = v2 ? 2 : 1;
    out.incompat_flags = v2 ? f[2] : 0;
    out.compat_flags = v2 ? f[3] : 0;
    out.payload = {f + header, len};
    out.bytes = {f, size};
    return Check::ok;
  }

  void count_reject(Check c) noexcept {
    stats_.bytes_dropped += 1;
    if (c == Check::bad_crc) ++stats_.crc_errors;
    else if (c == Check::unknown_id) ++stats_.unknown_ids;
    else ++stats_.bad_flags;
  }

  template <class OnFrame>
  void scan(const std::uint8_t* p, const std::uint8_t* end, OnFrame& on_frame) {
    Frame frame;
    while (p < end) {
      if (*p != kStxV2 && *p != kStxV1) {
        const std::uint8_t* s = p + 1;
        while (s < end && *s != kStxV2 && *s != kStxV1) ++s;
        stats_.bytes_dropped += static_cast<std::uint64_t>(s - p);
        p = s;
        if (p == end) return;
      }
      const Check c = check(p, static_cast<std::size_t>(end - p), frame);
      if (c == Check::ok) {
        ++stats_.frames;
        on_frame(static_cast<const Frame&>(frame));
        p += frame.bytes.size();
      } else if (c == Check::need_more) {
        pending_size_ = static_cast<std::size_t>(end - p);
        std::memcpy(pending_.data(), p, pending_size_);
        return;
      } else {
        count_reject(c);
        ++p;
      }
    }
  }

  // Adds input to the pending partial frame; returns where the unused input starts.
  template <class OnFrame>
  const std::uint8_t* continue_pending(const std::uint8_t* p, const std::uint8_t* end, OnFrame& on_frame) {
    std::size_t need = header_size(pending_[0]);
    if (pending_size_ >= need) need = frame_size(pending_.data());  // header already complete
    while (true) {
      if (need > pending_size_) {
        const std::size_t take = std::min(need - pending_size_, static_cast<std::size_t>(end - p));
        std::memcpy(pending_.data() + pending_size_, p, take);
        pending_size_ += take;
        p += take;
        if (pending_size_ < need) return p;  // input used up
      }
      Frame frame;
      const Check c = check(pending_.data(), pending_size_, frame);
      if (c == Check::need_more) {  // header just completed; now the whole frame is needed
        need = frame_size(pending_.data());
        continue;
      }
      if (c == Check::ok) {
        pending_size_ = 0;
        ++stats_.frames;
        on_frame(static_cast<const Frame&>(frame));
        return p;
      }
      // Rejected: look again from the byte after its start, in the bytes already taken.
      count_reject(c);
      FrameBuffer rest;
      const std::size_t n = pending_size_ - 1;
      std::memcpy(rest.data(), pending_.data() + 1, n);
      pending_size_ = 0;
      scan(rest.data(), rest.data() + n, on_frame);
      return p;
    }
  }

  FrameBuffer pending_{};
  std::size_t pending_size_ = 0;
  ParserStats stats_;
};

}  // namespace kestrix::mavlink
