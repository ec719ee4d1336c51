#pragma once

#include <QMap>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/failure.h"
#include "vehicle_setup/tuning_config/tuning_gain.h"
#include "vehicle_setup/core/setup_types.h"

class QLabel;
class QPushButton;

namespace kestrix {

class TuningUndoRow;
class TuningWriteStatusLine;
struct VehicleConfigState;

// What a gain control shows of the setup state.
struct TuningGainView {
    std::optional<double> value;  // as downloaded and confirmed, without pending edits
    std::optional<ParameterWriteStatus> status;
    std::optional<Failure> failure;  // this gain's own, while its status is failed
    bool canTune = false;
    std::optional<double> previous;  // before the last confirmed write

    // Writes are offered: tuning is allowed, this gain is not still sending and the vehicle has it.
    bool enabled() const { return canTune && status != ParameterWriteStatus::sending && value.has_value(); }

    bool operator==(const TuningGainView&) const = default;
};

TuningGainView tuningGainView(const VehicleConfigState& state, const QString& name);

// Writes one gain at once.
using TuningGainWrite = std::function<void(const QString& name, double value)>;

// One gain: its label and hint, a row of the values two steps either side of the current one
// (each a tap to write it), the write status and a way back to the value before the last write.
class TuningGainStepper final : public QWidget {
    Q_OBJECT

  public:
    TuningGainStepper(TuningGain gain, TuningGainWrite write, QWidget* parent = nullptr);
    void setView(const TuningGainView& view);

  private:
    void writeStep(int n);

    TuningGain _gain;
    TuningGainWrite _write;
    TuningGainView _view;
    QLabel* _missing;
    QWidget* _row;
    QPushButton* _dec;
    QPushButton* _inc;
    QMap<int, QPushButton*> _steps;
    QLabel* _current;
    TuningWriteStatusLine* _status;
    TuningUndoRow* _undoRow;
};

}  // namespace kestrix
