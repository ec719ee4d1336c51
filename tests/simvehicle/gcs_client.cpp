/*
 * Plays the ground station's side of parameter download, mission download and mission upload
 * against one vehicle on loopback UDP. Whatever arrives passes through pump, which feeds datagrams
 * to the shared parser and shows each frame to a callback until the callback asks to stop. The
 * transfers are loops around it: send a request, pump for some multiple of retry_timeout, and send
 * again if nothing useful came, until the give_up time has passed. Socket, encoder and parser are
 * shared without a lock, so a client belongs to one thread.
 */
#include "gcs_client.h"

#include <poll.h>

#include <array>
#include <set>

namespace kestrix::sim::testing {

using namespace mavlink;

GcsClient::GcsClient(std::uint16_t port, std::uint8_t target_system)
    : socket_(io_, asio::ip::udp::endpoint(asio::ip::udp::v4(), 0)),
      vehicle_(asio::ip::make_address("127.0.0.1"), port),
      target_(target_system) {
  // pump relies on this: an empty socket must report would_block, because that is where the
  // timeout is checked. A blocking read would hang when the vehicle falls silent.
  socket_.non_blocking(true);
  // A simulated vehicle streams fast; give the kernel room for a burst.
  asio::error_code ignored;
  socket_.set_option(asio::socket_base::receive_buffer_size(4 << 20), ignored);
}

void GcsClient::send_bytes(std::span<const std::uint8_t> bytes) {
  socket_.send_to(asio::buffer(bytes.data(), bytes.size()), vehicle_);
}

bool GcsClient::pump(std::chrono::milliseconds timeout, const std::function<bool(const Frame&)>& stop) {
  const auto deadline = Clock::now() + timeout;
  // Large enough for any UDP datagram, so none is cut off.
  std::array<std::uint8_t, 65536> buffer;
  bool stopped = false;
  while (!stopped) {
    asio::error_code ec;
    asio::ip::udp::endpoint from;
    const std::size_t n = socket_.receive_from(asio::buffer(buffer), from, 0, ec);
    if (ec == asio::error::would_block) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // The deadline is checked only when the socket is empty, so datagrams already waiting are
      // still handled with a timeout of zero.
      if (left.count() <= 0) return false;
      // Sleeps until data comes or the time is up. The cast cuts 5.7 ms to 5, and the added
      // millisecond keeps poll from waking just before the deadline.
      pollfd p{socket_.native_handle(), POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left.count()) + 1);
      continue;
    }
    if (ec) return false;
    parser_.feed(std::span<const std::uint8_t>(buffer.data(), n), [&](const Frame& f) {
      // One datagram can hold several frames. Those after the match are still parsed but not shown
      // to the callback, so they can't overwrite what it has stored.
      if (!stopped && stop(f)) stopped = true;
    });
  }
  return true;
}

std::optional<GcsClient::ParamList> GcsClient::download_params(ParamEncoding encoding, Clock::duration give_up) {
  const auto deadline = Clock::now() + give_up;
  ParamList list;
  std::set<std::uint16_t> have;
  auto collect = [&](const Frame& f) {
    if (f.msgid != ParamValue::kId || f.sysid != target_) return false;
    const auto v = *f.decode<ParamValue>();
    list.count = v.param_count;
    // The set counts distinct indexes, so a value received twice counts once. An index at or past
    // param_count still updates the value but says nothing about how complete the list is.
    if (v.param_index < v.param_count) have.insert(v.param_index);
    list.values[std::string(text_view(v.param_id))] = decode_param_value(encoding, v.param_value, v.param_type);
    return list.count > 0 && have.size() == list.count;
  };

  ParamRequestList request;
  request.target_system = target_;
  request.target_component = 1;
  send(request);
  // Take the stream for as long as it flows; ask again while nothing arrives.
  std::size_t seen = 0;
  while (Clock::now() < deadline) {
    // A round lasts three timeouts, 60 ms by default. If no value has come at all, the request is
    // repeated; if new indexes came, the loop goes on; if none were added, the stream has ended
    // with gaps for the next loop to fill.
    if (pump(retry_timeout * 3, collect)) break;
    if (list.count == 0) {
      send(request);
    } else if (have.size() == seen) {
      break;
    }
    seen = have.size();
  }
  // Ask for the indexes that were lost, a batch at a time.
  while (list.count > 0 && have.size() < list.count && Clock::now() < deadline) {
    int asked = 0;
    for (std::uint16_t i = 0; i < list.count && asked < 32; ++i) {
      if (have.contains(i)) continue;
      ParamRequestRead read;
      read.target_system = target_;
      read.target_component = 1;
      // The field is signed and -1 means a request by name, so asking by index works up to 32767.
      read.param_index = static_cast<std::int16_t>(i);
      send(read);
      ++asked;
      ++list.re_requests;
    }
    pump(retry_timeout, collect);
  }
  if (list.count == 0 || have.size() < list.count) return std::nullopt;
  return list;
}

