#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "mavlink/crc.h"
#include "mavlink/frame.h"
#include "mavlink/messages.h"

namespace kestrix::mavlink {

// What a parser has seen. Every byte fed ends up in exactly one place: a delivered frame,
// bytes_dropped, or the parser's pending partial frame. The bytes of an unchecked frame count
// as dropped: nothing vouches for them.
struct ParserStats {
  std::uint64_t frames = 0;            // good frames delivered
  std::uint64_t crc_errors = 0;        // frame starts of a known id whose checksum failed
  std::uint64_t unknown_ids = 0;       // frame starts whose id we do not define (cannot be checked)
  std::uint64_t unchecked_frames = 0;  // of those, the ones handed out as unchecked frames
  std::uint64_t bad_flags = 0;         // MAVLink 2 frame starts with incompatibility flags we lack
  std::uint64_t bytes_dropped = 0;     // bytes that belong to no delivered frame
};

// Streaming MAVLink parser for untrusted input: accepts MAVLink 2 and 1 frames, checks each
// against its message's CRC extra, skips signatures, and after a rejected frame start looks for
// the next start from the byte after it, so a frame hidden behind garbage or a cut-off frame is
// still found. Complete frames are handed out straight from the input; only a frame split
// across two feeds is copied into a fixed buffer. No allocation.
//
// A whole frame of an id we do not define cannot be checked: it is handed to the optional
// `on_unchecked` (its header tells the sender and sequence number, which link health counts)
// and never decoded. Its bytes are searched for frames all the same, but no second unchecked
// frame is reported inside it.
class Parser {
 public:
  // Calls on_frame(const Frame&) for every good frame in `data`, in order.
  template <class OnFrame>
  void feed(std::span<const std::uint8_t> data, OnFrame&& on_frame) {
    feed(data, on_frame, [](const Frame&) {});
  }

  // The same, and on_unchecked(const Frame&) for every whole frame of an unknown id.
  template <class OnFrame, class OnUnchecked>
  void feed(std::span<const std::uint8_t> data, OnFrame&& on_frame, OnUnchecked&& on_unchecked) {
    const std::uint8_t* const begin = data.data();
    const std::uint8_t* p = begin;
    const std::uint8_t* const end = p + data.size();
    const std::uint64_t base = fed_;
    fed_ += data.size();
    while (pending_size_ > 0) {
      if (p == end) return;
      // A serial reader feeds a byte at a time: only copy until the next step is possible.
      const std::size_t take = std::min(pending_need_ - pending_size_, static_cast<std::size_t>(end - p));
      if (take == 1) {
        pending_[pending_size_] = *p;
      } else {
        std::memcpy(pending_.data() + pending_size_, p, take);
      }
      pending_size_ += take;
      p += take;
      if (pending_size_ < pending_need_) return;
      step_pending(on_frame, on_unchecked);
    }
    scan(p, end, base + static_cast<std::uint64_t>(p - begin), on_frame, on_unchecked);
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

  // Checks a candidate frame starting at f with `avail` bytes available and fills `out`; for
  // an unknown id the whole frame is there and `out` is filled too, payload and all.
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
    out.msgid = msgid;
    out.seq = v2 ? f[4] : f[2];
    out.sysid = v2 ? f[5] : f[3];
    out.compid = v2 ? f[6] : f[4];
    out.version = v2 ? 2 : 1;
    out.incompat_flags = v2 ? f[2] : 0;
    out.compat_flags = v2 ? f[3] : 0;
    out.payload = {f + header, len};
    out.bytes = {f, size};
    const MessageInfo* info = find_message_info(msgid);
    if (info == nullptr) return Check::unknown_id;
    std::uint16_t crc = crc_accumulate(f + 1, header - 1 + len, kCrcSeed);
    crc = crc_accumulate(info->crc_extra, crc);
    const std::uint8_t* sum = f + header + len;
    if (sum[0] != (crc & 0xFF) || sum[1] != (crc >> 8)) return Check::bad_crc;
    return Check::ok;
  }

  // A rejected frame start at stream position `at`; an unknown id's whole frame goes out
  // unchecked unless it lies inside the last one that did.
  template <class OnUnchecked>
  void reject(Check c, const Frame& frame, std::uint64_t at, OnUnchecked& on_unchecked) {
    stats_.bytes_dropped += 1;
    if (c == Check::bad_crc) {
      ++stats_.crc_errors;
    } else if (c == Check::unknown_id) {
      ++stats_.unknown_ids;
      if (at >= unchecked_end_) {
        unchecked_end_ = at + frame.bytes.size();
        ++stats_.unchecked_frames;
        on_unchecked(frame);
      }
    } else {
      ++stats_.bad_flags;
    }
  }

  // `pos` is the stream position of p.
  template <class OnFrame, class OnUnchecked>
  void scan(const std::uint8_t* p, const std::uint8_t* end, std::uint64_t pos, OnFrame& on_frame,
            OnUnchecked& on_unchecked) {
    const std::uint8_t* const start = p;
    Frame frame;
    while (p < end) {
      if (*p != kStxV2 && *p != kStxV1) {
        const std::uint8_t* s = p + 1;
        while (s < end && *s != kStxV2 && *s != kStxV1) ++s;
        stats_.bytes_dropped += static_cast<std::uint64_t>(s - p);
        p = s;
        if (p == end) return;
      }
      const std::size_t avail = static_cast<std::size_t>(end - p);
      const Check c = check(p, avail, frame);
      if (c == Check::ok) {
        ++stats_.frames;
        on_frame(static_cast<const Frame&>(frame));
        p += frame.bytes.size();
      } else if (c == Check::need_more) {
        pending_size_ = avail;
        pending_need_ = avail < header_size(*p) ? header_size(*p) : frame_size(p);
        pending_pos_ = pos + static_cast<std::uint64_t>(p - start);
        std::memcpy(pending_.data(), p, pending_size_);
        return;
      } else {
        reject(c, frame, pos + static_cast<std::uint64_t>(p - start), on_unchecked);
        ++p;
      }
    }
  }

  // The pending bytes are enough for the next step: the header is complete (the whole frame's
  // size is now known) or the whole frame is there.
  template <class OnFrame, class OnUnchecked>
  void step_pending(OnFrame& on_frame, OnUnchecked& on_unchecked) {
    Frame frame;
    const Check c = check(pending_.data(), pending_size_, frame);
    if (c == Check::need_more) {  // header just completed; now the whole frame is needed
      pending_need_ = frame_size(pending_.data());
      return;
    }
    if (c == Check::ok) {
      pending_size_ = 0;
      ++stats_.frames;
      on_frame(static_cast<const Frame&>(frame));
      return;
    }
    // Rejected: look again from the byte after its start, in the bytes already taken.
    reject(c, frame, pending_pos_, on_unchecked);
    FrameBuffer rest;
    const std::size_t n = pending_size_ - 1;
    std::memcpy(rest.data(), pending_.data() + 1, n);
    pending_size_ = 0;
    scan(rest.data(), rest.data() + n, pending_pos_ + 1, on_frame, on_unchecked);
  }

  FrameBuffer pending_{};
  std::size_t pending_size_ = 0;
  std::size_t pending_need_ = 0;   // pending bytes needed for the next step
  std::uint64_t pending_pos_ = 0;  // stream position of the pending frame start
  std::uint64_t fed_ = 0;          // bytes fed so far
  std::uint64_t unchecked_end_ = 0;
  ParserStats stats_;
};

}  // namespace kestrix::mavlink
