// Calibration runs fed the frames of sessions recorded with a real ArduPilot and a real PX4,
// at the times they came: the ground station's own commands become the run's operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "calibration_runs.h"
#include "capture_replay.h"
#include "engine_support.h"
#include "mavlink/enums.h"
#include "mavlink/text.h"

namespace vantrel::test {
namespace {

using mav::MavCmd;
using Events = CalibrationRun::Events;

// A PREFLIGHT_CALIBRATION with no parameter set selects no sensor and serves as the cancel;
// replay() uses this to tell it from a start.
bool allZero(const mav::CommandLong& m) {
    return m.param1 == 0 && m.param2 == 0 && m.param3 == 0 && m.param4 == 0 && m.param5 == 0 && m.param6 == 0 &&
           m.param7 == 0;
}

// Replays a capture into one calibration run: the station's start and cancel are made with the
// run's operations, the vehicle's frames and texts are fed to it, time follows the records.
class CalibrationReplay {
  public:
    CalibrationReplay(std::uint8_t system, std::uint8_t autopilot) {
        vehicle.key = VehicleKey{1, system};
        vehicle.component = 1;
        vehicle.mavAutopilot = autopilot;
        vehicle.mavType = mav::MavType::QUADROTOR;
    }

    // `startWhen` picks the station command that starts the run; replay stops after `until`.
    void replay(const std::string& capture, std::uint32_t kind,
                const std::function<bool(const mav::CommandLong&)>& startWhen,
                std::chrono::microseconds until = std::chrono::hours(1)) {
        // Record times are offsets, so they are added to the clock's value on entry and the run's
        // timeouts follow the recorded pace.
        const TimePoint origin = time.now;
        replayCapture(capture, [&](std::chrono::microseconds at, const mav::Frame& frame) {
            // Later records do not move the clock or poll either, so no timeout can fire past
            // `until`.
            if (at > until) return;
            time.now = origin + at;
            // Polling comes before the record is handled: a timeout that fell due in the gap must
            // be reported ahead of the frame that ends the gap.
            add(runs.poll(time.now));
            if (frame.sysid == kCaptureStation) {
                if (frame.msgid != mav::CommandLong::kId) return;
                const auto m = *frame.decode<mav::CommandLong>();
                // `startWhen` is asked until the run begins; a matching command later in the
                // session does not open a second run.
                if (!started && startWhen(m)) {
                    started = true;
                    add(runs.start(vehicle, KestrixCalibrationRequest{7, kind, 0}, sink, time.now));
                } else if (started && running() && m.command == MavCmd::PREFLIGHT_CALIBRATION && allZero(m)) {
                    add(runs.cancel(vehicle, sink, time.now));
                }
                // Frames from the station end here; the run is fed only what others sent.
                return;
            }
            // Texts enter the run through onStatusText in the interface's own record, so the
            // MAVLink message is converted first.
            if (frame.msgid == mav::StatusText::kId) {
                const auto m = *frame.decode<mav::StatusText>();
                KestrixStatusText t{};
                t.vehicle = KestrixVehicleId{vehicle.key.link, vehicle.key.system, vehicle.component, 0};
                t.component = frame.compid;
                t.severity = m.severity;
                const auto said = kestrix::mavlink::text_view(m.text);
                // Copying at most one byte less than the field leaves its last, zeroed byte as the
                // terminator.
                std::memcpy(t.text, said.data(), std::min(said.size(), sizeof t.text - 1));
                Events out;
                runs.onStatusText(t, time.now, out);
                add(out);
                return;
            }
            Events out;
            runs.onFrame(vehicle, frame, sink, time.now, out);
            add(out);
        });
    }

    // The states are ordered, and those from SUCCEEDED upwards are final. Before the first event
    // nothing counts as running.
    bool running() const { return !events.empty() && events.back().state < KESTRIX_CALIBRATION_SUCCEEDED; }
    // Counts closing events, so a run that ended twice shows up as 2.
    int finals() const {
        int n = 0;
        for (const auto& e : events) n += e.state >= KESTRIX_CALIBRATION_SUCCEEDED ? 1 : 0;
        return n;
    }
    bool anyCancelRefused() const {
        for (const auto& e : events) {
            if (e.failure == KESTRIX_CALIBRATION_FAILURE_CANCEL_REFUSED) return true;
        }
        return false;
    }
    void add(const Events& more) { events.insert(events.end(), more.begin(), more.end()); }

