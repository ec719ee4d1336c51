// The parameter and identity data source against the fake core.
#include <gtest/gtest.h>

#include <cstring>

#include "core/kestrix_exception.h"
#include "event_loop.h"
#include "fake_core.h"
#include "native/mavlink_transport.h"
#include "native/vehicle_parameter_ffi_data_source.h"
#include "stream_collector.h"

namespace kestrix {
namespace {

using test::Collector;
using test::FakeCore;

// GoogleTest builds a new fixture for each test. The members depend on their order: the core is
// needed to create the session and the session to create the source, and they are destroyed in
// reverse.
class ParameterSourceTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
    std::shared_ptr<KestrixSession> session = MavlinkTransport::withApi(core).createSession();
    VehicleParameterFfiDataSource source{session};
};

TEST_F(ParameterSourceTest, CreatingItSwitchesParametersOnAndRequestsAddressComponentZero) {
    // The test enables nothing itself; constructing the source in the fixture has already started
    // both bridges.
    EXPECT_TRUE(session->paramBridge().isStarted());
    EXPECT_TRUE(session->vehicleInfoBridge().isStarted());

    // The caller names only link and system; the source fills in component 0, which the checks
    // below look for in the list request and the write.
    source.requestParamList(2, 7);
    source.writeParam(QStringLiteral("MPC_XY_VEL_MAX"), 2, 7, ParameterType::int32, 12.0);
    source.requestIdentity(2, 7);
    // A fatal assertion, because indexing an empty vector below would be undefined behaviour.
    ASSERT_EQ(core->paramListRequests.size(), 1u);
    EXPECT_EQ(core->paramListRequests[0].link, 2);
    EXPECT_EQ(core->paramListRequests[0].system, 7);
    EXPECT_EQ(core->paramListRequests[0].component, 0);
    ASSERT_EQ(core->paramWrites.size(), 1u);
    EXPECT_EQ(core->paramWrites[0].name, "MPC_XY_VEL_MAX");
    EXPECT_EQ(core->paramWrites[0].value, 12.0);
    // int32 travels as 6, its MAVLink parameter type number, while the value stays the double
    // 12.0.
    EXPECT_EQ(core->paramWrites[0].type, 6);
    EXPECT_EQ(core->paramWrites[0].vehicle.component, 0);
    ASSERT_EQ(core->vehicleInfoRequests.size(), 1u);
    EXPECT_EQ(core->vehicleInfoRequests[0].system, 7);
}

TEST_F(ParameterSourceTest, RefusalsThrowTheirStatusWithTheCoresText) {
    core->statuses["kestrix_param_request_list"] = 5;
    core->errorTexts[core->handle] = "a parameter download for vehicle 7 is running";
    try {
        source.requestParamList(0, 7);
        ADD_FAILURE() << "no error";
    } catch (const KestrixBusyException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("a parameter download for vehicle 7 is running"));
    }
    // Statuses are planted per function, so this one affects reading the identity and not the list
    // request above. Status 7 becomes the invalid-state exception.
    core->statuses["kestrix_vehicle_info_get"] = 7;
    EXPECT_THROW(source.readIdentity(0, 7), KestrixInvalidStateException);
}

