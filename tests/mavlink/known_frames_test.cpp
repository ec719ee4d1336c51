// Frames whose bytes and checksums were worked out independently of this codec, bit by bit
// from the protocol's definition of the frame and of CRC-16/MCRF4XX.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "mavlink/mavlink.h"

namespace kestrix::mavlink {
namespace {

const std::vector<std::uint8_t> kHeartbeatV2 = {
    0xFD, 0x09, 0x00, 0x00, 0x07, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x0C, 0x1D,
    0x03, 0x03, 0x6E, 0x75};
const std::vector<std::uint8_t> kHeartbeatV1 = {
    0xFE, 0x09, 0x07, 0x01, 0x01, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x0C, 0x1D, 0x03, 0x03, 0x30, 0x74};
// COMMAND_LONG arm: 33-byte payload sent as 32 bytes (the zero confirmation is cut).
const std::vector<std::uint8_t> kArmCommandV2 = {
    0xFD, 0x20, 0x00, 0x00, 0x2A, 0xFF, 0xBE, 0x4C, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x90, 0x01, 0x01, 0x01, 0x49, 0x89};
// PARAM_VALUE with the "signed" incompatibility flag and a 13-byte signature after the checksum.
const std::vector<std::uint8_t> kSignedParamValueV2 = {
    0xFD, 0x19, 0x01, 0x00, 0xC8, 0x01, 0x01, 0x16, 0x00, 0x00, 0x9A, 0x99, 0x19, 0x3E, 0x13, 0x04, 0x11,
    0x00, 0x4D, 0x50, 0x43, 0x5F, 0x58, 0x59, 0x5F, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x09, 0xB1, 0xB6, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};

// Copies each frame's bytes inside the callback, so they outlive the parser, which ends with this
// function. Callers read only header fields from the returned frames and take the bytes from
// copies, which must not be null.
std::vector<Frame> parse_all(const std::vector<std::uint8_t>& bytes, std::vector<std::vector<std::uint8_t>>* copies) {
  Parser parser;
  std::vector<Frame> frames;
  parser.feed(bytes, [&](const Frame& f) {
    frames.push_back(f);
    copies->emplace_back(f.bytes.begin(), f.bytes.end());
  });
  return frames;
}

// The message that both heartbeat arrays carry. mavlink_version is left at its default, which
// therefore has to agree with the arrays.
Heartbeat px4_hold_heartbeat() {
  Heartbeat hb;
  hb.custom_mode = px4_custom_mode(Px4MainMode::AUTO, Px4AutoSubMode::LOITER);
  hb.type = MavType::QUADROTOR;
  hb.autopilot = MavAutopilot::PX4;
  hb.base_mode = 0x1D;
  hb.system_status = MavState::STANDBY;
  return hb;
}

// 0x6F91 is the published check value of CRC-16/MCRF4XX for the nine ASCII digits.
TEST(Crc, MatchesTheStandardCheckValue) {
  constexpr std::string_view check = "123456789";
  const auto* data = reinterpret_cast<const std::uint8_t*>(check.data());
  EXPECT_EQ(crc_accumulate(data, check.size(), kCrcSeed), 0x6F91);
}

TEST(Crc, CrcExtraFollowsFromNamesAndTypes) {
  // The seed of HEARTBEAT's checksum: name, then each field's type and name in wire order.
  constexpr std::string_view text = "HEARTBEAT uint32_t custom_mode uint8_t type uint8_t autopilot uint8_t base_mode "
                                    "uint8_t system_status uint8_t mavlink_version ";
  // The blank after each word, including the last, is part of the checksummed text. The 16-bit
  // result is then folded into one byte by XOR of its two halves.
  const std::uint16_t crc = crc_accumulate(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), kCrcSeed);
  EXPECT_EQ((crc & 0xFF) ^ (crc >> 8), Heartbeat::kCrcExtra);
}

TEST(KnownFrames, EncoderProducesTheHandMadeBytes) {
  FrameBuffer buf;
  // The arguments after the message are system id, component id and sequence number. The buffer
  // may be longer than the frame, so only the first n bytes are compared.
  std::size_t n = encode_frame(px4_hold_heartbeat(), 1, 1, 7, buf);
  EXPECT_EQ(std::vector<std::uint8_t>(buf.begin(), buf.begin() + n), kHeartbeatV2);

  // The parameters and the confirmation that are not set here must go out as zero to match the
  // array.
  CommandLong arm;
  arm.command = MavCmd::COMPONENT_ARM_DISARM;
  arm.param1 = 1;
  arm.target_system = 1;
  arm.target_component = 1;
  n = encode_frame(arm, 255, 190, 42, buf);
  EXPECT_EQ(std::vector<std::uint8_t>(buf.begin(), buf.begin() + n), kArmCommandV2);
}

TEST(KnownFrames, ParserDecodesHandMadeFramesOfBothVersions) {
  for (const auto* bytes : {&kHeartbeatV2, &kHeartbeatV1}) {
    std::vector<std::vector<std::uint8_t>> copies;
    const auto frames = parse_all(*bytes, &copies);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].version, bytes == &kHeartbeatV2 ? 2 : 1);
    EXPECT_EQ(frames[0].seq, 7);
    EXPECT_EQ(frames[0].sysid, 1);
    EXPECT_EQ(frames[0].compid, 1);
    EXPECT_EQ(copies[0], *bytes);
  }
  // Decodes the version 1 frame as well, inside the callback, and expects the same message that
  // the encoder test sends as version 2.
  Parser parser;
  std::optional<Heartbeat> hb;
  parser.feed(kHeartbeatV1, [&](const Frame& f) { hb = f.decode<Heartbeat>(); });
  ASSERT_TRUE(hb);
  EXPECT_EQ(*hb, px4_hold_heartbeat());
}

