#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "core/failure.h"
#include "vehicle_setup/tuning_config/tuning_gain.h"
#include "tuning/telemetry/tuning_samples.h"

namespace kestrix {

// Where the last automatic flight-mode change stands.
enum class TuningModeStatus { none, sending, sent, unavailable, failed };

// One tuning screen: the controller and axis shown, the chart samples, the clipboard of copied
// gains and the automatic mode switch.
struct PidTuningState {
    std::optional<QList<TuningControllerSpec>> tables;  // none: the PX4 table
    TuningController controller = TuningController::rate;
    QMap<TuningController, TuningAxis> axes;  // chosen axis per controller
    bool running = true;
    TuningSamples samples;
    QMap<QString, double> clipboard;
    bool autoTuning = false;
    bool autoModeSwitch = false;
    TuningModeStatus modeStatus = TuningModeStatus::none;
    std::optional<QString> requestedMode;
    std::optional<Failure> modeFailure;
    std::optional<Failure> feedFailure;
    std::optional<Failure> streamFailure;

    static PidTuningState initial(std::optional<QList<TuningControllerSpec>> tables);

    const TuningControllerSpec& controllerSpec() const;
    TuningAxis axis() const;
    const TuningAxisSpec& axisSpec() const { return controllerSpec().axis(axis()); }
    // Starting and stopping the chart changes the flight mode.
    bool switchesModes() const;
    bool showsAutotune() const;

    bool operator==(const PidTuningState&) const = default;
};

}  // namespace kestrix
