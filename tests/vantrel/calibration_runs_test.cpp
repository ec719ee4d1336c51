// Sensor calibration runs fed vehicle frames and time by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "calibration_runs.h"
#include "core_error.h"
#include "engine_support.h"
#include "mavlink/enums.h"

namespace vantrel::test {
namespace {

using mav::MavCmd;
using Events = CalibrationRun::Events;

// Six side flags, 0b111111.
constexpr std::uint8_t kAllSides = 63;

Vehicle vehicleOf(std::uint8_t autopilot) {
    Vehicle v;
    v.key = VehicleKey{3, 1};
    v.component = 1;
    v.mavAutopilot = autopilot;
    v.mavType = mav::MavType::QUADROTOR;
    return v;
}

// Drives one Calibrations object by hand. The helpers feed it a frame, a text or a step of time
// and append the events that come back to `events`, in order; what the run sends lands in `sink`.
// Time is the test's own, so a timeout can only show after the test has moved the clock, and the
// checks mostly look at the latest event.
class CalibrationRunsTest : public ::testing::Test {
  protected:
    explicit CalibrationRunsTest(std::uint8_t autopilot = mav::MavAutopilot::PX4)
        : vehicle(vehicleOf(autopilot)) {}

    // A refused start throws CoreError before anything is appended, so `events` stays as it was.
    void start(std::uint32_t kind, std::uint64_t id = 77) {
        const KestrixCalibrationRequest request{id, kind, 0};
        add(runs.start(vehicle, request, sink, time.now));
    }
    template <class M>
    bool frame(const M& message) {
        FrameOf f(message, vehicle.key.system, vehicle.component);
        Events out;
        // The result tells whether the run claimed the frame, which it may do without giving an
        // event.
        const bool taken = runs.onFrame(vehicle, f, sink, time.now, out);
        add(out);
        return taken;
    }
    // The target fields keep their defaults, and the run is expected to take such an
    // acknowledgement as its own.
    void ack(std::uint16_t command, std::uint8_t result, std::uint8_t progress = 0) {
        mav::CommandAck a;
        a.command = command;
        a.result = result;
        a.progress = progress;
        EXPECT_TRUE(frame(a));
    }
    void text(const std::string& said, std::uint8_t severity = 6) {
        KestrixStatusText t{};
        t.vehicle = KestrixVehicleId{vehicle.key.link, vehicle.key.system, vehicle.component, 0};
        t.component = vehicle.component;
        t.severity = severity;
        // strncpy adds no terminator to a text that fills its limit; the zeroed record and a limit
        // one short of the field keep the last byte 0.
        std::strncpy(t.text, said.c_str(), sizeof t.text - 1);
        Events out;
        runs.onStatusText(t, time.now, out);
        add(out);
    }
    // Here the command travels from the vehicle to the station: it asks for the position given in
    // param1.
    void position(std::uint32_t pos) {
        mav::CommandLong m;
        m.command = MavCmd::ACCELCAL_VEHICLE_POS;
        m.param1 = static_cast<float>(pos);
        EXPECT_TRUE(frame(m));
    }
    // The clock jumps in one step and is polled once at the end, so whatever fell due on the way
    // is reported at the final time.
    void after(Duration d) {
        time.advance(d);
        add(runs.poll(time.now));
    }
    void add(const Events& more) { events.insert(events.end(), more.begin(), more.end()); }

    const KestrixCalibrationEvent& last() const { return events.back(); }
    // States from SUCCEEDED upwards are final, so this count exposes a run that closes twice.
    int finals() const {
        int n = 0;
        for (const auto& e : events) n += e.state >= KESTRIX_CALIBRATION_SUCCEEDED ? 1 : 0;
        return n;
    }
    std::vector<std::int32_t> states() const {
        std::vector<std::int32_t> out;
        for (const auto& e : events) out.push_back(e.state);
        return out;
    }
    std::vector<mav::CommandLong> commands() const { return sink.all<mav::CommandLong>(); }

