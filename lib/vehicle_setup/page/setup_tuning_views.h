#pragma once

#include <QWidget>
#include <functional>

#include "vehicle_setup/tuning_config/ardu_tuning_config.h"

namespace kestrix {

class VehicleConfigBloc;

// The tuning screens the setup page hosts, made by the tuning subsystem: the page knows them
// only through these makers, so the dependency runs from tuning to the setup state and not back.
// A maker that is absent leaves its section unopened.
struct SetupTuningViews {
    std::function<QWidget*(VehicleConfigBloc*, QWidget* parent)> pidTuning;
    std::function<QWidget*(VehicleConfigBloc*, QWidget* parent)> advanced;
    std::function<QWidget*(VehicleConfigBloc*, ArduTuningSection, QWidget* parent)> sectionPanel;
};

}  // namespace kestrix
