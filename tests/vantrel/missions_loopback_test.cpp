// Mission transfers end to end: the C interface against simulated PX4 and ArduPilot vehicles over
// loopback UDP.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core_harness.h"
#include "loopback_field.h"
#include "mavlink/mavlink.h"
#include "simvehicle/simulator.h"
#include "transfer_recorder.h"
#include "vantrel_testing.h"

namespace vantrel::test {
namespace {

namespace mav = kestrix::mavlink;
using kestrix::sim::Autopilot;
using kestrix::sim::FaultSettings;
using kestrix::sim::GeoPoint;
using kestrix::sim::LinkConfig;
using kestrix::sim::MissionBehaviour;
using kestrix::sim::Simulator;
using kestrix::sim::SimulatorOptions;
using kestrix::sim::Vehicle;
using kestrix::sim::VehicleConfig;

// Simulated vehicles (systems 1, 2, ...) on one UDP link of a fresh core, each heard.
struct Field : LoopbackField {
    // The base class and `recorder` are built before this body runs, so `fly` starts the vehicles
    // only once the recorder is in place. `realistic` must be set before `fly`, which copies it
    // into each vehicle's configuration as it adds it; set afterwards it would change nothing.
    explicit Field(Autopilot autopilot, int vehicles = 1, FaultSettings faults = {}, bool asReal = false,
                   SimulatorOptions options = {.speedup = 20})
        : LoopbackField(options) {
        realistic = asReal;
        fly(autopilot, vehicles, faults);
    }

    // Blocks until the transfer has ended and returns its final status; the text of a failure is
    // then in `core.lastError()` for the calling thread. An empty list goes down as a null pointer
    // with count 0, which clears the mission.
    std::int32_t upload(const std::vector<KestrixMissionItem>& items, std::uint64_t requestId,
                        std::uint8_t system = 1) {
        const KestrixVehicleId id = vehicle(system);
        return kestrix_mission_upload(core.handle(), &id, items.empty() ? nullptr : items.data(),
                                      static_cast<std::uint32_t>(items.size()), requestId);
    }

    // The C call only starts the transfer. The result reaches the recorder under `requestId`, and
    // the wait for it ends after 10 s with an empty optional, so callers check `has_value()`
    // before they use it.
    std::optional<MissionDownloadResult> download(std::uint64_t requestId, std::uint8_t system = 1) {
        const KestrixVehicleId id = vehicle(system);
        EXPECT_EQ(kestrix_mission_download(core.handle(), &id, requestId), KESTRIX_OK) << core.lastError();
        return recorder.download(requestId, 10s);
    }

