#include "shell/vehicle_registrations.h"

#include <chrono>
#include <memory>
#include <stdexcept>

#include "core/preferences.h"
#include "core/service_registry.h"
#include "link/link_bloc.h"
#include "link/link_repository_impl.h"
#include "link/link_use_cases.h"
#include "link/serial_device_check.h"
#include "mission/mission_repository_impl.h"
#include "mission/mission_use_cases.h"
#include "native/actuator_test_ffi_data_source.h"
#include "native/autopilot_event_ffi_data_source.h"
#include "native/kestrix_session.h"
#include "native/mavlink_ffi_data_source.h"
#include "native/mavlink_transport.h"
#include "native/sensor_calibration_ffi_data_source.h"
#include "native/status_text_ffi_data_source.h"
#include "native/sys_health_ffi_data_source.h"
#include "native/tuning_telemetry_ffi_data_source.h"
#include "native/vehicle_file_ffi_data_source.h"
#include "native/vehicle_maintenance_ffi_data_source.h"
#include "native/vehicle_parameter_ffi_data_source.h"
#include "parameters/parameter_favorites_repository.h"
#include "parameters/parameters_bloc.h"
#include "parameters/metadata_http_data_source.h"
#include "parameters/parameter_metadata_repository_impl.h"
#include "parameters/parameter_use_cases.h"
#include "parameters/vehicle_maintenance_repository_impl.h"
#include "parameters/vehicle_parameter_repository_impl.h"
#include "vehicle_setup/radio/radio_calibration_cubit.h"
#include "vehicle_setup/radio/radio_display_settings.h"
#include "vehicle_setup/sensors/sensor_calibration_bloc.h"
#include "vehicle_setup/sensors/sensor_calibration_repository_impl.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "telemetry/messages_bloc.h"
#include "telemetry/telemetry_bloc.h"
#include "telemetry/telemetry_repository_impl.h"
#include "telemetry/telemetry_use_cases.h"
#include "telemetry/vehicle_health_bloc.h"
#include "telemetry/vehicle_health_repository_impl.h"
#include "telemetry/vehicle_message_repository_impl.h"
#include "tuning/telemetry/tuning_telemetry_repository_impl.h"
#include "vehicle_setup/actuators/actuator_test_repository_impl.h"

