/*
 * Serves files held in memory over MAVLink FTP. The constructor builds the files; receive then
 * decodes each request and either replies at once through answer or, for a burst read, only
 * records the burst. Its packets go out later from advance, which must be called regularly as
 * simulated time moves on. Sessions point at contents inside files_, so a file must stay in place
 * while a session has it open. One burst and one remembered reply exist for the whole server, not
 * per client.
 */
#include "ftp_server.h"

#include <algorithm>
#include <array>

#include "mavlink/enums.h"
#include "mavlink/messages.h"
#include "mavlink/wire.h"
#include "metadata_files.h"
#include "xz_codec.h"

namespace kestrix::sim {

using namespace mavlink;

namespace {
constexpr std::size_t kMaxSessions = 4;
// The 251 payload bytes less the 12 header bytes that decode and send lay out.
constexpr std::size_t kMaxData = 239;
}  // namespace

// A linear congruential generator with a fixed start, so a given size always yields the same bytes
// and a download can be checked against them. The top byte is taken because the low bits of such a
// generator repeat after short periods.
std::vector<std::uint8_t> ftp_pattern(std::size_t size) {
  std::vector<std::uint8_t> out(size);
  std::uint32_t x = 0x12345678u;
  for (auto& byte : out) {
    x = x * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

// Uses the polynomial of the common CRC-32 but starts at 0 and does not invert the result, so the
// values differ from zlib's. Empty input gives 0, and leading zero bytes leave the result
// unchanged.
std::uint32_t px4_crc32(const std::vector<std::uint8_t>& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
      // applied only for a set bit, without a branch.
      for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0;
  for (std::uint8_t b : bytes) crc = table[(crc ^ b) & 0xFFu] ^ (crc >> 8);
  return crc;
}

// Covers the JSON itself, so a compressed and a plain copy give the same value. Data that starts
// as xz but can't be unpacked gives 0, which is also the CRC of an empty file.
std::uint32_t px4_general_metadata_crc(const std::vector<std::uint8_t>& file) {
  if (!is_xz(file)) return px4_crc32(file);
  const auto json = xz_decompress(file);
  return json ? px4_crc32(*json) : 0;
}

FtpServer::FtpServer(VehicleCore& core) : core_(core) {
  add_file(std::string(kFtpTestFilePath), ftp_pattern(kFtpTestFileSize));
  if (core_.config.autopilot == Autopilot::ardupilot) {
    add_file(std::string(kParamPackPath), ardupilot_param_pack(core_.params));
  }
  // As PX4 keeps them: compressed, the general file naming the parameter file by a URI
  // without component and with the CRC of its compressed bytes.
  auto parameters = xz_compress(px4_parameter_metadata(core_.params));
  // Must be built before parameters is moved into files_ below, since the CRC is taken over those
  // bytes.
  const std::string general =
      R"({"version":1,"metadataTypes":[{"type":1,"uri":"mftp://etc/extras/parameters.json.xz","fileCrc":)" +
      std::to_string(px4_crc32(parameters)) + "}]}";
  add_file(std::string(kParameterMetadataPath), std::move(parameters));
  add_file(std::string(kGeneralMetadataPath), xz_compress(std::vector<std::uint8_t>(general.begin(), general.end())));
}

void FtpServer::add_file(std::string path, std::vector<std::uint8_t> content) {
  files_[std::move(path)] = std::move(content);
}

const std::vector<std::uint8_t>* FtpServer::file(const std::string& path) const {
  // PX4 takes paths with and without the leading "/" ("etc/extras/…" from the URI).
  auto it = files_.find(path);
  // Only a missing slash is made up for; a request with a leading slash must match the stored path
  // exactly.
  if (it == files_.end() && !path.empty() && path.front() != '/') it = files_.find('/' + path);
  return it == files_.end() ? nullptr : &it->second;
}

// Relies on decode having limited size to the data array. The path ends at the first NUL or,
// without one, after size bytes.
std::string FtpServer::path_of(const Packet& request) {
  std::string path(request.data.begin(), request.data.begin() + request.size);
  path.erase(std::find(path.begin(), path.end(), '\0'), path.end());
  return path;
}

FtpServer::Packet FtpServer::decode(const std::array<std::uint8_t, 251>& p) {
  Packet packet;
  wire::get(p.data(), packet.seq);
  packet.session = p[2];
  packet.opcode = p[3];
  // A size byte may claim up to 255; the limit of 239 keeps later reads inside data.
  packet.size = static_cast<std::uint8_t>(std::min<std::size_t>(p[4], kMaxData));
  packet.req_opcode = p[5];
  packet.burst_complete = p[6];
  wire::get(p.data() + 8, packet.offset);
  std::copy(p.begin() + 12, p.end(), packet.data.begin());
  return packet;
}

void FtpServer::send(const Packet& reply, std::uint8_t to_system, std::uint8_t to_component) {
  FileTransferProtocol m;
  m.target_system = to_system;
  m.target_component = to_component;
  auto& p = m.payload;
  wire::put(p.data(), reply.seq);
  p[2] = reply.session;
  p[3] = reply.opcode;
  p[4] = reply.size;
  p[5] = reply.req_opcode;
  p[6] = reply.burst_complete;
  wire::put(p.data() + 8, reply.offset);
  std::copy(reply.data.begin(), reply.data.end(), p.begin() + 12);
  core_.send(m);
}

FtpServer::Packet FtpServer::reply_to(const Packet& request, std::uint8_t opcode) {
  Packet reply;
  // The cast wraps the number, so request 65535 is answered with 0.
  reply.seq = static_cast<std::uint16_t>(request.seq + 1);
  reply.session = request.session;
  reply.opcode = opcode;
  reply.req_opcode = request.opcode;
  reply.offset = request.offset;
  return reply;
}

FtpServer::Packet FtpServer::nak(const Packet& request, std::uint8_t error) {
  Packet reply = reply_to(request, MavFtpOpcode::NAK);
  reply.size = 1;
  reply.data[0] = error;
  return reply;
}

// Changes session state, so receive must not call it twice for one request. Burst reads never get
// here, as receive handles them first.
FtpServer::Packet FtpServer::answer(const Packet& request) {
  Packet reply = reply_to(request, MavFtpOpcode::ACK);
  switch (request.opcode) {
    case MavFtpOpcode::OPENFILERO: {
      const auto* content = file(path_of(request));
      if (!content) return nak(request, MavFtpErr::FILENOTFOUND);
      if (sessions_.size() >= kMaxSessions) return nak(request, MavFtpErr::NOSESSIONSAVAILABLE);
      // Takes the lowest free number. The check above leaves at most three sessions open, so the
      // result is 0 to 3.
      std::uint8_t session = 0;
      while (sessions_.contains(session)) ++session;
      sessions_[session] = content;
      ++files_opened_;
      reply.session = session;
      reply.size = 4;
      wire::put(reply.data.data(), static_cast<std::uint32_t>(content->size()));
      return reply;
    }
    case MavFtpOpcode::CALCFILECRC: {
      // Over the file as stored, with PX4's CRC.
      const auto* content = file(path_of(request));
      if (!content) return nak(request, MavFtpErr::FILENOTFOUND);
      reply.size = 4;
      wire::put(reply.data.data(), px4_crc32(*content));
      return reply;
    }
    case MavFtpOpcode::READFILE: {
      const auto it = sessions_.find(request.session);
      if (it == sessions_.end()) return nak(request, MavFtpErr::INVALIDSESSION);
      const auto& content = *it->second;
      // Must come before the subtraction below, which would wrap around for an offset past the
      // end.
      if (request.offset >= content.size()) return nak(request, MavFtpErr::EOF_);
      // A size of 0 asks for as much as fits. In a 500-byte file, a read of 239 at offset 478
      // returns the last 22 bytes.
      const std::size_t count = std::min<std::size_t>({request.size == 0 ? kMaxData : request.size, kMaxData,
                                                        content.size() - request.offset});
      std::copy_n(content.begin() + request.offset, count, reply.data.begin());
      reply.size = static_cast<std::uint8_t>(count);
      return reply;
    }
    case MavFtpOpcode::TERMINATESESSION:
      if (sessions_.erase(request.session) == 0) return nak(request, MavFtpErr::INVALIDSESSION);
      if (burst_ && burst_->session == request.session) burst_.reset();
      return reply;
    case MavFtpOpcode::RESETSESSION:
      sessions_.clear();
      burst_.reset();
      return reply;
    default:
      return nak(request, MavFtpErr::UNKNOWNCOMMAND);
  }
}

// True means the message was an FTP one and needs no other handler, even if it was meant for
// another system or the server is set to stay silent.
bool FtpServer::receive(const Frame& f) {
  if (f.msgid != FileTransferProtocol::kId) return false;
  const auto m = *f.decode<FileTransferProtocol>();
  if (!core_.addressed_to_us(m.target_system, m.target_component) || behaviour_.silent) return true;
  // Kept because burst packets are sent from advance, where no request frame is at hand.
  gcs_system_ = f.sysid;
  gcs_component_ = f.compid;
  const Packet request = decode(m.payload);
  if (request.opcode == MavFtpOpcode::BURSTREADFILE) {
    // Every burst request starts the burst afresh, a repeated one too.
    const auto it = sessions_.find(request.session);
    Packet refusal;
    if (!behaviour_.bursts) {
      refusal = nak(request, MavFtpErr::UNKNOWNCOMMAND);
    } else if (it == sessions_.end()) {
      refusal = nak(request, MavFtpErr::INVALIDSESSION);
    } else if (request.offset >= it->second->size()) {
      refusal = nak(request, MavFtpErr::EOF_);
    } else {
      // Replaces any burst still running. The first packet carries the request's number plus one,
      // like an ordinary reply, and the following ones count on from there.
      burst_ = Burst{request.session, request.offset, static_cast<std::uint16_t>(request.seq + 1), 0};
      // Drops the remembered reply, so the next ordinary request is answered afresh whatever its
      // number.
      last_seq_.reset();
      return true;
    }
    burst_.reset();
    send(refusal, f.sysid, f.compid);
    return true;
  }
  // A repeated request (its answer was lost) gets the same answer again.
  if (last_seq_ && *last_seq_ == request.seq) {
    send(last_reply_, f.sysid, f.compid);
    return true;
  }
  // Remembering the reply keeps a repeat from acting twice: a repeated open would take a second
  // session, and a repeated terminate would be refused.
  last_seq_ = request.seq;
  last_reply_ = answer(request);
  send(last_reply_, f.sysid, f.compid);
  return true;
}

// Needs burst_ to be set and its session open; advance checks both before each call.
void FtpServer::send_burst_packet() {
  Burst& b = *burst_;
  const auto& content = *sessions_.at(b.session);
  Packet packet;
  packet.seq = b.seq++;
  packet.session = b.session;
  packet.opcode = MavFtpOpcode::ACK;
  packet.req_opcode = MavFtpOpcode::BURSTREADFILE;
  packet.offset = b.offset;
  const std::size_t count = std::min<std::size_t>(kMaxData, content.size() - b.offset);
  std::copy_n(content.begin() + b.offset, count, packet.data.begin());
  packet.size = static_cast<std::uint8_t>(count);
  b.offset += static_cast<std::uint32_t>(count);
  ++b.sent;
  // A burst ends at the end of the file or after burst_packets packets, where 0 means no limit. A
  // client that wants the rest must then ask again from the next offset.
  const bool last = b.offset >= content.size() || (behaviour_.burst_packets != 0 && b.sent >= behaviour_.burst_packets);
  packet.burst_complete = last ? 1 : 0;
  // b refers into burst_, so it must not be used after this.
  if (last) burst_.reset();
  ++burst_counter_;
  // Each offset is lost at most once, so a repeated request for it gets through. The burst has
  // already moved on, which leaves the client a gap in sequence numbers and offsets.
  if (behaviour_.drop_every != 0 && burst_counter_ % behaviour_.drop_every == 0 && dropped_.insert(packet.offset).second) {
    return;  // lost on the way
  }
  send(packet, gcs_system_, gcs_component_);
}

void FtpServer::advance() {
  const SimDuration elapsed = core_.now - last_advance_;
  last_advance_ = core_.now;
  if (!burst_) {
    budget_ = 0;
    return;
  }
  // The budget counts packets and keeps fractions between calls: at 100 packets per second and
  // steps of 25 ms, 2.5 sends two packets and carries 0.5, so the next step sends three.
  budget_ += std::chrono::duration<double>(elapsed).count() * behaviour_.packets_per_second;
  // A burst's first packet goes out at once.
  budget_ = std::max(budget_, 1.0);
  while (burst_ && budget_ >= 1) {
    budget_ -= 1;
    if (!sessions_.contains(burst_->session)) {
      burst_.reset();
      break;
    }
    send_burst_packet();
  }
}

}  // namespace kestrix::sim
