// Sensor calibrations through the C interface against simulated vehicles over UDP: the statuses
// of start, continue and cancel, and the calibration's acknowledgements kept out of the
// command acknowledgements.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core_harness.h"
#include "delivery_lists.h"
#include "loopback_field.h"
#include "simvehicle/simulator.h"

namespace vantrel::test {
namespace {

using kestrix::sim::Autopilot;

// DeliveryLists reaches the list through a member pointer, so the records sit in a struct.
struct CalibrationEvents {
    std::vector<KestrixCalibrationEvent> events;
};

// Registers itself as the callback's user pointer, so it must not move or go away while
// registered. The destructor clears the callback, which needs the handle to be still alive.
class CalibrationCollector : public DeliveryLists<CalibrationEvents> {
  public:
    explicit CalibrationCollector(KestrixHandle* handle) : _handle(handle) {
        kestrix_calibration_set_callback(handle, &CalibrationCollector::onEvent, this);
    }
    ~CalibrationCollector() { kestrix_calibration_set_callback(_handle, nullptr, nullptr); }

    // Matches on the id as well as on a final state, so that the end of an earlier run does not
    // satisfy the wait for a later one.
    bool waitForFinal(std::uint64_t id, std::chrono::milliseconds timeout = 5s) {
        return first(
                   &CalibrationEvents::events,
                   [&](const KestrixCalibrationEvent& e) {
                       return e.request_id == id && e.state >= KESTRIX_CALIBRATION_SUCCEEDED;
                   },
                   timeout)
            .has_value();
    }
    std::vector<KestrixCalibrationEvent> events() const { return snapshot().events; }

  private:
    // The C interface takes a plain function, so the object comes back through `user`.
    static void onEvent(KestrixHandle*, KestrixCalibrationEvent* record, void* user) {
        static_cast<CalibrationCollector*>(user)->keep(&CalibrationEvents::events, record);
    }

    KestrixHandle* _handle;
};

class CalibrationCalls : public ::testing::TestWithParam<Autopilot>, protected LoopbackField {
  protected:
    CalibrationCalls() { fly(GetParam()); }

    std::int32_t start(std::uint64_t id, std::uint32_t kind, std::uint8_t system = 1) {
        const KestrixVehicleId vehicle{link, system, 0, 0};
        const KestrixCalibrationRequest request{id, kind, 0};
        return kestrix_calibration_start(core.handle(), &vehicle, &request);
    }

    // The core belongs to the base class, so this member is destroyed first and unregisters while
    // the handle still exists.
    CalibrationCollector calibrations{core.handle()};
};

TEST_P(CalibrationCalls, StatusesOfStartContinueAndCancel) {
    const KestrixVehicleId vehicle{link, 1, 0, 0};
    // Only one vehicle flies here, so system 9 is unknown; system 1 is known but has no run to
    // cancel.
    EXPECT_EQ(start(5, KESTRIX_CALIBRATION_GYRO, 9), KESTRIX_ERR_NOT_CONNECTED);
    EXPECT_EQ(kestrix_calibration_cancel(core.handle(), &vehicle), KESTRIX_ERR_INVALID_STATE);

    ASSERT_EQ(start(5, KESTRIX_CALIBRATION_GYRO), KESTRIX_OK);
    // This call and the continue below must come before run 5 ends. The kind does not matter: one
    // vehicle takes one calibration at a time.
    EXPECT_EQ(start(6, KESTRIX_CALIBRATION_LEVEL), KESTRIX_ERR_BUSY);
    EXPECT_NE(core.lastError().find("already running a calibration"), std::string::npos);
    // A gyro calibration asks nothing of the operator, so there is nothing to continue even while
    // it runs.
    EXPECT_EQ(kestrix_calibration_continue(core.handle(), &vehicle), KESTRIX_ERR_INVALID_STATE);
    ASSERT_TRUE(calibrations.waitForFinal(5));
    const auto events = calibrations.events();
    EXPECT_EQ(events.front().state, KESTRIX_CALIBRATION_STARTING);
    EXPECT_EQ(events.back().state, KESTRIX_CALIBRATION_SUCCEEDED);
    EXPECT_EQ(events.back().vehicle.link, link);
    EXPECT_EQ(events.back().vehicle.system, 1);
    EXPECT_EQ(events.back().kind, KESTRIX_CALIBRATION_GYRO);

    // PX4 is refused this kind at the start, so the cancel is tried on ArduPilot only.
    const std::int32_t compassMot = start(7, KESTRIX_CALIBRATION_COMPASS_MOT);
    EXPECT_EQ(compassMot, GetParam() == Autopilot::px4 ? KESTRIX_ERR_UNSUPPORTED : KESTRIX_OK);
    if (compassMot == KESTRIX_OK) {
        EXPECT_EQ(kestrix_calibration_cancel(core.handle(), &vehicle), KESTRIX_OK);
        ASSERT_TRUE(calibrations.waitForFinal(7));
        EXPECT_EQ(calibrations.events().back().state, KESTRIX_CALIBRATION_CANCELLED);
    }
    // The calibration's own acknowledgements never reach the command acknowledgements.
    std::this_thread::sleep_for(200ms);
    // The pause gives a stray acknowledgement time to arrive; an empty list checked at once would
    // prove little.
    EXPECT_TRUE(core.snapshot().acks.empty());
}

INSTANTIATE_TEST_SUITE_P(Autopilots, CalibrationCalls,
                         ::testing::Values(Autopilot::px4, Autopilot::ardupilot),
                         [](const auto& info) { return std::string(kestrix::sim::to_string(info.param)); });

}  // namespace
}  // namespace vantrel::test
