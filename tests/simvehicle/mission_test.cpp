// The mission protocol as the vehicle serves it, and the vehicle flying what it stored.
#include <gtest/gtest.h>

#include <cmath>

#include "mavlink/mavlink.h"
#include "vehicle_harness.h"

namespace kestrix::sim {
namespace {

using namespace mavlink;
using namespace std::chrono_literals;
using testing::config_of;
using testing::VehicleHarness;

// Drives the vehicle's mission protocol frame by frame through VehicleHarness, then lets the
// vehicle fly what it stored. The builders here make the frames, upload() plays a complete
// ground-station upload, and tests about order, loss or refusal send their frames by hand. The
// harness keeps what the vehicle sent until clear(), so counts taken from sent() add up across
// steps. Answers to a frame can be checked right after send(); time-outs and flight need simulated
// time from run() or run_until().
MissionItemInt waypoint(std::uint16_t seq, const GeoPoint& p, float rel_alt, std::uint16_t command = MavCmd::NAV_WAYPOINT) {
  MissionItemInt item;
  item.seq = seq;
  item.command = command;
  item.frame = MavFrame::GLOBAL_RELATIVE_ALT_INT;
  item.x = static_cast<std::int32_t>(std::lround(p.lat * 1e7));
  item.y = static_cast<std::int32_t>(std::lround(p.lon * 1e7));
  item.z = rel_alt;
  item.autocontinue = 1;
  item.target_system = 1;
  item.target_component = 1;
  return item;
}

// MISSION_COUNT opens an upload: the vehicle answers it by asking for items, so it has to go out
// before the first item.
MissionCount count_of(std::uint16_t n, std::uint8_t type = MavMissionType::MISSION) {
  MissionCount c;
  c.target_system = 1;
  c.target_component = 1;
  c.count = n;
  c.mission_type = type;
  return c;
}

// Uploads by answering every request at once; returns the final ack's result.
std::optional<std::uint8_t> upload(VehicleHarness& h, const std::vector<MissionItemInt>& items) {
  // Requests are indexed from 0 below, so those of an earlier upload must be gone. This also drops
  // whatever else the test had collected.
  h.clear();
  h.send(count_of(static_cast<std::uint16_t>(items.size())));
  for (std::size_t answered = 0; answered < items.size(); ++answered) {
    const auto requests = h.sent<MissionRequestInt>();
    // The next request must already be there once the previous item was sent. Only
    // MissionRequestInt is looked at, so a vehicle that asks with MISSION_REQUEST ends here with
    // nullopt, which equals no result code.
    if (requests.size() <= answered) return std::nullopt;
    // Serves the item asked for, not the next in the list, so a wrong request order stays visible
    // to the caller. at() throws on a number outside the list.
    h.send(items.at(requests[answered].seq));
  }
  const auto ack = h.last<MissionAck>();
  return ack ? std::optional<std::uint8_t>(ack->type) : std::nullopt;
}

TEST(MissionProtocol, UploadRequestsEachItemAndAcceptsTheList) {
  VehicleHarness h(config_of(Autopilot::px4));
  const GeoPoint home = h.snapshot().home;
  const std::vector<MissionItemInt> items = {waypoint(0, home, 10, MavCmd::NAV_TAKEOFF),
                                             waypoint(1, moved_by(home, 50, 0), 20),
                                             waypoint(2, moved_by(home, 50, 50), 20)};
  EXPECT_EQ(upload(h, items), MavMissionResult::ACCEPTED);
  const auto requests = h.sent<MissionRequestInt>();
  ASSERT_EQ(requests.size(), 3u);
  for (std::uint16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(requests[i].seq, i);
    // Requests are addressed to one ground station, system 255 and component 190, and not
    // broadcast with 0.
    EXPECT_EQ(requests[i].target_system, 255);
    EXPECT_EQ(requests[i].target_component, 190);
  }
  EXPECT_EQ(h.snapshot().mission_count, 3u);
}

TEST(MissionProtocol, SilentUploaderIsAskedAgainThenGivenUp) {
  VehicleHarness h(config_of(Autopilot::px4));
  h.send(count_of(4));
  // Stops just short of the 1.5 s time-out, so a vehicle that repeats too early fails here.
  h.run(1400ms);
  EXPECT_EQ(h.sent<MissionRequestInt>().size(), 1u);
  h.run(200ms);  // the item time-out of 1.5 s has passed
  EXPECT_EQ(h.sent<MissionRequestInt>().size(), 2u);
  // Requests fall at 0, 1.5, 3, 4.5, 6 and 7.5 s. The run reaches 11.6 s in all, which leaves room
  // for the cancelling ack and would show a seventh request.
  h.run(10s);
  EXPECT_EQ(h.sent<MissionRequestInt>().size(), 6u);  // first request and five retries
  const auto ack = h.last<MissionAck>();
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->type, MavMissionResult::OPERATION_CANCELLED);
  // The announced count of 4 must not show up as a stored mission when no item arrived.
  EXPECT_EQ(h.snapshot().mission_count, 0u);
}

TEST(MissionProtocol, OutOfOrderItemIsAskedForAgainAndLostAckRepeated) {
  VehicleHarness h(config_of(Autopilot::px4));
  const GeoPoint home = h.snapshot().home;
  h.send(count_of(2));
  h.send(waypoint(1, home, 10));  // ahead of time
  auto requests = h.sent<MissionRequestInt>();
  // One request came from the count and one from the early item. Both ask for item 0, so item 1
  // was not kept for later.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].seq, 0);
  h.send(waypoint(0, home, 10));
  h.send(waypoint(0, home, 10));  // a duplicate
  requests = h.sent<MissionRequestInt>();
  // The second copy of item 0 must not be taken for item 1: the vehicle still waits for 1.
  EXPECT_EQ(requests.back().seq, 1);
  h.send(waypoint(1, home, 10));
  ASSERT_EQ(h.sent<MissionAck>().size(), 1u);
  h.send(waypoint(1, home, 10));  // the ground station did not hear our ack
  ASSERT_EQ(h.sent<MissionAck>().size(), 2u);
  EXPECT_EQ(h.last<MissionAck>()->type, MavMissionResult::ACCEPTED);
}

TEST(MissionProtocol, ARealisticArduPilotAnswersOutOfTurnAndTimesOutAsTheRealOne) {
  VehicleConfig config = config_of(Autopilot::ardupilot);
  config.realistic = true;
  VehicleHarness h(config);
  const GeoPoint home = h.snapshot().home;
  const std::vector<MissionItemInt> old = {waypoint(0, home, 0), waypoint(1, home, 10), waypoint(2, home, 20),
                                           waypoint(3, home, 30)};
  h.send(count_of(4));
  // This is also why the test sends by hand: upload() watches for MissionRequestInt only and would
  // give up at once.
  EXPECT_TRUE(h.sent<MissionRequestInt>().empty());  // it asks the older way
  for (const auto& item : old) h.send(item);
  ASSERT_EQ(h.sent<MissionAck>().size(), 1u);
  EXPECT_EQ(h.last<MissionAck>()->type, MavMissionResult::ACCEPTED);

  // The last item again after the upload ended: an error, not a second acceptance.
  h.send(old[3]);
  EXPECT_EQ(h.last<MissionAck>()->type, MavMissionResult::ERROR);

  // An item it did not ask for: INVALID_SEQUENCE, and it goes on receiving.
  h.clear();
  h.send(count_of(3));
  h.send(waypoint(0, home, 0));
  h.send(waypoint(0, home, 0));
  EXPECT_EQ(h.last<MissionAck>()->type, MavMissionResult::INVALID_SEQUENCE);
  // The refused duplicate did not move the upload on; item 1 is still the one wanted.
  EXPECT_EQ(h.sent<MissionRequest>().back().seq, 1);
  // Altitude 11 differs from the 10 stored before, so the read-back below can tell the new item 1
  // from the old one. Item 2 is never sent.
  h.send(waypoint(1, moved_by(home, 10, 0), 11));
  // A download meanwhile is refused: it is busy receiving.
  MissionRequestList list;
  list.target_system = 1;
  h.send(list);
  EXPECT_EQ(h.last<MissionAck>()->type, MavMissionResult::DENIED);

  // Silence: asked again every second, and given up after 8 s without an item. Items are stored
  // as they come, so the vehicle now holds old and new ones mixed.
  const std::size_t asked = h.sent<MissionRequest>().size();
  h.run(1100ms);
  EXPECT_EQ(h.sent<MissionRequest>().size(), asked + 1);
  // With the 1.1 s above this makes 8.1 s since the last item, just past the 8 s limit.
  h.run(7s);
  EXPECT_EQ(h.last<MissionAck>()->type, MavMissionResult::OPERATION_CANCELLED);
  // The count stays at the old mission's 4; the 3 announced by the broken-off upload never took
  // effect.
  EXPECT_EQ(h.snapshot().mission_count, 4u);
  // Item 1 was overwritten before the silence and reads 11; item 2 was not reached and still reads
  // 20.
  for (const auto& [seq, z] : {std::pair{1, 11.0f}, std::pair{2, 20.0f}}) {
    MissionRequestInt read;
    read.target_system = 1;
    read.seq = static_cast<std::uint16_t>(seq);
    h.send(read);
    EXPECT_EQ(h.last<MissionItemInt>()->z, z) << seq;
  }

  // A float MISSION_ITEM is taken, with ArduPilot's warning.
  h.clear();
  h.send(count_of(1));
  MissionItem flt;
  flt.target_system = 1;
  flt.frame = MavFrame::GLOBAL_RELATIVE_ALT;
  flt.x = static_cast<float>(home.lat);
  flt.y = static_cast<float>(home.lon);
  h.send(flt);
  const auto texts = h.sent<StatusText>();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(std::string(texts[0].text.data()), "got MISSION_ITEM; GCS should send MISSION_ITEM_INT");
  EXPECT_EQ(texts[0].severity, MavSeverity::WARNING);
  EXPECT_EQ(h.last<MissionAck>()->type, MavMissionResult::ACCEPTED);
}

TEST(MissionProtocol, ScriptedBehaviourRejectsAsksTheOldWayOrIgnoresDownloads) {
  VehicleHarness h(config_of(Autopilot::px4));
  const GeoPoint home = h.snapshot().home;
  const std::vector<MissionItemInt> items = {waypoint(0, home, 10), waypoint(1, home, 20), waypoint(2, home, 30)};
  ASSERT_EQ(upload(h, items), MavMissionResult::ACCEPTED);

  // Refused after item 1: the stored mission stays.
  MissionBehaviour behaviour;
  behaviour.reject_upload = MavMissionResult::NO_SPACE;
  behaviour.reject_at_item = 1;
  h.vehicle().set_mission_behaviour(behaviour);
  h.clear();
  h.send(count_of(2));
  h.send(waypoint(0, home, 40));
  h.send(waypoint(1, home, 40));
  // Exactly one ack: item 0 is taken without one, and item 1 draws the refusal.
  ASSERT_EQ(h.sent<MissionAck>().size(), 1u);
  EXPECT_EQ(h.last<MissionAck>()->type, MavMissionResult::NO_SPACE);
  // Still the three items uploaded first, although two were announced and one was taken.
  EXPECT_EQ(h.snapshot().mission_count, 3u);

  // Items asked for with MISSION_REQUEST, and MISSION_ITEM taken.
  behaviour = {};
  // The behaviour is reset to defaults before each new setting, so the refusal scripted above does
  // not carry over into this step.
  behaviour.legacy_requests = true;
  h.vehicle().set_mission_behaviour(behaviour);
  h.clear();
  h.send(count_of(1));
  EXPECT_TRUE(h.sent<MissionRequestInt>().empty());
  ASSERT_EQ(h.sent<MissionRequest>().size(), 1u);
  MissionItem old;
  old.target_system = 1;
  old.command = MavCmd::NAV_WAYPOINT;
  old.frame = MavFrame::GLOBAL_RELATIVE_ALT;
  old.x = static_cast<float>(home.lat);
  old.y = static_cast<float>(home.lon);
  old.z = 50;
  h.send(old);
  EXPECT_EQ(h.last<MissionAck>()->type, MavMissionResult::ACCEPTED);
  EXPECT_EQ(h.snapshot().mission_count, 1u);

  behaviour = {};
  behaviour.silent_to_downloads = true;
  h.vehicle().set_mission_behaviour(behaviour);
  h.clear();
  MissionRequestList list;
  list.target_system = 1;
  h.send(list);
  MissionRequestInt request;
  request.target_system = 1;
  h.send(request);
  // Neither the list request nor the request for a single item may be answered.
  EXPECT_TRUE(h.sent<MissionCount>().empty());
  EXPECT_TRUE(h.sent<MissionItemInt>().empty());

  behaviour = {};
  behaviour.silent_to_uploads = true;
  h.vehicle().set_mission_behaviour(behaviour);
  // Nothing is cleared before this step, so the checks for requests and acks below cover the time
  // since the download step as well.
  h.send(count_of(2));
  MissionClearAll clear;
  clear.target_system = 1;
  h.send(clear);
  // Longer than a normal upload needs for its first request and five repeats, so a late request
  // would be caught too.
  h.run(10s);
  EXPECT_TRUE(h.sent<MissionRequestInt>().empty());
  EXPECT_TRUE(h.sent<MissionAck>().empty());
  // The clear request was ignored as well: the one item from the MISSION_REQUEST step is still
  // stored.
  EXPECT_EQ(h.snapshot().mission_count, 1u);
}

TEST(MissionProtocol, DownloadServesIntAndFloatItemsAndClearEmpties) {
  VehicleHarness h(config_of(Autopilot::px4));
  const GeoPoint p = moved_by(h.snapshot().home, 30, 40);
  ASSERT_EQ(upload(h, {waypoint(0, p, 15), waypoint(1, p, 25)}), MavMissionResult::ACCEPTED);

  MissionRequestList list;
  list.target_system = 1;
  list.target_component = 1;
  h.send(list);
  ASSERT_TRUE(h.last<MissionCount>());
  EXPECT_EQ(h.last<MissionCount>()->count, 2);

  MissionRequestInt req_int;
  req_int.target_system = 1;
  req_int.seq = 1;
  h.send(req_int);
  ASSERT_TRUE(h.last<MissionItemInt>());
  EXPECT_EQ(h.last<MissionItemInt>()->z, 25);
  // Only x is compared, so the altitude of 0 given here does not matter. Building the expected
  // value with waypoint() gives it the same rounding.
  EXPECT_EQ(h.last<MissionItemInt>()->x, waypoint(0, p, 0).x);

  MissionRequest req_float;  // the older request gets the older item with degrees
  req_float.target_system = 1;
  req_float.seq = 0;
  h.send(req_float);
  ASSERT_TRUE(h.last<MissionItem>());
  // A float holds degrees between 128 and 256 in steps of about 1.5e-5, so rounding costs at most
  // about 7.6e-6, which stays inside the tolerance.
  EXPECT_NEAR(h.last<MissionItem>()->x, p.lat, 1e-5);
  EXPECT_NEAR(h.last<MissionItem>()->y, p.lon, 1e-5);

  // The list holds items 0 and 1, so 2 is the first number past its end.
  req_int.seq = 2;
  h.send(req_int);
  EXPECT_EQ(h.last<MissionAck>()->type, MavMissionResult::INVALID_SEQUENCE);

  MissionClearAll clear;
  clear.target_system = 1;
  h.send(clear);
  EXPECT_EQ(h.last<MissionAck>()->type, MavMissionResult::ACCEPTED);
  h.send(list);
  // An emptied mission is reported as a count of 0, not by silence.
  EXPECT_EQ(h.last<MissionCount>()->count, 0);
}

TEST(MissionProtocol, ArduPilotKeepsHomeAsItemZero) {
  VehicleHarness h(config_of(Autopilot::ardupilot));
  MissionRequestList list;
  list.target_system = 1;
  h.send(list);
  EXPECT_EQ(h.last<MissionCount>()->count, 1);  // an empty ArduPilot mission still has home
  const GeoPoint p = moved_by(h.snapshot().home, 30, 40);
  // Item 0 goes up with altitude 99 and a shifted position, so reading it back shows whether the
  // vehicle kept it or put its home there.
  ASSERT_EQ(upload(h, {waypoint(0, p, 99), waypoint(1, p, 25)}), MavMissionResult::ACCEPTED);
  MissionRequestInt req;
  req.target_system = 1;
  req.seq = 0;
  h.send(req);
  const auto home_item = h.last<MissionItemInt>();
  ASSERT_TRUE(home_item);
  EXPECT_EQ(home_item->frame, MavFrame::GLOBAL);
  // Home's altitude is absolute, which fits the GLOBAL frame; the uploaded waypoint's altitude was
  // relative to home.
  EXPECT_EQ(home_item->z, static_cast<float>(h.snapshot().home.alt));
}

TEST(MissionProtocol, FenceAndRallyListsAreKeptApart) {
  VehicleHarness h(config_of(Autopilot::px4));
  const GeoPoint home = h.snapshot().home;
  // Sent by hand because upload() announces the list with the default mission type.
  h.send(count_of(1, MavMissionType::FENCE));
  MissionItemInt fence = waypoint(0, home, 0, MavCmd::NAV_FENCE_CIRCLE_INCLUSION);
  fence.mission_type = MavMissionType::FENCE;
  h.send(fence);
  EXPECT_EQ(h.last<MissionAck>()->mission_type, MavMissionType::FENCE);
  // The fence item was accepted but does not count towards the flight mission.
  EXPECT_EQ(h.snapshot().mission_count, 0u);
  MissionRequestList list;
  list.target_system = 1;
  list.mission_type = MavMissionType::FENCE;
  h.send(list);
  EXPECT_EQ(h.last<MissionCount>()->count, 1);
  EXPECT_EQ(h.last<MissionCount>()->mission_type, MavMissionType::FENCE);
}

// Holds no state: it only lets each test body run once per autopilot, and each test builds its own
// harness.
class MissionRun : public ::testing::TestWithParam<Autopilot> {};

TEST_P(MissionRun, FliesTheWaypointsInOrderAndReportsThem) {
  VehicleHarness h(config_of(GetParam()));
  const GeoPoint home = h.snapshot().home;
  const bool px4 = GetParam() == Autopilot::px4;
  // ArduPilot's first item is home, as a ground station uploads it.
  std::vector<MissionItemInt> items = {waypoint(0, home, 0)};
  if (px4) items.clear();
  // Numbering by the list's current size keeps it without gaps for both autopilots: take-off is
  // item 0 on PX4 and item 1 on ArduPilot, where home comes first.
  items.push_back(waypoint(static_cast<std::uint16_t>(items.size()), home, 15, MavCmd::NAV_TAKEOFF));
  items.push_back(waypoint(static_cast<std::uint16_t>(items.size()), moved_by(home, 60, 0), 15));
  items.push_back(waypoint(static_cast<std::uint16_t>(items.size()), moved_by(home, 60, 60), 20));
  ASSERT_EQ(upload(h, items), MavMissionResult::ACCEPTED);

  h.command(MavCmd::COMPONENT_ARM_DISARM, {1});
  h.command(MavCmd::MISSION_START);
  EXPECT_EQ(h.acks_for(MavCmd::MISSION_START), std::vector<std::uint8_t>{MavResult::ACCEPTED});
  EXPECT_EQ(h.snapshot().mode_name, px4 ? "MISSION" : "AUTO");
  h.clear();
  // The 120 s are a limit in simulated time. The assertion has to stop the test, because three
  // entries are indexed below.
  ASSERT_TRUE(h.run_until([&] { return h.sent<MissionItemReached>().size() == 3; }, 120s));
  const auto reached = h.sent<MissionItemReached>();
  const std::uint16_t first = px4 ? 0 : 1;
  // PX4 reports 0, 1, 2 and ArduPilot 1, 2, 3: its home item is never reported as reached.
  for (std::uint16_t i = 0; i < 3; ++i) EXPECT_EQ(reached[i].seq, first + i);
  EXPECT_LT(horizontal_distance(h.snapshot().position, moved_by(home, 60, 60)), 2.5);
  // The position's altitude is absolute, so home's is taken off before comparing with the last
  // waypoint's relative 20 m.
  EXPECT_NEAR(h.snapshot().position.alt - home.alt, 20, 1);
  h.run(2s);
  // At the end PX4 holds in HOLD; ArduCopter stays in AUTO at the last waypoint.
  EXPECT_EQ(h.snapshot().mode_name, px4 ? "HOLD" : "AUTO");
  EXPECT_TRUE(h.snapshot().armed);
  const auto current = h.sent<MissionCurrent>();
  ASSERT_FALSE(current.empty());
  // The total includes ArduPilot's home item: 4 there, 3 on PX4.
  EXPECT_EQ(current.back().total, items.size());
}

TEST_P(MissionRun, StartWithoutAMissionIsRefused) {
  VehicleHarness h(config_of(GetParam()));
  h.command(MavCmd::MISSION_START);
  // Only the refusal is checked, not which code it carries. at(0) throws if there was no ack at
  // all, so silence fails the test too.
  EXPECT_NE(h.acks_for(MavCmd::MISSION_START).at(0), MavResult::ACCEPTED);
}

INSTANTIATE_TEST_SUITE_P(BothAutopilots, MissionRun, ::testing::Values(Autopilot::px4, Autopilot::ardupilot),
                         [](const auto& info) { return std::string(info.param == Autopilot::px4 ? "Px4" : "ArduPilot"); });

}  // namespace
}  // namespace kestrix::sim