    // Built from the base's core, which exists by then because bases are constructed before
    // members, and destroyed before that core for the same reason.
    TransferRecorder recorder{core.handle()};
};

// A global item holds latitude in `x` and longitude in `y`, both in degrees, with the altitude
// relative to home. The nonzero `param2` lets the comparison notice a parameter dropped on the
// way.
KestrixMissionItem waypoint(double lat, double lon, float alt,
                            std::uint16_t command = mav::MavCmd::NAV_WAYPOINT) {
    KestrixMissionItem item{};
    item.command = command;
    item.frame = mav::MavFrame::GLOBAL_RELATIVE_ALT_INT;
    item.autocontinue = 1;
    item.param2 = 2.5f;
    item.x = lat;
    item.y = lon;
    item.z = alt;
    return item;
}

// An ArduPilot mission begins with a place for home, which the vehicle fills itself.
std::vector<KestrixMissionItem> missionOf(Autopilot autopilot, std::size_t count, double north = 0) {
    // `count` is the length of the whole list, ArduPilot's home entry included: a count of 3 gives
    // home and two waypoints there, but a takeoff and two waypoints on PX4.
    std::vector<KestrixMissionItem> items;
    if (autopilot == Autopilot::ardupilot) {
        KestrixMissionItem home{};
        home.command = mav::MavCmd::NAV_WAYPOINT;
        items.push_back(home);
    }
    // Each place follows from the item's index, so swapped or shifted items cannot compare equal.
    // Index 2 with `north` 0 is latitude 24.00002, longitude 121.00004 and altitude 22.
    while (items.size() < count) {
        const double step = static_cast<double>(items.size());
        items.push_back(
            waypoint(24.0 + north + step * 1e-5, 121.0 + step * 2e-5, 20.0f + static_cast<float>(step)));
    }
    // `front()` needs an item, so a PX4 mission must be asked for with a count of at least 1.
    if (autopilot == Autopilot::px4) {
        items.front().command = mav::MavCmd::NAV_TAKEOFF;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].seq = static_cast<std::uint32_t>(i);
    }
    return items;
}

// The sequence number is checked against the index, not against `sent.seq`. Degrees travel as
// integers scaled by 1e7, so 1e-7 allows for one unit of rounding; `z` travels as a float and has
// to come back exactly.
void expectSameItem(const KestrixMissionItem& got, const KestrixMissionItem& sent, std::size_t i,
                    double tolerance = 1e-7) {
    EXPECT_EQ(got.seq, i);
    EXPECT_EQ(got.command, sent.command) << "item " << i;
    EXPECT_EQ(got.frame, sent.frame) << "item " << i;
    EXPECT_EQ(got.autocontinue, sent.autocontinue) << "item " << i;
    EXPECT_EQ(got.param1, sent.param1) << "item " << i;
    EXPECT_EQ(got.param2, sent.param2) << "item " << i;
    EXPECT_NEAR(got.x, sent.x, tolerance) << "item " << i;
    EXPECT_NEAR(got.y, sent.y, tolerance) << "item " << i;
    EXPECT_EQ(got.z, sent.z) << "item " << i;
}

// What a download of `sent` gives back: ArduPilot reports its home as item 0.
void expectMission(Field& f, Autopilot autopilot, const MissionDownloadResult& got,
                   const std::vector<KestrixMissionItem>& sent, double tolerance = 1e-7) {
    // The ASSERTs below leave only this helper, not the test that called it. They stand before the
    // indexing, which would otherwise run past a list that is too short.
    EXPECT_EQ(got.status, KESTRIX_OK);
    ASSERT_TRUE(got.array);
    ASSERT_EQ(got.items.size(), sent.size());
    std::size_t first = 0;
    // The home entry that was sent is all zeros and the vehicle puts its own place there, so item
    // 0 is compared with the simulator's home instead. That home is read from the vehicle at index
    // 0, so an ArduPilot mission passed in here has to be that vehicle's.
    if (autopilot == Autopilot::ardupilot) {
        const GeoPoint home = f.onVehicle(0, [](Vehicle& v) { return v.snapshot().home; });
        EXPECT_EQ(got.items[0].command, mav::MavCmd::NAV_WAYPOINT);
        EXPECT_NEAR(got.items[0].x, home.lat, 1e-7);
        EXPECT_NEAR(got.items[0].y, home.lon, 1e-7);
        EXPECT_NEAR(got.items[0].z, home.alt, 1e-3);
        first = 1;
    }
    for (std::size_t i = first; i < sent.size(); ++i) {
        expectSameItem(got.items[i], sent[i], i, tolerance);
    }
}

// PX4, ArduPilot, and ArduPilot as the real one answers out of turn and times out.
struct Flavour {
    Autopilot autopilot;
    // Handed through `Field` to `VehicleConfig::realistic`; it tells the two ArduPilot flavours
    // apart.
    bool realistic;
};

// Each TEST_P below runs once per flavour listed in the instantiation, so a test whose
// expectations differ branches on `autopilot()` or `realistic()`.
class Missions : public ::testing::TestWithParam<Flavour> {
  protected:
    Autopilot autopilot() const { return GetParam().autopilot; }
    bool realistic() const { return GetParam().realistic; }
};

TEST_P(Missions, AnUploadComesBackWhole) {
    Field f(autopilot(), 1, {}, realistic());
    const auto three = missionOf(autopilot(), 3);
    ASSERT_EQ(f.upload(three, 1), KESTRIX_OK) << f.core.lastError();
    // The count can be read at once, with no polling: the upload reports OK only after the vehicle
    // has accepted the whole mission.
    EXPECT_EQ(f.onVehicle(0, [](Vehicle& v) { return v.snapshot().mission_count; }), 3u);
    auto got = f.download(2);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->requestId, 2u);
    EXPECT_EQ(got->vehicle.system, 1);
    EXPECT_EQ(got->vehicle.component, 1);
    expectMission(f, autopilot(), *got, three);

