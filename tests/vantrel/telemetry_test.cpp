// The telemetry record of one vehicle: fields and their valid bits, the failsafe word, the rate
// limit with its time stamps, the raw RC record, and the requests that make a vehicle stream.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_support.h"
#include "kestrix_core.h"
#include "telemetry_assembler.h"
#include "telemetry_requests.h"

namespace vantrel::test {
namespace {

// Checks how one vehicle's telemetry is gathered and how its missing messages are asked for, again
// on a hand-moved clock. `TelemetryAssembler` takes heartbeats and frames, and `poll` hands out a
// merged record when something is new and the minimum interval has passed. Raw RC channels leave
// separately, through `takeRcChannels`. `TelemetryRequests` is told which messages arrive and,
// when polled, sends requests for those that do not; the sink records them. It shares
// `RequestMessageSlots` with other users of REQUEST_MESSAGE, so a request may have to wait its
// turn.
constexpr KestrixVehicleId kVehicle{2, 7, 1, 0};

// Link, system and component agree with `kVehicle`. The base mode carries the armed flag, and the
// system status feeds the failsafe word.
Vehicle vehicleWith(std::uint8_t baseMode, std::uint8_t systemStatus) {
    Vehicle v;
    v.key = {2, 7};
    v.component = 1;
    v.baseMode = baseMode;
    v.systemStatus = systemStatus;
    return v;
}

TEST(TelemetryAssembler, AssemblesTheRecordWithItsValidBits) {
    ManualTime time;
    TelemetryAssembler telemetry(kVehicle);
    EXPECT_FALSE(telemetry.poll(time.now, 1000).has_value());  // nothing heard, nothing to say

    telemetry.onHeartbeat(vehicleWith(mav::MavModeFlag::SAFETY_ARMED, mav::MavState::ACTIVE),
                          KESTRIX_FLIGHT_MODE_AUTO_MISSION);
    // The clock has not moved since the empty poll above, so a poll that returns nothing does not
    // use up the interval.
    auto state = telemetry.poll(time.now, 1000);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->vehicle.link, 2);
    EXPECT_EQ(state->vehicle.system, 7);
    EXPECT_EQ(state->vehicle.component, 1);
    // Armed state and flight mode have no valid bit: they are filled from the heartbeat while the
    // mask is still 0.
    EXPECT_EQ(state->valid_mask, 0u);
    EXPECT_EQ(state->armed, 1);
    EXPECT_EQ(state->flight_mode, KESTRIX_FLIGHT_MODE_AUTO_MISSION);
    // Fields not yet received hold values that cannot pass for a measurement: 255, NaN or a
    // negative percentage, rather than 0.
    EXPECT_EQ(state->gps.satellites, 255);
    EXPECT_TRUE(std::isnan(state->battery.voltage_v));
    EXPECT_LT(state->battery.remaining_pct, 0);
    EXPECT_EQ(state->rc_signal, 255);

