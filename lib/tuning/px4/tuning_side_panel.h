#pragma once

#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/stream.h"
#include "tuning/pid/pid_tuning_state.h"

class QVBoxLayout;

namespace kestrix {

class AutotuneCubit;
class PidTuningCubit;
class TuningClipboard;
class TuningGainStepper;
class TuningRadioChoice;
class TuningUnlockPanel;
class VehicleConfigBloc;
struct AutotuneState;
struct VehicleConfigState;

// The fixed-width column beside the chart: on the rate and attitude controllers the choice
// between manual tuning and the autopilot's autotune, the axis choice, then either the autotune
// panel or the gain controls of the selected axis.
class TuningSidePanel final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 280;

    TuningSidePanel(VehicleConfigBloc* setup, std::shared_ptr<PidTuningCubit> tuning,
                    std::shared_ptr<AutotuneCubit> autotune, QWidget* parent = nullptr);

  private:
    struct Shape {
        TuningController controller;
        TuningAxis axis;
        bool autotune;
        bool operator==(const Shape&) const = default;
    };
    void renderTuning(const PidTuningState& state);
    void renderSetup(const VehicleConfigState& state);
    void renderMethod();
    void rebuild(const PidTuningState& state);

    VehicleConfigBloc* _setup;
    std::shared_ptr<PidTuningCubit> _tuning;
    std::shared_ptr<AutotuneCubit> _autotune;
    QVBoxLayout* _column;
    QWidget* _content = nullptr;
    std::optional<Shape> _shape;
    TuningRadioChoice* _useAuto = nullptr;
    TuningRadioChoice* _useManual = nullptr;
    TuningUnlockPanel* _unlock = nullptr;
    QList<std::pair<QString, TuningGainStepper*>> _steppers;
    TuningClipboard* _clipboard = nullptr;
    QMap<QString, double> _clipboardValues;
    Subscription _tuningChanges;
    Subscription _setupChanges;
    Subscription _autotuneChanges;
};

}  // namespace kestrix
