#pragma once

#include <QWidget>

#include "tuning/controls/tuning_gain_stepper.h"
#include "vehicle_setup/tuning_config/tuning_gain.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrix {

class TuningRuler;
class TuningUndoRow;
class TuningWriteStatusLine;

// One ArduCopter gain of the advanced view: its label and hint, a ruler that writes the picked
// value at once while the gain may be written, the write status and a way back to the value
// before the last write.
class ArduTuningGain final : public QWidget {
    Q_OBJECT

  public:
    ArduTuningGain(TuningGain gain, TuningGainWrite write, QWidget* parent = nullptr);
    void setView(const TuningGainView& view);
    TuningRuler* ruler() const { return _ruler; }

  private:
    TuningGain _gain;
    TuningGainWrite _write;
    std::optional<TuningGainView> _view;
    QLabel* _missing;
    QVBoxLayout* _rulerSlot;
    TuningRuler* _ruler = nullptr;
    TuningWriteStatusLine* _status;
    TuningUndoRow* _undoRow;
};

}  // namespace kestrix