    mav::GlobalPositionInt position;
    // Latitude and longitude travel as integers in units of 1e-7 degree, so 240000123 becomes
    // 24.0000123.
    position.lat = 240000123;
    position.lon = 1210000456;
    // This is the height above sea level. The record's altitude must come from `relative_alt`
    // instead, giving 30.25 m and not 80 m.
    position.alt = 80000;
    position.relative_alt = 30250;  // mm above home
    // Hundredths of a degree, so 90.5. The HUD frame comes later with 91, and the later one wins,
    // which makes the order of the `onFrame` calls below matter.
    position.hdg = 9050;
    mav::Attitude attitude;
    attitude.roll = 0.1f;
    attitude.pitch = -0.2f;
    attitude.yaw = 1.5f;
    mav::VfrHud hud;
    hud.groundspeed = 4.5f;
    hud.airspeed = 5.5f;
    hud.climb = 1.25f;
    hud.heading = 91;
    mav::GpsRawInt gps;
    gps.fix_type = mav::GpsFixType::RTK_FIXED;
    gps.satellites_visible = 17;
    // The dilution is sent times 100, so 80 becomes 0.8.
    gps.eph = 80;
    mav::HomePosition home;
    home.latitude = 240000000;
    home.longitude = 1210000000;
    home.altitude = 50000;
    mav::SysStatus sys;
    // Voltage is in millivolts and current in units of 10 mA: 15200 becomes 15.2 V and 1830
    // becomes 18.3 A.
    sys.voltage_battery = 15200;
    sys.current_battery = 1830;
    sys.battery_remaining = 76;
    mav::RcChannels rc;
    rc.rssi = 200;
    rc.chancount = 8;
    // The return value tells whether the assembler uses this kind of message. The parameter value
    // at the end is not telemetry and gives false.
    EXPECT_TRUE(telemetry.onFrame(FrameOf(position)));
    EXPECT_TRUE(telemetry.onFrame(FrameOf(attitude)));
    EXPECT_TRUE(telemetry.onFrame(FrameOf(hud)));
    EXPECT_TRUE(telemetry.onFrame(FrameOf(gps)));
    EXPECT_TRUE(telemetry.onFrame(FrameOf(home)));
    EXPECT_TRUE(telemetry.onFrame(FrameOf(sys)));
    EXPECT_TRUE(telemetry.onFrame(FrameOf(rc)));
    EXPECT_FALSE(telemetry.onFrame(FrameOf(mav::ParamValue{})));

    state = telemetry.poll(time.advance(20ms), 2000);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->valid_mask, 0x3FFu);  // bits 0..9
    EXPECT_DOUBLE_EQ(state->latitude_deg, 24.0000123);
    EXPECT_DOUBLE_EQ(state->longitude_deg, 121.0000456);
    EXPECT_FLOAT_EQ(state->altitude_m, 30.25f);
    EXPECT_FLOAT_EQ(state->roll_rad, 0.1f);
    EXPECT_FLOAT_EQ(state->pitch_rad, -0.2f);
    EXPECT_FLOAT_EQ(state->yaw_rad, 1.5f);
    EXPECT_FLOAT_EQ(state->heading_deg, 91.0f);  // the later of the two headings
    EXPECT_FLOAT_EQ(state->ground_speed_mps, 4.5f);
    EXPECT_FLOAT_EQ(state->airspeed_mps, 5.5f);
    EXPECT_FLOAT_EQ(state->climb_rate_mps, 1.25f);
    EXPECT_EQ(state->gps.fix_type, mav::GpsFixType::RTK_FIXED);
    EXPECT_EQ(state->gps.rtk_fixed, 1);
    EXPECT_EQ(state->gps.satellites, 17);
    EXPECT_FLOAT_EQ(state->gps.hdop, 0.8f);
    EXPECT_FLOAT_EQ(state->battery.voltage_v, 15.2f);
    EXPECT_FLOAT_EQ(state->battery.current_a, 18.3f);
    EXPECT_EQ(state->battery.remaining_pct, 76);
    EXPECT_DOUBLE_EQ(state->home_latitude_deg, 24.0);
    EXPECT_DOUBLE_EQ(state->home_longitude_deg, 121.0);
    EXPECT_FLOAT_EQ(state->home_altitude_m, 50.0f);
    EXPECT_EQ(state->rc_signal, 200);
    EXPECT_EQ(state->rc_channel_count, 8);
    // Home altitude and latitude can also be read directly, without waiting for `poll` to have a
    // record due.
    EXPECT_EQ(telemetry.homeAltitude(), 50.0);
    EXPECT_EQ(telemetry.latitude(), 24.0000123);
}

