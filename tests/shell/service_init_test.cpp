/*
 * Exercises start-up in two stages: the opening of the native core alone, then the registry that
 * init fills from its outcome. openTransport turns a missing library, an incompatible core, a
 * refused session or a thrown exception into an unavailable outcome rather than letting it escape.
 * Init registers that outcome either way, beside settings, maps and mission planning, and adds the
 * vehicle-side types when the core has opened. The ServiceInit fixture resets the shared registry
 * around each of its tests, so a test has to run init before it looks anything up.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>

#include "core/kestrix_exception.h"
#include "core/service_registry.h"
#include "core/settings_local_data_source.h"
#include "core/settings_repository.h"
#include "event_loop.h"
#include "link/link_bloc.h"
#include "maps/basemap_bloc.h"
#include "maps/get_map_tile.h"
#include "mission/mission_planning_bloc.h"
#include "native/kestrix_session.h"
#include "native/mavlink_data_source.h"
#include "native/mavlink_transport.h"
#include "shell/app_version_info.h"
#include "shell/service_init.h"
#include "shell/transport_startup.h"
#include "shell_test_support.h"
#include "telemetry/telemetry_bloc.h"
#include "telemetry/telemetry_repository.h"
#include "vehicle_setup/radio/radio_calibration_cubit.h"
#include "vehicle_setup/radio/radio_display_settings.h"
#include "vehicle_setup/sensors/sensor_calibration_bloc.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {
namespace {

using test::FakeCore;
using test::ShellTest;

// What init leaves in the registry for an opened core, by interface.
bool vehicleSideRegistered(bool expected) {
    // Each entry is a comparison with expected, so passing false demands that all six types are
    // absent, not merely that one is missing.
    const bool all[] = {
        sl().isRegistered<MavlinkTransport>() == expected,    sl().isRegistered<KestrixSession>() == expected,
        sl().isRegistered<TelemetryRepository>() == expected, sl().isRegistered<TelemetryBloc>() == expected,
        sl().isRegistered<MavlinkDataSource>() == expected,   sl().isRegistered<LinkBloc>() == expected,
    };
    return std::all_of(std::begin(all), std::end(all), [](bool b) { return b; });
}

TEST(OpenTransport, EveryFailureBecomesUnavailableWithItsMessage) {
    const TransportStartup missing = openTransport(test::missingLibrary());
    ASSERT_NE(missing.unavailable(), nullptr);
    EXPECT_EQ(missing.unavailable()->failure.kind, FailureKind::NativeUnavailable);
    EXPECT_TRUE(missing.unavailable()->failure.message.startsWith("could not load libvantrel-absent.so: "))
        << missing.unavailable()->failure.message.toStdString();

    // 0x00010000 reads as major 1 in the high half and minor 0 in the low half, which the message
    // below prints as 1.0.
    auto oldCore = std::make_shared<FakeCore>(0x00010000);  // another major version
    const TransportStartup abi = openTransport(test::fakeCore(oldCore));
    ASSERT_NE(abi.unavailable(), nullptr);
    EXPECT_EQ(abi.unavailable()->failure.kind, FailureKind::NativeUnavailable);
    EXPECT_TRUE(abi.unavailable()->failure.message.startsWith("vantrel ABI 1.0 is incompatible"))
        << abi.unavailable()->failure.message.toStdString();
    // The version is checked before a session is created, so an incompatible core never sees
    // kestrix_create.
    EXPECT_EQ(oldCore->count("kestrix_create"), 0);

    auto refusing = std::make_shared<FakeCore>();
    // Here the core opens and its version passes, but creating the session fails, so the failure
    // has a different kind from the two above.
    refusing->statuses["kestrix_create"] = KestrixNoMemoryException::kStatus;
    const TransportStartup session = openTransport(test::fakeCore(refusing));
    ASSERT_NE(session.unavailable(), nullptr);
    EXPECT_EQ(session.unavailable()->failure.kind, FailureKind::UnknownNative);

    // The lambda names its return type because a body that only throws would deduce void and no
    // longer match the opener.
    const TransportStartup thrown =
        openTransport([]() -> MavlinkTransport { throw std::runtime_error("odd"); });
    EXPECT_FALSE(thrown.isReady());
}

TEST(OpenTransport, TheRealCoreIsReady) {
    const TransportStartup startup = openTransport(&MavlinkTransport::open);
    // The streamed message is evaluated on failure alone, so unavailable() is not dereferenced
    // when the core is ready.
    ASSERT_TRUE(startup.isReady()) << startup.unavailable()->failure.message.toStdString();
    ASSERT_NE(startup.ready()->session, nullptr);
    EXPECT_EQ(startup.ready()->transport->version(), startup.ready()->session->version());
    EXPECT_EQ(test::await(startup.ready()->session->close()), nullptr);
}

class ServiceInit : public ShellTest {};

TEST_F(ServiceInit, WithoutTheCoreOnlyTheAlwaysPresentGroupsAreRegistered) {
    // Set before init so that the registered AppVersionInfo can report it.
    QCoreApplication::setApplicationVersion("0.1.0");
    test::runInit(test::missingLibrary());

    // A failed opening is registered as an outcome too, so later code can look up why the vehicle
    // side is absent.
    ASSERT_TRUE(sl().isRegistered<TransportStartup>());
    EXPECT_FALSE(sl().get<TransportStartup>()->isReady());
    EXPECT_TRUE(sl().isRegistered<SettingsLocalDataSource>());
    EXPECT_TRUE(sl().isRegistered<SettingsRepository>());
    EXPECT_EQ(sl().get<AppVersionInfo>()->version, "0.1.0");
    EXPECT_TRUE(sl().isRegistered<MissionPlanningBloc>());
    EXPECT_TRUE(sl().isRegistered<BasemapBloc>());
    EXPECT_TRUE(sl().isRegistered<GetMapTile>());
    EXPECT_EQ(sl().get<MapTileSource>()->id(), QStringLiteral("mapbox-satellite-streets-v12"));
    EXPECT_TRUE(vehicleSideRegistered(false));
}

TEST_F(ServiceInit, WithTheCoreTheVehicleSideIsRegistered) {
    auto core = std::make_shared<FakeCore>();
    test::runInit(test::fakeCore(core));

    const auto startup = sl().get<TransportStartup>();
    ASSERT_TRUE(startup->isReady());
    EXPECT_TRUE(vehicleSideRegistered(true));
    EXPECT_TRUE(sl().isRegistered<RadioDisplaySettingsRepository>());
    // Pointer equality: the registry hands out the same session and transport that the outcome
    // holds, not second ones.
    EXPECT_EQ(sl().get<KestrixSession>(), startup->ready()->session);
    EXPECT_EQ(sl().get<MavlinkTransport>(), startup->ready()->transport);
    // Nothing vehicle-side beyond the session is created at start-up.
    EXPECT_EQ(core->count("kestrix_param_set_value_callback set"), 0);
    EXPECT_EQ(core->count("kestrix_mission_set_download_callback set"), 0);

    // State holders are new per lookup; what they stand on is made once. Making the main data
    // source switches mission download on, once.
    auto telemetryA = sl().get<TelemetryBloc>();
    auto telemetryB = sl().get<TelemetryBloc>();
    EXPECT_NE(telemetryA, telemetryB);
    EXPECT_NE(sl().get<LinkBloc>(), sl().get<LinkBloc>());
    const VehicleTarget target{1, 1, AutopilotKind::px4, {}};
    // The lookup arguments reach the new holder, whose state starts with this target and armed
    // flag.
    auto setup = sl().get<VehicleConfigBloc>(target, true);
    EXPECT_EQ(setup->state().target, target);
    EXPECT_TRUE(setup->state().armed);
    EXPECT_NE(setup, sl().get<VehicleConfigBloc>(target, true));
    EXPECT_NE(sl().get<RadioCalibrationCubit>(target), sl().get<RadioCalibrationCubit>(target));
    EXPECT_EQ(sl().get<SensorCalibrationBloc>(target)->state().target, target);
    EXPECT_EQ(sl().get<TelemetryRepository>(), sl().get<TelemetryRepository>());
    EXPECT_EQ(sl().get<MavlinkDataSource>(), sl().get<MavlinkDataSource>());
    // The count was 0 before these lookups and stops at 1 however often the data source is asked
    // for, because its instance is shared.
    EXPECT_EQ(core->count("kestrix_mission_set_download_callback set"), 1);
    telemetryA->close();
    telemetryB->close();

    // The outcome is kept, never replaced.
    EXPECT_EQ(sl().get<TransportStartup>(), startup);
    // Registering a type that is already present throws, so a new outcome needs a registry reset
    // first.
    EXPECT_THROW(sl().registerSingleton<TransportStartup>(std::make_shared<TransportStartup>()),
                 std::logic_error);
}

TEST_F(ServiceInit, SettingsStoreIsOneInstance) {
    test::runInit(test::missingLibrary());
    EXPECT_EQ(sl().get<SettingsRepository>(), sl().get<SettingsRepository>());
}

}  // namespace
}  // namespace kestrix
