#pragma once

#include <QMap>
#include <QStringList>
#include <QWidget>

#include "core/stream.h"

namespace kestrix {

class FieldScope;
class FlowLayout;
class VehicleConfigBloc;
struct VehicleConfigState;

// The settings that go with a controller, each a setup field whose change waits as a pending
// edit. Settings the vehicle lacks are left out.
class TuningSettingsRow final : public QWidget {
    Q_OBJECT

  public:
    TuningSettingsRow(VehicleConfigBloc* setup, QStringList names, QWidget* parent = nullptr);

  private:
    void follow(const VehicleConfigState& state);

    VehicleConfigBloc* _setup;
    QStringList _names;
    FlowLayout* _flow;
    QStringList _shown;
    QList<QWidget*> _pieces;
    QMap<QString, FieldScope*> _fields;
    Subscription _changes;
};

// The label in front of a controller setting.
QString tuningSettingLabel(const QString& name);

}  // namespace kestrix