TEST(TelemetryAssembler, UnknownValuesStayAbsent) {
    ManualTime time;
    TelemetryAssembler telemetry(kVehicle);
    mav::GlobalPositionInt noFix;  // 0, 0: the autopilot does not know where it is
    // MAVLink marks an unknown value with the largest number of an unsigned field or with -1. The
    // frames below use these marks, and none may be converted as if it were a measurement.
    noFix.hdg = UINT16_MAX;
    mav::GpsRawInt gps;
    gps.fix_type = mav::GpsFixType::NO_FIX;
    gps.satellites_visible = 255;
    gps.eph = UINT16_MAX;
    mav::SysStatus sys;
    sys.voltage_battery = UINT16_MAX;
    sys.current_battery = -1;
    sys.battery_remaining = -1;
    telemetry.onFrame(FrameOf(noFix));
    telemetry.onFrame(FrameOf(gps));
    telemetry.onFrame(FrameOf(sys));
    const auto state = telemetry.poll(time.now, 1);
    ASSERT_TRUE(state.has_value());
    // A receiver that reports no fix is still news, so the GPS bit is set. Position, heading and
    // battery hold nothing usable and set none.
    EXPECT_EQ(state->valid_mask, std::uint64_t{KESTRIX_STATE_GPS});
    EXPECT_EQ(state->gps.satellites, 255);
    EXPECT_TRUE(std::isnan(state->gps.hdop));
    // The getter gives an empty optional, so a caller cannot take the 0, 0 position for a real
    // place.
    EXPECT_FALSE(telemetry.latitude().has_value());
    EXPECT_FALSE(telemetry.homeAltitude().has_value());
}

TEST(TelemetryAssembler, BatteryStatusOfTheFirstBatteryTakesOverFromSystemStatus) {
    ManualTime time;
    TelemetryAssembler telemetry(kVehicle);
    mav::BatteryStatus battery;
    battery.id = 0;
    // Cells that do not exist carry this mark and must be left out of the sum. The three real ones
    // add up to 4100 + 4000 + 4050 = 12150 mV, or 12.15 V.
    battery.voltages.fill(UINT16_MAX);
    battery.voltages[0] = 4100;
    battery.voltages[1] = 4000;
    battery.voltages[2] = 4050;
    battery.current_battery = -1;
    battery.battery_remaining = 64;
    mav::BatteryStatus second = battery;
    // Only battery 0 feeds the record; otherwise the remaining charge would drop to 5 percent.
    second.id = 1;
    second.battery_remaining = 5;
    mav::SysStatus sys;
    sys.voltage_battery = 9999;
    sys.battery_remaining = 1;
    telemetry.onFrame(FrameOf(battery));
    telemetry.onFrame(FrameOf(second));
    // This frame comes last on purpose. Without the precedence of BATTERY_STATUS it would
    // overwrite the record with 9.999 V and 1 percent.
    telemetry.onFrame(FrameOf(sys));
    const auto state = telemetry.poll(time.now, 1);
    ASSERT_TRUE(state.has_value());
    EXPECT_FLOAT_EQ(state->battery.voltage_v, 12.15f);
    EXPECT_TRUE(std::isnan(state->battery.current_a));
    EXPECT_EQ(state->battery.remaining_pct, 64);
}

