/*
 * Assembles the vehicle setup page from registry services and runs one visit to it as a coroutine:
 * build, connect to telemetry, push, wait for finished, tear down. Services that may not be
 * registered are checked first and their sections left unset. The hotkey installer wires the main
 * screen's telemetry and messages to the same opening function.
 */
#include "shell/parameters_route.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

#include "ai/tuning/ai_tuning_bloc.h"
#include "ai/tuning/ai_tuning_visit.h"
#include "core/page_stack.h"
#include "core/service_registry.h"
#include "flight_view/map_page.h"
#include "flight_view/snack_bar_host.h"
#include "parameters/parameters_bloc.h"
#include "parameters/vehicle_config_hotkey.h"
#include "telemetry/telemetry_bloc.h"
#include "telemetry/telemetry_use_cases.h"
#include "tuning/setup_tuning_views_factory.h"
#include "tuning/telemetry/tuning_telemetry_repository.h"
#include "vehicle_setup/actuators/actuator_test_repository.h"
#include "vehicle_setup/page/vehicle_config_page.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"
#include "vehicle_setup/radio/radio_calibration_cubit.h"
#include "vehicle_setup/sensors/sensor_calibration_bloc.h"

namespace kestrix {

// QCoro tasks start running at the call, so `anchor` is used before the first suspension and need
// not outlive it. The other arguments are by value and live in the coroutine frame.
QCoro::Task<void> openVehicleConfigPage(QWidget* anchor, VehicleTarget target, bool armed,
                                        std::shared_ptr<TelemetryBloc> telemetry) {
    // The page needs `say` in its constructor, but the message host needs the page as its parent.
    // This shared slot breaks the circle: it is empty at first, is filled right after the page
    // exists, and turns null when the host is destroyed, which makes `say` do nothing.
    auto snackBar = std::make_shared<QPointer<SnackBarHost>>();
    auto say = [snackBar](const QString& text) {
        if (*snackBar) (*snackBar)->showMessage(text);
    };
    auto makeParameters = [](const VehicleTarget& t) { return sl().get<ParametersBloc>(t); };
    QPointer<VehicleConfigPage> page =
        new VehicleConfigPage(sl().get<VehicleConfigBloc>(target, armed), makeParameters, say);
    *snackBar = new SnackBarHost(systemClock(), page);
    page->setCalibrationHolders(sl().get<SensorCalibrationBloc>(target), sl().get<RadioCalibrationCubit>(target));
    page->setLiveTelemetry({[telemetry] { return telemetry->state(); }, telemetry->stream()});
    // Tuning telemetry exists only with the native core.
    std::optional<TuningServices> tuning;
    if (sl().isRegistered<TuningTelemetryRepository>())
        tuning = TuningServices{sl().get<TuningTelemetryRepository>(), sl().get<SetFlightMode>(), telemetry};
    page->setTuningViews(setupTuningViews(std::move(tuning)));
    if (sl().isRegistered<ActuatorTestRepository>()) page->setActuatorTests(sl().get<ActuatorTestRepository>());
    // The AI conversation lasts as long as this visit: it goes with the page.
    if (sl().isRegistered<AiTuningBloc>()) {
        // Once this block ends, the callback given to the page holds the visit.
        auto ai = std::make_shared<AiTuningVisit>();
        page->setAiAssistant([ai](QWidget* at, std::shared_ptr<VehicleConfigBloc> setup,
                                  std::shared_ptr<ParametersBloc> parameters) {
            ai->open(at, std::move(setup), std::move(parameters));
        });
    }
    const int systemId = target.systemId;
    // Vehicles are looked up by system id; one missing from the table keeps its last flag.
    Subscription armedFollower = telemetry->stream().listen([page, systemId](const TelemetryState& state) {
        // The page can be destroyed while the subscription is still active.
        if (!page) return;
        if (const DroneStatus* drone = state.vehicles.find(systemId)) page->setArmed(drone->armed);
        // Set on each state, even when the vehicle is missing from the table and the armed flag is
        // left alone.
        page->setVehicleOffline(state.freshnessOf(systemId) == VehicleFreshness::offline);
    });
    // The telemetry listener is in place before the page is pushed, so changes during the push are
    // not missed.
    pushPage(anchor, page);
    co_await qCoro(page.data(), &VehicleConfigPage::finished);
    // Following stops before the page is scheduled for deletion; the page may also be gone
    // already, hence the check.
    armedFollower = {};
    if (page) page->deleteLater();
}

void installParametersHotkey(QWidget* screen, std::shared_ptr<TelemetryBloc> telemetry) {
    // Null when the screen is not a MapPage; the hotkey is still installed, but its messages are
    // dropped.
    QPointer<MapPage> mapPage = qobject_cast<MapPage*>(screen);
    auto state = [telemetry] { return telemetry->state(); };
    // This lambda only forwards the task. The coroutine keeps its own copies of the arguments and
    // does not depend on the lambda's captures.
    auto open = [screen, telemetry](VehicleTarget target, bool armed) {
        return openVehicleConfigPage(screen, std::move(target), armed, telemetry);
    };
    auto say = [mapPage](const QString& text, std::chrono::milliseconds duration) {
        if (!mapPage) return;
        // An empty text only takes the message on screen away.
        if (text.isEmpty()) mapPage->snackBar()->hideCurrent();
        else mapPage->snackBar()->replaceMessage(text, duration);
    };
    new VehicleConfigHotkey(screen, state, open, say);
}

}  // namespace kestrix
