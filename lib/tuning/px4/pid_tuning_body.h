/*
 * Declares the page content that joins the configuration bloc, the tuning cubit and the widgets
 * which show them.
 */
#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "core/stream.h"
#include "vehicle_setup/tuning_config/tuning_gain.h"

class QVBoxLayout;

namespace kestrix {

class AutotuneCubit;
class PidTuningCubit;
class TelemetryBloc;
class TuningChartArea;
class TuningNotice;
class TuningSettingsRow;
class VehicleConfigBloc;

// The PX4 tuning page's content while a PX4 multicopter's parameters are loaded.
class PidTuningBody final : public QWidget {
    Q_OBJECT

  public:
    PidTuningBody(VehicleConfigBloc* setup, std::shared_ptr<PidTuningCubit> tuning,
                  std::shared_ptr<AutotuneCubit> autotune, std::shared_ptr<TelemetryBloc> telemetry,
                  QWidget* parent = nullptr);
    TuningChartArea* chartArea() const { return _chartArea; }

  private:
    void renderController(TuningController controller);

    // Held as a plain pointer and not deleted here, so it must outlive the body.
    VehicleConfigBloc* _setup;
    std::shared_ptr<PidTuningCubit> _tuning;
    QVBoxLayout* _column;
    TuningNotice* _armedNotice;
    // Null while the current controller has no settings.
    TuningSettingsRow* _settings = nullptr;
    TuningChartArea* _chartArea;
    // Empty until the first renderController call, so that call builds the row even for the
    // default controller.
    std::optional<TuningController> _controller;
    Subscription _setupChanges;
    Subscription _tuningChanges;
};

}  // namespace kestrix
