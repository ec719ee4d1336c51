#pragma once

#include <QString>
#include <memory>

#include "tuning/controls/tuning_gain_stepper.h"
#include "tuning/pid/pid_tuning_state.h"

class QVBoxLayout;
class QWidget;

namespace kestrix {

class PidTuningCubit;
class TuningUnlockPanel;
class VehicleConfigBloc;

// Fills `panel` with the side column's scroll area (named `objectName`) and returns the column
// inside it; the column ends in a stretch, so controls go in before it.
QVBoxLayout* tuningSideScroll(QWidget* panel, const QString& objectName);

// The axis choice: `caption`, then a radio choice for each axis of the controller, named
// `namePrefix` and the axis ("roll", "pitch", …).
QWidget* tuningAxisChoice(const PidTuningState& state, const std::shared_ptr<PidTuningCubit>& tuning,
                          const QString& caption, QString (*label)(TuningAxis), const QString& namePrefix,
                          QWidget* parent);

// The tuning unlock; unlocking first puts every gain the vehicle has on the clipboard.
TuningUnlockPanel* tuningUnlockPanel(VehicleConfigBloc* setup, const std::shared_ptr<PidTuningCubit>& tuning,
                                     QWidget* parent);

// Writes one gain to the vehicle through the setup holder.
TuningGainWrite tuningGainWriter(VehicleConfigBloc* setup);

}  // namespace kestrix
