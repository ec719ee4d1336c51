#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include "core/stream.h"
#include "vehicle_setup/esc/esc_config.h"

class QVBoxLayout;

namespace kestrix {

class FieldValueRow;
class VehicleConfigBloc;

// "Configuration": the motor output type (with its reboot note) and the PWM range and spin
// fields; every change is a pending edit. Follows the setup state's ESC configuration.
class EscConfigurationPanel : public QWidget {
    Q_OBJECT
  public:
    EscConfigurationPanel(VehicleConfigBloc* bloc, QWidget* parent = nullptr);
    ~EscConfigurationPanel() override;

    QList<FieldValueRow*> rows() const { return _rows; }

  private:
    void show(const EscConfig& config);
    void rebuild(const EscConfig& config);

    VehicleConfigBloc* _bloc;
    QVBoxLayout* _content;
    QList<FieldValueRow*> _rows;
    QStringList _names;
    Subscription _subscription;
};

}  // namespace kestrix