TEST(KnownFrames, CutPayloadIsZeroExtended) {
  Parser parser;
  std::optional<CommandLong> cmd;
  parser.feed(kArmCommandV2, [&](const Frame& f) {
    // The frame really holds 32 bytes; decoding must supply the missing 33rd, the confirmation, as
    // zero.
    EXPECT_EQ(f.payload.size(), 32u);
    cmd = f.decode<CommandLong>();
  });
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->command, MavCmd::COMPONENT_ARM_DISARM);
  EXPECT_EQ(cmd->param1, 1.0f);
  EXPECT_EQ(cmd->target_system, 1);
  EXPECT_EQ(cmd->target_component, 1);
  EXPECT_EQ(cmd->confirmation, 0);
}

TEST(KnownFrames, SignatureIsSkipped) {
  Parser parser;
  std::vector<Frame> frames;
  std::optional<ParamValue> value;
  // An unsigned frame follows directly, to show that the parser resumes at the right byte after
  // the signature.
  auto stream = kSignedParamValueV2;
  stream.insert(stream.end(), kHeartbeatV2.begin(), kHeartbeatV2.end());
  parser.feed(stream, [&](const Frame& f) {
    frames.push_back(f);
    // Keeps the value from the first frame; the heartbeat behind it must not replace it.
    if (!value) value = f.decode<ParamValue>();
  });
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[0].is_signed());
  // The frame's bytes include the 13 of the signature.
  EXPECT_EQ(frames[0].bytes.size(), kSignedParamValueV2.size());
  EXPECT_EQ(frames[1].msgid, Heartbeat::kId);
  ASSERT_TRUE(value);
  EXPECT_EQ(text_view(value->param_id), "MPC_XY_P");
  EXPECT_FLOAT_EQ(value->param_value, 0.15f);
  EXPECT_EQ(value->param_count, 1043);
  EXPECT_EQ(value->param_index, 17);
  EXPECT_EQ(value->param_type, MavParamType::REAL32);
  // Signature bytes treated as stray input would be counted here.
  EXPECT_EQ(parser.stats().bytes_dropped, 0u);
}

// PX4 packs the main mode into bits 16 to 23 and the sub mode into bits 24 to 31. POSCTL is 3 <<
// 16 = 196608; AUTO with MISSION is (4 << 24) + (4 << 16) = 67108864 + 262144 = 67371008.
TEST(KnownFrames, ModeNumbersMatchTheAutopilots) {
  EXPECT_EQ(px4_custom_mode(Px4MainMode::POSCTL), 196608u);
  EXPECT_EQ(px4_custom_mode(Px4MainMode::AUTO, Px4AutoSubMode::MISSION), 67371008u);
  EXPECT_EQ(px4_custom_mode(Px4MainMode::AUTO, Px4AutoSubMode::LOITER), 50593792u);
  EXPECT_EQ(px4_custom_mode(Px4MainMode::AUTO, Px4AutoSubMode::RTL), 84148224u);
  EXPECT_EQ(px4_custom_mode(Px4MainMode::AUTO, Px4AutoSubMode::TAKEOFF), 33816576u);
  EXPECT_EQ(px4_custom_mode(Px4MainMode::AUTO, Px4AutoSubMode::LAND), 100925440u);
  // ArduPilot modes are plain numbers, each with a meaning per vehicle type: 4 is GUIDED for a
  // copter but HOLD for a rover.
  EXPECT_EQ(CopterMode::GUIDED, 4);
  EXPECT_EQ(CopterMode::SMART_RTL, 21);
  EXPECT_EQ(PlaneMode::AUTO, 10);
  EXPECT_EQ(RoverMode::HOLD, 4);
  EXPECT_EQ(SubMode::POSHOLD, 16);
}

}  // namespace
}  // namespace kestrix::mavlink