    // Half a degree further north than the first mission, so items left over from that one could
    // not pass for these. The last item, index 999, lies at latitude 24.50999 with altitude 1019.
    const auto thousand = missionOf(autopilot(), 1000, 0.5);
    ASSERT_EQ(f.upload(thousand, 3), KESTRIX_OK) << f.core.lastError();
    got = f.download(4);
    ASSERT_TRUE(got.has_value());
    expectMission(f, autopilot(), *got, thousand);
}

TEST_P(Missions, ALossyLinkStillCarriesTheWholeMission) {
    // At 5 percent, 150 frames lose seven or eight on average, so both transfers depend on
    // repeated requests and items to finish.
    Field f(autopilot(), 1, FaultSettings{.loss_percent = 5}, realistic());
    const auto mission = missionOf(autopilot(), 150);
    ASSERT_EQ(f.upload(mission, 1), KESTRIX_OK) << f.core.lastError();
    const auto got = f.download(2);
    ASSERT_TRUE(got.has_value());
    expectMission(f, autopilot(), *got, mission);
}

TEST_P(Missions, ClearingLeavesNothingButArduPilotsHome) {
    Field f(autopilot(), 1, {}, realistic());
    ASSERT_EQ(f.upload(missionOf(autopilot(), 3), 1), KESTRIX_OK) << f.core.lastError();
    // The first upload matters: without a mission on board, an empty download would not show that
    // the clear did anything.
    ASSERT_EQ(f.upload({}, 2), KESTRIX_OK) << f.core.lastError();
    const auto got = f.download(3);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->status, KESTRIX_OK);
    EXPECT_TRUE(got->array);  // an empty mission still comes with its (empty) array
    // Item 0 of an ArduPilot mission is its home, which survives the clear, so one item remains
    // there and none on PX4.
    EXPECT_EQ(got->items.size(), autopilot() == Autopilot::ardupilot ? 1u : 0u);
}

TEST_P(Missions, ARefusedUploadFailsAndKeepsTheOldMission) {
    Field f(autopilot(), 1, {}, realistic());
    const auto old = missionOf(autopilot(), 3);
    ASSERT_EQ(f.upload(old, 1), KESTRIX_OK) << f.core.lastError();
    // Set only after the first upload has succeeded, since that one must be accepted to give the
    // vehicle an old mission to keep.
    f.onVehicle(0, [](Vehicle& v) {
        MissionBehaviour refuse;
        refuse.reject_upload = mav::MavMissionResult::NO_SPACE;
        refuse.reject_at_item = 2;
        v.set_mission_behaviour(refuse);
    });
    // Lies 0.1 degrees north of the old mission and has five items instead of three, so the
    // download further down can tell which of the two the vehicle holds. NO_SPACE maps to the
    // invalid argument status.
    EXPECT_EQ(f.upload(missionOf(autopilot(), 5, 0.1), 2), KESTRIX_ERR_INVALID_ARGUMENT);
    // Copied before the next call into the core, which may replace this thread's text.
    const std::string why = f.core.lastError();
    EXPECT_NE(why.find("vehicle 1 on link " + std::to_string(f.link) + " refused the mission upload"),
              std::string::npos)
        << why;
    EXPECT_NE(why.find("MAV_MISSION_NO_SPACE"), std::string::npos) << why;
    if (realistic()) {
        // ArduPilot stored the items it took before refusing: the text says so.
        EXPECT_NE(why.find("the vehicle's mission may have changed"), std::string::npos) << why;
        // The old mission is partly overwritten by now, so comparing a download with it would
        // fail.
        return;
    }
    const auto got = f.download(3);
    ASSERT_TRUE(got.has_value());
    expectMission(f, autopilot(), *got, old);
}

