// Every defined message goes through encoder and parser and comes back unchanged, with and
// without trailing zeros (which the encoder cuts and the decoder restores).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "mavlink/mavlink.h"

namespace kestrix::mavlink {
namespace {

// Random payload bytes decoded into M; the last `zeros` bytes are zero.
template <class M>
std::vector<std::uint8_t> random_payload(std::mt19937& rng, std::size_t zeros) {
  std::vector<std::uint8_t> bytes(M::kMaxLength);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng() % 255 + 1);
  for (std::size_t i = 0; i < zeros && i < bytes.size(); ++i) bytes[bytes.size() - 1 - i] = 0;
  return bytes;
}

template <class M>
void survives_encode_parse_decode() {
  SCOPED_TRACE(M::kName);
  std::mt19937 rng(M::kId + 1);
  // Whole payload, one cut byte, only extensions cut, and all zeros (sent as one byte).
  const std::size_t cuts[] = {0, 1, std::size_t(M::kMaxLength - M::kMinLength), M::kMaxLength};
  for (std::size_t zeros : cuts) {
    SCOPED_TRACE(zeros);
    const auto payload = random_payload<M>(rng, zeros);
    M original;
    decode_payload(payload.data(), original);

    FrameBuffer buf;
    const std::size_t size = encode_frame(original, 3, 4, 5, buf);
    const std::size_t sent = zeros >= M::kMaxLength ? 1 : M::kMaxLength - zeros;
    EXPECT_EQ(size, kHeaderSizeV2 + sent + kChecksumSize);

    Parser parser;
    int frames = 0;
    parser.feed(std::span<const std::uint8_t>(buf.data(), size), [&](const Frame& f) {
      ++frames;
      EXPECT_EQ(f.msgid, M::kId);
      EXPECT_EQ(f.sysid, 3);
      EXPECT_EQ(f.compid, 4);
      EXPECT_EQ(f.seq, 5);
      const auto decoded = f.decode<M>();
      ASSERT_TRUE(decoded);
      // Compare the bytes: random floats may be NaN, which == would call different.
      std::vector<std::uint8_t> again(M::kMaxLength);
      encode_payload(*decoded, again.data());
      EXPECT_EQ(again, payload);
    });
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(parser.stats().bytes_dropped, 0u);
  }
}

template <class M>
void table_agrees_with_the_struct() {
  const MessageInfo* info = find_message_info(M::kId);
  ASSERT_NE(info, nullptr) << M::kName;
  EXPECT_EQ(info->crc_extra, M::kCrcExtra) << M::kName;
  EXPECT_EQ(info->min_length, M::kMinLength) << M::kName;
  EXPECT_EQ(info->max_length, M::kMaxLength) << M::kName;
  EXPECT_EQ(info->name, M::kName);
}

// One test over every message: a typed test per message costs minutes of compiling.
template <class... M>
void for_every_message(MessageList<M...>) {
  (survives_encode_parse_decode<M>(), ...);
  (table_agrees_with_the_struct<M>(), ...);
}

TEST(MessageRoundTrip, EveryMessageSurvivesEncodeParseDecodeAndAgreesWithTheTable) {
  for_every_message(AllMessages{});
}

TEST(MessageTable, KnowsTheMessagesArduPilotAndPx4StreamBesidesTheCoresOwn) {
  for (std::uint32_t id : {2u /* SYSTEM_TIME */, 62u /* NAV_CONTROLLER_OUTPUT */, 125u /* POWER_STATUS */,
                           152u /* MEMINFO */, 178u /* AHRS2 */, 193u /* EKF_STATUS_REPORT */, 230u /* ESTIMATOR_STATUS */,
                           241u /* VIBRATION */, 10001u /* UAVIONIX_ADSB_OUT_CFG */, 11030u /* ESC_TELEMETRY_1_TO_4 */,
                           12920u, 42000u /* ICAROUS_HEARTBEAT */}) {
    EXPECT_NE(find_message_info(id), nullptr) << id;
  }
  for (std::uint32_t id : {369u, 441u, 511u, 512u, 9999u, 0x30039u}) {  // newer dialects, or none
    EXPECT_EQ(find_message_info(id), nullptr) << id;
  }
}

TEST(MessageVisit, DispatchesByIdAndRejectsUnknownIds) {
  FrameEncoder encoder(1, 1);
  StatusText text;
  text.severity = MavSeverity::WARNING;
  set_text(text.text, "Low battery");
  const auto bytes = encoder.encode(text);
  Parser parser;
  bool visited = false;
  parser.feed(bytes, [&](const Frame& f) {
    EXPECT_TRUE(visit_message(f, [&](const auto& m) {
      using T = std::decay_t<decltype(m)>;
      if constexpr (std::is_same_v<T, StatusText>) {
        visited = true;
        EXPECT_EQ(text_view(m.text), "Low battery");
      }
    }));
    Frame unknown = f;
    unknown.msgid = 9999;
    EXPECT_FALSE(visit_message(unknown, [](const auto&) {}));
  });
  EXPECT_TRUE(visited);
}

TEST(FrameEncoder, SequenceCountsUpAndWraps) {
  FrameEncoder encoder(9, 1);
  Heartbeat hb;
  std::vector<int> seqs;
  Parser parser;
  for (int i = 0; i < 258; ++i) {
    parser.feed(encoder.encode(hb), [&](const Frame& f) { seqs.push_back(f.seq); });
  }
  ASSERT_EQ(seqs.size(), 258u);
  EXPECT_EQ(seqs[0], 0);
  EXPECT_EQ(seqs[255], 255);
  EXPECT_EQ(seqs[256], 0);
}

}  // namespace
}  // namespace kestrix::mavlink
