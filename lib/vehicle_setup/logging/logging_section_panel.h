#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include "core/stream.h"
#include "vehicle_setup/logging/logging_config.h"

class QVBoxLayout;

namespace kestrix {

class FieldScope;
class VehicleConfigBloc;

QString loggingSectionTitle(LoggingSection section);
// "storage", "rateLimits" or "options".
QString loggingSectionName(LoggingSection section);

// One logging block: its bit fields as labelled check boxes flowing over several lines, then
// one labelled row per number or choice. Follows the setup state's block of that section.
class LoggingSectionPanel : public QWidget {
    Q_OBJECT
  public:
    LoggingSectionPanel(VehicleConfigBloc* bloc, LoggingSection section, QWidget* parent = nullptr);
    ~LoggingSectionPanel() override;

    // The controls in order: checks (named parameter ":" bit), then value fields.
    QList<FieldScope*> controls() const { return _controls; }

  private:
    void show(const std::optional<LoggingBlock>& block);
    void rebuild(const std::optional<LoggingBlock>& block);

    VehicleConfigBloc* _bloc;
    LoggingSection _section;
    QWidget* _body;
    QVBoxLayout* _content;
    QList<FieldScope*> _controls;
    QStringList _keys;
    Subscription _subscription;
};

}  // namespace kestrix