TEST_P(Missions, AVehicleThatAsksTheOlderWayGetsExactItems) {
    Field f(autopilot(), 1, {}, realistic());
    f.onVehicle(0, [](Vehicle& v) {
        // `set_mission_behaviour` replaces the whole behaviour. A realistic vehicle therefore
        // starts again from the ArduPilot one, or it would lose its other traits along with the
        // change.
        MissionBehaviour old = v.config().realistic ? MissionBehaviour::ardupilot() : MissionBehaviour{};
        old.legacy_requests = true;
        v.set_mission_behaviour(old);
    });
    const auto mission = missionOf(autopilot(), 4);
    ASSERT_EQ(f.upload(mission, 1), KESTRIX_OK) << f.core.lastError();
    // Answered with MISSION_ITEM_INT: the float item would move the waypoints (and ArduPilot warns).
    EXPECT_EQ(f.onVehicle(0, [](Vehicle& v) { return v.received_count(mav::MissionItem::kId); }), 0u);
    // At least one per item: a request that is repeated gets its item again, so the number may
    // exceed 4.
    EXPECT_GE(f.onVehicle(0, [](Vehicle& v) { return v.received_count(mav::MissionItemInt::kId); }), 4u);
    const auto got = f.download(2);
    ASSERT_TRUE(got.has_value());
    expectMission(f, autopilot(), *got, mission);
}

INSTANTIATE_TEST_SUITE_P(Autopilots, Missions,
                         ::testing::Values(Flavour{Autopilot::px4, false},
                                           Flavour{Autopilot::ardupilot, false},
                                           Flavour{Autopilot::ardupilot, true}),
                         [](const auto& info) {
                             // gtest requires distinct names within a suite; without the suffix
                             // both ArduPilot flavours would have the same one.
                             return std::string(kestrix::sim::to_string(info.param.autopilot)) +
                                    (info.param.realistic ? "_realistic" : "");
                         });

TEST(MissionDownload, ASilentVehicleTimesOut) {
    Field f(Autopilot::px4);
    // The vehicle has already been heard when it turns silent, so the download starts normally and
    // ends by its time limit, not because the vehicle is unknown.
    f.onVehicle(0, [](Vehicle& v) {
        MissionBehaviour silent;
        silent.silent_to_downloads = true;
        v.set_mission_behaviour(silent);
    });
    vantrel::testing::setMissionDownloadTimeout(f.core.handle(), 300ms);
    // Taken before the request, so the measured time includes the whole 300 ms and the lower bound
    // cannot fail through a late start of the clock.
    const auto started = std::chrono::steady_clock::now();
    const auto got = f.download(9);
    ASSERT_TRUE(got.has_value());
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_EQ(got->status, KESTRIX_ERR_TIMEOUT);
    // No array sets a failure apart from an empty mission, which arrives with OK and an empty
    // array.
    EXPECT_FALSE(got->array);
    EXPECT_TRUE(got->items.empty());
}

TEST(MissionDownload, TwoVehiclesAnswerTheirOwnRequests) {
    // Both vehicles share one link, so only the system number in their frames tells their answers
    // apart.
    Field f(Autopilot::px4, 2);
    // The missions differ in length and place, so an answer credited to the wrong vehicle fails
    // the comparison at the end.
    const auto two = missionOf(Autopilot::px4, 2);
    const auto five = missionOf(Autopilot::px4, 5, 0.2);
    ASSERT_EQ(f.upload(two, 1, 1), KESTRIX_OK) << f.core.lastError();
    ASSERT_EQ(f.upload(five, 2, 2), KESTRIX_OK) << f.core.lastError();

    const KestrixVehicleId first = f.vehicle(1);
    const KestrixVehicleId second = f.vehicle(2);
    // Vehicle 1 holds its answer until the busy check is done, so its short download
    // cannot finish first on a fast machine; the core's resend picks it up afterwards.
    MissionBehaviour holding;
    holding.silent_to_downloads = true;
    f.onVehicle(0, [&](Vehicle& v) { v.set_mission_behaviour(holding); });
    ASSERT_EQ(kestrix_mission_download(f.core.handle(), &second, 22), KESTRIX_OK);
    ASSERT_EQ(kestrix_mission_download(f.core.handle(), &first, 21), KESTRIX_OK);
    // One transfer per vehicle at a time.
    EXPECT_EQ(kestrix_mission_download(f.core.handle(), &first, 23), KESTRIX_ERR_BUSY);
    EXPECT_EQ(f.core.lastError(), "vehicle 1 on link " + std::to_string(f.link) +
                                      " is busy with a mission download (request 21)");
    // The default behaviour answers downloads again, so request 21 can complete from here on.
    f.onVehicle(0, [](Vehicle& v) { v.set_mission_behaviour({}); });

    const auto a = f.recorder.download(21);
    const auto b = f.recorder.download(22);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->vehicle.system, 1);
    EXPECT_EQ(b->vehicle.system, 2);
    expectMission(f, Autopilot::px4, *a, two);
    expectMission(f, Autopilot::px4, *b, five);
    // BUSY was the entire answer to request 23: a refused request must not produce a result later
    // on.
    EXPECT_FALSE(f.recorder.download(23, 100ms).has_value());
}

