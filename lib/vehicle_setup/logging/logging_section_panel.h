#pragma once

#include <QList>
#include <QWidget>

#include "vehicle_setup/logging/logging_config.h"

namespace kestrix {

class FieldScope;
class VehicleConfigBloc;

QString loggingSectionTitle(LoggingSection section);
// "storage", "rateLimits" or "options".
QString loggingSectionName(LoggingSection section);

// One logging block: its bit fields as labelled check boxes flowing over several lines, then
// one labelled row per number or choice. A view of the block it is made from: the section view
// makes it anew from every changed block and refreshes the shown one in place.
class LoggingSectionPanel : public QWidget {
    Q_OBJECT
  public:
    LoggingSectionPanel(VehicleConfigBloc* bloc, const LoggingBlock& block, QWidget* parent = nullptr);

    // The controls in order: checks (named parameter ":" bit), then value fields.
    QList<FieldScope*> controls() const { return _controls; }

  private:
    QList<FieldScope*> _controls;
};

}  // namespace kestrix