    Vehicle vehicle;
    RecordingSink sink;
    ManualTime time;
    // The station's own system and component ids, which an addressed acknowledgement must both
    // match.
    Calibrations runs{255, 190};
    Events events;
};

class ArduPilotCalibration : public CalibrationRunsTest {
  protected:
    ArduPilotCalibration() : CalibrationRunsTest(mav::MavAutopilot::ARDUPILOTMEGA) {}
};

TEST_F(CalibrationRunsTest, Px4AccelFollowsTheCalTextsSideBySide) {
    start(KESTRIX_CALIBRATION_ACCEL);
    ASSERT_EQ(commands().size(), 1u);
    EXPECT_EQ(commands()[0].command, MavCmd::PREFLIGHT_CALIBRATION);
    EXPECT_EQ(commands()[0].param5, 1.0f);
    EXPECT_EQ(last().state, KESTRIX_CALIBRATION_STARTING);
    EXPECT_EQ(last().request_id, 77u);
    // 255 stands for not known yet: no answer to the command and no text has come.
    EXPECT_EQ(last().command_result, 255);
    EXPECT_EQ(last().severity, 255);

    ack(MavCmd::PREFLIGHT_CALIBRATION, mav::MavResult::ACCEPTED);
    EXPECT_EQ(last().state, KESTRIX_CALIBRATION_RUNNING);
    EXPECT_EQ(last().command_result, KESTRIX_RESULT_ACCEPTED);
    text("[cal] calibration started: 2 accel");
    EXPECT_STREQ(last().message, "[cal] calibration started: 2 accel");
    EXPECT_EQ(last().severity, 6);
    // The pending list sets the sides asked for, but none is current until the vehicle says which
    // one it has detected.
    text("[cal] pending: back front left right up down");
    EXPECT_EQ(last().state, KESTRIX_CALIBRATION_WAITING);
    EXPECT_EQ(last().sides_asked, kAllSides);
    EXPECT_EQ(last().current_side, 0);
    text("[cal] down orientation detected");
    EXPECT_EQ(last().state, KESTRIX_CALIBRATION_RUNNING);
    EXPECT_EQ(last().current_side, KESTRIX_SIDE_DOWN);
    text("[cal] progress 17");
    EXPECT_EQ(last().progress, 17);
    text("[cal] down side done, rotate to a different side");
    // A finished side moves from current_side to sides_done, and the run waits for the operator
    // again.
    EXPECT_EQ(last().state, KESTRIX_CALIBRATION_WAITING);
    EXPECT_EQ(last().sides_done, KESTRIX_SIDE_DOWN);
    EXPECT_EQ(last().current_side, 0);
    text("[cal] front orientation detected");
    // What PX4 calls the front side is the one with the nose down.
    EXPECT_EQ(last().current_side, KESTRIX_SIDE_NOSE_DOWN);
    // PX4 finds the side itself: going on sends nothing.
    text("[cal] front side done, rotate to a different side");
    const auto sent = sink.sent.size();
    const auto before = events.size();
    // Going on is accepted because the run is waiting; where nothing waits, the same call throws.
    EXPECT_NO_THROW(add(runs.proceed(vehicle, sink, time.now)));
    EXPECT_EQ(sink.sent.size(), sent);
    EXPECT_EQ(events.size(), before);

    text("Unrelated text");  // not a calibration text: no event
    EXPECT_EQ(events.size(), before);
    // The vehicle's word decides: only two of the six sides asked for are done, yet the run
    // succeeds.
    text("[cal] calibration done: accel");
    EXPECT_EQ(last().state, KESTRIX_CALIBRATION_SUCCEEDED);
    EXPECT_EQ(last().failure, KESTRIX_CALIBRATION_FAILURE_NONE);
    EXPECT_EQ(last().sides_done, KESTRIX_SIDE_DOWN | KESTRIX_SIDE_NOSE_DOWN);
    // An ended run must ignore both a contradicting text and a long silence, so the count of final
    // events stays at 1.
    text("[cal] calibration failed: late");
    after(std::chrono::seconds(30));
    EXPECT_EQ(finals(), 1);
}

TEST_F(CalibrationRunsTest, Px4FailureTextEndsTheRunAsAutopilotFailure) {
    start(KESTRIX_CALIBRATION_GYRO);
    EXPECT_EQ(commands()[0].param1, 1.0f);
    ack(MavCmd::PREFLIGHT_CALIBRATION, mav::MavResult::ACCEPTED);
    text("[cal] calibration failed: motion", 2);
    EXPECT_EQ(last().state, KESTRIX_CALIBRATION_FAILED);
    EXPECT_EQ(last().failure, KESTRIX_CALIBRATION_FAILURE_AUTOPILOT);
    // The severity comes from the failure text itself, so the caller can show it as the vehicle
    // rated it.
    EXPECT_EQ(last().severity, 2);
    EXPECT_EQ(finals(), 1);
}

TEST_F(CalibrationRunsTest, ARefusedStartFailsAsRejectedWithTheResult) {
    start(KESTRIX_CALIBRATION_LEVEL);
    ack(MavCmd::PREFLIGHT_CALIBRATION, mav::MavResult::TEMPORARILY_REJECTED);
    // The full list shows that no RUNNING event slips in between the start and the refusal.
    EXPECT_EQ(states(),
              (std::vector<std::int32_t>{KESTRIX_CALIBRATION_STARTING, KESTRIX_CALIBRATION_FAILED}));
    EXPECT_EQ(last().failure, KESTRIX_CALIBRATION_FAILURE_REJECTED);
    EXPECT_EQ(last().command_result, KESTRIX_RESULT_TEMPORARILY_REJECTED);
    // The vehicle is free for the next one.
    EXPECT_NO_THROW(start(KESTRIX_CALIBRATION_LEVEL, 78));
}

TEST_F(CalibrationRunsTest, AnAckForAnotherGroundStationLeavesTheRunAlone) {
    start(KESTRIX_CALIBRATION_LEVEL);
    mav::CommandAck theirs;
    theirs.command = MavCmd::PREFLIGHT_CALIBRATION;
    theirs.result = mav::MavResult::DENIED;
    theirs.target_system = 254;
    EXPECT_FALSE(frame(theirs));
    // The right system with another component is still someone else, so both ids have to match.
    theirs.target_system = 255;
    theirs.target_component = 191;
    EXPECT_FALSE(frame(theirs));
    EXPECT_EQ(finals(), 0);

    // The copy keeps DENIED and system 255; the component alone makes the run take it this time.
    mav::CommandAck ours = theirs;
    ours.target_component = 190;
    EXPECT_TRUE(frame(ours));
    EXPECT_EQ(last().failure, KESTRIX_CALIBRATION_FAILURE_REJECTED);
    EXPECT_EQ(finals(), 1);
}

TEST_F(CalibrationRunsTest, SilenceEndsTheRunOnceAsTimeout) {
    start(KESTRIX_CALIBRATION_GYRO);
    // The two steps bracket the limit for an answer to the start: still open after 4.9 s, ended by
    // 5.1 s.
    after(std::chrono::milliseconds(4900));
    EXPECT_EQ(finals(), 0);
    after(std::chrono::milliseconds(200));  // no answer to the start
    EXPECT_EQ(last().state, KESTRIX_CALIBRATION_FAILED);
    EXPECT_EQ(last().failure, KESTRIX_CALIBRATION_FAILURE_TIMEOUT);

    start(KESTRIX_CALIBRATION_GYRO, 78);
    ack(MavCmd::PREFLIGHT_CALIBRATION, mav::MavResult::ACCEPTED);
    // Once accepted, the run is allowed a longer silence, counted from the last word. The text
    // comes after 6 s, the run is alive 9 s after it, which is 15 s after the answer, and it has
    // ended 11 s after it.
    after(std::chrono::seconds(6));
    text("[cal] progress 40");  // a word keeps it alive
    after(std::chrono::seconds(9));
    EXPECT_EQ(last().state, KESTRIX_CALIBRATION_RUNNING);
    after(std::chrono::seconds(2));
    EXPECT_EQ(last().request_id, 78u);
    EXPECT_EQ(last().failure, KESTRIX_CALIBRATION_FAILURE_TIMEOUT);
    after(std::chrono::seconds(20));
    // One final event for each of the two runs, and none added by the further 20 s.
    EXPECT_EQ(finals(), 2);
}

TEST_F(CalibrationRunsTest, AWaitingVehicleGivesTheOperatorLonger) {
    start(KESTRIX_CALIBRATION_ACCEL);
    ack(MavCmd::PREFLIGHT_CALIBRATION, mav::MavResult::ACCEPTED);
    text("[cal] pending: down up");
    // A run that waits for the operator outlives the limit for a running one: still open after 60
    // s, ended by 121 s.
    after(std::chrono::seconds(60));
    EXPECT_EQ(finals(), 0);
    after(std::chrono::seconds(61));
    EXPECT_EQ(last().failure, KESTRIX_CALIBRATION_FAILURE_TIMEOUT);
}

TEST_F(CalibrationRunsTest, Px4CancelIsDecidedByTheLastAnswer) {
    struct Case {
        std::vector<std::uint8_t> answers;  // to the cancel, 130 ms apart
        bool cancelled;
    };
    const Case cases[] = {
        {{mav::MavResult::TEMPORARILY_REJECTED, mav::MavResult::ACCEPTED}, true},  // as PX4 answers
        {{mav::MavResult::ACCEPTED}, true},
        {{mav::MavResult::TEMPORARILY_REJECTED}, false},
        {{}, true},  // no word at all: the vehicle was told
    };
    std::uint64_t id = 77;
    // The cases share one Calibrations object, so each must end its run, or the next start would
    // be refused as busy.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.size());
        events.clear();
        start(KESTRIX_CALIBRATION_COMPASS, id++);
        EXPECT_EQ(commands().back().param2, 1.0f);
        // The start is answered before the cancel goes out. Both use the same command, so an
        // acknowledgement after this point belongs to the cancel.
        ack(MavCmd::PREFLIGHT_CALIBRATION, mav::MavResult::ACCEPTED);
        add(runs.cancel(vehicle, sink, time.now));
        const auto cancel = commands().back();
        EXPECT_EQ(cancel.command, MavCmd::PREFLIGHT_CALIBRATION);
        EXPECT_EQ(cancel.param1 + cancel.param2 + cancel.param3 + cancel.param4 + cancel.param5 + cancel.param6,
                  0.0f);
        // Sending the cancel ends nothing by itself; the run stays open while answers may still
        // come.
        EXPECT_EQ(finals(), 0);
        for (std::uint8_t answer : c.answers) {
            after(130ms);
            ack(MavCmd::PREFLIGHT_CALIBRATION, answer);
        }
        // After this silence the latest answer counts. Rejected then accepted gives cancelled, a
        // lone rejection leaves the run open with the refusal reported, and no answer at all gives
        // cancelled.
        after(2s);
        if (c.cancelled) {
            EXPECT_EQ(finals(), 1);
            EXPECT_EQ(last().state, KESTRIX_CALIBRATION_CANCELLED);
            // There is no run left, so a second cancel is refused.
            EXPECT_THROW(runs.cancel(vehicle, sink, time.now), CoreError);
        } else {
            EXPECT_EQ(finals(), 0);
            EXPECT_EQ(last().failure, KESTRIX_CALIBRATION_FAILURE_CANCEL_REFUSED);
            // The vehicle's own word that it stopped still ends it.
            text("[cal] calibration cancelled", 2);
            EXPECT_EQ(last().state, KESTRIX_CALIBRATION_CANCELLED);
        }
        EXPECT_EQ(finals(), 1);
    }
}

TEST_F(CalibrationRunsTest, LinkLossEndsTheRunAndOneRunAtATime) {
    start(KESTRIX_CALIBRATION_PRESSURE);
    EXPECT_EQ(commands()[0].param3, 1.0f);
    try {
        start(KESTRIX_CALIBRATION_GYRO, 78);
        FAIL() << "a second calibration started";
    } catch (const CoreError& e) {
        EXPECT_EQ(e.status(), KESTRIX_ERR_BUSY);
    }
    // The start has not even been answered, so the run is not waiting for the operator.
    try {
        runs.proceed(vehicle, sink, time.now);
        FAIL() << "nothing waits to go on";
    } catch (const CoreError& e) {
        EXPECT_EQ(e.status(), KESTRIX_ERR_INVALID_STATE);
    }
    add(runs.endVehicle(vehicle.key));
    EXPECT_EQ(last().state, KESTRIX_CALIBRATION_FAILED);
    EXPECT_EQ(last().failure, KESTRIX_CALIBRATION_FAILURE_LINK_LOST);
    // The run is already gone, so neither this second call nor the later silence adds an event.
    add(runs.endVehicle(vehicle.key));
    after(std::chrono::seconds(100));
    EXPECT_EQ(finals(), 1);
}

TEST_F(CalibrationRunsTest, CompassMotIsNotAskedOfPx4) {
    try {
        start(KESTRIX_CALIBRATION_COMPASS_MOT);
        FAIL();
    } catch (const CoreError& e) {
        EXPECT_EQ(e.status(), KESTRIX_ERR_UNSUPPORTED);
    }
    // The refusal comes before anything is sent to the vehicle.
    EXPECT_TRUE(sink.sent.empty());
}

TEST_F(ArduPilotCalibration, AccelAsksForEachPositionAndTakesEachPlacement) {
    start(KESTRIX_CALIBRATION_ACCEL);
    ack(MavCmd::PREFLIGHT_CALIBRATION, mav::MavResult::ACCEPTED);
    // No text lists the sides here as it does with PX4; all six are set as soon as the start is
    // accepted.
    EXPECT_EQ(last().sides_asked, kAllSides);
    position(mav::AccelcalVehiclePos::LEVEL);
    EXPECT_EQ(last().state, KESTRIX_CALIBRATION_WAITING);
    // LEVEL is reported as the down side, the one that faces the ground.
    EXPECT_EQ(last().current_side, KESTRIX_SIDE_DOWN);
    text("Place vehicle level and press any key.", 5);
    EXPECT_STREQ(last().message, "Place vehicle level and press any key.");
    // The text is passed on as the message, while state and side stay as the position request set
    // them.
    EXPECT_EQ(last().state, KESTRIX_CALIBRATION_WAITING);

    add(runs.proceed(vehicle, sink, time.now));
    EXPECT_EQ(commands().back().command, MavCmd::ACCELCAL_VEHICLE_POS);
    // The placement is confirmed by sending the requested position back, LEVEL being 1.
    EXPECT_EQ(commands().back().param1, 1.0f);
    EXPECT_EQ(last().state, KESTRIX_CALIBRATION_RUNNING);
    ack(MavCmd::ACCELCAL_VEHICLE_POS, mav::MavResult::ACCEPTED);  // taken, no news

    const std::vector<std::pair<std::uint32_t, std::uint8_t>> next{
        {mav::AccelcalVehiclePos::LEFT, KESTRIX_SIDE_LEFT},
        {mav::AccelcalVehiclePos::RIGHT, KESTRIX_SIDE_RIGHT},
        {mav::AccelcalVehiclePos::NOSEDOWN, KESTRIX_SIDE_NOSE_DOWN},
        {mav::AccelcalVehiclePos::NOSEUP, KESTRIX_SIDE_TAIL_DOWN},
        {mav::AccelcalVehiclePos::BACK, KESTRIX_SIDE_UP}};
    // Starts with the level placement confirmed above. Each side joins `done` only after its own
    // checks, so when RIGHT is asked for the run must show DOWN and LEFT, but not RIGHT.
    std::uint8_t done = KESTRIX_SIDE_DOWN;
    for (const auto& [pos, side] : next) {
        position(pos);
        EXPECT_EQ(last().current_side, side);
        EXPECT_EQ(last().sides_done, done);
        add(runs.proceed(vehicle, sink, time.now));
        EXPECT_EQ(commands().back().param1, static_cast<float>(pos));
        done |= side;
    }
    // The outcome comes through the same command as the requests, as a special position value.
    position(mav::AccelcalVehiclePos::SUCCESS);
    EXPECT_EQ(last().state, KESTRIX_CALIBRATION_SUCCEEDED);
    EXPECT_EQ(last().sides_done, kAllSides);
    EXPECT_EQ(finals(), 1);
}

TEST_F(ArduPilotCalibration, CompassReportsEachCompassAndFailsWhenOneFails) {
    // The second pass reuses the Calibrations object, which also shows that the vehicle is free
    // after the first success.
    for (const bool secondFails : {false, true}) {
        SCOPED_TRACE(secondFails);
        events.clear();
        start(KESTRIX_CALIBRATION_COMPASS, secondFails ? 2 : 1);
        EXPECT_EQ(commands().back().command, MavCmd::DO_START_MAG_CAL);
        ack(MavCmd::DO_START_MAG_CAL, mav::MavResult::ACCEPTED);
        mav::MagCalProgress p;
        // Compasses 0 and 2 are being calibrated and compass 1 is not, so the array slots have a
        // gap.
        p.cal_mask = 0b101;
        p.compass_id = 0;
        p.completion_pct = 40;
        EXPECT_TRUE(frame(p));
        p.compass_id = 2;
        p.completion_pct = 20;
        EXPECT_TRUE(frame(p));
        EXPECT_EQ(last().compasses_reported, 0b101);
        EXPECT_EQ(last().compass_progress[0], 40);
        // 255 marks a compass that has not reported.
        EXPECT_EQ(last().compass_progress[1], 255);
        EXPECT_EQ(last().compass_progress[2], 20);
        // The overall figure is the mean of the compasses that reported, (40 + 20) / 2 = 30; the
        // 255 of compass 1 is left out.
        EXPECT_EQ(last().progress, 30);

        mav::MagCalReport r;
        r.cal_mask = 0b101;
        r.compass_id = 0;
        r.cal_status = mav::MagCalStatus::SUCCESS;
        r.fitness = 8.5f;
        EXPECT_TRUE(frame(r));
        // The mask names two compasses and only one has reported its result, so the run stays
        // open.
        EXPECT_EQ(last().state, KESTRIX_CALIBRATION_RUNNING);
        EXPECT_EQ(last().compasses_complete, 0b001);
        EXPECT_FLOAT_EQ(last().compass_fitness[0], 8.5f);
        // Fitness is NaN until the compass has sent its report, so that 0 is not taken for a
        // perfect fit.
        EXPECT_TRUE(std::isnan(last().compass_fitness[2]));
        r.compass_id = 2;
        r.cal_status = secondFails ? mav::MagCalStatus::BAD_RADIUS : mav::MagCalStatus::SUCCESS;
        r.fitness = 12.0f;
        EXPECT_TRUE(frame(r));
        EXPECT_EQ(last().state, secondFails ? KESTRIX_CALIBRATION_FAILED : KESTRIX_CALIBRATION_SUCCEEDED);
        EXPECT_EQ(last().failure,
                  secondFails ? KESTRIX_CALIBRATION_FAILURE_AUTOPILOT : KESTRIX_CALIBRATION_FAILURE_NONE);
        // Complete means that a result has come, not that it was good: bit 2 is set for BAD_RADIUS
        // too.
        EXPECT_EQ(last().compasses_complete, 0b101);
        EXPECT_EQ(finals(), 1);
    }
}

TEST_F(ArduPilotCalibration, CompassCancelUsesTheMagCalCancel) {
    start(KESTRIX_CALIBRATION_COMPASS);
    add(runs.cancel(vehicle, sink, time.now));
    EXPECT_EQ(commands().back().command, MavCmd::DO_CANCEL_MAG_CAL);
    // The run ends at once, with no answer fed, unlike the PX4 cancel, which waits for the
    // vehicle's answers.
    EXPECT_EQ(last().state, KESTRIX_CALIBRATION_CANCELLED);
}

TEST_F(ArduPilotCalibration, OneShotCalibrationsEndWithTheirAnswer) {
    // The second number indexes the params array below, so it is one less than the parameter's
    // number: gyro sets param1, pressure param3, the simple accelerometer and level kinds param5,
    // airspeed param6.
    const std::vector<std::pair<std::uint32_t, int>> kinds{{KESTRIX_CALIBRATION_GYRO, 0},
                                                           {KESTRIX_CALIBRATION_ACCEL_SIMPLE, 4},
                                                           {KESTRIX_CALIBRATION_LEVEL, 4},
                                                           {KESTRIX_CALIBRATION_AIRSPEED, 5},
                                                           {KESTRIX_CALIBRATION_PRESSURE, 2}};
    std::uint64_t id = 1;
    for (const auto& [kind, param] : kinds) {
        SCOPED_TRACE(kind);
        events.clear();
        start(kind, id++);
        const auto sent = commands().back();
        const float params[] = {sent.param1, sent.param2, sent.param3, sent.param4, sent.param5, sent.param6};
        EXPECT_NE(params[param], 0.0f);
        // They answer only when done, which may take the autopilot a while.
        after(std::chrono::seconds(30));
        // Still open after 30 s, long past the 5 s or so in which PX4 must answer a start.
        EXPECT_EQ(finals(), 0);
        ack(MavCmd::PREFLIGHT_CALIBRATION, mav::MavResult::ACCEPTED);
        // ACCEPTED here reports the finished work, so the run goes from STARTING straight to
        // SUCCEEDED.
        EXPECT_EQ(states(),
                  (std::vector<std::int32_t>{KESTRIX_CALIBRATION_STARTING, KESTRIX_CALIBRATION_SUCCEEDED}));
        EXPECT_EQ(last().command_result, KESTRIX_RESULT_ACCEPTED);
    }
    events.clear();
    start(KESTRIX_CALIBRATION_GYRO, id++);
    // Patience has an end here too: with the check above, the limit lies between 30 and 61 s.
    after(std::chrono::seconds(61));
    EXPECT_EQ(last().failure, KESTRIX_CALIBRATION_FAILURE_TIMEOUT);
}

TEST_F(ArduPilotCalibration, CompassMotReportsInterferenceAndEndsWhenToldTo) {
    start(KESTRIX_CALIBRATION_COMPASS_MOT);
    EXPECT_EQ(commands().back().param6, 1.0f);
    mav::CompassmotStatus s;
    s.interference = 23;
    s.current = 7.5f;
    s.throttle = 400;
    // No answer to the start has been fed; the status frame alone moves the run to RUNNING.
    EXPECT_TRUE(frame(s));
    EXPECT_EQ(last().state, KESTRIX_CALIBRATION_RUNNING);
    EXPECT_FLOAT_EQ(last().compass_mot_interference_pct, 23.0f);
    EXPECT_FLOAT_EQ(last().compass_mot_current_a, 7.5f);
    // For this kind, going on means stopping the measurement, and it is done by sending the
    // vehicle an acknowledgement instead of a command.
    add(runs.proceed(vehicle, sink, time.now));
    const auto acks = sink.all<mav::CommandAck>();
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].command, MavCmd::PREFLIGHT_CALIBRATION);
    EXPECT_EQ(acks[0].result, mav::MavResult::ACCEPTED);
    // The vehicle's own answer to the start comes only now, and it closes the run as a success.
    ack(MavCmd::PREFLIGHT_CALIBRATION, mav::MavResult::ACCEPTED);
    EXPECT_EQ(last().state, KESTRIX_CALIBRATION_SUCCEEDED);
    EXPECT_EQ(finals(), 1);
}

}  // namespace
}  // namespace vantrel::test