// The vehicle still receives and counts MISSION_COUNTs in this state, which is what lets
// `heardCounts` see an upload that gets no answer.
MissionBehaviour silentToUploads() {
    MissionBehaviour silent;
    silent.silent_to_uploads = true;
    return silent;
}

// Waits until the vehicle has heard `count` MISSION_COUNTs: an upload is under way.
bool heardCounts(Simulator& sim, std::size_t count) {
    // Sleeps for about a second in total before giving up. The number covers all counts since the
    // vehicle started, so a caller has to add those of earlier uploads to the one it waits for.
    for (int i = 0; i < 500; ++i) {
        if (sim.with_vehicle(0, [](Vehicle& v) { return v.received_count(mav::MissionCount::kId); }) >=
            count) {
            return true;
        }
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

TEST(MissionUpload, SilenceOrALostLinkEndItWithTheirStatusAndText) {
    Field f(Autopilot::px4);
    // Shortened so that the unanswered upload gives up well inside the 2 s allowed below.
    vantrel::testing::setMissionTimeouts(f.core.handle(), 100ms, 200ms);
    f.onVehicle(0, [](Vehicle& v) { v.set_mission_behaviour(silentToUploads()); });
    const auto mission = missionOf(Autopilot::px4, 3);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(f.upload(mission, 1), KESTRIX_ERR_TIMEOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_EQ(f.core.lastError(), "vehicle 1 on link " + std::to_string(f.link) +
                                      " did not answer the mission upload (no request for the first item)");

    // On the core's own thread (a callback) it would wait on itself: refused at once.
    std::int32_t onCoreThread = KESTRIX_OK;
    // `onCoreThread` is captured by reference and read on the next line, so this relies on the
    // call returning only after the lambda has run.
    vantrel::testing::runOnIoThread(f.core.handle(), [&] { onCoreThread = f.upload(mission, 5); });
    EXPECT_EQ(onCoreThread, KESTRIX_ERR_INVALID_STATE);

    // A worker waits on the upload while the event loop goes on calling.
    auto worker = std::async(std::launch::async, [&] {
        // The status and its text are taken together on the worker, because the text belongs to
        // the thread that made the call.
        const std::int32_t status = f.upload(mission, 2);
        return std::pair{status, f.core.lastError()};
    });
    // Without this wait the download below might come before the upload and be accepted, and the
    // link might close with no transfer to end. The refused call on the core's thread adds no
    // count, so the seventh is the worker's.
    ASSERT_TRUE(heardCounts(f.sim, 7));  // six of the first upload, one of this
    const KestrixVehicleId vehicle = f.vehicle();
    EXPECT_EQ(kestrix_mission_download(f.core.handle(), &vehicle, 3), KESTRIX_ERR_BUSY);
    ASSERT_EQ(kestrix_link_disconnect(f.core.handle(), f.link), KESTRIX_OK);
    // Returns only when the upload does, so a closed link that failed to end the upload would hold
    // the test here.
    const auto [status, text] = worker.get();
    EXPECT_EQ(status, KESTRIX_ERR_NOT_CONNECTED);
    EXPECT_EQ(text, "link " + std::to_string(f.link) + " was closed during the mission upload");
    // Each thread reads the text of its own call.
    EXPECT_NE(f.core.lastError().find("is busy with a mission upload (request 2)"), std::string::npos)
        << f.core.lastError();
}

// Uses the C interface directly instead of `Field`, because the test itself has to destroy the
// core while a call is still waiting in it.
TEST(MissionUpload, DestroyingTheCoreEndsAWaitingUpload) {
    KestrixConfig config{};
    kestrix_config_init(&config);
    config.command_timeout_10ms = 10;
    KestrixHandle* handle = nullptr;
    ASSERT_EQ(kestrix_create(&config, &handle), KESTRIX_OK);
    const std::uint16_t port = kestrix::sim::free_udp_port();
    KestrixLinkConfig udp{};
    udp.type = KESTRIX_LINK_UDP;
    std::strcpy(udp.address, "127.0.0.1");
    udp.port = port;
    std::uint8_t link = 0;
    ASSERT_EQ(kestrix_link_connect(handle, &udp, &link), KESTRIX_OK);
    Simulator sim{SimulatorOptions{.speedup = 20}};
    LinkConfig simLink;
    simLink.port = port;
    sim.add_vehicle(VehicleConfig{}, simLink);
    sim.start();
    // Names system 1, so it relies on a default `VehicleConfig` having that number.
    const KestrixVehicleId vehicle{link, 1, 0, 0};
    KestrixVehicleInfo info{};
    // Polls for about 3 s until the core knows the vehicle, since an upload needs one that has
    // been heard. The ASSERT after the loop tells success from running out of tries.
    for (int i = 0; i < 300 && kestrix_vehicle_info_get(handle, &vehicle, &info) != KESTRIX_OK; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(kestrix_vehicle_info_get(handle, &vehicle, &info), KESTRIX_OK);
    sim.with_vehicle(0, [](Vehicle& v) { v.set_mission_behaviour(silentToUploads()); });

    const auto items = missionOf(Autopilot::px4, 3);
    auto worker = std::async(std::launch::async,
                             [&] { return kestrix_mission_upload(handle, &vehicle, items.data(), 3, 1); });
    // The destroy has to meet an upload in progress: one that started later would be using a
    // handle that is already gone.
    ASSERT_TRUE(heardCounts(sim, 1));
    // The worker is still inside a call on this handle, so the destroy must end that call and see
    // it return before it frees anything.
    EXPECT_EQ(kestrix_destroy(handle), KESTRIX_OK);
    ASSERT_EQ(worker.wait_for(0s), std::future_status::ready);  // the destroy waited for it
    EXPECT_EQ(worker.get(), KESTRIX_ERR_CANCELED);
}

// A real ArduPilot's upload: asked for with MISSION_REQUEST, out-of-turn items answered with
// MAV_MISSION_INVALID_SEQUENCE, its own time-outs, items stored as they come.
MissionBehaviour realArduPilot(void (*change)(MissionBehaviour&)) {
    MissionBehaviour b = MissionBehaviour::ardupilot();
    change(b);
    return b;
}

TEST(RealArduPilot, AnUploadWithALostRequestCompletesAndComesBackExactly) {
    Field f(Autopilot::ardupilot, 1, {}, true);
    f.onVehicle(0, [](Vehicle& v) {
        // Item 3 falls in the middle of the eight. The core sends no item unasked, so after the
        // lost request the upload moves on only when the vehicle asks again.
        v.set_mission_behaviour(realArduPilot([](MissionBehaviour& b) { b.lose_request_for = 3; }));
    });
    const auto mission = missionOf(Autopilot::ardupilot, 8);
    ASSERT_EQ(f.upload(mission, 1), KESTRIX_OK) << f.core.lastError();
    // This vehicle asks with the older MISSION_REQUEST, yet no float item may reach it.
    EXPECT_EQ(f.onVehicle(0, [](Vehicle& v) { return v.received_count(mav::MissionItem::kId); }), 0u);
    const auto got = f.download(2);
    ASSERT_TRUE(got.has_value());
    expectMission(f, Autopilot::ardupilot, *got, mission, 1e-7);
}

TEST(RealArduPilot, AnUploadWhoseFinalAcknowledgementIsLostReportsTheTruth) {
    Field f(Autopilot::ardupilot, 1, {}, true);
    vantrel::testing::setMissionTimeouts(f.core.handle(), 100ms, 300ms);
    f.onVehicle(0, [](Vehicle& v) {
        v.set_mission_behaviour(realArduPilot([](MissionBehaviour& b) { b.lose_final_ack = true; }));
    });
    // The vehicle took it: read back, it holds exactly what was sent.
    const auto mission = missionOf(Autopilot::ardupilot, 6);
    ASSERT_EQ(f.upload(mission, 1), KESTRIX_OK) << f.core.lastError();
    // No download has been started in this test, so a list request can only come from the upload
    // reading the mission back.
    EXPECT_GE(f.onVehicle(0, [](Vehicle& v) { return v.received_count(mav::MissionRequestList::kId); }), 1u);

    // A vehicle that cannot be read back: the upload is not reported done.
    f.onVehicle(0, [](Vehicle& v) {
        v.set_mission_behaviour(realArduPilot([](MissionBehaviour& b) {
            // Repeated here because the new behaviour replaces the earlier one; the read-back
            // happens only when the final acknowledgement is missing.
            b.lose_final_ack = true;
            b.silent_to_downloads = true;
        }));
    });
    // A different mission from the one on board, and with the read-back silent too the core has no
    // proof either way, so it reports a timeout and says the mission may have changed.
    EXPECT_EQ(f.upload(missionOf(Autopilot::ardupilot, 4, 0.1), 2), KESTRIX_ERR_TIMEOUT);
    EXPECT_EQ(f.core.lastError(),
              "vehicle 1 on link " + std::to_string(f.link) +
                  " did not acknowledge the mission upload and could not be read back: the "
                  "vehicle's mission may have changed");
}

// Waits until the vehicle has taken `count` items of the running upload.
bool tookItems(Simulator& sim, std::size_t count) {
    // Gives up after at least 2 s of sleeping. Items received twice count twice, so `count` is the
    // number of frames received, not of different items.
    for (int i = 0; i < 2000; ++i) {
        if (sim.with_vehicle(0, [](Vehicle& v) { return v.received_count(mav::MissionItemInt::kId); }) >=
            count) {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// A radio link's delay: an upload of 150 items takes seconds, as over a real telemetry link, so
// a freeze started after the first items falls in its middle however late this thread runs.
const FaultSettings kRadioLink{.latency = 10ms};

TEST(RealArduPilot, AFreezeOfOneAndAHalfSecondsDoesNotFailAnUpload) {
    // Real time: the freeze is shorter than the heartbeat window and ArduPilot's own 8 s.
    Field f(Autopilot::ardupilot, 1, kRadioLink, true, SimulatorOptions{.speedup = 1});
    const auto mission = missionOf(Autopilot::ardupilot, 150);
    auto worker = std::async(std::launch::async, [&] {
        const std::int32_t status = f.upload(mission, 1);
        return std::pair{status, f.core.lastError()};
    });
    // With 20 of 150 items received, the upload is past its start and far from its end when the
    // silence begins.
    ASSERT_TRUE(tookItems(f.sim, 20));
    f.sim.set_faults(0, FaultSettings{.silent = true});
    std::this_thread::sleep_for(1500ms);
    // Shows that the silence fell inside the upload: fewer than 150 frames cannot have carried all
    // 150 items.
    EXPECT_LT(f.onVehicle(0, [](Vehicle& v) { return v.received_count(mav::MissionItemInt::kId); }), 150u);
    // `set_faults` replaces the settings as a whole, so this both ends the silence and brings the
    // 10 ms delay back.
    f.sim.set_faults(0, kRadioLink);
    const auto [status, text] = worker.get();
    ASSERT_EQ(status, KESTRIX_OK) << text;
    const auto got = f.download(2);
    ASSERT_TRUE(got.has_value());
    expectMission(f, Autopilot::ardupilot, *got, mission);
}

TEST(RealArduPilot, AFiveSecondSilenceEndsNeitherAnUploadNorAParameterDownload) {
    // Real time again: at a speedup of 20, the vehicle's own 8 s would pass in 0.4 s and five
    // seconds of silence would outlast it.
    Field f(Autopilot::ardupilot, 1, kRadioLink, true, SimulatorOptions{.speedup = 1});
    // Blocks the calling thread for the full five seconds, then restores the radio link. The
    // upload is unaffected by that, as it waits on a worker.
    const auto silence = [&] {
        f.sim.set_faults(0, FaultSettings{.silent = true});
        std::this_thread::sleep_for(5s);
        f.sim.set_faults(0, kRadioLink);
    };

    const auto mission = missionOf(Autopilot::ardupilot, 150);
    auto worker = std::async(std::launch::async, [&] {
        const std::int32_t status = f.upload(mission, 1);
        return std::pair{status, f.core.lastError()};
    });
    ASSERT_TRUE(tookItems(f.sim, 20));
    silence();
    EXPECT_LT(f.onVehicle(0, [](Vehicle& v) { return v.received_count(mav::MissionItemInt::kId); }), 150u);
    const auto [status, text] = worker.get();
    ASSERT_EQ(status, KESTRIX_OK) << text;
    const auto got = f.download(2);
    ASSERT_TRUE(got.has_value());
    expectMission(f, Autopilot::ardupilot, *got, mission);

    const KestrixVehicleId id = f.vehicle();
    // Only starts the parameter download; its result comes through the recorder, which is why the
    // silence can follow at once.
    ASSERT_EQ(kestrix_param_request_list(f.core.handle(), &id), KESTRIX_OK) << f.core.lastError();
    silence();  // most of the stream is lost in it: what is missing is read afterwards
    const auto done = f.recorder.listResult(1, 20s);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->status, KESTRIX_OK);
    // Equal numbers mean that the parameters lost in the silence were fetched afterwards. OK alone
    // would not show how many arrived.
    EXPECT_EQ(done->received, done->total);
}

TEST(RealArduPilot, UploadsSucceedThroughLossAndDuplicates) {
    Field f(Autopilot::ardupilot, 1, FaultSettings{.loss_percent = 10, .duplicate_percent = 10}, true);
    for (std::uint64_t i = 0; i < 3; ++i) {
        // Each round moves the mission by 0.01 degrees, while 30 items span only about 0.0003, so
        // a mission left from an earlier round cannot match. The request numbers run 1 and 2, 3
        // and 4, 5 and 6.
        const auto mission = missionOf(Autopilot::ardupilot, 30, 0.01 * static_cast<double>(i));
        ASSERT_EQ(f.upload(mission, 1 + 2 * i), KESTRIX_OK) << f.core.lastError();
        const auto got = f.download(2 + 2 * i);
        ASSERT_TRUE(got.has_value());
        expectMission(f, Autopilot::ardupilot, *got, mission);
    }
}

TEST(RealArduPilot, StaleAnswersNeverMakeAWrongUploadReportSuccess) {
    // Besides loss, a quarter of the vehicle's frames are followed by one of its earlier ones:
    // requests, counts and acceptances of earlier transfers arrive among the current answers.
    Field f(Autopilot::ardupilot, 1, FaultSettings{.loss_percent = 5, .replay_percent = 25}, true);
    vantrel::testing::setMissionTimeouts(f.core.handle(), 100ms, 400ms);
    int succeeded = 0;
    for (std::uint64_t i = 0; i < 6; ++i) {
        // Lengths grow from 12 to 27 in steps of 3 and the places move too, so a replayed count or
        // item from an earlier mission differs from the current one.
        const auto mission = missionOf(Autopilot::ardupilot, 12 + 3 * i, 0.01 * static_cast<double>(i));
        const std::int32_t status = f.upload(mission, 1 + i);
        if (status != KESTRIX_OK) {
            continue;  // a failure tells no untruth; the next upload starts anew
        }
        ++succeeded;
        // What the vehicle stores is exactly what was sent.
        ASSERT_EQ(f.onVehicle(0, [](Vehicle& v) { return v.snapshot().mission_count; }), mission.size()) << i;
        // Starts at 1 because the vehicle writes its own home into item 0.
        for (std::size_t seq = 1; seq < mission.size(); ++seq) {
            // Read straight from the simulator and not by a download, which would itself have to
            // cross the link that loses and replays frames.
            const auto held = f.onVehicle(0, [&](Vehicle& v) { return v.mission_item(seq); });
            // The vehicle stores degrees scaled by 1e7: item 1 of the first mission, at latitude
            // 24.00001, is held as 240000100.
            EXPECT_EQ(held.x, std::lround(mission[seq].x * 1e7)) << i << " item " << seq;
            EXPECT_EQ(held.y, std::lround(mission[seq].y * 1e7)) << i << " item " << seq;
            EXPECT_EQ(held.z, mission[seq].z) << i << " item " << seq;
        }
    }
    // Failed uploads skip every check above, so without a minimum of successes the test would pass
    // even if all six had failed.
    EXPECT_GE(succeeded, 3);
}

}  // namespace
}  // namespace vantrel::test
