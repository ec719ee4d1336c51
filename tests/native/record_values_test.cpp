/*
 * Checks the conversions between the C records of the core and the C++ value types, without a core
 * or a session. Writers must refuse bad input with a precise message and leave no stale bytes
 * behind; readers must turn sentinels, non-finite numbers and cleared validity bits into absent
 * values and unknown numbers into defined ones. The remaining tests cover the cache of RC channels
 * and the mapping between mission run commands and core commands in both directions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/kestrix_exception.h"
#include "native/command.h"
#include "native/flight_mode.h"
#include "native/link_config.h"
#include "native/link_status.h"
#include "native/mission_run_request.h"
#include "native/rc_channels.h"
#include "native/vehicle_id.h"
#include "native/vehicle_state.h"

namespace kestrix {
namespace {

// Floats rather than doubles, because the record fields they are stored in are floats.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The message of the KestrixInvalidArgumentException the writer throws, or "" when it succeeds.
QString linkError(const LinkConfig& config, KestrixLinkConfig& record) {
    // Only this exception type is caught; another one passes through and fails the calling test.
    try {
        config.writeTo(record);
    } catch (const KestrixInvalidArgumentException& e) {
        return e.message();
    }
    return {};
}

TEST(LinkConfigWriter, RefusesWithTheFirstProblemFound) {
    struct Case {
        LinkConfig config;
        QString message;
    };
    // 128 characters and the terminator make 129 bytes, one more than the field holds.
    const QString longAddress(128, QLatin1Char('a'));
    // The limit counts bytes, not characters: 64 letters of two bytes each are as long as 128
    // plain ones.
    const QString sixtyFourAccents(64, QChar(0x00E9));  // 128 UTF-8 bytes
    // The first two entries are wrong in two ways, with an empty address and a zero port or baud
    // rate, and the address must be named first. Ports 65536 and -1 show that the range is checked
    // on the full integer, before it is narrowed to the record's field.
    const Case cases[] = {
        {LinkConfig::udp(QString(), 0), QStringLiteral("link address must not be empty")},
        {LinkConfig::serial(QString(), 0), QStringLiteral("link address must not be empty")},
        {LinkConfig::udp(QStringLiteral("0.0.0.0"), 0),
         QStringLiteral("UDP/TCP links need a port in 1..65535, got 0")},
        {LinkConfig::tcp(QStringLiteral("10.0.0.1"), 65536),
         QStringLiteral("UDP/TCP links need a port in 1..65535, got 65536")},
        {LinkConfig::tcp(QStringLiteral("10.0.0.1"), -1),
         QStringLiteral("UDP/TCP links need a port in 1..65535, got -1")},
        {LinkConfig::serial(QStringLiteral("/dev/ttyUSB0"), 0),
         QStringLiteral("serial links need a positive baud rate")},
        {LinkConfig::udp(longAddress, 14550),
         QStringLiteral(
             "LinkConfig.address needs 129 bytes including the NUL terminator but the field holds only 128")},
        {LinkConfig::udp(sixtyFourAccents, 14550),
         QStringLiteral(
             "LinkConfig.address needs 129 bytes including the NUL terminator but the field holds only 128")},
    };
    for (const auto& c : cases) {
        KestrixLinkConfig record{};
        EXPECT_EQ(linkError(c.config, record), c.message) << c.config.address().toStdString();
    }
}

TEST(LinkConfigWriter, WritesEveryFieldAndZeroesTheRestOfTheAddress) {
    KestrixLinkConfig record;
    // Filling the record with a pattern makes each byte the writer skips visible; a zeroed record
    // would hide it.
    std::memset(&record, 0xAB, sizeof record);
    LinkConfig::tcp(QStringLiteral("vehicle.local"), 5760).writeTo(record);
    EXPECT_EQ(record.type, 2);
    EXPECT_STREQ(record.address, "vehicle.local");
    // Starts at index 13, the terminator itself, and runs to the end of the array.
    for (std::size_t i = std::strlen("vehicle.local"); i < sizeof record.address; ++i) {
        ASSERT_EQ(record.address[i], 0) << i;
    }
    EXPECT_EQ(record.port, 5760);
    EXPECT_EQ(record.reserved, 0);
    // A network link has no baud rate and a serial link no port. The unused number is written as
    // 0, not left as it was.
    EXPECT_EQ(record.baud, 0u);

    KestrixLinkConfig serial{};
    LinkConfig::serial(QStringLiteral("/dev/ttyACM0"), 57600).writeTo(serial);
    EXPECT_EQ(serial.type, 0);
    EXPECT_EQ(serial.port, 0);
    EXPECT_EQ(serial.baud, 57600u);

    KestrixLinkConfig longest{};
    // The longest address that fits: 127 bytes and the terminator fill all 128, so the last
    // character is at index 126.
    EXPECT_EQ(linkError(LinkConfig::udp(QString(127, QLatin1Char('x')), 14550), longest), QString());
    EXPECT_EQ(longest.address[126], 'x');
    EXPECT_EQ(longest.address[127], 0);
}

TEST(LinkStatusReader, SentinelsReadAsAbsent) {
    KestrixLinkStatus record{};
    record.link_id = 3;
    // Any value but 0 or 1 would do here: the flag is read as non-zero, not compared with 1.
    record.connected = 2;
    record.loss_rate = kNan;
    record.latency_ms = 0xFFFFFFFFu;
    // Larger than a signed 32-bit integer can hold, so a reader that narrowed the counter would
    // return a negative number.
    record.dropped_packets = 4000000000u;
    LinkStatus status = LinkStatus::fromNative(record);
    EXPECT_EQ(status.link, 3);
    EXPECT_TRUE(status.connected);
    EXPECT_FALSE(status.loss);
    EXPECT_FALSE(status.latency);
    EXPECT_EQ(status.dropped, 4000000000);

    record.loss_rate = 0.25f;
    // Zero latency is a real measurement and must not be mistaken for an absent one.
    record.latency_ms = 0;
    status = LinkStatus::fromNative(record);
    EXPECT_EQ(status.loss, 0.25);
    EXPECT_EQ(status.latency, std::chrono::milliseconds(0));
}

// A state in which each field the tests expect to be present is valid. The mask 0x3FF sets bits 0
// to 9, and the 99 in the vehicle's reserved byte must not appear in the value read. Tests change
// single fields of a copy to see what becomes absent.
KestrixVehicleState fullState() {
    KestrixVehicleState record{};
    record.vehicle = {1, 7, 1, 99};
    record.time_us = 123456789;
    record.valid_mask = 0x3FF;
    record.latitude_deg = 24.1;
    record.longitude_deg = 120.6;
    record.altitude_m = 30.5f;
    record.roll_rad = 0.1f;
    record.heading_deg = 90.0f;
    record.gps = {12, 3, 0, 0, 0.8f};
    record.battery = {16.4f, 12.5f, 87, {}};
    record.flight_mode = 7;
    record.armed = 1;
    record.rc_signal = 200;
    record.rc_channel_count = 16;
    record.failsafe_flags = 0x14;
    record.airspeed_mps = 12.0f;
    record.climb_rate_mps = -1.5f;
    record.home_latitude_deg = 24.0;
    record.home_longitude_deg = 120.5;
    record.home_altitude_m = 10.0f;
    return record;
}

TEST(VehicleStateReader, CopiesTheRecordAndChecksTheGuardedValues) {
    const VehicleState state = VehicleState::fromNative(fullState());
    EXPECT_EQ(state.vehicle, (VehicleId{1, 7, 1}));
    EXPECT_EQ(state.timestamp, 123456789);
    EXPECT_DOUBLE_EQ(state.latitude, 24.1);
    EXPECT_FLOAT_EQ(state.altitude, 30.5f);
    EXPECT_EQ(state.gps.satellites, 12);
    EXPECT_EQ(state.gps.fixType, 3);
    // The value is optional, so it is dereferenced; the same goes for the battery voltage.
    EXPECT_FLOAT_EQ(*state.gps.hdop, 0.8f);
    EXPECT_FLOAT_EQ(*state.battery.voltageV, 16.4f);
    EXPECT_EQ(state.battery.remainingPct, 87);
    EXPECT_EQ(state.flightMode, FlightMode::autoMission);
    EXPECT_TRUE(state.armed);
    EXPECT_EQ(state.failsafeFlags, 0x14u);
    EXPECT_EQ(state.airspeed, 12.0);
    EXPECT_EQ(state.climbRate, -1.5);
    EXPECT_EQ(state.homeAltitude, 10.0);
    EXPECT_EQ(state.rcSignal, 200);
    EXPECT_EQ(state.rcChannelCount, 16);
}

TEST(VehicleStateReader, ClearBitsAndNonFiniteValuesAreAbsent) {
    // The mask stays full at first, so what is absent in the first half is so because of the
    // field's own value.
    KestrixVehicleState record = fullState();
    record.home_altitude_m = kInf;
    record.climb_rate_mps = kNan;
    record.rc_signal = 255;
    record.flight_mode = 42;
    record.gps = {255, 4, 1, 0, kNan};
    record.battery.remaining_pct = -1;
    VehicleState state = VehicleState::fromNative(record);
    // Absence is decided per field: the infinite altitude is dropped while the latitude of the
    // same home position stays.
    EXPECT_EQ(state.homeLatitude, 24.0);
    EXPECT_FALSE(state.homeAltitude);
    EXPECT_FALSE(state.climbRate);
    EXPECT_FALSE(state.rcSignal);
    // The signal sentinel 255 does not take the channel count with it.
    EXPECT_EQ(state.rcChannelCount, 16);
    EXPECT_EQ(state.flightMode, FlightMode::unknown);
    record.rc_channel_count = 200;  // more than the 18 channels of the record
    // A count of 200 is cut to 18, so code that uses it as a bound stays within the channel array.
    EXPECT_EQ(VehicleState::fromNative(record).rcChannelCount, 18);
    record.rc_channel_count = 16;
    EXPECT_FALSE(state.gps.satellites);
    EXPECT_FALSE(state.gps.hdop);
    EXPECT_TRUE(state.gps.rtkFixed);
    EXPECT_FALSE(state.battery.remainingPct);

    // Zero percent is an empty battery and is kept, whereas -1 above meant that the charge is
    // unknown.
    record.battery.remaining_pct = 0;
    // Clears bits 6, 8 and 9, which leaves 0x0BF. The record still holds plausible numbers for
    // airspeed, home and channel count, so only the mask can make them absent.
    record.valid_mask = 0x3FF & ~((1u << 6) | (1u << 8) | (1u << 9));
    state = VehicleState::fromNative(record);
    EXPECT_EQ(state.battery.remainingPct, 0);
    EXPECT_FALSE(state.airspeed);
    EXPECT_FALSE(state.homeLatitude);
    EXPECT_FALSE(state.rcChannelCount);
    EXPECT_FALSE(state.has(VehicleState::rcBit));
    EXPECT_TRUE(state.has(VehicleState::batteryBit));
}

TEST(RcChannelCache, KeysByLinkAndSystemAndKeepsTheLatest) {
    KestrixRcChannels record{};
    record.vehicle = {0, 1, 1, 0};
    record.raw[0] = 1500;
    record.raw[17] = 2000;
    RcChannelCache cache;
    cache.update(RcChannels::fromNative(record));
    // Same system on another link, so this must make a second entry. The component changes too,
    // but lookups take only link and system.
    record.vehicle = {1, 1, 0, 0};
    record.raw[0] = 1100;
    cache.update(RcChannels::fromNative(record));

    ASSERT_TRUE(cache.rawFor(0, 1));
    // Still 1500 although the record was reused for the second update, so the cached entry is a
    // copy and not a view of the record.
    EXPECT_EQ((*cache.rawFor(0, 1))[0], 1500);
    EXPECT_EQ((*cache.rawFor(0, 1))[17], 2000);
    EXPECT_EQ((*cache.rawFor(1, 1))[0], 1100);
    EXPECT_FALSE(cache.rawFor(0, 2));

    // An update under a known key replaces the earlier values.
    record.raw[0] = 1900;
    cache.update(RcChannels::fromNative(record));
    EXPECT_EQ((*cache.rawFor(1, 1))[0], 1900);
}

TEST(VehicleIdWriter, WritesTheReservedByteAsZero) {
    // Starts with 9 in each byte, so a reserved byte the writer forgot would not read as 0.
    KestrixVehicleId record{9, 9, 9, 9};
    VehicleId{2, 250, 0}.writeTo(record);
    EXPECT_EQ(record.link, 2);
    EXPECT_EQ(record.system, 250);
    EXPECT_EQ(record.component, 0);
    EXPECT_EQ(record.reserved, 0);
}

TEST(CommandRequestWriter, ZeroRequestIdIsRefusedAndNothingWritten) {
    KestrixCommand record;
    std::memset(&record, 0x5A, sizeof record);
    // A snapshot to compare with after the refusal: the id has to be checked before the first
    // field is written, or a rejected request would leave a half-filled record.
    const KestrixCommand before = record;
    try {
        CommandRequest{0, CommandType::arm, 0, 0, 0}.writeTo(record);
        FAIL() << "a zero request id was written";
    } catch (const KestrixInvalidArgumentException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("requestId must be non-zero so the ACK can be correlated"));
    }
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);

    CommandRequest{7, CommandType::goTo, 1.5, 2.5, 3.5}.writeTo(record);
    EXPECT_EQ(record.request_id, 7u);
    // The enumerator is written as the core's number for it, which is 8 for goTo.
    EXPECT_EQ(record.command, 8u);
    EXPECT_EQ(record.reserved, 0u);
    EXPECT_EQ(record.param3, 3.5);
    // The request carries three numbers; the record's fourth parameter is set to zero, replacing
    // the fill pattern.
    EXPECT_EQ(record.param4, 0.0);
}

TEST(CommandAckReader, UnknownNumbersAndTheProgressSentinel) {
    KestrixCommandAck record{};
    record.request_id = 42;
    record.vehicle = {1, 2, 1, 0};
    // The two unknown numbers are treated differently: an unknown command leaves the optional
    // empty, while an unknown result becomes an enumerator of its own.
    record.command = 99;
    record.result = 77;
    // 255 means that no progress was reported; 100 further down is an ordinary value and is kept.
    record.progress = 255;
    CommandAck ack = CommandAck::fromNative(record);
    EXPECT_EQ(ack.requestId, 42u);
    EXPECT_EQ(ack.vehicle, (VehicleId{1, 2, 1}));
    EXPECT_FALSE(ack.command);
    EXPECT_EQ(ack.result, CommandResult::unknown);
    EXPECT_FALSE(ack.progress);

    record.command = 14;
    record.result = 254;
    record.progress = 100;
    ack = CommandAck::fromNative(record);
    EXPECT_EQ(ack.command, CommandType::reboot);
    EXPECT_EQ(ack.result, CommandResult::timeout);
    EXPECT_EQ(ack.progress, 100);
}

TEST(FlightModeReaders, NamesFillingTheWholeArrayAreReadToTheEnd) {
    KestrixFlightModeInfo info{};
    info.vehicle = {0, 1, 1, 0};
    info.autopilot = 2;
    // Fills all 24 bytes and leaves no terminator, so the reader has to stop at the array's size.
    // Relying on a terminator would read past the end.
    std::memset(info.name, 'M', sizeof info.name);
    const FlightModeInfo read = FlightModeInfo::fromNative(info);
    EXPECT_EQ(read.autopilot, AutopilotType::px4);
    EXPECT_EQ(read.name, QString(24, QLatin1Char('M')));

    info.autopilot = 5;
    EXPECT_EQ(FlightModeInfo::fromNative(info).autopilot, AutopilotType::unknown);

    KestrixFlightModeOption option{};
    option.custom_mode = 5;
    // A shorter name ends at its terminator, and the zero bytes after it must not become part of
    // the string.
    std::strcpy(option.name, "LOITER");
    EXPECT_EQ(FlightModeOption::fromNative(option), (FlightModeOption{5, QStringLiteral("LOITER")}));
}

TEST(MissionRunRequest, PlacesTheNumbersPerCommand) {
    struct Case {
        MissionRunCommand command;
        CommandType type;
        double p1, p2, p3;
    };
    // latitude 24.1, longitude 120.6, altitude 50, speed 5
    const Case cases[] = {
        {MissionRunCommand::start, CommandType::startMission, 24.1, 120.6, 50},
        {MissionRunCommand::pause, CommandType::pause, 24.1, 120.6, 50},
        {MissionRunCommand::resume, CommandType::resume, 24.1, 120.6, 50},
        {MissionRunCommand::terminate, CommandType::rtl, 24.1, 120.6, 50},
        {MissionRunCommand::guide, CommandType::goTo, 24.1, 120.6, 50},
        {MissionRunCommand::changeAltitude, CommandType::changeAltitude, 50, 0, 0},
        {MissionRunCommand::arm, CommandType::arm, 24.1, 120.6, 50},
        {MissionRunCommand::disarm, CommandType::disarm, 24.1, 120.6, 50},
        {MissionRunCommand::takeoff, CommandType::takeoff, 50, 0, 0},
        {MissionRunCommand::land, CommandType::land, 24.1, 120.6, 50},
        {MissionRunCommand::changeSpeed, CommandType::changeSpeed, 5, 0, 0},
    };
    for (const auto& c : cases) {
        // Each command gets the same inputs, so a number in the wrong place or one that should
        // have been left out shows up.
        const CommandRequest request = missionRunRequest(c.command, 9, 24.1, 120.6, 50, 5);
        EXPECT_EQ(request, (CommandRequest{9, c.type, c.p1, c.p2, c.p3})) << static_cast<int>(c.command);
        // The mapping must also work backwards, so that a core command leads to the mission run
        // command it came from.
        EXPECT_EQ(missionRunCommandFor(c.type), c.command);
    }
}

TEST(MissionRunRequest, CommandsOfOtherFeaturesMapToNoMissionRunCommand) {
    for (const auto type :
         {CommandType::orbit, CommandType::actuatorTest, CommandType::sensorFactoryReset, CommandType::reboot,
          CommandType::paramResetDefaults, CommandType::autotune, CommandType::rcCalibration}) {
        EXPECT_FALSE(missionRunCommandFor(type)) << static_cast<int>(type);
    }
    // An acknowledgement with an unknown command number carries no command type, so the lookup has
    // to accept an empty optional.
    EXPECT_FALSE(missionRunCommandFor(std::nullopt));
}

}  // namespace
}  // namespace kestrix
