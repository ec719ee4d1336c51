/*
 * Declares a row of controller tabs that follows the tuning cubit's state through a subscription
 * held as a member.
 */
#pragma once

#include <QMap>
#include <QWidget>
#include <memory>

#include "core/stream.h"
#include "vehicle_setup/tuning_config/tuning_gain.h"

class QPushButton;

namespace kestrix {

class PidTuningCubit;

// The four controller tabs: rate, attitude, velocity, position.
class TuningTabs final : public QWidget {
    Q_OBJECT

  public:
    TuningTabs(std::shared_ptr<PidTuningCubit> tuning, QWidget* parent = nullptr);

  private:
    void select(TuningController controller);

    QMap<TuningController, QPushButton*> _tabs;
    // Empty only until the constructor has called select(), so the click handlers may dereference
    // it.
    std::optional<TuningController> _selected;
    Subscription _changes;
};

}  // namespace kestrix
