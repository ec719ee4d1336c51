#pragma once

#include <QList>
#include <QMap>
#include <QWidget>
#include <functional>
#include <optional>

#include "parameters/parameter_set.h"
#include "vehicle_setup/tuning_config/tuning_gain.h"
#include "tuning/controls/tuning_gain_stepper.h"

class QLabel;

namespace kestrix {

class TuningGreyButton;

// Gain values kept by parameter name, so they can be put back after trying others.
class TuningClipboard final : public QWidget {
    Q_OBJECT

  public:
    using Save = std::function<void(const QMap<QString, double>& values)>;

    TuningClipboard(QList<TuningGain> gains, const QString& heading, const QString& saveLabel,
                    const QString& restoreLabel, Save save, TuningGainWrite write, QWidget* parent = nullptr);
    // The clipboard, the vehicle's values and whether gains may be written now.
    void setView(const QMap<QString, double>& clipboard, const ParameterSet& params, bool canTune);

  private:
    QList<TuningGain> _gains;
    Save _save;
    TuningGainWrite _write;
    QMap<QString, QLabel*> _values;
    TuningGreyButton* _saveButton;
    TuningGreyButton* _restoreButton;
};

// The downloaded value of every gain of both tables that the vehicle has: what unlocking tuning
// puts on the clipboard.
QMap<QString, double> tuningUnlockValues(const ParameterSet& params);

}  // namespace kestrix