    Vehicle vehicle;
    RecordingSink sink;
    ManualTime time;
    // The run takes on the recorded station's system id, because it leaves acknowledgements
    // addressed to another station alone.
    Calibrations runs{kCaptureStation, 190};
    Events events;
    bool started = false;
};

// The cancel uses the same command, so param1 has to be checked as well.
bool gyroStart(const mav::CommandLong& m) { return m.command == MavCmd::PREFLIGHT_CALIBRATION && m.param1 == 1; }

TEST(CalibrationCaptures, Px4RejectsTheCancelFirstAndThenTakesIt) {
    // The second gyro calibration of the session is the cancelled one.
    int starts = 0;
    CalibrationReplay r(4, mav::MavAutopilot::PX4);
    r.replay("px4_p3_gyro_cal", KESTRIX_CALIBRATION_GYRO, [&](const mav::CommandLong& m) {
        // The short circuit makes `starts` count gyro starts only: the first gives 1 and is passed
        // over, the second gives 2 and starts the run.
        return gyroStart(m) && ++starts == 2;
    });
    ASSERT_TRUE(r.started);
    // The early rejection must not surface as a refused cancel, since a later answer accepts it.
    EXPECT_FALSE(r.anyCancelRefused());
    EXPECT_EQ(r.finals(), 1);
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.back().state, KESTRIX_CALIBRATION_CANCELLED);
}

TEST(CalibrationCaptures, Px4GyroCalibrationSucceedsWithItsTexts) {
    CalibrationReplay r(4, mav::MavAutopilot::PX4);
    // The same session as in the cancel test, but entered at its first gyro calibration, which ran
    // to its end. The later start is ignored because `started` is already set, and the later
    // cancel because the run is over.
    r.replay("px4_p3_gyro_cal", KESTRIX_CALIBRATION_GYRO, gyroStart);
    ASSERT_EQ(r.finals(), 1);
    const auto final = std::find_if(r.events.begin(), r.events.end(),
                                    [](const auto& e) { return e.state >= KESTRIX_CALIBRATION_SUCCEEDED; });
    // The assertion on finals() guarantees that the search found an event, so `final` can be
    // dereferenced.
    EXPECT_EQ(final->state, KESTRIX_CALIBRATION_SUCCEEDED);
    EXPECT_EQ(final->progress, 100);
}

TEST(CalibrationCaptures, ArduPilotKeepsItsAccelerometerCalibrationOpenUntilItRestarts) {
    CalibrationReplay r(1, mav::MavAutopilot::ARDUPILOTMEGA);
    bool refusedBeforeReboot = false;
    r.replay("ap_a1_accelcal_cancel_level_reboot", KESTRIX_CALIBRATION_ACCEL,
             [&](const mav::CommandLong& m) { return m.command == MavCmd::PREFLIGHT_CALIBRATION && m.param5 == 1; });
    ASSERT_TRUE(r.started);
    // The cancel got UNSUPPORTED; the vehicle went on asking for the level position.
    for (const auto& e : r.events) {
        if (e.failure == KESTRIX_CALIBRATION_FAILURE_CANCEL_REFUSED) {
            refusedBeforeReboot = true;
            // The refusal is reported without ending the run: it still waits, with the same side
            // asked for.
            EXPECT_EQ(e.state, KESTRIX_CALIBRATION_WAITING);
            EXPECT_EQ(e.current_side, KESTRIX_SIDE_DOWN);
        }
    }
    EXPECT_TRUE(refusedBeforeReboot);
    // Only the accepted reboot ended it.
    EXPECT_EQ(r.finals(), 1);
    EXPECT_EQ(r.events.back().state, KESTRIX_CALIBRATION_CANCELLED);
    // The earlier refusal does not stick to the closing event.
    EXPECT_EQ(r.events.back().failure, KESTRIX_CALIBRATION_FAILURE_NONE);
}

TEST(CalibrationCaptures, ArduPilotAccelerometerCalibrationIsStillOpenBeforeTheReboot) {
    // Up to just before the reboot command (about 8 s into the session).
    CalibrationReplay r(1, mav::MavAutopilot::ARDUPILOTMEGA);
    std::chrono::microseconds reboot{0};
    replayCapture("ap_a1_accelcal_cancel_level_reboot", [&](std::chrono::microseconds at, const mav::Frame& f) {
        // Zero stands for not found yet, so only the first reboot command sets the time; the
        // assertion below stops the test if the capture holds none.
        if (reboot.count() == 0 && f.sysid == kCaptureStation && f.msgid == mav::CommandLong::kId &&
            f.decode<mav::CommandLong>()->command == MavCmd::PREFLIGHT_REBOOT_SHUTDOWN) {
            reboot = at;
        }
    });
    ASSERT_GT(reboot.count(), 0);
    r.replay("ap_a1_accelcal_cancel_level_reboot", KESTRIX_CALIBRATION_ACCEL,
             [&](const mav::CommandLong& m) { return m.command == MavCmd::PREFLIGHT_CALIBRATION && m.param5 == 1; },
             reboot - std::chrono::microseconds(1));
    // The cut lies one microsecond before the reboot because replay() still handles a record whose
    // time equals `until`. With the reboot left out, the refused cancel is the last news and the
    // run stays open.
    EXPECT_EQ(r.finals(), 0);
    EXPECT_TRUE(r.running());
    EXPECT_EQ(r.events.back().failure, KESTRIX_CALIBRATION_FAILURE_CANCEL_REFUSED);
}

}  // namespace
}  // namespace vantrel::test