TEST(TelemetryAssembler, FailsafeWord) {
    ManualTime time;
    constexpr std::uint32_t rc = mav::MavSysStatusSensor::SENSOR_RC_RECEIVER;
    constexpr std::uint32_t gps = mav::MavSysStatusSensor::SENSOR_GPS;
    constexpr std::uint32_t battery = mav::MavSysStatusSensor::SENSOR_BATTERY;
    // One row holds the inputs from three messages and the word expected from them: the
    // heartbeat's status, the three sensor masks, and the battery's charge state.
    struct Case {
        std::uint8_t systemStatus;
        std::uint32_t present, enabled, healthy;
        std::uint8_t chargeState;
        std::uint32_t flags;
    };
    // A sensor raises its flag when it is enabled but not healthy. With RC and GPS present, only
    // GPS enabled and neither healthy, just the GPS flag results. The battery has a second source,
    // its charge state, where CRITICAL counts and LOW does not.
    const Case cases[] = {
        {mav::MavState::ACTIVE, rc | gps | battery, rc | gps | battery, rc | gps | battery, 1, 0},
        {mav::MavState::CRITICAL, 0, 0, 0, 0, KESTRIX_FAILSAFE_CRITICAL},
        {mav::MavState::EMERGENCY, 0, 0, 0, 0, KESTRIX_FAILSAFE_EMERGENCY},
        {mav::MavState::ACTIVE, rc | gps, rc | gps, 0, 0, KESTRIX_FAILSAFE_RC | KESTRIX_FAILSAFE_GPS},
        {mav::MavState::ACTIVE, rc | gps, gps, 0, 0, KESTRIX_FAILSAFE_GPS},  // RC not enabled: not a failsafe
        {mav::MavState::ACTIVE, battery, battery, 0, 0, KESTRIX_FAILSAFE_BATTERY},
        {mav::MavState::ACTIVE, 0, 0, 0, mav::MavBatteryChargeState::CRITICAL, KESTRIX_FAILSAFE_BATTERY},
        {mav::MavState::ACTIVE, 0, 0, 0, mav::MavBatteryChargeState::LOW, 0},
    };
    for (const Case& c : cases) {
        // A new assembler for each row keeps flags from carrying over. It also lets every row poll
        // at the same instant, which the rate limit would refuse on a shared one.
        TelemetryAssembler telemetry(kVehicle);
        telemetry.onHeartbeat(vehicleWith(0, c.systemStatus), KESTRIX_FLIGHT_MODE_UNKNOWN);
        mav::SysStatus sys;
        sys.onboard_control_sensors_present = c.present;
        sys.onboard_control_sensors_enabled = c.enabled;
        sys.onboard_control_sensors_health = c.healthy;
        telemetry.onFrame(FrameOf(sys));
        mav::BatteryStatus status;
        status.charge_state = c.chargeState;
        telemetry.onFrame(FrameOf(status));
        // The status is cast to int because a stream prints an 8-bit number as a character.
        EXPECT_EQ(telemetry.poll(time.now, 1)->failsafe_flags, c.flags) << int(c.systemStatus) << " " << c.present;
    }
}

TEST(TelemetryAssembler, CoalescesFastUpdatesAndStampsEveryRecordAnew) {
    ManualTime time;
    TelemetryAssembler telemetry(kVehicle, 20ms);
    mav::Attitude attitude;
    telemetry.onFrame(FrameOf(attitude));
    const auto first = telemetry.poll(time.now, 5000);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->time_us, 5000);

    attitude.roll = 0.5f;
    telemetry.onFrame(FrameOf(attitude));
    // Only 10 of the 20 ms have passed, so the update is held back but not lost.
    EXPECT_FALSE(telemetry.poll(time.advance(10ms), 5010).has_value());
    // The newer value replaces the waiting one, so 0.5 is never delivered: the next record holds
    // the latest state, not a queue of changes.
    attitude.roll = 0.6f;
    telemetry.onFrame(FrameOf(attitude));
    // The wall clock stepped back: the stamp still moves on.
    const auto second = telemetry.poll(time.advance(10ms), 4000);
    ASSERT_TRUE(second.has_value());
    EXPECT_FLOAT_EQ(second->roll_rad, 0.6f);
    // The clock gives 4000, which is behind the last stamp of 5000, so the stamp becomes 5000 + 1.
    // Consumers can rely on times that strictly increase.
    EXPECT_EQ(second->time_us, 5001);
    EXPECT_FALSE(telemetry.poll(time.advance(1s), 9000).has_value());  // nothing new
}

