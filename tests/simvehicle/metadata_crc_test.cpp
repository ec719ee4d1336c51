// The CRCs a simulated PX4 reports for its metadata files: PX4's own CRC-32, over the general
// file's JSON in COMPONENT_METADATA and over the stored (compressed) bytes in CalcFileCRC32.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../recorded_px4_metadata.h"
#include "mavlink/mavlink.h"
#include "vehicle_harness.h"

namespace kestrix::sim {
namespace {

using namespace mavlink;
using namespace std::chrono_literals;
using testing::config_of;
using testing::VehicleHarness;

// Compares CRC values with recorded ones and then with those of a simulated vehicle. The first
// test runs the library's two CRC functions over recorded compressed files and expects the
// recorded results. The second asks the vehicle for ComponentMetadata, downloads the file its URI
// names through FtpClient, and recomputes both CRCs from the downloaded bytes. FtpClient shares
// the test's harness and clears its record on each request, so the metadata message has to be
// fetched before the first FTP request.
std::vector<std::uint8_t> bytes_of(const unsigned char* data, std::size_t size) { return {data, data + size}; }

TEST(Px4MetadataCrc, ReproducesTheValuesARealVehicleReported) {
  const auto general = bytes_of(kestrix::test::kRecordedGeneralXz, sizeof kestrix::test::kRecordedGeneralXz);
  const auto actuators = bytes_of(kestrix::test::kRecordedActuatorsXz, sizeof kestrix::test::kRecordedActuatorsXz);
  EXPECT_EQ(px4_crc32(general), kestrix::test::kRecordedGeneralXzCrc);
  EXPECT_EQ(px4_general_metadata_crc(general), kestrix::test::kRecordedGeneralJsonCrc);
  EXPECT_EQ(px4_crc32(actuators), kestrix::test::kRecordedActuatorsCrc);
}

// Plays the ground station's side of MAVLink FTP, one request at a time.
class FtpClient {
 public:
  explicit FtpClient(VehicleHarness& h) : h_(h) {}

  struct Reply {
    std::uint8_t opcode = 0;
    std::uint8_t size = 0;
    std::array<std::uint8_t, 239> data{};
    // Reads the first four data bytes: the file size after an open, the CRC after CALCFILECRC. It
    // is 0 when no answer came, because data starts zeroed.
    std::uint32_t u32() const {
      std::uint32_t v = 0;
      std::memcpy(&v, data.data(), 4);
      return v;
    }
  };

  // Clearing the record before sending makes the last FTP message after 40 ms the answer to this
  // request. With no answer the default Reply comes back, whose opcode 0 is neither ACK nor NAK.
  Reply ask(std::uint8_t opcode, std::uint32_t offset = 0, const std::string& path = {}, std::uint8_t size = 0) {
    FileTransferProtocol m;
    m.target_system = 1;
    m.target_component = 1;
    auto& p = m.payload;
    const std::uint16_t seq = seq_++;
    std::memcpy(p.data(), &seq, 2);
    p[3] = opcode;
    // One byte with two meanings: the path's length when a path is sent, otherwise the number of
    // bytes wanted. A path must fit in the 239 data bytes that start at byte 12.
    p[4] = path.empty() ? size : static_cast<std::uint8_t>(path.size());
    std::memcpy(p.data() + 8, &offset, 4);
    std::memcpy(p.data() + 12, path.data(), path.size());
    h_.clear();
    h_.send(m);
    h_.run(40ms);
    const auto answer = h_.last<FileTransferProtocol>();
    Reply r;
    if (!answer) return r;
    r.opcode = answer->payload[3];
    r.size = answer->payload[4];
    std::memcpy(r.data.data(), answer->payload.data() + 12, r.data.size());
    return r;
  }

  std::vector<std::uint8_t> read(const std::string& path) {
    const Reply open = ask(MavFtpOpcode::OPENFILERO, 0, path);
    EXPECT_EQ(open.opcode, MavFtpOpcode::ACK);
    std::vector<std::uint8_t> out;
    // Each read starts at the number of bytes already held, so a 500-byte file comes as 239, 239
    // and 22. A NAK, a missing answer or an empty chunk ends the loop, so it cannot spin but may
    // return a short file.
    while (out.size() < open.u32()) {
      const Reply chunk = ask(MavFtpOpcode::READFILE, static_cast<std::uint32_t>(out.size()), {}, 239);
      if (chunk.opcode != MavFtpOpcode::ACK || chunk.size == 0) break;
      out.insert(out.end(), chunk.data.begin(), chunk.data.begin() + chunk.size);
    }
    ask(MavFtpOpcode::TERMINATESESSION);
    return out;
  }

 private:
  VehicleHarness& h_;
  // Wraps to 0 after 65535. Replies are not matched against it; ask() relies on the cleared record
  // instead.
  std::uint16_t seq_ = 0;
};

TEST(Px4MetadataCrc, TheSimulatedVehicleReportsThemAsPx4Does) {
  VehicleHarness h(config_of(Autopilot::px4));
  h.command(MavCmd::REQUEST_MESSAGE, {static_cast<float>(ComponentMetadata::kId)});
  h.run(40ms);
  const auto metadata = h.last<ComponentMetadata>();
  ASSERT_TRUE(metadata);
  // A URI that fills the whole field has no terminating zero, hence the bounded length.
  const std::string uri(metadata->uri.data(), strnlen(metadata->uri.data(), metadata->uri.size()));
  EXPECT_EQ(uri, "mftp://etc/extras/component_general.json.xz");

  FtpClient ftp(h);
  // The path as the URI gives it, without the leading "/".
  const auto general = ftp.read("etc/extras/component_general.json.xz");
  ASSERT_GT(general.size(), 6u);
  EXPECT_EQ(general[0], 0xFD);  // XZ
  EXPECT_EQ(metadata->file_crc, px4_general_metadata_crc(general));
  EXPECT_NE(metadata->file_crc, px4_crc32(general));

  const auto crc = ftp.ask(MavFtpOpcode::CALCFILECRC, 0, "etc/extras/component_general.json.xz");
  EXPECT_EQ(crc.opcode, MavFtpOpcode::ACK);
  EXPECT_EQ(crc.size, 4);
  EXPECT_EQ(crc.u32(), px4_crc32(general));

  const auto missing = ftp.ask(MavFtpOpcode::CALCFILECRC, 0, "/etc/extras/none.json.xz");
  EXPECT_EQ(missing.opcode, MavFtpOpcode::NAK);
  EXPECT_EQ(missing.data[0], MavFtpErr::FILENOTFOUND);
  // Only read() opened a file; neither CALCFILECRC request, answered or refused, may count as an
  // open.
  EXPECT_EQ(h.vehicle().ftp_files_opened(), 1u);
}

}  // namespace
}  // namespace kestrix::sim
