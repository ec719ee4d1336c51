#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mavlink/frame.h"
#include "simvehicle/ftp_behaviour.h"
#include "vehicle_core.h"

namespace kestrix::sim {

// The vehicle's MAVLink FTP server over a small virtual file system held in memory: files are
// looked up by their exact path (the leading "/" may be left out, as PX4 allows), so no request
// reaches the host's files. Read-only: OpenFileRO, ReadFile, BurstReadFile (paced),
// TerminateSession, ResetSessions and CalcFileCRC32 (PX4's CRC).
class FtpServer {
 public:
  explicit FtpServer(VehicleCore& core);

  // Handles FILE_TRANSFER_PROTOCOL frames; false for other messages.
  bool receive(const mavlink::Frame& frame);
  void advance();

  void set_behaviour(const FtpBehaviour& behaviour) { behaviour_ = behaviour; }
  void add_file(std::string path, std::vector<std::uint8_t> content);
  const std::vector<std::uint8_t>* file(const std::string& path) const;
  std::size_t open_sessions() const noexcept { return sessions_.size(); }
  // Files opened for reading so far.
  std::size_t files_opened() const noexcept { return files_opened_; }

 private:
  struct Packet {
    std::uint16_t seq = 0;
    std::uint8_t session = 0;
    std::uint8_t opcode = 0;
    std::uint8_t size = 0;
    std::uint8_t req_opcode = 0;
    std::uint8_t burst_complete = 0;
    std::uint32_t offset = 0;
    std::array<std::uint8_t, 239> data{};
  };
  struct Burst {
    std::uint8_t session = 0;
    std::uint32_t offset = 0;
    std::uint16_t seq = 0;  // of the next packet
    std::size_t sent = 0;
  };

  static Packet decode(const std::array<std::uint8_t, 251>& payload);
  // The path a request's data carries.
  static std::string path_of(const Packet& request);
  void send(const Packet& reply, std::uint8_t to_system, std::uint8_t to_component);
  // A reply's header: the next sequence number, the request's session, opcode and offset.
  static Packet reply_to(const Packet& request, std::uint8_t opcode);
  Packet answer(const Packet& request);
  Packet nak(const Packet& request, std::uint8_t error);
  void send_burst_packet();

  VehicleCore& core_;
  FtpBehaviour behaviour_;
  std::map<std::string, std::vector<std::uint8_t>> files_;
  std::map<std::uint8_t, const std::vector<std::uint8_t>*> sessions_;
  std::optional<Burst> burst_;
  std::uint8_t gcs_system_ = 0;
  std::uint8_t gcs_component_ = 0;
  std::optional<std::uint16_t> last_seq_;  // of the last request, answered with last_reply_
  Packet last_reply_;
  std::size_t burst_counter_ = 0;          // burst packets so far, for drop_every
  std::set<std::uint32_t> dropped_;        // offsets already lost once
  SimTime last_advance_{0};
  double budget_ = 0;
  std::size_t files_opened_ = 0;
};

}  // namespace kestrix::sim
