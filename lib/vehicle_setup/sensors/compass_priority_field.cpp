/*
 * Shows a compass's priority slot in a combo box and turns a choice into a parameter edit sent to
 * the bloc. The selection is set once, in the constructor; later states pass through follow, which
 * refreshes the border and whether the box can be used.
 */
#include "vehicle_setup/sensors/compass_priority_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QStandardItemModel>
#include <QStringList>

#include "vehicle_setup/core/setup_colors.h"
#include "vehicle_setup/core/vehicle_config_bloc.h"

namespace kestrix {

CompassPriorityField::CompassPriorityField(VehicleConfigBloc* bloc, CompassPriority priority, QWidget* parent)
    : QWidget(parent), _bloc(bloc), _priority(std::move(priority)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _combo = new QComboBox(this);
    _combo->setObjectName(QStringLiteral("compass-priority"));
    _combo->setFixedWidth(220);
    QStringList names;
    // Slots count from 1 while slotFields and the combo indexes count from 0, hence the shifts by
    // one: slot 2 is index 1.
    for (int slot = 1; slot <= 3; ++slot) {
        _combo->addItem(QStringLiteral("Priority %1").arg(slot), slot);
        names << _priority.slotFields[slot - 1].name;
    }
    _combo->addItem(QStringLiteral("Not Set"), 0);
    // Index 3 is "Not Set". Disabled, it can still be displayed for a compass without a slot but
    // not be chosen.
    if (auto* model = qobject_cast<QStandardItemModel*>(_combo->model())) model->item(3)->setEnabled(false);
    _combo->setCurrentIndex(_priority.slot ? *_priority.slot - 1 : 3);
    _combo->setToolTip(names.join(QStringLiteral(" / ")));
    layout->addWidget(_combo);
    // Unlike currentIndexChanged, activated fires for the user's choices and not for
    // setCurrentIndex.
    connect(_combo, &QComboBox::activated, this, &CompassPriorityField::picked);
    follow();
    _subscription = _bloc->stream().listen([this](const VehicleConfigState&) { follow(); });
}

void CompassPriorityField::follow() {
    const VehicleConfigState& state = _bloc->state();
    QColor border;
    // The first marked field in slot order gives the colour, even if a later one is marked
    // differently.
    for (const auto& field : _priority.slotFields) {
        const FieldMark mark = fieldMark(state, field.name);
        if (mark != FieldMark::none) {
            border = setup_colors::markColor(mark);
            break;
        }
    }
    const bool enabled = state.canEdit();
    _combo->setEnabled(enabled);
    _combo->setStyleSheet(border.isValid() ? QStringLiteral("QComboBox { border: 2px solid %1; }").arg(border.name())
                                           : QString());
}

void CompassPriorityField::picked(int index) {
    const int slot = _combo->itemData(index).toInt();
    if (slot == 0 || _priority.slot == slot) return;
    _bloc->add(VehicleConfigParameterEdited{_priority.slotFields[slot - 1].name, _priority.deviceId});
}

}  // namespace kestrix