GcsClient::MissionTransfer GcsClient::download_mission(Clock::duration give_up) {
  const auto deadline = Clock::now() + give_up;
  MissionTransfer result;
  MissionRequestList list;
  list.target_system = target_;
  list.target_component = 1;
  std::optional<MissionCount> count;
  while (!count && Clock::now() < deadline) {
    send(list);
    count = wait_for<MissionCount>(retry_timeout);
    if (!count) ++result.retries;
  }
  if (!count) return result;
  for (std::uint16_t seq = 0; seq < count->count && Clock::now() < deadline;) {
    MissionRequestInt request;
    request.target_system = target_;
    request.target_component = 1;
    request.seq = seq;
    send(request);
    // Matching on seq passes over a late copy of an earlier item, which a repeated request can
    // cause and which would otherwise be stored in the wrong place.
    auto item = wait_for<MissionItemInt>(retry_timeout, [&](const MissionItemInt& m) { return m.seq == seq; });
    if (!item) {
      ++result.retries;
      continue;
    }
    result.items.push_back(*item);
    ++seq;
  }
  // Too few items means the time ran out. An empty mission passes, as 0 equals 0, and is
  // acknowledged like any other.
  if (result.items.size() != count->count) return result;
  MissionAck ack;
  ack.target_system = target_;
  ack.target_component = 1;
  ack.type = MavMissionResult::ACCEPTED;
  send(ack);
  result.ok = true;
  return result;
}

GcsClient::MissionTransfer GcsClient::upload_mission(const std::vector<MissionItemInt>& items, Clock::duration give_up) {
  const auto deadline = Clock::now() + give_up;
  MissionTransfer result;
  auto item_at = [&](std::uint16_t seq) {
    // The position in the list decides the number, so seq and target values set by the caller are
    // overwritten.
    MissionItemInt item = items[seq];
    item.seq = seq;
    item.target_system = target_;
    item.target_component = 1;
    return item;
  };
  MissionCount count;
  count.target_system = target_;
  count.target_component = 1;
  count.count = static_cast<std::uint16_t>(items.size());
  send(count);
  std::optional<std::uint16_t> last_sent;
  while (Clock::now() < deadline) {
    std::optional<std::uint16_t> requested;
    std::optional<MissionAck> ack;
    const bool answered = pump(retry_timeout * 5, [&](const Frame& f) {
      if (f.sysid != target_) return false;
      if (f.msgid == MissionRequestInt::kId) requested = f.decode<MissionRequestInt>()->seq;
      if (f.msgid == MissionAck::kId) ack = f.decode<MissionAck>();
      return requested || ack;
    });
    if (ack) {
      // Any acknowledgement ends the upload, and a refusal leaves ok false without another try.
      result.ok = ack->type == MavMissionResult::ACCEPTED;
      return result;
    }
    if (!answered) {
      // Nothing came back: our count or our last item was lost; the vehicle asks again for
      // anything it missed, but a lost count has to be sent again.
      ++result.retries;
      if (!last_sent) send(count);
      else send(item_at(*last_sent));
      continue;
    }
    // A request past the end of the list can't be answered, so the upload ends as failed.
    if (*requested >= items.size()) return result;
    send(item_at(*requested));
    last_sent = *requested;
  }
  return result;
}

}  // namespace kestrix::sim::testing