TEST(TelemetryAssembler, RawRcChannelsLeaveUnusedChannelsZero) {
    TelemetryAssembler telemetry(kVehicle);
    mav::RcChannels rc;
    rc.time_boot_ms = 1234;
    // With 16 channels in use, channels 17 and 18 lie past the count, and their `UINT16_MAX` marks
    // come out as 0.
    rc.chancount = 16;
    rc.rssi = 255;
    rc.chan1_raw = 1100;
    rc.chan5_raw = 0;
    rc.chan16_raw = 1900;
    rc.chan17_raw = UINT16_MAX;
    rc.chan18_raw = UINT16_MAX;
    EXPECT_FALSE(telemetry.takeRcChannels().has_value());
    telemetry.onFrame(FrameOf(rc));
    const auto channels = telemetry.takeRcChannels();
    ASSERT_TRUE(channels.has_value());
    EXPECT_EQ(channels->vehicle.system, 7);
    EXPECT_EQ(channels->time_boot_ms, 1234u);
    EXPECT_EQ(channels->channel_count, 16);
    EXPECT_EQ(channels->rssi, 255);
    // `raw` counts from 0, so channel 1 is at index 0 and channel 16 at index 15.
    EXPECT_EQ(channels->raw[0], 1100);
    EXPECT_EQ(channels->raw[4], 0);
    EXPECT_EQ(channels->raw[15], 1900);
    EXPECT_EQ(channels->raw[16], 0);
    EXPECT_EQ(channels->raw[17], 0);
    // Taking the record empties it, so one RC message is handed out once.
    EXPECT_FALSE(telemetry.takeRcChannels().has_value());

    // A count beyond the 18 channels the message holds is cut to them, in both records.
    rc.chancount = 200;
    telemetry.onFrame(FrameOf(rc));
    EXPECT_EQ(telemetry.takeRcChannels()->channel_count, 18);
    ManualTime time;
    // Taking the raw channels does not use up the news for `poll`; the two outputs are tracked
    // apart.
    const auto state = telemetry.poll(time.advance(20ms), 2000);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->rc_channel_count, 18);
}

TEST(TelemetryRequests, ArduPilotIsAskedForItsStreamsUntilEveryNeededMessageFlows) {
    ManualTime time;
    RecordingSink sink;
    RequestMessageSlots slots;
    // The last argument turns on the stream requests that ArduPilot needs; the PX4 test below
    // passes false.
    TelemetryRequests requests(Route{2, 7}, 1, true);
    // Home is reported as received first, so that no request for it mixes with the messages
    // counted below.
    requests.onMessage(mav::HomePosition::kId, time.now);
    requests.poll(time.now, sink, slots);
    const auto streams = sink.all<mav::RequestDataStream>();
    ASSERT_EQ(streams.size(), 6u);
    for (const auto& s : streams) {
        EXPECT_EQ(s.target_system, 7);
        EXPECT_EQ(s.target_component, 1);
        EXPECT_EQ(s.start_stop, 1);
        EXPECT_GT(s.req_message_rate, 0);
    }
    EXPECT_EQ(sink.sent.front().route, (Route{2, 7}));

    // Position and attitude alone are not enough: asked again.
    requests.onMessage(mav::GlobalPositionInt::kId, time.now);
    requests.onMessage(mav::Attitude::kId, time.now);
    sink.sent.clear();
    // Two seconds after the first round nothing is sent, although several messages are missing:
    // the vehicle gets time to react before it is asked again.
    requests.poll(time.advance(2s), sink, slots);
    EXPECT_TRUE(sink.sent.empty());
    // Of the needed messages only RC channels are absent from this list, and that one gap is
    // enough to have all six streams requested again at 3 s.
    for (const auto id : {mav::GlobalPositionInt::kId, mav::Attitude::kId, mav::GpsRawInt::kId,
                          mav::SysStatus::kId, mav::VfrHud::kId}) {
        requests.onMessage(id, time.now);
    }
    requests.poll(time.advance(1s), sink, slots);
    EXPECT_EQ(sink.all<mav::RequestDataStream>().size(), 6u);

    // RC channels still missing after the streams were asked for twice: asked for on their own.
    sink.sent.clear();
    for (const auto id : {mav::GlobalPositionInt::kId, mav::Attitude::kId, mav::GpsRawInt::kId,
                          mav::SysStatus::kId, mav::VfrHud::kId}) {
        requests.onMessage(id, time.now);
    }
    // Now at 6 s, the other five were heard 3 s ago and still count as flowing. Repeating the
    // streams has not brought RC, so a single request for that message replaces a third round.
    requests.poll(time.advance(3s), sink, slots);
    EXPECT_TRUE(sink.all<mav::RequestDataStream>().empty());
    const auto intervals = sink.all<mav::CommandLong>();
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_EQ(intervals[0].command, mav::MavCmd::SET_MESSAGE_INTERVAL);
    // COMMAND_LONG carries its parameters as floats, so the message id is compared as one.
    EXPECT_EQ(intervals[0].param1, float(mav::RcChannels::kId));
    // The interval is in microseconds: 500000 is half a second, or two messages per second.
    EXPECT_EQ(intervals[0].param2, 500000.0f);
    EXPECT_EQ(intervals[0].target_system, 7);

    // All flowing: nothing more, until they stop (the vehicle rebooted).
    sink.sent.clear();
    for (const auto id : {mav::GlobalPositionInt::kId, mav::Attitude::kId, mav::GpsRawInt::kId,
                          mav::SysStatus::kId, mav::VfrHud::kId, mav::RcChannels::kId}) {
        requests.onMessage(id, time.now);
    }
    // At 9 s the messages are 3 s old, which is still recent enough to keep quiet.
    requests.poll(time.advance(3s), sink, slots);
    EXPECT_TRUE(sink.sent.empty());
    // At 12 s they are 6 s old and count as stopped. The requests start over with the streams, not
    // with the single RC message.
    requests.poll(time.advance(3s), sink, slots);
    EXPECT_EQ(sink.all<mav::RequestDataStream>().size(), 6u);
}

