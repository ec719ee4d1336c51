// The parser on hostile streams: it must hand out exactly the good frames, whatever surrounds
// them and however the stream is cut into reads, and account for every byte it dropped.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "mavlink/mavlink.h"

namespace kestrix::mavlink {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <class M>
Bytes frame_of(const M& m, std::uint8_t seq) {
  FrameBuffer buf;
  const std::size_t n = encode_frame(m, 1, 1, seq, buf);
  return {buf.begin(), buf.begin() + n};
}

void append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

// A good frame for every seq, each a different kind of telemetry.
Bytes good_frame(std::uint8_t seq) {
  switch (seq % 4) {
    case 0: {
      GlobalPositionInt m;
      m.lat = 240000000 + seq;
      m.lon = 1210000000;
      m.relative_alt = 30000;
      return frame_of(m, seq);
    }
    case 1: {
      Attitude m;
      m.roll = 0.1f * seq;
      m.yaw = 1.5f;
      return frame_of(m, seq);
    }
    case 2: {
      StatusText m;
      set_text(m.text, "Takeoff");
      return frame_of(m, seq);
    }
    default: {
      Heartbeat m;
      m.custom_mode = seq;
      return frame_of(m, seq);
    }
  }
}

struct Collected {
  std::vector<Bytes> frames;
  ParserStats stats;
  std::size_t pending = 0;
};

// Feeds `stream` in chunks whose sizes come from `chunk`.
template <class Chunk>
Collected run(const Bytes& stream, Chunk chunk) {
  Parser parser;
  Collected out;
  std::size_t at = 0;
  while (at < stream.size()) {
    const std::size_t n = std::min(stream.size() - at, std::max<std::size_t>(1, chunk()));
    parser.feed(std::span<const std::uint8_t>(stream.data() + at, n),
                [&](const Frame& f) { out.frames.emplace_back(f.bytes.begin(), f.bytes.end()); });
    at += n;
  }
  out.stats = parser.stats();
  out.pending = parser.pending_size();
  return out;
}

// A stream mixing good frames with the faults a radio link produces, and the good frames
// that should come out of it.
struct Hostile {
  Bytes stream;
  std::vector<Bytes> good;
};

Hostile hostile_stream() {
  Hostile h;
  std::mt19937 rng(7);
  std::uint8_t seq = 0;
  auto add_good = [&] {
    h.good.push_back(good_frame(seq++));
    append(h.stream, h.good.back());
  };
  for (int round = 0; round < 40; ++round) {
    add_good();
    switch (round % 8) {
      case 0: {  // line noise, with frame-start bytes in it
        for (int i = 0; i < 17; ++i) h.stream.push_back(static_cast<std::uint8_t>(rng()));
        h.stream.push_back(kStxV2);
        h.stream.push_back(kStxV1);
        break;
      }
      case 1: {  // a frame cut short: its claimed length swallows the start of the next one
        Bytes cut = good_frame(200);
        cut.resize(cut.size() / 2);
        append(h.stream, cut);
        break;
      }
      case 2: {  // a flipped payload bit
        Bytes bad = good_frame(201);
        bad[12] ^= 0x10;
        append(h.stream, bad);
        break;
      }
      case 3: {  // a flipped checksum byte
        Bytes bad = good_frame(202);
        bad.back() ^= 0xFF;
        append(h.stream, bad);
        break;
      }
      case 4: {  // a well-formed frame of an id we do not define
        Bytes other = good_frame(203);
        other[7] = 0x39;  // id 0x30039, far beyond ours
        other[9] = 0x03;
        append(h.stream, other);
        break;
      }
      case 5: {  // unsupported incompatibility flags
        Bytes other = good_frame(204);
        other[2] = 0x80;
        append(h.stream, other);
        break;
      }
      case 6: {  // a lone start byte claiming the longest payload, right before a good frame
        h.stream.push_back(kStxV2);
        h.stream.push_back(0xFF);
        break;
      }
      default:
        break;  // two good frames back to back
    }
  }
  add_good();
  return h;
}

TEST(Parser, HostileStreamYieldsExactlyTheGoodFrames) {
  const Hostile h = hostile_stream();
  std::mt19937 rng(11);
  struct Case {
    const char* name;
    std::function<std::size_t()> chunk;
  };
  const Case cases[] = {
      {"whole", [] { return std::size_t(1) << 30; }},
      {"byte by byte", [] { return std::size_t(1); }},
      {"random reads", [&] { return std::size_t(rng() % 64 + 1); }},
      {"datagram-sized reads", [] { return std::size_t(280); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Collected out = run(h.stream, c.chunk);
    EXPECT_EQ(out.frames, h.good);
    EXPECT_EQ(out.stats.frames, h.good.size());
    std::size_t good_bytes = 0;
    for (const auto& f : h.good) good_bytes += f.size();
    EXPECT_EQ(good_bytes + out.stats.bytes_dropped + out.pending, h.stream.size());
    EXPECT_EQ(out.pending, 0u);
    EXPECT_GE(out.stats.crc_errors, 10u);  // the cut and flipped frames at least
    EXPECT_GE(out.stats.unknown_ids, 5u);
    EXPECT_GE(out.stats.bad_flags, 5u);
  }
}

TEST(Parser, PartialFrameWaitsForTheRest) {
  const Bytes f = good_frame(3);
  Parser parser;
  int frames = 0;
  parser.feed(std::span<const std::uint8_t>(f.data(), 5), [&](const Frame&) { ++frames; });
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(parser.pending_size(), 5u);
  parser.feed(std::span<const std::uint8_t>(f.data() + 5, f.size() - 5), [&](const Frame&) { ++frames; });
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(parser.pending_size(), 0u);
  parser.feed(std::span<const std::uint8_t>(f.data(), 3), [&](const Frame&) { ++frames; });
  parser.reset();
  EXPECT_EQ(parser.stats().bytes_dropped, 3u);
  parser.feed(f, [&](const Frame&) { ++frames; });
  EXPECT_EQ(frames, 2);
}

TEST(Parser, ZeroLengthAndLongerThanKnownPayloadsAreAccepted) {
  // A newer sender may add extension fields we do not know: the frame is still good and our
  // fields decode. A frame cut to nothing decodes as all zeros.
  for (std::size_t len : {std::size_t(Heartbeat::kMaxLength + 4), std::size_t(0)}) {
    SCOPED_TRACE(len);
    Bytes f = {kStxV2, static_cast<std::uint8_t>(len), 0, 0, 9, 1, 1, 0, 0, 0};
    f.resize(f.size() + len, 0x11);
    std::uint16_t crc = crc_accumulate(f.data() + 1, f.size() - 1, kCrcSeed);
    crc = crc_accumulate(Heartbeat::kCrcExtra, crc);
    f.push_back(crc & 0xFF);
    f.push_back(crc >> 8);
    Parser parser;
    std::optional<Heartbeat> hb;
    parser.feed(f, [&](const Frame& frame) { hb = frame.decode<Heartbeat>(); });
    ASSERT_TRUE(hb);
    EXPECT_EQ(hb->custom_mode, len ? 0x11111111u : 0u);
    EXPECT_EQ(hb->mavlink_version, len ? 0x11 : 0);
  }
}

// A frame of a newer dialect: well formed, of an id we do not define, with frame starts in its
// payload.
Bytes newer_dialect_frame(std::uint8_t seq) {
  Bytes f = {kStxV2, 20, 0, 0, seq, 1, 1, 0x39, 0x30, 0x03};  // id 0x33039
  for (int i = 0; i < 20; ++i) f.push_back(i % 3 == 0 ? kStxV2 : static_cast<std::uint8_t>(0x40 + i));
  f.push_back(0x12);
  f.push_back(0x34);
  return f;
}

TEST(Parser, WholeFramesOfUnknownIdsGoOutUncheckedOnce) {
  // Their sequence numbers matter to link health: each one is reported once, however the
  // stream is cut, and the good frames around them all come out.
  Bytes stream;
  std::vector<Bytes> good;
  for (std::uint8_t seq = 0; seq < 40; ++seq) {
    if (seq % 3 == 1) {
      append(stream, newer_dialect_frame(seq));
    } else {
      good.push_back(good_frame(seq));
      append(stream, good.back());
    }
  }
  for (std::size_t chunk : {std::size_t(1) << 30, std::size_t(1), std::size_t(7), std::size_t(280)}) {
    SCOPED_TRACE(chunk);
    Parser parser;
    std::vector<Bytes> frames;
    std::vector<int> unchecked;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      const std::size_t n = std::min(chunk, stream.size() - at);
      parser.feed(
          std::span<const std::uint8_t>(stream.data() + at, n),
          [&](const Frame& f) { frames.emplace_back(f.bytes.begin(), f.bytes.end()); },
          [&](const Frame& f) {
            EXPECT_EQ(f.msgid, 0x33039u);
            EXPECT_EQ(f.bytes.size(), 32u);
            unchecked.push_back(f.seq);
          });
    }
    EXPECT_EQ(frames, good);
    EXPECT_EQ(unchecked, (std::vector<int>{1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 34, 37}));
    EXPECT_EQ(parser.stats().unchecked_frames, 13u);
    EXPECT_EQ(parser.pending_size(), 0u);
  }
}

TEST(Parser, RandomBytesNeverYieldAFrame) {
  // Random input only passes by a CRC collision; over this much input there is none, and the
  // parser must neither crash nor lose track of bytes.
  std::mt19937 rng(3);
  Bytes noise(1 << 20);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng() % 4 == 0 ? kStxV2 : rng());
  const Collected out = run(noise, [&] { return std::size_t(rng() % 300 + 1); });
  EXPECT_TRUE(out.frames.empty());
  EXPECT_EQ(out.stats.bytes_dropped + out.pending, noise.size());
}

}  // namespace
}  // namespace kestrix::mavlink