namespace kestrix {

namespace {

using namespace std::chrono_literals;

template <typename UseCase, typename Repository>
void registerUseCase() {
    sl().registerLazySingleton<UseCase>([] { return std::make_shared<UseCase>(sl().get<Repository>()); });
}

// A data source over the core's session.
template <typename DataSource, typename Ffi>
void registerSessionDataSource() {
    sl().registerLazySingleton<DataSource>([] { return std::make_shared<Ffi>(sl().get<KestrixSession>()); });
}

// Gets `T` from the registry when called rather than now.
template <typename T>
auto lookUp() {
    return [] { return sl().get<T>(); };
}

}  // namespace

void registerVehicleSide(const TransportReady& ready) {
    sl().registerSingleton<MavlinkTransport>(ready.transport);
    sl().registerSingleton<KestrixSession>(ready.session);

    // Creating it starts the mission-download bridge and, where offered, the RC channels.
    registerSessionDataSource<MavlinkDataSource, MavlinkFfiDataSource>();
    sl().registerLazySingleton<TelemetryRepository>(
        [] { return std::make_shared<TelemetryRepositoryImpl>(sl().get<MavlinkDataSource>()); });
    sl().registerLazySingleton<LinkRepository>([] {
        return std::make_shared<LinkRepositoryImpl>(sl().get<MavlinkDataSource>(),
                                                    std::make_shared<SerialDeviceCheckImpl>());
    });
    // The main data source carries the mission transfers too, on its one request counter.
    sl().registerLazySingleton<MissionDataSource>([] {
        auto missions = std::dynamic_pointer_cast<MissionDataSource>(sl().get<MavlinkDataSource>());
        if (!missions) throw std::logic_error("the main data source does not transfer missions");
        return missions;
    });
    sl().registerLazySingleton<MissionRepository>(
        [] { return std::make_shared<MissionRepositoryImpl>(sl().get<MissionDataSource>()); });

    registerUseCase<GetTelemetryStream, TelemetryRepository>();
    registerUseCase<GetFlightModeStream, TelemetryRepository>();
    registerUseCase<SetFlightMode, TelemetryRepository>();
    registerUseCase<GetMissionRunAckStream, TelemetryRepository>();
    registerUseCase<SendMissionRun, TelemetryRepository>();

    registerUseCase<UploadMission, MissionRepository>();
    registerUseCase<UploadReconMission, MissionRepository>();
    registerUseCase<DownloadMission, MissionRepository>();
    registerUseCase<ClearVehicleMission, MissionRepository>();

    registerUseCase<ConnectLink, LinkRepository>();
    registerUseCase<DisconnectLink, LinkRepository>();
    registerUseCase<GetLinkStatusStream, LinkRepository>();

    // Creating it switches the core's parameters feature on.
    registerSessionDataSource<VehicleParameterDataSource, VehicleParameterFfiDataSource>();
    sl().registerLazySingleton<VehicleParameterRepository>([] {
        return std::make_shared<VehicleParameterRepositoryImpl>(lookUp<VehicleParameterDataSource>(), 150ms,
                                                                30s);
    });
    registerUseCase<SyncVehicleParameters, VehicleParameterRepository>();
    registerUseCase<GetVehicleIdentity, VehicleParameterRepository>();
    registerUseCase<WriteVehicleParameter, VehicleParameterRepository>();
    // The setup page's editing core, new for every visit of one vehicle.
    sl().registerFactoryParam<VehicleConfigBloc, VehicleTarget, bool>([](VehicleTarget target, bool armed) {
        return std::make_shared<VehicleConfigBloc>(std::move(target), armed, sl().get<SyncVehicleParameters>(),
                                                   sl().get<GetVehicleIdentity>(), sl().get<WriteVehicleParameter>());
    });
    // Creating it switches the core's file transfer on; a core without it fails the lookup.
    registerSessionDataSource<VehicleFileDataSource, VehicleFileFfiDataSource>();
    // Descriptions: resolves the file data source at every load, so a core without file
    // transfer fails the PX4 load or warns on the ArduPilot one rather than failing start-up.
    sl().registerLazySingleton<ParameterMetadataRepository>([] {
        return std::make_shared<ParameterMetadataRepositoryImpl>(
            std::make_shared<ParameterMetadataAssetDataSource>(), std::make_shared<ParameterMetadataCacheDataSource>(),
            lookUp<VehicleFileDataSource>(), std::make_shared<MetadataHttpClientDataSource>());
    });
    // Maintenance commands use the command bridge, which always runs: nothing to switch on.
    registerSessionDataSource<VehicleMaintenanceDataSource, VehicleMaintenanceFfiDataSource>();
    // Looks the maintenance data source up at every command.
    sl().registerLazySingleton<VehicleMaintenanceRepository>([] {
        return std::make_shared<VehicleMaintenanceRepositoryImpl>(lookUp<VehicleMaintenanceDataSource>(), 6s);
    });
    sl().registerLazySingleton<ParameterFavoritesRepository>([] {
        return std::make_shared<ParameterFavoritesRepositoryImpl>(
            ParameterFavoritesDataSource(Preferences::defaultFilePath()));
    });
    sl().registerLazySingleton<RadioDisplaySettingsRepository>([] {
        return std::make_shared<RadioDisplaySettingsRepositoryImpl>(
            RadioDisplaySettingsDataSource(Preferences::defaultFilePath()));
    });
    // The radio section's calibration, new for every visit of one vehicle.
    sl().registerFactoryParam<RadioCalibrationCubit, VehicleTarget>([](VehicleTarget target) {
        return std::make_shared<RadioCalibrationCubit>(sl().get<VehicleMaintenanceRepository>(),
                                                       sl().get<RadioDisplaySettingsRepository>(), std::move(target));
    });
    // A new one for every opening of the parameters, for that vehicle.
    sl().registerFactoryParam<ParametersBloc, VehicleTarget>([](VehicleTarget target) {
        return std::make_shared<ParametersBloc>(sl().get<ParameterFavoritesRepository>(),
                                                sl().get<VehicleMaintenanceRepository>(),
                                                sl().get<ParameterMetadataRepository>(), std::move(target));
    });

    // Creating each switches its feature of the core on (status texts come with calibration).
    registerSessionDataSource<SensorCalibrationDataSource, SensorCalibrationFfiDataSource>();
    registerSessionDataSource<StatusTextDataSource, StatusTextFfiDataSource>();
    registerSessionDataSource<SysHealthDataSource, SysHealthFfiDataSource>();
    registerSessionDataSource<AutopilotEventDataSource, AutopilotEventFfiDataSource>();
    // They look their data sources up when watching starts, so a missing feature is a failure there.
    sl().registerLazySingleton<VehicleHealthRepository>([] {
        return std::make_shared<VehicleHealthRepositoryImpl>(lookUp<SysHealthDataSource>(),
                                                             lookUp<AutopilotEventDataSource>());
    });
    // Looks its data source up at every operation.
    sl().registerLazySingleton<SensorCalibrationRepository>([] {
        return std::make_shared<SensorCalibrationRepositoryImpl>(lookUp<SensorCalibrationDataSource>(), 6s,
                                                                 systemClock(), lookUp<StatusTextDataSource>());
    });
    // The setup page's sensor calibrations, new for every visit of one vehicle.
    sl().registerFactoryParam<SensorCalibrationBloc, VehicleTarget>([](VehicleTarget target) {
        return std::make_shared<SensorCalibrationBloc>(sl().get<SensorCalibrationRepository>(), std::move(target));
    });
    sl().registerLazySingleton<VehicleMessageRepository>(
        [] { return std::make_shared<VehicleMessageRepositoryImpl>(lookUp<StatusTextDataSource>()); });

    // Actuator tests use the command bridge, which always runs: nothing to switch on.
    registerSessionDataSource<ActuatorTestDataSource, ActuatorTestFfiDataSource>();
    sl().registerLazySingleton<ActuatorTestRepository>(
        [] { return std::make_shared<ActuatorTestRepositoryImpl>(lookUp<ActuatorTestDataSource>()); });
    // Switches the control-state feature on with its first listener and off with its last.
    registerSessionDataSource<TuningTelemetryDataSource, TuningTelemetryFfiDataSource>();
    sl().registerLazySingleton<TuningTelemetryRepository>(
        [] { return std::make_shared<TuningTelemetryRepositoryImpl>(lookUp<TuningTelemetryDataSource>()); });

    sl().registerFactory<TelemetryBloc>([] {
        auto telemetry = sl().get<GetTelemetryStream>();
        auto flightModes = sl().get<GetFlightModeStream>();
        auto setFlightMode = sl().get<SetFlightMode>();
        auto sendMissionRun = sl().get<SendMissionRun>();
        auto acks = sl().get<GetMissionRunAckStream>();
        return std::make_shared<TelemetryBloc>(std::move(telemetry), std::move(flightModes),
                                               std::move(setFlightMode), std::move(sendMissionRun),
                                               std::move(acks));
    });
    sl().registerFactory<VehicleHealthBloc>(
        [] { return std::make_shared<VehicleHealthBloc>(sl().get<VehicleHealthRepository>()); });
    sl().registerFactory<MessagesBloc>([] { return std::make_shared<MessagesBloc>(sl().get<VehicleMessageRepository>()); });
    sl().registerFactory<LinkBloc>([] {
        auto settings = sl().get<GetConnectionSettings>();
        auto connect = sl().get<ConnectLink>();
        auto disconnect = sl().get<DisconnectLink>();
        auto statuses = sl().get<GetLinkStatusStream>();
        auto serialPorts = sl().get<ListSerialPorts>();
        return std::make_shared<LinkBloc>(std::move(connect), std::move(disconnect), std::move(settings),
                                          std::move(statuses), std::move(serialPorts));
    });
}

}  // namespace kestrix
