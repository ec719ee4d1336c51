#include "shell/vehicle_registrations.h"

#include <memory>

#include "core/service_registry.h"
#include "link/link_bloc.h"
#include "link/link_repository_impl.h"
#include "link/link_use_cases.h"
#include "link/serial_device_check.h"
#include "native/kestrix_session.h"
#include "native/mavlink_ffi_data_source.h"
#include "native/mavlink_transport.h"
#include "telemetry/telemetry_bloc.h"
#include "telemetry/telemetry_repository_impl.h"
#include "telemetry/telemetry_use_cases.h"

namespace kestrix {

namespace {

template <typename UseCase, typename Repository>
void registerUseCase() {
    sl().registerLazySingleton<UseCase>([] { return std::make_shared<UseCase>(sl().get<Repository>()); });
}

}  // namespace

void registerVehicleSide(const TransportReady& ready) {
    sl().registerSingleton<MavlinkTransport>(ready.transport);
    sl().registerSingleton<KestrixSession>(ready.session);

    // Creating it starts the mission-download bridge and, where offered, the RC channels.
    sl().registerLazySingleton<MavlinkDataSource>(
        [] { return std::make_shared<MavlinkFfiDataSource>(sl().get<KestrixSession>()); });
    sl().registerLazySingleton<TelemetryRepository>(
        [] { return std::make_shared<TelemetryRepositoryImpl>(sl().get<MavlinkDataSource>()); });
    sl().registerLazySingleton<LinkRepository>([] {
        return std::make_shared<LinkRepositoryImpl>(sl().get<MavlinkDataSource>(),
                                                    std::make_shared<SerialDeviceCheckImpl>());
    });

    registerUseCase<GetTelemetryStream, TelemetryRepository>();
    registerUseCase<GetFlightModeStream, TelemetryRepository>();
    registerUseCase<SetFlightMode, TelemetryRepository>();
    registerUseCase<GetMissionRunAckStream, TelemetryRepository>();
    registerUseCase<SendMissionRun, TelemetryRepository>();

    registerUseCase<ConnectLink, LinkRepository>();
    registerUseCase<DisconnectLink, LinkRepository>();
    registerUseCase<GetLinkStatusStream, LinkRepository>();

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