TEST(TelemetryRequests, HomeIsAskedForUntilItArrivesAndAgainAfterArming) {
    ManualTime time;
    RecordingSink sink;
    RequestMessageSlots slots;
    TelemetryRequests requests(Route{0, 1}, 1, false);
    requests.poll(time.now, sink, slots);
    EXPECT_TRUE(sink.all<mav::RequestDataStream>().empty());  // PX4 streams on its own
    auto commands = sink.all<mav::CommandLong>();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].command, mav::MavCmd::REQUEST_MESSAGE);
    EXPECT_EQ(commands[0].param1, float(mav::HomePosition::kId));

    // The sink is not cleared in this test, so the counts add up: one request at the start and a
    // second after 3 s without an answer.
    requests.poll(time.advance(3s), sink, slots);
    EXPECT_EQ(sink.all<mav::CommandLong>().size(), 2u);
    requests.onMessage(mav::HomePosition::kId, time.now);
    // Two parties must learn of the arrival: `requests` stops asking for home, and the vehicle's
    // slot becomes free for another request.
    slots.answered(VehicleKey{0, 1}, mav::HomePosition::kId);
    // Even an hour later the count stays at 2: a home once received does not grow stale as the
    // streamed messages do.
    requests.poll(time.advance(1h), sink, slots);
    EXPECT_EQ(sink.all<mav::CommandLong>().size(), 2u);

    // After arming it asks again, once no other REQUEST_MESSAGE is in flight.
    requests.onArmed(time.now);
    // Another message takes this vehicle's slot for 1 s, which stands for a version request in
    // progress. It must succeed, or the next poll would not be blocked by it.
    ASSERT_TRUE(slots.take(VehicleKey{0, 1}, mav::AutopilotVersion::kId, time.now, 1s));
    requests.poll(time.now, sink, slots);
    EXPECT_EQ(sink.all<mav::CommandLong>().size(), 2u);
    slots.answered(VehicleKey{0, 1}, mav::AutopilotVersion::kId);
    // Only 10 ms have passed, so the answer freed the slot and not the 1 s limit. The home request
    // had been waiting and goes out now; a blocked poll does not drop it.
    requests.poll(time.advance(10ms), sink, slots);
    EXPECT_EQ(sink.all<mav::CommandLong>().size(), 3u);
}

}  // namespace
}  // namespace vantrel::test
