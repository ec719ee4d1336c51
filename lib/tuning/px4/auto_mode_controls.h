#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/failure.h"
#include "core/stream.h"
#include "tuning/pid/pid_tuning_state.h"

class QLabel;

namespace kestrix {

class PidTuningCubit;
class TelemetryBloc;
struct TelemetryState;

// The flight-mode name the vehicle table holds for the system id, "—" without one.
QString currentFlightModeText(const TelemetryState* telemetry, int systemId);
// The line telling what the last automatic mode change did; empty while there is none.
QString tuningModeStatusText(TuningModeStatus status, const std::optional<QString>& requested,
                             const std::optional<Failure>& failure);

// "Automatic Flight Mode Switching": switching it on asks first; switching it off does not.
class AutoModeCheck final : public QAbstractButton {
    Q_OBJECT

  public:
    AutoModeCheck(std::shared_ptr<PidTuningCubit> tuning, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void tapped();

    std::shared_ptr<PidTuningCubit> _tuning;
    Subscription _changes;
};

// What the chart's Start and Stop do to the flight mode, what the last change did and the
// vehicle's current mode. Empty while the switch is off.
class AutoModeStatus final : public QWidget {
    Q_OBJECT

  public:
    AutoModeStatus(std::shared_ptr<PidTuningCubit> tuning, std::shared_ptr<TelemetryBloc> telemetry, int systemId,
                   QWidget* parent = nullptr);

  private:
    struct View {
        bool shown = false;
        TuningModeStatus status = TuningModeStatus::none;
        std::optional<QString> requested;
        std::optional<Failure> failure;
        bool operator==(const View&) const = default;
    };
    void follow(const PidTuningState& state);
    void renderMode();

    std::shared_ptr<TelemetryBloc> _telemetry;
    int _systemId;
    std::optional<View> _view;
    QLabel* _statusLine;
    QLabel* _currentMode;
    Subscription _tuningChanges;
    Subscription _telemetryChanges;
};

}  // namespace kestrix
