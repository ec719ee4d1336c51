// Parameters and vehicle identity end to end: the C interface against simulated PX4 and
// ArduPilot vehicles over loopback UDP.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "core_harness.h"
#include "loopback_field.h"
#include "mavlink/mavlink.h"
#include "simvehicle/simulator.h"
#include "transfer_recorder.h"

namespace vantrel::test {
namespace {

namespace mav = kestrix::mavlink;
using kestrix::sim::Autopilot;
using kestrix::sim::FaultSettings;
using kestrix::sim::ParamTable;
using kestrix::sim::ScriptedAck;
using kestrix::sim::Vehicle;

// Runs the parameter and identity calls of the C interface against one simulated vehicle, once as
// PX4 and once as ArduPilot. A test makes a call, checks the code it returns at once, and then
// waits on the recorder for the outcome, which the core delivers later through its callbacks.
// `onVehicle` reaches into the simulated vehicle to prepare a case or to read what it really
// holds, so a reported value can be compared with the kept one.
struct Field : LoopbackField {
    explicit Field(Autopilot autopilot, FaultSettings faults = {}) { fly(autopilot, 1, faults); }

    // The return code only tells whether the core accepted the write. Whether the vehicle kept the
    // value comes later, through `recorder.writeResult`.
    std::int32_t write(const char* name, double value, std::int32_t type) {
        const KestrixVehicleId id = vehicle();
        return kestrix_param_write(core.handle(), &id, name, value, type);
    }

    // Members are built before the constructor body runs, so the recorder is already there when
    // `fly` starts the vehicle. It needs `core` from the base class, which is built earlier still.
    TransferRecorder recorder{core.handle()};
};

class Parameters : public ::testing::TestWithParam<Autopilot> {};

TEST_P(Parameters, EveryParameterArrivesOverALossyLink) {
    // At 5 percent loss, about 50 of every 1000 messages go missing, so a complete list is only
    // possible if lost values are sent again.
    Field f(GetParam(), FaultSettings{.loss_percent = 5});
    // The table is copied out, so the comparisons below need no further access to the running
    // vehicle.
    const ParamTable table = f.onVehicle([](Vehicle& v) { return v.params(); });
    ASSERT_GT(table.size(), 1000u);
    const KestrixVehicleId id = f.vehicle();
    ASSERT_EQ(kestrix_param_request_list(f.core.handle(), &id), KESTRIX_OK) << f.core.lastError();
    // Only one list at a time may run for a vehicle. The second request is refused and does not
    // disturb the first, which must still deliver a complete result below.
    EXPECT_EQ(kestrix_param_request_list(f.core.handle(), &id), KESTRIX_ERR_BUSY);
    EXPECT_NE(f.core.lastError().find("is already sending its parameters"), std::string::npos);

    const auto done = f.recorder.listResult(1, 20s);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->status, KESTRIX_OK);
    EXPECT_EQ(done->received, table.size());
    EXPECT_EQ(done->total, table.size());

