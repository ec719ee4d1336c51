#pragma once

#include <QList>
#include <QMap>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/stream.h"
#include "tuning/pid/pid_tuning_state.h"

class QVBoxLayout;

namespace kestrix {

class ArduTuningGain;
class PidTuningCubit;
class TuningClipboard;
class TuningUnlockPanel;
class VehicleConfigBloc;
struct VehicleConfigState;

// The 380-wide column beside the advanced view's chart: the axis choice, the tuning unlock, the
// gains of the axis and the clipboard.
class ArduTuningSidePanel final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 380;

    ArduTuningSidePanel(VehicleConfigBloc* setup, std::shared_ptr<PidTuningCubit> tuning, QWidget* parent = nullptr);

  private:
    void renderTuning(const PidTuningState& state);
    void renderSetup(const VehicleConfigState& state);
    void rebuild(const PidTuningState& state);

    VehicleConfigBloc* _setup;
    std::shared_ptr<PidTuningCubit> _tuning;
    QVBoxLayout* _column;
    QWidget* _content = nullptr;
    std::optional<TuningAxis> _axis;
    TuningUnlockPanel* _unlock = nullptr;
    QList<std::pair<QString, ArduTuningGain*>> _gains;
    TuningClipboard* _clipboard = nullptr;
    QMap<QString, double> _clipboardValues;
    Subscription _tuningChanges;
    Subscription _setupChanges;
};

}  // namespace kestrix