TEST_F(ParameterSourceTest, StreamsCarryModelsOfEveryRecord) {
    // The collectors listen before any record is delivered. Their callbacks capture the
    // collector's own address, so they stay in place as locals for the whole test.
    Collector<ParamValueModel> values(source.paramValues());
    Collector<ParamListDoneModel> lists(source.paramListDone());
    Collector<ParamWriteModel> writes(source.paramWrites());
    Collector<VehicleIdentityModel> identities(source.identities());

    // The record comes from the fake core, which counts its releases for the check at the end.
    auto* value = core->newRecord<KestrixParamValue>();
    value->vehicle = {1, 4, 1, 0};
    std::strcpy(value->name, "BAT1_CAPACITY");
    value->type = 9;
    value->index = 3;
    value->count = 900;
    value->value = 5000;
    // Plays the library's part by invoking the installed callback directly, with a null user
    // pointer as at registration.
    core->paramValue(core->handle, value, nullptr);
    auto* list = core->newRecord<KestrixParamListResult>();
    list->vehicle = {1, 4, 1, 0};
    list->received = 900;
    list->total = 900;
    core->paramList(core->handle, list, nullptr);
    auto* write = core->newRecord<KestrixParamWriteResult>();
    write->vehicle = {1, 4, 1, 0};
    std::strcpy(write->name, "BAT1_CAPACITY");
    write->value = 5000.5;
    core->paramWrite(core->handle, write, nullptr);
    auto* info = core->newRecord<KestrixVehicleInfo>();
    info->vehicle = {1, 4, 1, 0};
    // Not MAVLink's MAV_AUTOPILOT numbering, where ArduPilot is 3 and PX4 is 12: here 1 becomes
    // arduPilot, and 2 becomes px4 in the next test.
    info->autopilot = 1;
    info->version_valid = 1;
    // One byte per part from the top: 04, 06, 01 give "4.6.1", and the low byte FF does not appear
    // in the text.
    info->flight_sw_version = 0x040601FF;
    core->vehicleInfo(core->handle, info, nullptr);
    // The models reach the collectors through the event loop, so nothing can be compared before it
    // has run.
    test::drainEvents();

    // The model orders its fields differently from the record: value 5000 and count 900 come
    // before index 3. Type 9 becomes real32, and the component is dropped.
    EXPECT_EQ(values.values, (std::vector<ParamValueModel>{{1, 4, QStringLiteral("BAT1_CAPACITY"), 5000, 900,
                                                            3, ParameterType::real32}}));
    EXPECT_EQ(lists.values, (std::vector<ParamListDoneModel>{{1, 4, true, 900, 900}}));
    EXPECT_EQ(writes.values,
              (std::vector<ParamWriteModel>{{1, 4, QStringLiteral("BAT1_CAPACITY"), true, 5000.5}}));
    ASSERT_EQ(identities.values.size(), 1u);
    EXPECT_EQ(identities.values[0].linkId, 1);
    EXPECT_EQ(identities.values[0].identity.autopilot, AutopilotKind::arduPilot);
    EXPECT_EQ(identities.values[0].identity.firmwareVersion, QStringLiteral("4.6.1"));
    // Each record must be given back exactly once: 0 would be a leak, 2 a double release. The
    // casts give the list a single element type.
    for (const void* record : {static_cast<void*>(value), static_cast<void*>(list), static_cast<void*>(write),
                               static_cast<void*>(info)}) {
        EXPECT_EQ(core->releasesOf(record), 1);
    }
}

TEST_F(ParameterSourceTest, ReadIdentityAnswersFromWhatTheCoreHolds) {
    core->knownVehicleInfo.autopilot = 2;
    core->knownVehicleInfo.vehicle_type = 2;
    const VehicleIdentityModel unknown = source.readIdentity(3, 1);
    // Link 3 and system 1 match the arguments; the test puts no vehicle into the known record.
    EXPECT_EQ(unknown.linkId, 3);
    EXPECT_EQ(unknown.identity.systemId, 1);
    EXPECT_EQ(unknown.identity.autopilot, AutopilotKind::px4);
    // The record was never marked as having a valid version, so the model has none, rather than
    // "0.0.0".
    EXPECT_FALSE(unknown.identity.firmwareVersion);
    ASSERT_EQ(core->vehicleInfoQueries.size(), 1u);
    EXPECT_EQ(core->vehicleInfoQueries[0].component, 0);
}

TEST(ParameterSourceOldCore, ACoreWithoutParametersRefusesTheDataSource) {
    auto core = std::make_shared<FakeCore>(0x00000009);  // ABI 0.9
    auto session = MavlinkTransport::withApi(core).createSession();
    // Parameters need ABI 0.10, so the constructor itself throws and no half-working source is
    // left behind.
    EXPECT_THROW(VehicleParameterFfiDataSource{session}, KestrixUnsupportedException);
    EXPECT_EQ(core->count("kestrix_param_set_value_callback set"), 0);
    // Going around the data source does not help: the bridge checks the version as well, before
    // the request reaches the core.
    EXPECT_THROW(session->paramBridge().requestList(VehicleId{0, 1, 0}), KestrixUnsupportedException);
    EXPECT_TRUE(core->paramListRequests.empty());
}

}  // namespace
}  // namespace kestrix