    // Every index came, each with the value the table holds (integers exact through either
    // encoding, reals as the single-precision value they travel as).
    std::set<std::uint16_t> indexes;
    for (const KestrixParamValue& value : f.recorder.snapshot().values) {
        // This index is not a place in the table. Such a value is skipped, because the range check
        // below would otherwise end the test.
        if (value.index == 0xFFFF) {
            continue;
        }
        ASSERT_LT(value.index, table.size());
        const auto& param = table.at(value.index);
        EXPECT_EQ(std::string(value.name), param.name);
        EXPECT_EQ(value.type, param.type) << param.name;
        EXPECT_EQ(value.count, table.size());
        EXPECT_EQ(value.vehicle.system, 1);
        EXPECT_EQ(value.vehicle.component, 1);
        // Both sides are narrowed to float, because the table's double may hold digits that a
        // single-precision value cannot carry.
        if (param.type == mav::MavParamType::REAL32) {
            EXPECT_EQ(static_cast<float>(value.value), static_cast<float>(param.value)) << param.name;
        } else {
            EXPECT_EQ(value.value, param.value) << param.name;
        }
        indexes.insert(value.index);
    }
    // The set drops values that arrived twice. Since each index is below the table size, an equal
    // count proves that none is missing.
    EXPECT_EQ(indexes.size(), table.size());
}

TEST_P(Parameters, AWriteReportsTheValueTheVehicleKept) {
    Field f(GetParam());
    const bool px4 = GetParam() == Autopilot::px4;
    const char* real = px4 ? "MPC_XY_VEL_MAX" : "WPNAV_SPEED";
    const char* integer = px4 ? "SYS_AUTOSTART" : "RTL_ALT";
    // The lower limit lies just above the 1000 written below, so the vehicle has to raise the
    // value. The result then shows whether the core reports the kept value or merely repeats the
    // requested one.
    f.onVehicle([&](Vehicle& v) { v.set_param_range(real, 1000.002, 5000); });

    ASSERT_EQ(f.write(real, 1000, KESTRIX_PARAM_REAL32), KESTRIX_OK) << f.core.lastError();
    const auto clamped = f.recorder.writeResult(1, real);
    ASSERT_TRUE(clamped.has_value());
    EXPECT_EQ(clamped->status, KESTRIX_OK);
    EXPECT_EQ(clamped->value, 1000.002);  // as the vehicle would print it, not 1000.0020141601562
    EXPECT_EQ(clamped->vehicle.system, 1);

    // No range was set for this parameter here, so the number must come back unchanged.
    ASSERT_EQ(f.write(integer, 4010, KESTRIX_PARAM_INT32), KESTRIX_OK) << f.core.lastError();
    const auto kept = f.recorder.writeResult(1, integer);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->status, KESTRIX_OK);
    EXPECT_EQ(kept->value, 4010);
    EXPECT_EQ(f.onVehicle([&](Vehicle& v) { return v.params().get_or(integer, 0); }), 4010);
    // Every PARAM_VALUE goes to the value callback too, the write's echo included.
    EXPECT_TRUE(f.recorder.waitFor([&](const TransferDeliveries& d) {
        return std::any_of(d.values.begin(), d.values.end(),
                           [&](const auto& v) { return std::string(v.name) == integer && v.value == 4010; });
    }));
}

TEST_P(Parameters, AWriteAnsweredFirstByAnOlderValueIsStillConfirmed) {
    Field f(GetParam(), FaultSettings{.latency = 1000ms});  // 50 ms at the simulator's speed
    const char* integer = GetParam() == Autopilot::px4 ? "SYS_AUTOSTART" : "RTL_ALT";
    // The echo of the first write reaches us after the second has gone out: it is no answer.
    ASSERT_EQ(f.write(integer, 1500, KESTRIX_PARAM_INT32), KESTRIX_OK) << f.core.lastError();
    // Unlike a second list request, a second write to the same name is accepted while the first is
    // open, and it replaces it. The echo of 1500 then meets an expected 2000 and is passed over;
    // the echo of 2000 completes the write.
    ASSERT_EQ(f.write(integer, 2000, KESTRIX_PARAM_INT32), KESTRIX_OK) << f.core.lastError();
    const auto result = f.recorder.writeResult(1, integer);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, KESTRIX_OK);
    EXPECT_EQ(result->value, 2000);
    EXPECT_EQ(f.onVehicle([&](Vehicle& v) { return v.params().get_or(integer, 0); }), 2000);
    // The replaced write gets no result of its own, so two calls lead to one delivery.
    EXPECT_EQ(f.recorder.snapshot().writes.size(), 1u);
}

TEST_P(Parameters, AWriteNobodyAnswersEndsUnconfirmed) {
    Field f(GetParam());
    // The name is well formed, so the call is accepted. The vehicle has no such parameter and
    // sends no echo, which leaves the timeout as the only end.
    ASSERT_EQ(f.write("NO_SUCH_PARAM", 1, KESTRIX_PARAM_REAL32), KESTRIX_OK);
    const auto result = f.recorder.writeResult(1, "NO_SUCH_PARAM");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, KESTRIX_ERR_TIMEOUT);
    // NaN marks the value as unknown; a zero could be mistaken for a real setting.
    EXPECT_TRUE(std::isnan(result->value));

    // Bad arguments are refused by the return code itself. A MAVLink parameter name holds at most
    // 16 characters, and this one has 17.
    EXPECT_EQ(f.write("SEVENTEEN_CHARS_X", 1, KESTRIX_PARAM_REAL32), KESTRIX_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(f.write("RTL_ALT", NAN, KESTRIX_PARAM_INT32), KESTRIX_ERR_INVALID_ARGUMENT);
    EXPECT_NE(f.core.lastError().find("finite"), std::string::npos);
}

