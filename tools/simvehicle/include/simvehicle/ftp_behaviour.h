#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrix::sim {

// How the vehicle's MAVLink FTP server answers, for tests of ground stations.
struct FtpBehaviour {
  bool bursts = true;              // answers BurstReadFile; otherwise refuses it as unknown
  std::size_t burst_packets = 0;   // packets per burst before it reports complete; 0: to the end
  std::size_t drop_every = 0;      // every Nth burst packet is lost on its first sending (0: none)
  bool silent = false;             // ignores FTP altogether
  double packets_per_second = 8000;  // the pace of bursts, in simulated time

  bool operator==(const FtpBehaviour&) const = default;
};

// Which messages the vehicle answers a request for its component metadata with; a message it
// does not offer is refused with MAV_RESULT_UNSUPPORTED.
struct ComponentMetadataBehaviour {
  bool metadata = true;     // COMPONENT_METADATA
  bool information = true;  // COMPONENT_INFORMATION
  bool silent = false;      // neither answers nor acknowledges

  bool operator==(const ComponentMetadataBehaviour&) const = default;
};

// Files every simulated vehicle serves.
inline constexpr std::string_view kFtpTestFilePath = "/sim/test-1mib.bin";
inline constexpr std::size_t kFtpTestFileSize = 1024 * 1024;
// PX4 serves its metadata XZ-compressed and names the general file without a component.
inline constexpr std::string_view kGeneralMetadataPath = "/etc/extras/component_general.json.xz";
// The parameter descriptions the general metadata names, with their CRC.
inline constexpr std::string_view kParameterMetadataPath = "/etc/extras/parameters.json.xz";
// What an ArduPilot vehicle serves as its parameter list with defaults.
inline constexpr std::string_view kParamPackPath = "@PARAM/param.pck?withdefaults=1";
// What a PX4 vehicle names as the location of its general metadata.
inline constexpr std::string_view kGeneralMetadataUri = "mftp://etc/extras/component_general.json.xz";

// Deterministic content of `size` bytes (the test file's).
std::vector<std::uint8_t> ftp_pattern(std::size_t size);
// PX4's CRC-32 (reflected 0xEDB88320, initial value 0, no final inversion; not zlib's). PX4
// gives it over the file as stored in "fileCrc" and CalcFileCRC32, and over the decompressed
// JSON of the general metadata in COMPONENT_METADATA.
std::uint32_t px4_crc32(const std::vector<std::uint8_t>& bytes);
// The CRC a COMPONENT_METADATA answer gives for a general metadata file: over its content after
// XZ decompression (the bytes themselves when they are not XZ).
std::uint32_t px4_general_metadata_crc(const std::vector<std::uint8_t>& file);

}  // namespace kestrix::sim
