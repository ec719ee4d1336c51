#pragma once

#include <QWidget>
#include <functional>

#include "vehicle_setup/tuning_config/tuning_gain.h"

class QLabel;
class QPushButton;

namespace kestrix {

// "上次寫入前為 …" and the flat button that writes that value back; the button is named
// `buttonName`. The owner shows the row while there is a previous value.
class TuningUndoRow final : public QWidget {
    Q_OBJECT

  public:
    TuningUndoRow(const QString& buttonName, std::function<void()> undo, QWidget* parent = nullptr);

    void setPrevious(const TuningGain& gain, double previous);
    void setUndoEnabled(bool enabled);

  private:
    QLabel* _text;
    QPushButton* _undo;
};

}  // namespace kestrix