TEST_P(Parameters, TheIdentityComesFromAutopilotVersion) {
    Field f(GetParam());
    const bool px4 = GetParam() == Autopilot::px4;
    const KestrixVehicleId id = f.vehicle();
    KestrixVehicleInfo info{};
    ASSERT_EQ(kestrix_vehicle_info_get(f.core.handle(), &id, &info), KESTRIX_OK);
    EXPECT_EQ(info.autopilot, px4 ? KESTRIX_AUTOPILOT_PX4 : KESTRIX_AUTOPILOT_ARDUPILOT);
    EXPECT_EQ(info.vehicle_type, mav::MavType::QUADROTOR);
    // Autopilot and type are known before any request is made, but the version fields must not be
    // read until this flag is 1.
    EXPECT_EQ(info.version_valid, 0);

    if (!px4) {
        // A vehicle that refuses REQUEST_MESSAGE is asked the older way.
        f.onVehicle([](Vehicle& v) {
            v.script_command(mav::MavCmd::REQUEST_MESSAGE, {ScriptedAck{mav::MavResult::UNSUPPORTED}});
        });
    }
    ASSERT_EQ(kestrix_vehicle_info_request(f.core.handle(), &id), KESTRIX_OK) << f.core.lastError();
    ASSERT_TRUE(f.recorder.waitFor([](const TransferDeliveries& d) { return !d.infos.empty(); }));
    const KestrixVehicleInfo delivered = f.recorder.snapshot().infos.front();
    EXPECT_EQ(delivered.vehicle.system, 1);
    EXPECT_EQ(delivered.vehicle.component, 1);
    EXPECT_EQ(delivered.version_valid, 1);
    EXPECT_EQ(delivered.flight_sw_version, px4 ? 0x010F02FFu : 0x040507FFu);  // 1.15.2 / 4.5.7, official
    // The length is given because the field is eight raw bytes with no room for a terminator after
    // eight characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(delivered.flight_custom_version), 8),
              px4 ? "d3c0f1a2" : "a1b2c3d4");
    // This bit tells how integers are packed into the float field of a parameter message: PX4
    // copies the bytes, ArduPilot converts the number.
    EXPECT_NE(delivered.capabilities & (px4 ? mav::MavProtocolCapability::PARAM_ENCODE_BYTEWISE
                                            : mav::MavProtocolCapability::PARAM_ENCODE_C_CAST),
              0u);
    ASSERT_EQ(kestrix_vehicle_info_get(f.core.handle(), &id, &info), KESTRIX_OK);
    // The stored record must match the delivered one byte for byte, so a caller may use either the
    // callback or the getter.
    EXPECT_EQ(std::memcmp(&info, &delivered, sizeof info), 0);
    if (!px4) {
        // The refused request alone could not have produced the version, so the older command must
        // appear among those the vehicle received.
        const auto commands = f.onVehicle([](Vehicle& v) { return v.received_commands(); });
        EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [](const auto& c) {
            return c.command == mav::MavCmd::REQUEST_AUTOPILOT_CAPABILITIES;
        }));
    }

    // System 77 was never heard on this link. Reading its record and asking for a new one fail
    // with different codes, which callers can tell apart.
    const KestrixVehicleId unknown{f.link, 77, 0, 0};
    EXPECT_EQ(kestrix_vehicle_info_get(f.core.handle(), &unknown, &info), KESTRIX_ERR_INVALID_STATE);
    EXPECT_EQ(kestrix_vehicle_info_request(f.core.handle(), &unknown), KESTRIX_ERR_NOT_CONNECTED);
}

// The autopilot's name becomes the suffix of each test name, so it must be unique and made only of
// characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Autopilots, Parameters, ::testing::Values(Autopilot::px4, Autopilot::ardupilot),
                         [](const auto& info) { return std::string(kestrix::sim::to_string(info.param)); });

}  // namespace
}  // namespace vantrel::test
