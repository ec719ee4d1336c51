#pragma once

#include <memory>
#include <qcoro/qcorotask.h>

#include "parameters/vehicle_target.h"

class QWidget;

namespace kestrix {

class TelemetryBloc;

// Opens the setup page of `target` over the page of `anchor`; completes when it is closed. The
// page follows the vehicle's armed flag from telemetry and hosts the parameters page in its
// parameters section.
QCoro::Task<void> openVehicleConfigPage(QWidget* anchor, VehicleTarget target, bool armed,
                                        std::shared_ptr<TelemetryBloc> telemetry);

// Ctrl+Alt+Shift+P on the main screen `screen` opens the selected vehicle's setup page.
void installParametersHotkey(QWidget* screen, std::shared_ptr<TelemetryBloc> telemetry);

}  // namespace kestrix
